#include "editor/qt/scene_painter.h"

#include <QByteArray>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace varno {

namespace {

bool overlaps(const QRectF& a, const QRectF& b) {
  return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// At most this many points of a line are mapped to device pixels by hand.
constexpr qsizetype kDevicePoints = 16;

// A piece of ink covering less than this many pixels changes no pixel by more than 4 of 255:
// a tiny shape or faint bar with less is left out.
constexpr double kInvisibleInk = 1.0 / 64;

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

// Asks for the memory of `bytes` at `data` ahead of its use.
void prefetch(const void* data, std::size_t bytes) {
#if defined(__GNUC__) || defined(__clang__)
  const char* p = static_cast<const char*>(data);
  for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(p + offset);
#else
  (void)data;
  (void)bytes;
#endif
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
  double opacity = -1;   // the item opacity last set
  bool simplify = true;  // tiny shapes as boxes, unseen roundings sharp (PaintDetail::Screen)
  enum class Placement : std::uint8_t { None, Root, Item, Device } placement = Placement::None;
  const QTransform* placedBy = nullptr;  // the item transform last set
  // When root units map to the device by scaling and moving only, tiny boxes are mapped here
  // and filled in device pixels, which the painter fills fastest.
  bool axisAligned = false;

  // Sets the painter's transform for drawing the item in its own units.
  void place(const PreparedScene::Item& item) {
    if (item.placed) {
      if (placement != Placement::Item || *placedBy != item.transform) {
        painter.setWorldTransform(item.transform * toDevice);
        placement = Placement::Item;
        placedBy = &item.transform;
      }
    } else if (placement != Placement::Root) {
      painter.setWorldTransform(toDevice);
      placement = Placement::Root;
    }
  }

  // Sets the painter's transform to none: drawing in device pixels.
  void useDevice() {
    if (placement != Placement::Device) {
      painter.setWorldTransform(QTransform());
      placement = Placement::Device;
    }
  }

  // Whether a box in root units filled with the brush would change no pixel visibly: a tiny
  // piece of the picture can then be left out.
  bool invisible(const QRectF& box, const QBrush& brush) const {
    const double screen = k * deviceRatio;
    return box.width() * box.height() * screen * screen * brush.color().alphaF() * baseOpacity * opacity <
           kInvisibleInk;
  }

  // Fills a box given in root units.
  void fillRootBox(const QRectF& box, const QBrush& brush) {
    if (!axisAligned) {
      if (placement != Placement::Root) {
        painter.setWorldTransform(toDevice);
        placement = Placement::Root;
      }
      painter.fillRect(box, brush);
      return;
    }
    useDevice();
    const double x = box.x() * toDevice.m11() + toDevice.dx(), y = box.y() * toDevice.m22() + toDevice.dy();
    const double w = box.width() * toDevice.m11(), h = box.height() * toDevice.m22();
    painter.fillRect(QRectF(w < 0 ? x + w : x, h < 0 ? y + h : y, std::abs(w), std::abs(h)), brush);
  }
};

std::size_t PreparedScene::paint(QPainter& painter, const QTransform& view, const QRectF& exposed,
                                 PaintDetail detail) const {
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
  pass.simplify = detail == PaintDetail::Screen;
  pass.axisAligned = pass.toDevice.type() <= QTransform::TxScale;
  std::size_t painted = 0;
  for (const Chunk& chunk : whole_) painted += paintChunk(pass, chunk);
  for (const std::vector<Chunk>& layer : layers_) {
    for (std::size_t i = 0; i < layer.size(); ++i) {
      // The items of a chunk lie apart from the others': fetched ahead while one is painted.
      if (i + 2 < layer.size()) prefetch(&layer[i + 2], sizeof(Chunk));
      if (i + 1 < layer.size() && shows(pass, layer[i + 1])) {
        const Chunk& next = layer[i + 1];
        prefetch(next.items.data(), std::min<std::size_t>(next.items.size(), 4) * sizeof(Item));
        prefetch(next.texts.data(), std::min<std::size_t>(next.texts.size(), 2) * sizeof(TextRun));
      }
      painted += paintChunk(pass, layer[i]);
    }
  }
  painter.restore();
  return painted;
}

bool PreparedScene::shows(const PaintPass& pass, const Chunk& chunk) {
  if (chunk.items.empty()) return false;
  const double pad = chunk.padPixels / pass.k;
  return !pass.cull || overlaps(chunk.bounds.adjusted(-pad, -pad, pad, pad), pass.area);
}

std::size_t PreparedScene::paintChunk(PaintPass& pass, const Chunk& chunk) const {
  if (!shows(pass, chunk)) return 0;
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
      paintText(pass, chunk, item, pixels * pass.deviceRatio);
      return;
    case Kind::Image:
      pass.place(item);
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
  if (!stroked && !item.filled && item.glow < 0) return;  // an outline too thin to show, and no fill
  if (pass.simplify && item.filled && item.glow < 0 && !item.placed) {
    // Geometry in root units: `pixels` maps the item's box too.
    const double outline = stroked ? (item.cosmetic ? penWidth : penWidth * pixels) : 0;
    if ((std::max(item.bounds.width(), item.bounds.height()) * pixels + outline) * pass.deviceRatio <
            kTinyShapeBelowPixels &&
        paintTiny(pass, item, stroked, penWidth, pixels))
      return;
  }
  if (pass.simplify && stroked && item.geometry == Geometry::Polyline && item.cosmetic && item.glow < 0 &&
      !item.placed && pass.axisAligned && !item.sharp.isEmpty() && item.sharp.size() <= kDevicePoints &&
      item.cornerReach * pixels * pass.deviceRatio < kSharpCornersBelowPixels) {
    // A line drawn with its corners sharp, among tiny boxes filled in device pixels: its few
    // points mapped there too, which spares the painter a change of transform.
    QPointF points[kDevicePoints];
    const QTransform& m = pass.toDevice;
    for (qsizetype i = 0; i < item.sharp.size(); ++i)
      points[i] = QPointF(item.sharp[i].x() * m.m11() + m.dx(), item.sharp[i].y() * m.m22() + m.dy());
    pass.useDevice();
    painter.setPen(*pen);
    painter.setBrush(noBrush());
    painter.drawPolyline(points, static_cast<int>(item.sharp.size()));
    return;
  }
  pass.place(item);
  if (item.glow >= 0) {
    painter.setPen(chunk.glows[static_cast<std::size_t>(item.glow)]);
    painter.setBrush(noBrush());
    drawGeometry(painter, item, pixels * pass.deviceRatio, pass.simplify);
  }
  if (stroked && item.filled && paintRingAsFills(painter, item, penWidth, pixels)) return;
  painter.setPen(stroked ? *pen : noPen());
  painter.setBrush(item.filled ? item.fillBrush : noBrush());
  drawGeometry(painter, item, pixels * pass.deviceRatio, pass.simplify);
}

// A box with the centre and the proportions of the item's shape grown by `grow` on every side
// (shrunk when negative) that covers as much as that shape does; empty when nothing is left.
// Boxes, rounded boxes and ellipses grow as themselves; another shape counts as the box of its
// area and proportions, which is exact for boxes and diamonds and near for the rest.
QRectF PreparedScene::inkBox(const Item& item, double grow) {
  const bool box = item.geometry == Geometry::Rect || item.geometry == Geometry::RoundedRect ||
                   item.geometry == Geometry::Ellipse;
  const QRectF& outline = box ? item.rect : item.bounds;
  double w = outline.width(), h = outline.height();
  if (!box && w * h > 0) {
    const double s = std::sqrt(std::clamp(item.area / (w * h), 0.0, 1.0));
    w *= s;
    h *= s;
  }
  w += 2 * grow;
  h += 2 * grow;
  if (!(w > 0 && h > 0)) return {};
  double area = w * h;
  if (item.geometry == Geometry::Ellipse) {
    area *= std::numbers::pi / 4;
  } else if (item.geometry == Geometry::RoundedRect) {
    const double rx = std::clamp(item.rx + grow, 0.0, w / 2), ry = std::clamp(item.ry + grow, 0.0, h / 2);
    area -= (4 - std::numbers::pi) * rx * ry;
  }
  const double t = std::sqrt(area / (w * h));
  const QPointF centre = outline.center();
  return {centre.x() - w * t / 2, centre.y() - h * t / 2, w * t, h * t};
}

bool PreparedScene::paintTiny(PaintPass& pass, const Item& item, bool stroked, double penWidth,
                              double pixels) {
  // Lines keep the painter's own thin-line drawing, which boxes would not match.
  if (!item.filled || item.geometry == Geometry::Polyline) return false;
  if (!stroked) {
    const QRectF box = inkBox(item, 0);
    if (!box.isEmpty() && !pass.invisible(box, item.fillBrush)) pass.fillRootBox(box, item.fillBrush);
    return true;
  }
  // An opaque outline around an opaque fill: the outline's colour over the shape grown by half
  // the outline, the fill's over the shape shrunk by half the outline (see paintRingAsFills).
  if (!item.solidOutline || !item.opaqueFill || pass.painter.opacity() < 1) return false;
  const double half = item.cosmetic ? penWidth / 2 / pixels : penWidth / 2;
  const QRectF outer = inkBox(item, half);
  if (pass.invisible(outer, item.outlineBrush)) return true;
  pass.fillRootBox(outer, item.outlineBrush);
  const QRectF inner = inkBox(item, -half);
  if (!inner.isEmpty()) pass.fillRootBox(inner, item.fillBrush);
  return true;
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

void PreparedScene::drawGeometry(QPainter& painter, const Item& item, double screenPixels, bool sharpen) {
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
      // Roundings that reach less than half a pixel look like the sharp corners they cut.
      painter.drawPolyline(sharpen && !item.sharp.isEmpty() &&
                                   item.cornerReach * screenPixels < kSharpCornersBelowPixels
                               ? item.sharp
                               : item.points);
      break;
    case Geometry::Path:
      painter.drawPath(item.path);
      break;
  }
}

// `screenPixels` is how many of the screen's own pixels one unit of the item covers: a scaled
// display shows more of them, and readability counts those.
void PreparedScene::paintText(PaintPass& pass, const Chunk& chunk, const Item& item,
                              double screenPixels) const {
  QPainter& painter = pass.painter;
  if (item.rx * screenPixels < kGreekTextBelowPixels) {
    // Too small to read: a faint bar where the glyphs would be, as long as glyphs usually are.
    if (!item.filled) return;
    if (item.placed) {
      pass.place(item);
      painter.fillRect(item.rect, item.barBrush);
    } else if (!pass.simplify || !pass.invisible(item.rect, item.barBrush)) {
      pass.fillRootBox(item.rect, item.barBrush);
    }
    return;
  }
  const TextRun& run = chunk.texts[static_cast<std::size_t>(item.payload)];
  const PaintCache::FontEntry& font = cache_.fontAt(run.font);
  pass.place(item);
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
