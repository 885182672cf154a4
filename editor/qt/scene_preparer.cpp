// Turning a scene tree into the items of a PreparedScene: paint resolved along the walk,
// geometry parsed once, line-end markers placed, icons grouped for their level of detail.

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "editor/scene/path_data.h"
#include "editor/qt/scene_painter.h"
#include "editor/scene/scene_hit_geometry.h"
#include "editor/scene/scene_transform.h"

namespace varno {

namespace {

QTransform toQt(const Affine& a) { return QTransform(a.a, a.b, a.c, a.d, a.e, a.f); }

double number(const SceneNode& node, std::string_view name, double fallback = 0) {
  const std::optional<double> value = node.numberAttribute(name);
  return value && std::isfinite(*value) ? *value : fallback;
}

// The numbers of a list such as a points attribute ("x,y x,y …") or a view box, in pairs; an
// odd last number is dropped.
std::vector<Point> parsePoints(std::string_view text) {
  std::vector<double> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p >= end) break;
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

QPainterPath toPainterPath(const PathData& data) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (const PathSegment& s : data) {
    switch (s.command) {
      case PathCommand::MoveTo:
        path.moveTo(s.end.x, s.end.y);
        break;
      case PathCommand::LineTo:
        path.lineTo(s.end.x, s.end.y);
        break;
      case PathCommand::QuadTo:
        path.quadTo(s.c1.x, s.c1.y, s.end.x, s.end.y);
        break;
      case PathCommand::CubicTo:
        path.cubicTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.end.x, s.end.y);
        break;
      case PathCommand::ArcTo:
        path.lineTo(s.end.x, s.end.y);
        break;  // arcs are turned into cubics first
      case PathCommand::Close:
        path.closeSubpath();
        break;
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
    const Point to = s.command == PathCommand::Close ? subpathStart : s.end;
    // The directions at the segment's ends come from its first and last distinct control points.
    Point controls[4];
    std::size_t count = 0;
    controls[count++] = current;
    if (s.command == PathCommand::QuadTo) controls[count++] = s.c1;
    if (s.command == PathCommand::CubicTo) {
      controls[count++] = s.c1;
      controls[count++] = s.c2;
    }
    controls[count++] = to;
    Point startDir, endDir;
    for (std::size_t i = 1; i < count && !nonZero(startDir); ++i) startDir = minus(controls[i], current);
    for (std::size_t i = count - 1; i-- > 0 && !nonZero(endDir);) endDir = minus(to, controls[i]);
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
  ends.valid = haveStart;
  return ends;
}

double angleOf(Point direction) { return std::atan2(direction.y, direction.x) * 180 / std::numbers::pi; }

bool isSkippedTag(std::string_view tag) {
  static constexpr std::string_view kSkipped[] = {
      "defs", "marker",  "title",          "desc",           "style",  "metadata", "script",       "clipPath",
      "mask", "pattern", "linearGradient", "radialGradient", "symbol", "filter",   "foreignObject"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), tag) != std::end(kSkipped);
}

bool isContainerTag(std::string_view tag) {
  return tag == "g" || tag == "svg" || tag == "a" || tag == "switch";
}

// The id a "url(#id)" reference names, or the empty text.
std::string_view referencedId(const std::string* value) {
  if (!value) return {};
  std::string_view text = *value;
  if (!text.starts_with("url(#") || !text.ends_with(")")) return {};
  return text.substr(5, text.size() - 6);
}

// How far an outline reaches beyond the geometry: half its width, mitred corners allowed for.
double outlineReach(const QPen& pen) {
  const double half = pen.widthF() / 2;
  return pen.joinStyle() == Qt::SvgMiterJoin || pen.joinStyle() == Qt::MiterJoin ? half * pen.miterLimit()
                                                                                 : half;
}

}  // namespace

class ScenePreparer {
 public:
  explicit ScenePreparer(PreparedScene& scene) : scene_(scene) {}

  void prepare(const SceneNode& root) {
    const PaintStyle rootStyle = PaintStyle().under(root.paint);
    scene_.items_.reserve(countNodes(root) * 5 / 4);
    collectMarkers(root, rootStyle);
    visit(root, rootStyle, QTransform(), 1, true);
    scene_.fonts_ = cache_.takeFonts();
  }

