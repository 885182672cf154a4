/*
 * Turns a tree of SVG-like nodes into a flat list of items and paints that list with QPainter.
 * Preparer first gathers the markers, then walks the tree depth first, passing paint, transform
 * and opacity down and adding an item for each visible primitive. The order of the list is the
 * order of painting, so later nodes cover earlier ones. PreparedScene::paint reads the list
 * without changing it and uses each item's box and padding to skip what lies outside the exposed
 * area. Fonts are shared within one preparation, while pictures loaded from resources are cached
 * for the whole program.
 */
#include "editor/view/qt/scene_painter.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>

#include "editor/view/path_data.h"
#include "editor/view/scene_hit_geometry.h"
#include "editor/view/scene_paint.h"
#include "editor/view/scene_transform.h"

namespace varno {

namespace {

using Item = PreparedScene::Item;
using ItemKind = PreparedScene::ItemKind;

// QTransform takes its values as m11, m12, m21, m22, dx, dy. In Qt a product A * B applies A first
// and B second, and each product in this code relies on that order.
QTransform toQt(const Affine& a) { return QTransform(a.a, a.b, a.c, a.d, a.e, a.f); }

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The colour's own alpha and the paint's opacity multiply: alpha 128 with opacity 0.5 gives 64.
// The clamp keeps an opacity outside 0 to 1 from producing an invalid QColor.
QColor toQColor(Rgba color, double alpha) {
  const double a = std::clamp(color.a / 255.0 * alpha, 0.0, 1.0);
  return QColor(color.r, color.g, color.b, static_cast<int>(std::lround(a * 255)));
}

// The fill colour of an effective paint, or none when nothing is painted.
std::optional<QColor> fillColor(const Paint& paint) {
  if (!paint.fill) return std::nullopt;
  const std::optional<Rgba> color = paintColor(*paint.fill, paint);
  if (!color) return std::nullopt;
  const QColor out = toQColor(*color, paint.fillOpacity.value_or(1));
  // An alpha that rounds to 0 counts as no fill, so a shape with nothing else to show makes no
  // item.
  if (out.alpha() == 0) return std::nullopt;
  return out;
}

Qt::PenCapStyle capStyle(std::optional<LineCap> cap) {
  switch (cap.value_or(LineCap::Butt)) {
    case LineCap::Round: return Qt::RoundCap;
    case LineCap::Square: return Qt::SquareCap;
    case LineCap::Butt: break;
  }
  return Qt::FlatCap;
}

Qt::PenJoinStyle joinStyle(std::optional<LineJoin> join) {
  switch (join.value_or(LineJoin::Miter)) {
    case LineJoin::Round: return Qt::RoundJoin;
    case LineJoin::Bevel: return Qt::BevelJoin;
    case LineJoin::Miter: break;
  }
  // SvgMiterJoin follows SVG's rule for the miter limit, which Qt's plain MiterJoin does not.
  return Qt::SvgMiterJoin;
}

// The outline pen of an effective paint, or none when no outline is painted.
std::optional<QPen> strokePen(const Paint& paint) {
  if (!paint.stroke) return std::nullopt;
  const std::optional<Rgba> color = paintColor(*paint.stroke, paint);
  const double width = paint.strokeWidth.value_or(1);
  // Written as !(width > 0) so that NaN is refused too. Width 0 has to stop here, since Qt would
  // draw such a pen as a one-pixel hairline.
  if (!color || !(width > 0) || !std::isfinite(width)) return std::nullopt;
  const QColor qcolor = toQColor(*color, paint.strokeOpacity.value_or(1));
  if (qcolor.alpha() == 0) return std::nullopt;
  QPen pen(qcolor, width);
  // A cosmetic pen keeps its width in painter pixels under any zoom, and setBounds pads such an
  // item in pixels instead of root units.
  pen.setCosmetic(paint.nonScalingStroke);
  pen.setCapStyle(capStyle(paint.lineCap));
  pen.setJoinStyle(joinStyle(paint.lineJoin));
  // setBounds uses the same factor of 4 for how far a mitred corner can reach. Raising the limit
  // here alone would let sharp corners be culled too early.
  pen.setMiterLimit(4);
  if (paint.dashArray && !paint.dashArray->empty()) {
    std::vector<double> dashes = *paint.dashArray;
    // Qt needs dashes and gaps in pairs, so an odd list is repeated: 5 3 2 becomes 5 3 2 5 3 2.
    // The copy comes from the paint's own list because a vector must not insert a range of itself.
    if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), paint.dashArray->begin(), paint.dashArray->end());
    // A negative or non-finite entry, or a list of zeros, leaves the outline solid.
    const bool usable = std::all_of(dashes.begin(), dashes.end(), [](double d) { return d >= 0 && std::isfinite(d); }) &&
                        std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
    if (usable) {
      // Qt measures dashes in pen widths.
      QList<qreal> pattern;
      // With a pen 2 wide, a dash of 6 becomes 3. Zeros are raised slightly so that each entry
      // stays positive.
      for (double d : dashes) pattern.append(std::max(d, 1e-3) / width);
      pen.setDashPattern(pattern);
    }
  }
  return pen;
}

