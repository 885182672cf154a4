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

// Pen and brush objects handed to the painter again and again: the painter sees they are the
// ones it already holds and changes nothing.
const QPen& noPen() {
  static const QPen pen(Qt::NoPen);
  return pen;
}

const QBrush& noBrush() {
  static const QBrush brush(Qt::NoBrush);
  return brush;
}

}  // namespace

struct PreparedScene::PaintPass {
  QPainter& painter;
  QTransform toDevice;
  bool cull = false;
  QRectF area;   // the exposed area in root units
  double k = 1;  // painter pixels per root unit
  double deviceRatio = 1;
  double baseOpacity = 1;
  double opacity = -1;  // the item opacity last set
  enum class Placement : std::uint8_t { None, Root, Item } placement = Placement::None;
  const QTransform* placedBy = nullptr;  // the item transform last set
};

std::size_t PreparedScene::paint(QPainter& painter, const QTransform& view, const QRectF& exposed) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  PaintPass pass{painter, view * painter.worldTransform()};
  pass.cull = !exposed.isNull();
  pass.area = pass.cull ? view.inverted().mapRect(exposed) : QRectF();
  pass.k = std::max(1e-9, std::sqrt(std::abs(view.determinant())));
  pass.deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  pass.baseOpacity = painter.opacity();
  std::size_t painted = 0;
  for (const Chunk& chunk : whole_) painted += paintChunk(pass, chunk);
  for (const std::vector<Chunk>& layer : layers_)
    for (const Chunk& chunk : layer) painted += paintChunk(pass, chunk);
  painter.restore();
  return painted;
}

std::size_t PreparedScene::paintChunk(PaintPass& pass, const Chunk& chunk) const {
  if (chunk.items.empty()) return 0;
  if (pass.cull) {
    const double pad = chunk.padPixels / pass.k;
    if (!overlaps(chunk.bounds.adjusted(-pad, -pad, pad, pad), pass.area)) return 0;
  }
  QPainter& painter = pass.painter;
  std::size_t painted = 0;
  for (std::size_t i = 0; i < chunk.items.size(); ++i) {
    const Item& item = chunk.items[i];
    if (item.group >= 0) {
      const Group& group = chunk.groups[static_cast<std::size_t>(item.group)];
      // An icon too small to make out is left out whole.
      if (i == group.first &&
          std::max(group.bounds.width(), group.bounds.height()) * pass.k < kIconDetailBelowPixels) {
        i = group.last - 1;
        continue;
      }
    }
    if (pass.cull) {
      const double pad = item.padUnits + item.padPixels / pass.k;
      if (!overlaps(item.bounds.adjusted(-pad, -pad, pad, pad), pass.area)) continue;
    }
    if (item.placed) {
      if (pass.placement != PaintPass::Placement::Item || *pass.placedBy != item.transform) {
        painter.setWorldTransform(item.transform * pass.toDevice);
        pass.placement = PaintPass::Placement::Item;
        pass.placedBy = &item.transform;
      }
    } else if (pass.placement != PaintPass::Placement::Root) {
      painter.setWorldTransform(pass.toDevice);
      pass.placement = PaintPass::Placement::Root;
    }
    if (item.opacity != pass.opacity) {
      pass.opacity = item.opacity;
      painter.setOpacity(pass.baseOpacity * item.opacity);
    }
    paintItem(pass, chunk, item, pass.k * item.scale);
    ++painted;
  }
  return painted;
}