 private:
  using Item = PreparedScene::Item;
  using Kind = PreparedScene::Kind;
  using Geometry = PreparedScene::Geometry;

  struct MarkerRef {
    const SceneNode* node = nullptr;
    PaintStyle style;  // the marker's own style, inherited from its ancestors
  };

  void collectMarkers(const SceneNode& node, const PaintStyle& style) {
    for (const SceneNode& child : node.children) {
      if (child.children.empty()) continue;
      const PaintStyle childStyle = style.under(child.paint);
      if (child.tag == "marker") {
        if (const std::string* id = child.textAttribute("id"))
          markers_.emplace(*id, MarkerRef{&child, childStyle});
        continue;
      }
      collectMarkers(child, childStyle);
    }
  }

  // `style` is the node's own style (its paint over its parent's).
  void visit(const SceneNode& node, const PaintStyle& style, const QTransform& parentToRoot,
             double parentOpacity, bool isRoot) {
    if (isSkippedTag(node.tag)) return;
    if (const std::string* display = node.textAttribute("display"); display && *display == "none") return;
    const double opacity = parentOpacity * style.opacity;
    if (opacity <= 0) return;
    QTransform toRoot = parentToRoot;
    if (const std::string* transform = node.textAttribute("transform")) {
      if (std::optional<Affine> local = parseTransform(*transform)) toRoot = toQt(*local) * parentToRoot;
    }
    if (node.tag == "svg" && !isRoot) toRoot = toQt(nestedViewport(node)) * toRoot;

    if (isContainerTag(node.tag)) {
      const bool icon = node.hasClass("varno-icon");
      const int outerGroup = group_;
      if (icon && group_ < 0) {
        group_ = static_cast<int>(scene_.groups_.size());
        scene_.groups_.push_back({scene_.items_.size(), scene_.items_.size(), QRectF()});
      }
      for (const SceneNode& child : node.children)
        visit(child, style.under(child.paint), toRoot, opacity, false);
      if (icon && outerGroup < 0) {
        PreparedScene::Group& group = scene_.groups_[static_cast<std::size_t>(group_)];
        group.last = scene_.items_.size();  // one past the icon's last item
        if (group.last == group.first) scene_.groups_.pop_back();
        group_ = outerGroup;
      }
      return;
    }
    if (node.tag == "text") return addText(node, style, toRoot, opacity);
    if (node.tag == "image") return addImage(node, toRoot, opacity);
    addShape(node, style, toRoot, opacity);
  }

  Item& push(Kind kind, const QTransform& toRoot, double opacity) {
    Item& item = scene_.items_.emplace_back();
    item.kind = kind;
    item.transform = toRoot;
    item.opacity = opacity;
    item.scale = std::sqrt(std::abs(toRoot.determinant()));
    item.group = group_;
    return item;
  }

  // Sets the item's box and outline reach; `extraPixels` is what a glow adds.
  void finish(Item& item, const QRectF& local, double extraPixels) {
    item.bounds = item.transform.mapRect(local);
    if (item.stroked) {
      if (item.pen.isCosmetic()) {
        item.padPixels = outlineReach(item.pen);
      } else {
        item.padUnits = outlineReach(item.pen) * item.scale;
      }
    }
    // One more pixel for antialiasing.
    item.padPixels = std::max(item.padPixels, extraPixels) + 1;
    if (item.group >= 0) {
      PreparedScene::Group& group = scene_.groups_[static_cast<std::size_t>(item.group)];
      group.bounds = group.bounds.isNull() ? item.bounds : group.bounds.united(item.bounds);
    }
  }