// An attribute without a usable, finite number gives the fallback, so the geometry built from it
// holds no NaN or infinity.
double number(const SceneNode& node, std::string_view name, double fallback = 0) {
  const std::optional<double> value = node.numberAttribute(name);
  return value && std::isfinite(*value) ? *value : fallback;
}

// The numbers of a points attribute ("x,y x,y …"), paired; an odd last number is dropped.
std::vector<Point> parsePoints(std::string_view text) {
  // Reading stops at the first thing that is not a number and keeps what came before: "10,20 x 30"
  // gives the single point 10,20. addMarker also uses this for a viewBox, where "0 0 10 10" gives
  // the corner 0,0 and the size 10,10.
  std::vector<double> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p >= end) break;
    // from_chars does not accept a leading plus sign.
    if (*p == '+') ++p;
    double value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || next == p) break;
    numbers.push_back(value);
    p = next;
  }
  std::vector<Point> points;
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
  return points;
}

// Winding is SVG's default fill rule, while a new QPainterPath starts with odd-even. Path data
// must have been through arcsToCubics first, or its arcs come out as straight lines.
QPainterPath toPainterPath(const PathData& data) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const PathSegment& s : data) {
    switch (s.command) {
      case PathCommand::MoveTo: path.moveTo(s.end.x, s.end.y); break;
      case PathCommand::LineTo: path.lineTo(s.end.x, s.end.y); break;
      case PathCommand::QuadTo: path.quadTo(s.c1.x, s.c1.y, s.end.x, s.end.y); break;
      case PathCommand::CubicTo: path.cubicTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.end.x, s.end.y); break;
      case PathCommand::ArcTo: path.lineTo(s.end.x, s.end.y); break;  // arcs are turned into cubics first
      case PathCommand::Close: path.closeSubpath(); break;
    }
  }
  return path;
}

// Where a line starts and ends and the direction it has there, for its line-end markers.
struct LineEnds {
  Point start;
  Point startDirection;
  Point end;
  Point endDirection;
  bool valid = false;
};

bool nonZero(Point v) { return std::abs(v.x) > 1e-9 || std::abs(v.y) > 1e-9; }
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// The start comes from the first segment that has a direction and the end from the last one,
// across all subpaths. Segments whose points all coincide are passed over, so a doubled last point
// still leaves the arrow pointing along the line.
LineEnds lineEnds(const PathData& data) {
  LineEnds ends;
  Point current;
  Point subpathStart;
  bool haveStart = false;
  for (const PathSegment& s : data) {
    if (s.command == PathCommand::MoveTo) {
      current = subpathStart = s.end;
      if (!haveStart) ends.start = ends.end = s.end;
      continue;
    }
    // Closing draws back to the start of the subpath, so that is where the segment ends and where
    // a following one begins.
    const Point to = s.command == PathCommand::Close ? subpathStart : s.end;
    // Directions at the segment's start and end, taken from the first and last distinct control points.
    std::vector<Point> controls{current};
    if (s.command == PathCommand::QuadTo) controls.push_back(s.c1);
    if (s.command == PathCommand::CubicTo) {
      controls.push_back(s.c1);
      controls.push_back(s.c2);
    }
    controls.push_back(to);
    Point startDir, endDir;
    // A control point lying on the start gives no direction, so the next one is tried. For a cubic
    // with c1 on the start, the direction runs towards c2.
    for (std::size_t i = 1; i < controls.size() && !nonZero(startDir); ++i) startDir = minus(controls[i], current);
    // The same search backwards from the end: the decrement in the condition makes the first point
    // tried the one just before the last.
    for (std::size_t i = controls.size() - 1; i-- > 0 && !nonZero(endDir);) endDir = minus(to, controls[i]);
    if (nonZero(startDir) && !haveStart) {
      ends.start = current;
      ends.startDirection = startDir;
      haveStart = true;
    }
    if (nonZero(endDir)) {
      ends.end = to;
      ends.endDirection = endDir;
    }
    current = to;
  }
  // Path data with only moves or zero-length segments has no direction, and addMarkers then places
  // nothing.
  ends.valid = haveStart;
  return ends;
}

