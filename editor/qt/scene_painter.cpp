#include "editor/qt/scene_painter.h"

#include <QByteArray>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace varno {

namespace {

bool overlaps(const QRectF& a, const QRectF& b) {
  return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Outlines thinner than this many pixels leave no visible trace.
constexpr double kInvisibleOutline = 0.25;

}  // namespace

void PreparedScene::paint(QPainter& painter, const QTransform& view, const QRectF& exposed) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QTransform base = painter.worldTransform();
  const QTransform toDevice = view * base;
  const bool cull = !exposed.isNull();
  const QRectF area = cull ? view.inverted().mapRect(exposed) : QRectF();
  const double k = std::max(1e-9, std::sqrt(std::abs(view.determinant())));
  const double baseOpacity = painter.opacity();
  double currentOpacity = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (item.group >= 0) {
      const Group& group = groups_[static_cast<std::size_t>(item.group)];
      // An icon too small to make out is left out whole.
      if (i == group.first &&
          std::max(group.bounds.width(), group.bounds.height()) * k < kIconDetailBelowPixels) {
        i = group.last - 1;
        continue;
      }
    }
    if (cull) {
      const double pad = item.padUnits + item.padPixels / k;
      if (!overlaps(item.bounds.adjusted(-pad, -pad, pad, pad), area)) continue;
    }
    painter.setWorldTransform(item.transform * toDevice);
    if (item.opacity != currentOpacity) {
      currentOpacity = item.opacity;
      painter.setOpacity(baseOpacity * item.opacity);
    }
    paintItem(painter, item, k * item.scale);
  }
  painter.restore();
}

// `pixels` is how many painter pixels one unit of the item covers.
void PreparedScene::paintItem(QPainter& painter, const Item& item, double pixels) const {
  switch (item.kind) {
    case Kind::Text:
      paintText(painter, item, pixels);
      return;
    case Kind::Image:
      painter.drawImage(item.rect, images_[static_cast<std::size_t>(item.payload)]);
      return;
    case Kind::Shape:
      break;
  }
  bool stroked = item.stroked;
  const QPen* pen = &item.pen;
  QPen thin;
  if (stroked) {
    const double width = item.pen.isCosmetic() ? item.pen.widthF() : item.pen.widthF() * pixels;
    if (width < kInvisibleOutline) {
      stroked = false;
    } else if (item.pen.isCosmetic() && width > 1 && width <= 1.6 &&
               std::max(item.bounds.width(), item.bounds.height()) * pixels / item.scale <
                   kThinOutlineShapeBelowPixels) {
      // A small shape: its thin outline drawn 1 px wide, which the fast outline painter takes.
      thin = item.pen;
      thin.setWidthF(1);
      pen = &thin;
    }
  }
  if (item.glow >= 0) {
    painter.setPen(glows_[static_cast<std::size_t>(item.glow)]);
    painter.setBrush(Qt::NoBrush);
    drawGeometry(painter, item);
  }
  if (stroked && item.filled && paintRingAsFills(painter, item, *pen, pixels)) return;
  if (stroked) {
    painter.setPen(*pen);
  } else {
    painter.setPen(Qt::NoPen);
  }
  if (item.filled) {
    painter.setBrush(item.fill);
  } else {
    painter.setBrush(Qt::NoBrush);
  }
  drawGeometry(painter, item);
}

bool PreparedScene::paintRingAsFills(QPainter& painter, const Item& item, const QPen& pen, double pixels) {
  // An opaque solid outline around an opaque fill of a box or an ellipse is the shape grown by
  // half the outline in the outline's colour with the shape shrunk by half the outline on top:
  // two fills, which are much cheaper than an outline.
  const bool box = item.geometry == Geometry::Rect || item.geometry == Geometry::RoundedRect ||
                   item.geometry == Geometry::Ellipse;
  if (!box || pen.style() != Qt::SolidLine || item.fill.alpha() != 255 || pen.color().alpha() != 255 ||
      painter.opacity() < 1 || (item.geometry == Geometry::Rect && pen.joinStyle() != Qt::SvgMiterJoin))
    return false;
  const double half = pen.isCosmetic() ? pen.widthF() / 2 / pixels : pen.widthF() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(pen.color());
  const QRectF outer = item.rect.adjusted(-half, -half, half, half);
  const QRectF inner = item.rect.adjusted(half, half, -half, -half);
  switch (item.geometry) {
    case Geometry::Rect:
      painter.drawRect(outer);
      painter.setBrush(item.fill);
      if (inner.isValid()) painter.drawRect(inner);
      break;
    case Geometry::RoundedRect:
      painter.drawRoundedRect(outer, item.rx + half, item.ry + half, Qt::AbsoluteSize);
      painter.setBrush(item.fill);
      if (inner.isValid())
        painter.drawRoundedRect(inner, std::max(0.0, item.rx - half), std::max(0.0, item.ry - half),
                                Qt::AbsoluteSize);
      break;
    default:
      painter.drawEllipse(outer);
      painter.setBrush(item.fill);
      if (inner.isValid()) painter.drawEllipse(inner);
      break;
  }
  return true;
}