  // The geometry of a rect, circle, ellipse, line, polyline, polygon or path node into the item;
  // answers false for a node that draws nothing. `line` receives what can carry line-end markers.
  bool readGeometry(const SceneNode& node, bool filled, Item& item, std::optional<PathData>& line) {
    const std::string& tag = node.tag;
    if (tag == "rect") {
      const double w = number(node, "width"), h = number(node, "height");
      if (!(w > 0 && h > 0)) return false;
      std::optional<double> rx = node.numberAttribute("rx"), ry = node.numberAttribute("ry");
      if (!rx) rx = ry;
      if (!ry) ry = rx;
      item.rect = QRectF(number(node, "x"), number(node, "y"), w, h);
      item.rx = std::clamp(rx.value_or(0), 0.0, w / 2);
      item.ry = std::clamp(ry.value_or(0), 0.0, h / 2);
      item.geometry = item.rx > 0 && item.ry > 0 ? Geometry::RoundedRect : Geometry::Rect;
      return true;
    }
    if (tag == "circle" || tag == "ellipse") {
      const double rx = number(node, tag == "circle" ? "r" : "rx"),
                   ry = number(node, tag == "circle" ? "r" : "ry");
      if (!(rx > 0 && ry > 0)) return false;
      item.rect = QRectF(number(node, "cx") - rx, number(node, "cy") - ry, 2 * rx, 2 * ry);
      item.geometry = Geometry::Ellipse;
      return true;
    }
    PathData data;
    if (tag == "line") {
      data = {{PathCommand::MoveTo, {}, {}, {number(node, "x1"), number(node, "y1")}},
              {PathCommand::LineTo, {}, {}, {number(node, "x2"), number(node, "y2")}}};
    } else if (tag == "polyline" || tag == "polygon") {
      const std::string* text = node.textAttribute("points");
      const std::vector<Point> points = text ? parsePoints(*text) : std::vector<Point>{};
      if (points.empty()) return false;
      for (std::size_t i = 0; i < points.size(); ++i)
        data.push_back({i == 0 ? PathCommand::MoveTo : PathCommand::LineTo, {}, {}, points[i]});
      if (tag == "polygon") data.push_back({PathCommand::Close, {}, {}, points.front()});
    } else if (tag == "path") {
      const std::string* text = node.textAttribute("d");
      if (!text) return false;
      data = parsePathData(*text);
      if (std::any_of(data.begin(), data.end(),
                      [](const PathSegment& s) { return s.command == PathCommand::ArcTo; }))
        data = arcsToCubics(data);
    } else {
      return false;
    }
    if (data.empty()) return false;
    setPathGeometry(data, filled, item);

    line = std::move(data);
    return true;
  }

  // One sub-path of straight pieces becomes a polygon (closed) or, unfilled, a polyline with its
  // rounded corners cut into short pieces; anything else stays a painter path.
  static void setPathGeometry(const PathData& data, bool filled, Item& item) {
    constexpr int kPiecesPerCorner = 8;
    bool simple = data.front().command == PathCommand::MoveTo;
    bool closed = false;
    bool curved = false;
    for (std::size_t i = 1; i < data.size() && simple; ++i) {
      const PathCommand c = data[i].command;
      if (c == PathCommand::Close && i + 1 == data.size()) {
        closed = true;
      } else if (c == PathCommand::QuadTo) {
        curved = true;
      } else if (c != PathCommand::LineTo) {
        simple = false;
      }
    }
    if (simple && (closed ? !curved : !filled)) {
      QPolygonF points;
      points.reserve(static_cast<qsizetype>(data.size()) + (curved ? 64 : 0));
      Point current = data.front().end;
      points.append(QPointF(current.x, current.y));
      for (std::size_t i = 1; i < data.size(); ++i) {
        const PathSegment& s = data[i];
        if (s.command == PathCommand::QuadTo) {
          for (int step = 1; step <= kPiecesPerCorner; ++step) {
            const double t = static_cast<double>(step) / kPiecesPerCorner, u = 1 - t;
            points.append(QPointF(u * u * current.x + 2 * u * t * s.c1.x + t * t * s.end.x,
                                  u * u * current.y + 2 * u * t * s.c1.y + t * t * s.end.y));
          }
        } else if (s.command == PathCommand::LineTo) {
          points.append(QPointF(s.end.x, s.end.y));
        }
        current = s.end;
      }
      item.points = std::move(points);
      item.geometry = closed ? Geometry::Polygon : Geometry::Polyline;
      return;
    }
    item.path = toPainterPath(data);
    item.geometry = Geometry::Path;
  }

  static QRectF geometryBox(const Item& item) {
    switch (item.geometry) {
      case Geometry::Polygon:
      case Geometry::Polyline:
        return item.points.boundingRect();
      case Geometry::Path:
        return item.path.controlPointRect();
      default:
        return item.rect;
    }
  }