// In degrees, as QTransform::rotate expects. Because y grows downwards, the direction 0,1 gives 90
// and points down the screen.
double angleOf(Point direction) { return std::atan2(direction.y, direction.x) * 180 / std::numbers::pi; }

// Fonts and their metrics, made once per family list, size and weight.
class FontCache {
 public:
  struct Entry {
    QFont font;
    QFontMetricsF metrics;
  };
  // The returned reference stays valid as more fonts are added, because std::map does not move its
  // entries.
  const Entry& get(std::string_view families, int pixelSize, int weight) {
    auto key = std::make_tuple(std::string(families), pixelSize, weight);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      QFont font = sceneFont(families, pixelSize, weight);
      it = entries_.emplace(std::move(key), Entry{font, QFontMetricsF(font)}).first;
    }
    return it->second;
  }

 private:
  std::map<std::tuple<std::string, int, int>, Entry> entries_;
};

// These tags and everything below them draw nothing where they stand. A marker's children are
// still drawn, because addMarker visits them directly and not through the marker node.
bool isSkippedTag(std::string_view tag) {
  static constexpr std::string_view kSkipped[] = {"defs",    "marker",   "title",          "desc",
                                                 "style",   "metadata", "script",         "clipPath",
                                                 "mask",    "pattern",  "linearGradient", "radialGradient",
                                                 "symbol",  "filter",   "foreignObject"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), tag) != std::end(kSkipped);
}

bool isContainerTag(std::string_view tag) { return tag == "g" || tag == "svg" || tag == "a" || tag == "switch"; }

// The id a "url(#id)" reference names, or the empty text.
std::string_view referencedId(const std::string* value) {
  if (!value) return {};
  std::string_view text = *value;
  // "url(#" is 5 characters and the closing bracket 1, so "url(#arrow)" gives 11 - 6 = 5
  // characters, "arrow". The view points into the node's attribute text and lives only as long as
  // that does.
  if (!text.starts_with("url(#") || !text.ends_with(")")) return {};
  return text.substr(5, text.size() - 6);
}

struct MarkerRef {
  // Points into the scene tree, which must stay unchanged while it is being prepared.
  const SceneNode* node = nullptr;
  Paint paint;  // the marker's effective paint, inherited from its own ancestors
};

// Holds what one preparation needs: the markers by id, the fonts, and the list it adds to. It
// keeps a reference to that list, which must outlive it.
class Preparer {
 public:
  explicit Preparer(std::vector<Item>& items) : items_(items) {}

  void prepare(const SceneNode& root) {
    // Markers are gathered before the walk because a line may name one that is defined later in
    // the tree.
    collectMarkers(root, rootPaint(root.paint));
    visit(root, Paint{}, QTransform(), 1, true);
  }

 private:
  // Carries the effective paint down the tree, since a marker inherits from where it is defined
  // and not from the line that uses it. Childless nodes can be passed over: they hold no marker,
  // and an empty marker would draw nothing.
  void collectMarkers(const SceneNode& node, const Paint& effective) {
    for (const SceneNode& child : node.children) {
      if (child.children.empty()) continue;
      const Paint childPaint = effectivePaint(effective, child.paint);
      if (child.tag == "marker") {
        // emplace keeps the first entry, so with duplicate ids the earliest marker in the tree is
        // used.
        if (const std::string* id = child.textAttribute("id")) markers_.emplace(*id, MarkerRef{&child, childPaint});
        continue;
      }
      collectMarkers(child, childPaint);
    }
  }