void PreparedScene::drawGeometry(QPainter& painter, const Item& item) {
  switch (item.geometry) {
    case Geometry::Rect:
      painter.drawRect(item.rect);
      break;
    case Geometry::RoundedRect:
      painter.drawRoundedRect(item.rect, item.rx, item.ry, Qt::AbsoluteSize);
      break;
    case Geometry::Ellipse:
      painter.drawEllipse(item.rect);
      break;
    case Geometry::Polygon:
      painter.drawPolygon(item.points, Qt::WindingFill);
      break;
    case Geometry::Polyline:
      painter.drawPolyline(item.points);
      break;
    case Geometry::Path:
      painter.drawPath(item.path);
      break;
  }
}

void PreparedScene::paintText(QPainter& painter, const Item& item, double pixels) const {
  const TextRun& run = texts_[static_cast<std::size_t>(item.payload)];
  const PaintCache::FontEntry& font = fonts_[static_cast<std::size_t>(run.font)];
  const double pixelSize = font.font.pixelSize();
  // Readability counts the screen's own pixels: a scaled display shows more of them.
  const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  if (pixelSize * pixels * deviceRatio < kGreekTextBelowPixels) {
    // Too small to read: a faint bar where the glyphs would be.
    if (!item.filled) return;
    const double width = run.width >= 0 ? run.width : 0.56 * pixelSize * run.text.size();
    double left = run.x;
    if (run.anchor == TextAnchor::Middle) left -= width / 2;
    if (run.anchor == TextAnchor::End) left -= width;
    double middle = run.y;
    if (run.baseline == DominantBaseline::Auto) middle -= pixelSize * 0.3;
    if (run.baseline == DominantBaseline::Hanging) middle += pixelSize * 0.4;
    QColor bar = item.fill;
    bar.setAlphaF(bar.alphaF() * 0.45f);
    painter.fillRect(QRectF(left, middle - pixelSize * 0.25, width, pixelSize * 0.5), bar);
    return;
  }
  const QPointF origin = textOrigin(run);
  if (item.stroked && !run.haloReady) {
    run.halo = QPainterPath();
    run.halo.addText(origin, font.font, run.text);
    run.haloReady = true;
  }
  if (item.stroked && item.strokeFirst) painter.strokePath(run.halo, item.pen);
  if (item.filled) {
    painter.setFont(font.font);
    painter.setPen(item.fill);
    painter.drawText(origin, run.text);
  }
  if (item.stroked && !item.strokeFirst) painter.strokePath(run.halo, item.pen);
}

QPointF PreparedScene::textOrigin(const TextRun& run) const {
  const PaintCache::FontEntry& font = fonts_[static_cast<std::size_t>(run.font)];
  if (run.width < 0) run.width = font.metrics.horizontalAdvance(run.text);
  double x = run.x;
  if (run.anchor == TextAnchor::Middle) x -= run.width / 2;
  if (run.anchor == TextAnchor::End) x -= run.width;
  double y = run.y;
  switch (run.baseline) {
    case DominantBaseline::Middle:
      y += font.metrics.xHeight() / 2;
      break;
    case DominantBaseline::Central:
      y += (font.metrics.ascent() - font.metrics.descent()) / 2;
      break;
    case DominantBaseline::Hanging:
      y += font.metrics.ascent() * 0.8;
      break;
    case DominantBaseline::Auto:
      break;
  }
  return {x, y};
}

void paintScene(QPainter& painter, const SceneNode& root, const QTransform& view, const QRectF& exposed) {
  PreparedScene(root).paint(painter, view, exposed);
}

QImage loadSceneImage(std::string_view href) {
  if (href.starts_with("data:")) {
    const std::size_t comma = href.find(',');
    if (comma == std::string_view::npos || href.substr(0, comma).find(";base64") == std::string_view::npos)
      return {};
    const QByteArray data = QByteArray::fromBase64(
        QByteArray(href.data() + comma + 1, static_cast<qsizetype>(href.size() - comma - 1)));
    return QImage::fromData(data);
  }
  static std::map<std::string, QImage, std::less<>> cache;
  if (auto it = cache.find(href); it != cache.end()) return it->second;
  QString path;
  if (href == "assets/logo.png") {
    path = QStringLiteral(":/logo.png");
  } else if (href.starts_with(":/")) {
    path = qs(href);
  } else if (href.starts_with("qrc:/")) {
    path = qs(href.substr(3));
  }
  QImage image = path.isEmpty() ? QImage() : QImage(path);
  cache.emplace(std::string(href), image);
  return image;
}

}  // namespace varno