  void addShape(const SceneNode& node, const PaintStyle& style, const QTransform& toRoot, double opacity) {
    std::optional<QColor> fill = node.tag == "line" ? std::nullopt : cache_.fill(style);
    Item shape;
    std::optional<PathData> line;
    if (!readGeometry(node, fill.has_value(), shape, line)) return;
    std::optional<QPen> pen = cache_.pen(style);
    std::optional<QColor> glowColor;
    if (style.glow && style.glow->radius > 0) {
      if (std::optional<Rgba> rgba = parseColor(style.glow->color))
        glowColor = QColor(rgba->r, rgba->g, rgba->b);
    }
    if (fill || pen || glowColor) {
      Item& item = push(Kind::Shape, toRoot, opacity);
      item.geometry = shape.geometry;
      item.rect = shape.rect;
      item.rx = shape.rx;
      item.ry = shape.ry;
      item.points = std::move(shape.points);
      item.path = std::move(shape.path);
      if (fill) {
        item.filled = true;
        item.fill = *fill;
      }
      if (pen) {
        item.stroked = true;
        item.pen = *pen;
      }
      double glowReach = 0;
      if (glowColor) {
        // A wide, faint outline stands in for the soft glow.
        glowColor->setAlphaF(static_cast<float>(std::clamp(style.glow->opacity * 0.6, 0.0, 1.0)));
        const double base = item.stroked && item.pen.isCosmetic() ? item.pen.widthF() : 1;
        QPen glow(*glowColor, base + 2 * style.glow->radius);
        glow.setCosmetic(true);
        glow.setJoinStyle(Qt::RoundJoin);
        glow.setCapStyle(Qt::RoundCap);
        item.glow = static_cast<int>(scene_.glows_.size());
        scene_.glows_.push_back(glow);
        glowReach = glow.widthF() / 2;
      }
      finish(item, geometryBox(item), glowReach);
    }
    if (line) addMarkers(node, *line, style, toRoot, opacity);
  }

  void addMarkers(const SceneNode& node, const PathData& data, const PaintStyle& style,
                  const QTransform& toRoot, double opacity) {
    const std::string_view startId = referencedId(node.textAttribute("marker-start"));
    const std::string_view endId = referencedId(node.textAttribute("marker-end"));
    if (startId.empty() && endId.empty()) return;
    const LineEnds ends = lineEnds(data);
    if (!ends.valid) return;
    if (!startId.empty())
      addMarker(startId, ends.start, ends.startDirection, true, style.strokeWidth, toRoot, opacity);
    if (!endId.empty())
      addMarker(endId, ends.end, ends.endDirection, false, style.strokeWidth, toRoot, opacity);
  }

  void addMarker(std::string_view id, Point at, Point direction, bool atStart, double strokeWidth,
                 const QTransform& toRoot, double opacity) {
    auto it = markers_.find(id);
    if (it == markers_.end()) return;
    const SceneNode& marker = *it->second.node;
    double angle = 0;
    const std::string* orient = marker.textAttribute("orient");
    if (orient && (*orient == "auto" || *orient == "auto-start-reverse")) {
      angle = angleOf(direction);
      if (atStart && *orient == "auto-start-reverse") angle += 180;
    } else if (std::optional<double> fixed = marker.numberAttribute("orient")) {
      angle = *fixed;
    }
    const double width = number(marker, "markerWidth", 3), height = number(marker, "markerHeight", 3);
    double scale = 1;
    if (const std::string* viewBox = marker.textAttribute("viewBox")) {
      const std::vector<Point> box = parsePoints(*viewBox);
      if (box.size() == 2 && box[1].x > 0 && box[1].y > 0)
        scale = std::min(width / box[1].x, height / box[1].y);
    }
    const std::string* units = marker.textAttribute("markerUnits");
    if (!units || *units != "userSpaceOnUse") scale *= strokeWidth;
    QTransform place;
    place.translate(at.x, at.y);
    place.rotate(angle);
    place.scale(scale, scale);
    // The reference point, in the marker's own units, lands on the line's end.
    place.translate(-number(marker, "refX"), -number(marker, "refY"));
    const QTransform markerToRoot = place * toRoot;
    const double scaleToRoot = std::sqrt(std::abs(markerToRoot.determinant()));
    // Every use of a marker copies the items prepared once for it (their geometry is shared).
    for (const Item& prepared : markerItems(it->second)) {
      Item& item = scene_.items_.emplace_back(prepared);
      item.transform = prepared.transform * markerToRoot;
      item.scale = prepared.scale * scaleToRoot;
      item.opacity = prepared.opacity * opacity;
      item.bounds = markerToRoot.mapRect(prepared.bounds);
      item.padUnits = prepared.padUnits * scaleToRoot;
    }
  }