  // Children receive the values their parent worked out, so each item ends up complete and needs
  // no tree when painted. The root ignores parentPaint and starts from rootPaint instead.
  void visit(const SceneNode& node, const Paint& parentPaint, const QTransform& parentToRoot, double parentOpacity,
             bool isRoot) {
    if (isSkippedTag(node.tag)) return;
    if (const std::string* display = node.textAttribute("display"); display && *display == "none") return;
    const Paint paint = isRoot ? rootPaint(node.paint) : effectivePaint(parentPaint, node.paint);
    // Opacity is multiplied down to each item: a group at 0.5 with a child at 0.5 paints the child
    // at 0.25. Overlapping children of a half-transparent group therefore show through each other.
    const double opacity = parentOpacity * std::clamp(paint.opacity.value_or(1), 0.0, 1.0);
    // Leaving here drops the whole subtree, including any line-end markers in it.
    if (opacity <= 0) return;
    QTransform toRoot = parentToRoot;
    if (const std::string* transform = node.textAttribute("transform")) {
      // The node's own transform applies first, then its ancestors'. Text that does not parse
      // leaves the parent's transform in force.
      if (std::optional<Affine> local = parseTransform(*transform)) toRoot = toQt(*local) * parentToRoot;
    }
    // The viewport mapping goes in front, so contents pass from view box to viewport before the
    // node's own transform moves them.
    if (node.tag == "svg" && !isRoot) toRoot = toQt(nestedViewport(node)) * toRoot;

    if (isContainerTag(node.tag)) {
      for (const SceneNode& child : node.children) visit(child, paint, toRoot, opacity, false);
      return;
    }
    if (node.tag == "text") return addText(node, paint, toRoot, opacity);
    if (node.tag == "image") return addImage(node, toRoot, opacity);
    addShape(node, paint, toRoot, opacity);
  }

  // Builds the outline for the tag, settles fill, outline and glow, then stores the item and its
  // markers. Sizes and radii that are not positive, and unknown tags, return early and add
  // nothing.
  void addShape(const SceneNode& node, const Paint& paint, const QTransform& toRoot, double opacity) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    std::optional<PathData> line;  // geometry that can carry line-end markers
    const std::string& tag = node.tag;
    if (tag == "rect") {
      const double w = number(node, "width"), h = number(node, "height");
      if (!(w > 0 && h > 0)) return;
      std::optional<double> rx = node.numberAttribute("rx"), ry = node.numberAttribute("ry");
      // A radius given for one axis serves for both, so rx 5 alone means ry 5 as well.
      if (!rx) rx = ry;
      if (!ry) ry = rx;
      const QRectF rect(number(node, "x"), number(node, "y"), w, h);
      // A radius cannot pass half the side: rx 15 on a width of 20 becomes 10. If either radius
      // ends at 0 the corners are square.
      const double rxv = std::clamp(rx.value_or(0), 0.0, w / 2), ryv = std::clamp(ry.value_or(0), 0.0, h / 2);
      if (rxv > 0 && ryv > 0) {
        path.addRoundedRect(rect, rxv, ryv);
      } else {
        path.addRect(rect);
      }
    } else if (tag == "circle") {
      const double r = number(node, "r");
      if (!(r > 0)) return;
      path.addEllipse(QPointF(number(node, "cx"), number(node, "cy")), r, r);
    } else if (tag == "ellipse") {
      const double rx = number(node, "rx"), ry = number(node, "ry");
      if (!(rx > 0 && ry > 0)) return;
      path.addEllipse(QPointF(number(node, "cx"), number(node, "cy")), rx, ry);
    } else if (tag == "line") {
      line = PathData{{PathCommand::MoveTo, {}, {}, {number(node, "x1"), number(node, "y1")}},
                      {PathCommand::LineTo, {}, {}, {number(node, "x2"), number(node, "y2")}}};
    } else if (tag == "polyline" || tag == "polygon") {
      const std::string* text = node.textAttribute("points");
      const std::vector<Point> points = text ? parsePoints(*text) : std::vector<Point>{};
      if (points.empty()) return;
      PathData data;
      for (std::size_t i = 0; i < points.size(); ++i)
        data.push_back({i == 0 ? PathCommand::MoveTo : PathCommand::LineTo, {}, {}, points[i]});
      // Close makes toPainterPath join the last corner to the first properly and lets lineEnds see
      // the closing edge.
      if (tag == "polygon") data.push_back({PathCommand::Close, {}, {}, points.front()});
      line = std::move(data);
    } else if (tag == "path") {
      const std::string* text = node.textAttribute("d");
      if (!text) return;
      line = arcsToCubics(parsePathData(*text));
      if (line->empty()) return;
    } else {
      return;
    }
    if (line) path = toPainterPath(*line);