// `pixels` is how many painter pixels one unit of the item covers.
void PreparedScene::paintItem(PaintPass& pass, const Chunk& chunk, const Item& item, double pixels) const {
  QPainter& painter = pass.painter;
  switch (item.kind) {
    case Kind::Text:
      paintText(painter, chunk, item, pixels * pass.deviceRatio);
      return;
    case Kind::Image:
      painter.drawImage(item.rect, chunk.images[static_cast<std::size_t>(item.payload)]);
      return;
    case Kind::Shape:
      break;
  }
  bool stroked = item.stroked;
  const QPen* pen = &item.pen;
  double penWidth = item.penWidth;
  if (stroked) {
    const double width = item.cosmetic ? penWidth : penWidth * pixels;
    if (width < kInvisibleOutline) {
      stroked = false;
    } else if (item.cosmetic && width > 1 && width <= 1.6 &&
               std::max(item.bounds.width(), item.bounds.height()) * pixels / item.scale <
                   kThinOutlineShapeBelowPixels) {
      // A small shape: its thin outline drawn 1 px wide, which the fast outline painter takes.
      pen = &item.thinPen;
      penWidth = 1;
    }
  }
  if (item.glow >= 0) {
    painter.setPen(chunk.glows[static_cast<std::size_t>(item.glow)]);
    painter.setBrush(noBrush());
    drawGeometry(painter, item);
  }
  if (stroked && item.filled && paintRingAsFills(painter, item, penWidth, pixels)) return;
  painter.setPen(stroked ? *pen : noPen());
  painter.setBrush(item.filled ? item.fillBrush : noBrush());
  drawGeometry(painter, item);
}

bool PreparedScene::paintRingAsFills(QPainter& painter, const Item& item, double penWidth, double pixels) {
  // An opaque solid outline around an opaque fill of a box or an ellipse is the shape grown by
  // half the outline in the outline's colour with the shape shrunk by half the outline on top:
  // two fills, which are much cheaper than an outline.
  const bool box = item.geometry == Geometry::Rect || item.geometry == Geometry::RoundedRect ||
                   item.geometry == Geometry::Ellipse;
  if (!box || !item.solidOutline || item.fill.alpha() != 255 || painter.opacity() < 1 ||
      (item.geometry == Geometry::Rect && item.pen.joinStyle() != Qt::SvgMiterJoin))
    return false;
  const double half = item.cosmetic ? penWidth / 2 / pixels : penWidth / 2;
  painter.setPen(noPen());
  painter.setBrush(item.outlineBrush);
  const QRectF outer = item.rect.adjusted(-half, -half, half, half);
  const QRectF inner = item.rect.adjusted(half, half, -half, -half);
  switch (item.geometry) {
    case Geometry::Rect:
      painter.drawRect(outer);
      painter.setBrush(item.fillBrush);
      if (inner.isValid()) painter.drawRect(inner);
      break;
    case Geometry::RoundedRect:
      painter.drawRoundedRect(outer, item.rx + half, item.ry + half, Qt::AbsoluteSize);
      painter.setBrush(item.fillBrush);
      if (inner.isValid())
        painter.drawRoundedRect(inner, std::max(0.0, item.rx - half), std::max(0.0, item.ry - half),
                                Qt::AbsoluteSize);
      break;
    default:
      painter.drawEllipse(outer);
      painter.setBrush(item.fillBrush);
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

// `screenPixels` is how many of the screen's own pixels one unit of the item covers: a scaled
// display shows more of them, and readability counts those.
void PreparedScene::paintText(QPainter& painter, const Chunk& chunk, const Item& item,
                              double screenPixels) const {
  const TextRun& run = chunk.texts[static_cast<std::size_t>(item.payload)];
  const PaintCache::FontEntry& font = cache_.fontAt(run.font);
  const double pixelSize = font.font.pixelSize();
  if (pixelSize * screenPixels < kGreekTextBelowPixels) {
    // Too small to read: a faint bar where the glyphs would be, as long as glyphs usually are.
    if (!item.filled) return;
    const double width = 0.56 * pixelSize * run.text.size();
    double left = run.x;
    if (run.anchor == TextAnchor::Middle) left -= width / 2;
    if (run.anchor == TextAnchor::End) left -= width;
    double middle = run.y;
    if (run.baseline == DominantBaseline::Auto) middle -= pixelSize * 0.3;
    if (run.baseline == DominantBaseline::Hanging) middle += pixelSize * 0.4;
    painter.fillRect(QRectF(left, middle - pixelSize * 0.25, width, pixelSize * 0.5), item.barBrush);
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
  const PaintCache::FontEntry& font = cache_.fontAt(run.font);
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