  // The items of a marker's content in the marker's own units, prepared on first use.
  const std::vector<Item>& markerItems(const MarkerRef& marker) {
    auto found = markerItems_.find(marker.node);
    if (found != markerItems_.end()) return found->second;
    const std::size_t first = scene_.items_.size();
    for (const SceneNode& child : marker.node->children)
      visit(child, marker.style.under(child.paint), QTransform(), 1, false);
    std::vector<Item> items(
        std::make_move_iterator(scene_.items_.begin() + static_cast<std::ptrdiff_t>(first)),
        std::make_move_iterator(scene_.items_.end()));
    scene_.items_.resize(first);
    return markerItems_.emplace(marker.node, std::move(items)).first->second;
  }

  void addText(const SceneNode& node, const PaintStyle& style, const QTransform& toRoot, double opacity) {
    std::string content = node.text;
    if (content.empty()) {
      for (const SceneNode& child : node.children)
        if (child.tag == "tspan") content += child.text;
    }
    if (content.empty()) return;
    // The node's styled size wins over its font-size attribute, which wins over the inherited size.
    const double size =
        node.paint.fontSize ? *node.paint.fontSize : number(node, "font-size", style.fontSize);
    if (!(size > 0)) return;
    std::optional<QColor> fill = cache_.fill(style);
    std::optional<QPen> pen = cache_.pen(style);
    if (!fill && !pen) return;

    const int pixelSize = std::max(1, static_cast<int>(std::lround(size)));
    const int font = cache_.font(style.fontFamily ? std::string_view(*style.fontFamily) : std::string_view(),
                                 pixelSize, style.fontWeight);
    PreparedScene::TextRun run;
    run.text = QString::fromStdString(content);
    run.font = font;
    run.size = size;
    run.x = number(node, "x");
    run.y = number(node, "y");
    run.anchor = style.textAnchor;
    run.baseline = style.dominantBaseline;
    QTransform transform = toRoot;
    if (std::abs(size - pixelSize) > 1e-6) {
      // A size between whole pixels: the whole-pixel font scaled about the text's position.
      const double s = size / pixelSize;
      transform = QTransform(s, 0, 0, s, run.x - s * run.x, run.y - s * run.y) * toRoot;
    }
    Item& item = push(Kind::Text, transform, opacity);
    item.payload = static_cast<int>(scene_.texts_.size());
    if (fill) {
      item.filled = true;
      item.fill = *fill;
    }
    if (pen) {
      item.stroked = true;
      item.pen = *pen;
      item.strokeFirst = style.paintOrder == PaintOrder::Stroke;
    }
    // The box from the usual glyph width (0.56 of the size); the exact width comes when painted.
    const double width = 0.56 * pixelSize * run.text.size();
    double left = run.x;
    if (run.anchor == TextAnchor::Middle) left -= width / 2;
    if (run.anchor == TextAnchor::End) left -= width;
    scene_.texts_.push_back(std::move(run));
    finish(item, QRectF(left - pixelSize, run.y - 1.5 * pixelSize, width + 2 * pixelSize, 3 * pixelSize), 0);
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
      const QSizeF size = QSizeF(image.size()).scaled(viewport.size(), Qt::KeepAspectRatio);
      target = QRectF(viewport.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    Item& item = push(Kind::Image, toRoot, opacity);
    item.payload = static_cast<int>(scene_.images_.size());
    scene_.images_.push_back(std::move(image));
    item.rect = target;
    finish(item, target, 0);
  }

  PreparedScene& scene_;
  PaintCache cache_;
  std::map<std::string, MarkerRef, std::less<>> markers_;
  std::map<const SceneNode*, std::vector<Item>> markerItems_;
  int group_ = -1;
};

PreparedScene::PreparedScene(const SceneNode& root) { prepare(root); }

void PreparedScene::prepare(const SceneNode& root) {
  items_.clear();
  glows_.clear();
  texts_.clear();
  images_.clear();
  groups_.clear();
  fonts_.clear();
  ScenePreparer(*this).prepare(root);
}

}  // namespace varno