    Item item;
    item.kind = ItemKind::Shape;
    item.transform = toRoot;
    item.opacity = opacity;
    // A line has no interior to fill. An open polyline or path does, and is filled as if it were
    // closed.
    if (tag != "line") {
      if (std::optional<QColor> fill = fillColor(paint)) {
        item.filled = true;
        item.fill = *fill;
      }
    }
    if (std::optional<QPen> pen = strokePen(paint)) {
      item.stroked = true;
      item.pen = *pen;
    }
    double glowReach = 0;
    if (paint.glow && paint.glow->radius > 0) {
      if (std::optional<Rgba> color = parseColor(paint.glow->color)) {
        item.glowing = true;
        // The glow is a wider pen under the shape: an outline of 2 with radius 3 gives a pen of 2
        // + 2 * 3 = 8, reaching 4 beyond the path. It is cosmetic, so its width stays the same in
        // pixels at any zoom.
        const double base = item.stroked ? item.pen.widthF() : 1;
        QPen glow(toQColor(*color, paint.glow->opacity * 0.6), base + 2 * paint.glow->radius);
        glow.setCosmetic(true);
        glow.setJoinStyle(Qt::RoundJoin);
        glow.setCapStyle(Qt::RoundCap);
        item.glowPen = glow;
        glowReach = glow.widthF() / 2;
      }
    }
    if (item.filled || item.stroked || item.glowing) {
      item.path = path;
      // controlPointRect is quicker than the exact box and is never smaller, so culling stays
      // correct. The transform and the pen must already be set, because setBounds reads both.
      setBounds(item, path.controlPointRect(), glowReach);
      items_.push_back(std::move(item));
    }
    // Comes after the shape so that markers paint on top of it. It also runs when the shape made
    // no item, so an unpainted line can still show its ends.
    if (line) addMarkers(node, *line, paint, toRoot, opacity);
  }

  // Records the item's box in root units and, separately, how far its outline reaches beyond it.
  // The two paddings stay apart because pixels turn into root units only at paint time, when the
  // zoom is known.
  void setBounds(Item& item, const QRectF& local, double extraPixels) {
    item.bounds = item.transform.mapRect(local);
    // The square root of the determinant is the average scale: doubling both axes gives
    // determinant 4 and scale 2. A mitred pen 3 wide then pads by 1.5 * 2 * 4 = 12 root units.
    const double scale = std::sqrt(std::abs(item.transform.determinant()));
    if (item.stroked) {
      if (item.pen.isCosmetic()) {
        item.padPixels = item.pen.widthF() / 2 * (item.pen.joinStyle() == Qt::SvgMiterJoin ? 4 : 1);
      } else {
        item.padUnits = item.pen.widthF() / 2 * scale * (item.pen.joinStyle() == Qt::SvgMiterJoin ? 4 : 1);
      }
    }
    // The larger pixel reach counts, and one more pixel covers the soft edge of antialiasing, even
    // for items with no outline.
    item.padPixels = std::max(item.padPixels, extraPixels) + 1;
  }

  void addMarkers(const SceneNode& node, const PathData& data, const Paint& paint, const QTransform& toRoot,
                  double opacity) {
    const std::string_view startId = referencedId(node.textAttribute("marker-start"));
    const std::string_view endId = referencedId(node.textAttribute("marker-end"));
    if (startId.empty() && endId.empty()) return;
    const LineEnds ends = lineEnds(data);
    if (!ends.valid) return;
    // The width counts even when no outline is painted, because markers are sized from it.
    const double strokeWidth = paint.strokeWidth.value_or(1);
    if (!startId.empty()) addMarker(startId, ends.start, ends.startDirection, true, strokeWidth, toRoot, opacity);
    if (!endId.empty()) addMarker(endId, ends.end, ends.endDirection, false, strokeWidth, toRoot, opacity);
  }

  // Places a copy of the marker's children at one end of a line, as ordinary items. An id that
  // names no gathered marker draws nothing.
  void addMarker(std::string_view id, Point at, Point direction, bool atStart, double strokeWidth,
                 const QTransform& toRoot, double opacity) {
    auto it = markers_.find(id);
    if (it == markers_.end()) return;
    const SceneNode& marker = *it->second.node;
    double angle = 0;
    const std::string* orient = marker.textAttribute("orient");
    if (orient && (*orient == "auto" || *orient == "auto-start-reverse")) {
      angle = angleOf(direction);
      // On a line running to the right the angle is 0, so a start marker with auto-start-reverse
      // turns to 180 and points away from the line.
      if (atStart && *orient == "auto-start-reverse") angle += 180;
    } else if (std::optional<double> fixed = marker.numberAttribute("orient")) {
      angle = *fixed;
    }
    const double width = number(marker, "markerWidth", 3), height = number(marker, "markerHeight", 3);
    double scale = 1;
    if (const std::string* viewBox = marker.textAttribute("viewBox")) {
      const std::vector<Point> box = parsePoints(*viewBox);
      // The smaller ratio keeps the marker's proportions: a view box of 10x10 in a 6x6 marker
      // gives 0.6, and a stroke width of 2 then makes it 1.2. The view box's origin is not needed,
      // since refX and refY are subtracted in the same units.
      if (box.size() == 2 && box[1].x > 0 && box[1].y > 0) scale = std::min(width / box[1].x, height / box[1].y);
    }
    const std::string* units = marker.textAttribute("markerUnits");
    if (!units || *units != "userSpaceOnUse") scale *= strokeWidth;
    // Each QTransform call acts before the ones above it, so a point is first shifted by the
    // reference point, then scaled, turned and moved to the line's end. Reordering the calls would
    // misplace the marker.
    QTransform place;
    place.translate(at.x, at.y);
    place.rotate(angle);
    place.scale(scale, scale);
    // The reference point, in the marker's own units, lands on the line's end.
    place.translate(-number(marker, "refX"), -number(marker, "refY"));
    const QTransform markerToRoot = place * toRoot;
    // The children start from the marker's own paint but take the line's opacity.
    for (const SceneNode& child : marker.children) visit(child, it->second.paint, markerToRoot, opacity, false);
  }

  void addText(const SceneNode& node, const Paint& paint, const QTransform& toRoot, double opacity) {
    std::string content = node.text;
    // The node's own text wins; the tspan children are joined only when it has none.
    if (content.empty()) {
      for (const SceneNode& child : node.children)
        if (child.tag == "tspan") content += child.text;
    }
    if (content.empty()) return;
    // The paint's size is the styled size and wins over the node's own font-size.
    double size = paint.fontSize.value_or(number(node, "font-size", 16));
    if (!(size > 0)) return;
    // Qt takes pixel sizes as whole numbers of at least 1, so 12.5 uses the font of 13 and the
    // transform below makes up the difference.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(size)));
    const FontCache::Entry& font = fonts_.get(paint.fontFamily.value_or(std::string()), pixelSize,
                                              paint.fontWeight.value_or(400));
    Item item;
    item.kind = ItemKind::Text;
    item.transform = toRoot;
    if (std::abs(size - pixelSize) > 1e-6) {
      // A size between whole pixels: the whole-pixel font scaled about the text's position.
      const double s = size / pixelSize;
      const double x = number(node, "x"), y = number(node, "y");
      // The offsets keep x,y in place: with x 100 the result is 100 * s + 100 - 100 * s = 100. The
      // width measured below belongs to the whole-pixel font and is scaled with it, so centred and
      // end-aligned text still lines up with x.
      item.transform = QTransform(s, 0, 0, s, x - s * x, y - s * y) * toRoot;
    }
    item.opacity = opacity;
    item.text = qs(content);
    item.font = font.font;
    const double width = font.metrics.horizontalAdvance(item.text);
    double x = number(node, "x");
    double y = number(node, "y");
    switch (paint.textAnchor.value_or(TextAnchor::Start)) {
      case TextAnchor::Middle: x -= width / 2; break;
      case TextAnchor::End: x -= width; break;
      case TextAnchor::Start: break;
    }
    // y grows downwards, so adding to it lowers the baseline until the wanted part of the letters
    // sits at the given y. Central with ascent 12 and descent 4 moves it by 4.
    switch (paint.dominantBaseline.value_or(DominantBaseline::Auto)) {
      case DominantBaseline::Middle: y += font.metrics.xHeight() / 2; break;
      case DominantBaseline::Central: y += (font.metrics.ascent() - font.metrics.descent()) / 2; break;
      case DominantBaseline::Hanging: y += font.metrics.ascent() * 0.8; break;
      case DominantBaseline::Auto: break;
    }
    item.origin = QPointF(x, y);
    if (std::optional<QColor> fill = fillColor(paint)) {
      item.filled = true;
      item.fill = *fill;
    }
    if (std::optional<QPen> pen = strokePen(paint)) {
      item.stroked = true;
      item.pen = *pen;
      item.strokeFirst = paint.paintOrder == PaintOrder::Stroke;
      // Glyph outlines are built only for text with an outline, since plain text is painted with
      // drawText. They start at item.origin, so that has to be set first.
      item.path.addText(item.origin, item.font, item.text);
    }
    if (!item.filled && !item.stroked) return;
    // y is the baseline, so the box begins one ascent above it.
    setBounds(item, QRectF(x, y - font.metrics.ascent(), width, font.metrics.height()), 0);
    items_.push_back(std::move(item));
  }

  void addImage(const SceneNode& node, const QTransform& toRoot, double opacity) {
    const std::string* href = node.textAttribute("href");
    if (!href) href = node.textAttribute("xlink:href");
    if (!href) return;
    QImage image = loadSceneImage(*href);
    const double w = number(node, "width"), h = number(node, "height");
    if (image.isNull() || !(w > 0 && h > 0)) return;
    const QRectF viewport(number(node, "x"), number(node, "y"), w, h);
    QRectF target = viewport;
    const std::string* aspect = node.textAttribute("preserveAspectRatio");
    if (!aspect || *aspect != "none") {
      // xMidYMid meet: the whole picture, centred.
      QSizeF size = QSizeF(image.size()).scaled(viewport.size(), Qt::KeepAspectRatio);
      // A 200x100 picture in a 100x100 viewport becomes 100x50 and starts 25 below the top.
      target = QRectF(viewport.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    Item item;
    item.kind = ItemKind::Image;
    item.transform = toRoot;
    item.opacity = opacity;
    item.image = std::move(image);
    item.target = target;
    setBounds(item, target, 0);
    items_.push_back(std::move(item));
  }

  std::vector<Item>& items_;
  // std::less<> lets addMarker look up a string_view without making a string.
  std::map<std::string, MarkerRef, std::less<>> markers_;
  FontCache fonts_;
};

// Unlike QRectF::intersects, this counts touching edges and boxes without width or height.
bool overlaps(const QRectF& a, const QRectF& b) {
  return a.left() <= b.right() && a.right() >= b.left() && a.top() <= b.bottom() && a.bottom() >= b.top();
}

}  // namespace

// The items hold their own paths, pens, fonts, text and pictures, so the tree is no longer needed
// once this returns.
PreparedScene::PreparedScene(const SceneNode& root) {
  Preparer preparer(items_);
  preparer.prepare(root);
}

void PreparedScene::paint(QPainter& painter, const QTransform& view, const QRectF& exposed) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const QTransform base = painter.worldTransform();
  // Each item replaces the world transform, so the caller's own is folded in here; otherwise the
  // painter's earlier position would be lost.
  const QTransform toDevice = view * base;
  const bool cull = !exposed.isNull();
  // The exposed area is taken back to root units, where the items' boxes are kept, so no box has
  // to be transformed to be tested.
  const QRectF area = cull ? view.inverted().mapRect(exposed) : QRectF();
  // Painter pixels per root unit. The floor keeps the division below from failing when the view
  // shrinks everything to nothing.
  const double k = std::max(1e-9, std::sqrt(std::abs(view.determinant())));
  const double baseOpacity = painter.opacity();
  // No item has a negative opacity, so the first one painted always sets it; after that it is set
  // only when it changes.
  double currentOpacity = -1;
  for (const Item& item : items_) {
    if (cull) {
      // Pixels become root units by dividing by the zoom: 2 units and 3 pixels at k 0.5 give 2 + 6
      // = 8.
      const double pad = item.padUnits + item.padPixels / k;
      if (!overlaps(item.bounds.adjusted(-pad, -pad, pad, pad), area)) continue;
    }
    painter.setWorldTransform(item.transform * toDevice);
    if (item.opacity != currentOpacity) {
      currentOpacity = item.opacity;
      // Multiplied with the opacity the painter came with, so a caller can fade the whole scene.
      painter.setOpacity(baseOpacity * item.opacity);
    }
    switch (item.kind) {
      case ItemKind::Shape:
        // The glow goes first so that the fill and the outline cover its inner part.
        if (item.glowing) painter.strokePath(item.path, item.glowPen);
        if (item.strokeFirst && item.stroked) painter.strokePath(item.path, item.pen);
        if (item.filled) painter.fillPath(item.path, item.fill);
        if (!item.strokeFirst && item.stroked) painter.strokePath(item.path, item.pen);
        break;
      case ItemKind::Text:
        if (item.strokeFirst && item.stroked) painter.strokePath(item.path, item.pen);
        if (item.filled) {
          painter.setFont(item.font);
          // drawText takes its colour from the pen, so the fill colour is set as the pen here.
          painter.setPen(item.fill);
          painter.drawText(item.origin, item.text);
        }
        if (!item.strokeFirst && item.stroked) painter.strokePath(item.path, item.pen);
        break;
      case ItemKind::Image:
        painter.drawImage(item.target, item.image);
        break;
    }
  }
  // Gives the caller back its transform, opacity, font, pen and render hints.
  painter.restore();
}

// Prepares the tree again on each call, so a drawing that is repainted often is better kept as a
// PreparedScene.
void paintScene(QPainter& painter, const SceneNode& root, const QTransform& view, const QRectF& exposed) {
  PreparedScene(root).paint(painter, view, exposed);
}

QFont sceneFont(std::string_view families, double pixelSize, int weight) {
  QStringList names;
  for (const QString& part : qs(families).split(u',', Qt::SkipEmptyParts)) {
    QString name = part.trimmed();
    // Quotes come off only as a matching pair, so "Noto Sans" in single or double quotes gives the
    // bare name.
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
      name = name.mid(1, name.size() - 2);
    // Generic families are the font system's choice; the fallback below stands in for them.
    if (name.isEmpty() || name == u"sans-serif" || name == u"serif" || name == u"monospace") continue;
    names.append(name);
  }
  const QString fallback = qs(kFallbackFontFamily);
  // The fallback goes last and is added only if the list does not name it already.
  if (!names.contains(fallback)) names.append(fallback);
  QFont font;
  font.setFamilies(names);
  // Qt refuses a pixel size of 0 or less, so small sizes are raised to 1. The weight is likewise
  // held to the range 1 to 1000 that Qt accepts.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  font.setKerning(true);
  return font;
}

QImage loadSceneImage(std::string_view href) {
  if (href.starts_with("data:")) {
    const std::size_t comma = href.find(',');
    // Only base64 data is read; the marker has to stand in the part before the comma.
    if (comma == std::string_view::npos || href.substr(0, comma).find(";base64") == std::string_view::npos)
      return {};
    const QByteArray data = QByteArray::fromBase64(QByteArray(href.data() + comma + 1,
                                                              static_cast<qsizetype>(href.size() - comma - 1)));
    // Embedded pictures are decoded on each call and not cached. Bytes that form no known picture
    // give a null image.
    return QImage::fromData(data);
  }
  // Shared by all calls and kept until the program ends. It has no lock, so calls must not overlap
  // between threads.
  static std::map<std::string, QImage, std::less<>> cache;
  if (auto it = cache.find(href); it != cache.end()) return it->second;
  QString path;
  // "qrc:/x" loses its first 3 characters and becomes ":/x", the form QImage opens. Any other
  // reference leaves the path empty, so no file on disk is read.
  if (href == "assets/logo.png") path = QStringLiteral(":/logo.png");
  else if (href.starts_with(":/") || href.starts_with("qrc:/")) path = qs(href.starts_with("qrc") ? href.substr(3) : href);
  QImage image = path.isEmpty() ? QImage() : QImage(path);
  // Null images are stored too, so a reference that cannot be loaded is tried only once.
  cache.emplace(std::string(href), image);
  return image;
}

}  // namespace varno
