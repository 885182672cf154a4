// Turning a scene tree into the items of a PreparedScene: paint resolved along the walk,
// geometry parsed once, line-end markers placed, icons grouped for their level of detail, items
// drawn in root units wherever their transform allows.

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string>

#include "editor/qt/prepared_geometry.h"
#include "editor/qt/prepared_scene_preparer.h"
#include "editor/qt/scene_painter.h"
#include "editor/scene/path_data.h"
#include "editor/scene/scene_hit_geometry.h"
#include "editor/scene/scene_transform.h"

namespace varno {

namespace {

// Walks scene nodes depth first, handing style, transform and opacity down, and appends what each
// node draws to the current chunk. Shapes, text and images pass through push() and finish(), which
// give an item its transform, box and outline reach; end() then settles the items and unites their
// boxes. Markers must be collected before the lines that use them are walked, since an unknown id
// draws nothing. The current chunk, the open icon group and the marker tables are shared state of
// SceneWalker, so a walker fills one chunk at a time. ScenePreparer forwards its calls to that
// walker.
QTransform toQt(const Affine& a) { return QTransform(a.a, a.b, a.c, a.d, a.e, a.f); }

// A missing attribute and an infinite or NaN value both give the fallback, so the size checks
// further down compare finite numbers.
double number(const SceneNode& node, std::string_view name, double fallback = 0) {
  const std::optional<double> value = node.numberAttribute(name);
  return value && std::isfinite(*value) ? *value : fallback;
}

// A skipped node hides its whole subtree from visit(). Marker content is drawn all the same,
// because collectMarkers() finds it on a separate walk that does not ask this function.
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
  // Both tests together guarantee at least six characters, so the length below cannot wrap:
  // "url(#tip)" has 9 and yields the 3 from index 5, "tip". "url(#)" yields the empty text, the
  // same as no reference.
  if (!text.starts_with("url(#") || !text.ends_with(")")) return {};
  return text.substr(5, text.size() - 6);
}

// How far an outline reaches beyond the geometry: half its width, mitred corners allowed for.
double outlineReach(const QPen& pen) {
  // The answer is in the pen's own unit, pixels for a cosmetic pen and item units otherwise. A pen
  // 2 wide with a miter limit of 4 reaches 4; with round joins it reaches 1.
  const double half = pen.widthF() / 2;
  return pen.joinStyle() == Qt::SvgMiterJoin || pen.joinStyle() == Qt::MiterJoin ? half * pen.miterLimit()
                                                                                 : half;
}

// The uniform scale of a map made of turns, mirrors, uniform scaling and moves; none for a
// map that stretches or shears.
std::optional<double> similarityScale(const QTransform& t) {
  constexpr double kTolerance = 1e-9;
  // Scaling by (2, 2) passes as a turn and by (2, -2) as a mirror, both with scale 2; (2, 3)
  // passes neither test and gives none.
  const bool turn = std::abs(t.m11() - t.m22()) < kTolerance && std::abs(t.m12() + t.m21()) < kTolerance;
  const bool mirror = std::abs(t.m11() + t.m22()) < kTolerance && std::abs(t.m12() - t.m21()) < kTolerance;
  if (t.isAffine() && (turn || mirror)) {
    const double scale = std::sqrt(std::abs(t.determinant()));
    // A map that collapses everything to a point passes the tests above, so a zero scale has to be
    // refused here.
    if (scale > 0 && std::isfinite(scale)) return scale;
  }
  return std::nullopt;
}

}  // namespace

class SceneWalker {
 public:
  using Chunk = PreparedScene::Chunk;
  using Context = ScenePreparer::Context;

  // The cache is held by reference and must outlive the walker.
  explicit SceneWalker(PaintCache& cache) : cache_(cache) {}

  void prepareWhole(const SceneNode& root, Chunk& out) {
    const PaintStyle rootStyle = PaintStyle().under(root.paint);
    // Markers are gathered from the whole tree first, so a line may name a marker that comes later
    // in the tree.
    collectMarkers(root, rootStyle);
    begin(out);
    // Room for a quarter more items than nodes, 125 for 100, because markers add items of their
    // own. A wrong guess costs a reallocation or some memory, nothing else.
    out.items.reserve(countNodes(root) * 5 / 4);
    visit(root, rootStyle, QTransform(), 1, true);
    end();
  }

  void collectMarkersOf(const SceneNode& node, const PaintStyle& style) {
    if (node.children.empty()) return;
    if (node.tag == "marker") {
      // The first marker with an id wins, as emplace keeps an existing entry. The entry points
      // into the tree, so the nodes must stay in place as long as the walker may use them.
      if (const std::string* id = node.textAttribute("id")) markers_.emplace(*id, MarkerRef{&node, style});
      return;
    }
    // Goes through every other tag, "defs" and the remaining skipped ones included, but not below
    // a marker: a marker nested in another is not recorded.
    collectMarkers(node, style);
  }

  void collectMarkers(const SceneNode& node, const PaintStyle& style) {
    for (const SceneNode& child : node.children) collectMarkersOf(child, style.under(child.paint));
  }

  // Does for one container what visit() does before it turns to the children, so that the children
  // can be prepared in separate chunks. Its tests for tag, display and opacity must agree with
  // those in visit(), or the same tree would look different when prepared in chunks. `style`
  // already includes the node's own paint.
  static std::optional<Context> enter(const SceneNode& node, const PaintStyle& style, const Context& parent,
                                      bool isRoot) {
    if (isSkippedTag(node.tag) || !isContainerTag(node.tag)) return std::nullopt;
    if (const std::string* display = node.textAttribute("display"); display && *display == "none")
      return std::nullopt;
    // Opacity multiplies on the way down: 0.5 inside 0.5 gives 0.25.
    Context context{style, placement(node, parent.toRoot, isRoot), parent.opacity * style.opacity};
    if (context.opacity <= 0) return std::nullopt;
    return context;
  }

  // Prepares sibling nodes whose container was resolved into `parent`. Markers they refer to must
  // have been collected already, as nothing is collected here.
  void prepareChunk(std::span<const SceneNode> nodes, const Context& parent, Chunk& out) {
    begin(out);
    for (const SceneNode& node : nodes)
      visit(node, parent.style.under(node.paint), parent.toRoot, parent.opacity, false);
    end();
  }

 private:
  using Item = PreparedScene::Item;
  using Kind = PreparedScene::Kind;
  using Geometry = PreparedScene::Geometry;

  struct MarkerRef {
    const SceneNode* node = nullptr;
    PaintStyle style;  // the marker's own style, inherited from its ancestors
  };

  // What a marker draws, in its own units.
  struct MarkerContent {
    // These items have not been through end(): their geometry is unbaked and their derived paint
    // fields are unset, which happens to the copies once their final transform is known. Icon
    // groups are not kept, as each copy joins the group of the line it decorates.
    std::vector<Item> items;
    std::vector<QPen> glows;
    std::vector<PreparedScene::TextRun> texts;
    std::vector<QImage> images;
  };

  // The map of a node's units into root units.
  static QTransform placement(const SceneNode& node, const QTransform& parentToRoot, bool isRoot) {
    // In a Qt product the left map applies first, so a node's own transform comes before its
    // parent's. A transform that cannot be parsed leaves the parent's map in force.
    QTransform toRoot = parentToRoot;
    if (const std::string* transform = node.textAttribute("transform")) {
      if (std::optional<Affine> local = parseTransform(*transform)) toRoot = toQt(*local) * parentToRoot;
    }
    // The viewport map goes leftmost because it is closest to the content: view box units first
    // become the node's units, then the node's transform applies. The root is left out, since its
    // view box belongs to the caller.
    if (node.tag == "svg" && !isRoot) toRoot = toQt(nestedViewport(node)) * toRoot;
    return toRoot;
  }

  void begin(Chunk& out) {
    // Nothing is cleared here, so the chunk is expected to come in empty. Each begin() needs its
    // end(), which settles the items and lets go of the chunk.
    chunk_ = &out;
    group_ = -1;
  }

  // Settles the chunk's items: outline facts read once, shared brushes, geometry moved into root
  // units where the item's transform allows, and the chunk's box.
  void end() {
    Chunk& chunk = *chunk_;
    chunk.bounds = QRectF();
    chunk.padPixels = 0;
    for (Item& item : chunk.items) {
      settle(item);
      // Bounds and unit padding have been in root units since finish(), so settling does not
      // change them. Pixel padding cannot be added to this box, as its size in root units depends
      // on the view; it is kept apart as the chunk's maximum.
      const QRectF box = item.bounds.adjusted(-item.padUnits, -item.padUnits, item.padUnits, item.padUnits);
      chunk.bounds = chunk.bounds.isNull() ? box : chunk.bounds.united(box);
      chunk.padPixels = std::max(chunk.padPixels, item.padPixels);
    }
    chunk_ = nullptr;
  }

  void settle(Item& item) {
    // Baking comes first because it may change points, path and pen: the area and outline width
    // read below must describe the geometry as it will be drawn.
    if (item.kind == Kind::Shape) bake(item);
    // What a filled shape too small to make out covers (see PreparedScene::paintTiny).
    if (item.kind == Kind::Shape && item.filled) {
      if (item.geometry == Geometry::Polygon) {
        item.area = polygonArea(item.points);
      } else if (item.geometry == Geometry::Path) {
        for (const QPolygonF& part : item.path.toFillPolygons()) item.area += polygonArea(part);
      }
    }
    if (item.stroked) {
      item.cosmetic = item.pen.isCosmetic();
      item.penWidth = item.pen.widthF();
      // Dashes or a see-through colour rule out drawing the outline as fills, since a fill would
      // lose the gaps, and whatever lies under the outline would show through it.
      item.solidOutline = item.pen.style() == Qt::SolidLine && item.pen.color().alpha() == 255;
      item.outlineBrush = cache_.brush(item.pen.color());
      // A 1.5 px outline gets a 1 px twin; one of exactly 1 px needs none, and one of 2 px is too
      // wide to count as thin.
      if (item.cosmetic && item.penWidth > 1 && item.penWidth <= 1.6)
        item.thinPen = cache_.resized(item.pen, 1);
    }
    if (item.filled) {
      item.opaqueFill = item.fill.alpha() == 255;
      item.fillBrush = cache_.brush(item.fill);
      if (item.kind == Kind::Text) {
        QColor bar = item.fill;
        // The bar keeps 45 percent of the fill's own alpha, so a fill at 0.8 gives a bar at 0.36.
        bar.setAlphaF(bar.alphaF() * 0.45f);
        item.barBrush = cache_.brush(bar);
      }
    }
    // Read after baking, which resets the transform of the shapes it moved.
    item.placed = !item.transform.isIdentity();
  }

  // Moves the geometry of a shape into root units when its transform keeps shapes (turns,
  // mirrors, uniform scaling, moves), so that painting needs no transform of its own. Boxes and
  // ellipses only move and scale; dashed outlines keep their transform (Qt lays dashes of thin
  // outlines out differently).
  void bake(Item& item) {
    const QTransform& t = item.transform;
    if (t.isIdentity()) return;
    const std::optional<double> scale = similarityScale(t);
    // Every early return in this method leaves the item untouched, so it is still drawn correctly
    // through its own transform, just less cheaply.
    if (!scale) return;
    const bool box = item.geometry == Geometry::Rect || item.geometry == Geometry::RoundedRect ||
                     item.geometry == Geometry::Ellipse;
    // A box is stored as an upright rectangle, and mapRect of a turned one would give its larger
    // bounding box instead. Even a quarter turn therefore keeps its transform.
    if (box && (t.m12() != 0 || t.m21() != 0)) return;
    if (item.stroked && !item.pen.isCosmetic() && item.pen.style() != Qt::SolidLine) return;
    switch (item.geometry) {
      case Geometry::Rect:
      case Geometry::RoundedRect:
      case Geometry::Ellipse:
        // With scale 2, a 20 by 10 box at (10, 10) with radius 3 becomes 40 by 20 at (20, 20) with
        // radius 6.
        item.rect = t.mapRect(item.rect);
        item.rx *= *scale;
        item.ry *= *scale;
        break;
      case Geometry::Polygon:
      case Geometry::Polyline:
        item.points = t.map(item.points);
        // The sharp version must move along with the points, since the painter may draw either of
        // them.
        if (!item.sharp.isEmpty()) item.sharp = t.map(item.sharp);
        item.cornerReach *= *scale;
        break;
      case Geometry::Path:
        item.path = t.map(item.path);
        break;
    }
    // An outline 3 units wide at scale 2 becomes 6 root units. A cosmetic one is measured in
    // pixels and keeps its width.
    if (item.stroked && !item.pen.isCosmetic() && *scale != 1)
      item.pen = cache_.resized(item.pen, item.pen.widthF() * *scale);
    // Transform and scale are reset together with the geometry; if either stayed, the painter
    // would apply the same scaling twice.
    item.transform = QTransform();
    item.scale = 1;
  }

  // `style` is the node's own style (its paint over its parent's).
  void visit(const SceneNode& node, const PaintStyle& style, const QTransform& parentToRoot,
             double parentOpacity, bool isRoot) {
    if (isSkippedTag(node.tag)) return;
    if (const std::string* display = node.textAttribute("display"); display && *display == "none") return;
    const double opacity = parentOpacity * style.opacity;
    // Opacities multiply, so nothing below a fully transparent node can show and the whole subtree
    // is dropped.
    if (opacity <= 0) return;
    const QTransform toRoot = placement(node, parentToRoot, isRoot);

    if (isContainerTag(node.tag)) {
      const bool icon = node.hasClass("varno-icon");
      const int outerGroup = group_;
      // The outermost icon opens the group. An icon nested in it adds its items to that same
      // group, which keeps the group one contiguous range.
      if (icon && group_ < 0) {
        group_ = static_cast<int>(chunk_->groups.size());
        chunk_->groups.push_back({chunk_->items.size(), chunk_->items.size(), QRectF()});
      }
      for (const SceneNode& child : node.children)
        visit(child, style.under(child.paint), toRoot, opacity, false);
      if (icon && outerGroup < 0) {
        PreparedScene::Group& group = chunk_->groups[static_cast<std::size_t>(group_)];
        group.last = chunk_->items.size();  // one past the icon's last item
        // An icon that drew nothing removes its group again. It is still the last one, because no
        // other group opens while it is open, and no item holds its index.
        if (group.last == group.first) chunk_->groups.pop_back();
        group_ = outerGroup;
      }
      return;
    }
    if (node.tag == "text") return addText(node, style, toRoot, opacity);
    if (node.tag == "image") return addImage(node, toRoot, opacity);
    // Unknown tags end up here too and are turned away by readGeometry().
    addShape(node, style, toRoot, opacity);
  }

  // Starts an item at the end of the chunk. The reference holds until the next item is added, so
  // callers complete one item before starting another.
  Item& push(Kind kind, const QTransform& toRoot, double opacity) {
    Item& item = chunk_->items.emplace_back();
    item.kind = kind;
    item.transform = toRoot;
    item.opacity = opacity;
    // The square root of the area factor gives one length scale even for a stretching map: (2, 8)
    // counts as 4.
    item.scale = std::sqrt(std::abs(toRoot.determinant()));
    item.group = group_;
    return item;
  }

  // Sets the item's box and outline reach; `extraPixels` is what a glow adds.
  void finish(Item& item, const QRectF& local, double extraPixels) {
    // Reads the item's transform, pen and group, so it must come after the caller has set them.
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
    // Joins the bare box, without padding, to the icon's.
    if (item.group >= 0) {
      PreparedScene::Group& group = chunk_->groups[static_cast<std::size_t>(item.group)];
      group.bounds = group.bounds.isNull() ? item.bounds : group.bounds.united(item.bounds);
    }
  }

  // The geometry of a rect, circle, ellipse, line, polyline, polygon or path node into the item;
  // answers false for a node that draws nothing. `line` receives what can carry line-end markers.
  bool readGeometry(const SceneNode& node, bool filled, Item& item, std::optional<PathData>& line) {
    // `line` stays empty for rectangles, circles and ellipses, which is why they carry no markers.
    // The item's geometry fields are the only ones written.
    const std::string& tag = node.tag;
    if (tag == "rect") {
      const double w = number(node, "width"), h = number(node, "height");
      if (!(w > 0 && h > 0)) return false;
      std::optional<double> rx = node.numberAttribute("rx"), ry = node.numberAttribute("ry");
      // A single given radius serves for both, so rx = 4 alone rounds by 4 in each direction; with
      // neither given the corners are sharp.
      if (!rx) rx = ry;
      if (!ry) ry = rx;
      item.rect = QRectF(number(node, "x"), number(node, "y"), w, h);
      // A radius stops at half the side: a width of 10 with rx = 8 gives 5. If either radius ends
      // at zero, the box counts as a plain rectangle.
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
      // The closing segment carries the first point as its end, so the path data says where the
      // outline returns to.
      if (tag == "polygon") data.push_back({PathCommand::Close, {}, {}, points.front()});
    } else if (tag == "path") {
      const std::string* text = node.textAttribute("d");
      if (!text) return false;
      data = parsePathData(*text);
      // Arcs are replaced up front, so the outline, painter path and line-end code below receive
      // curves in their place.
      if (std::any_of(data.begin(), data.end(),
                      [](const PathSegment& s) { return s.command == PathCommand::ArcTo; }))
        data = arcsToCubics(data);
    } else {
      return false;
    }
    if (data.empty()) return false;
    setPathGeometry(data, filled, item);

    // Moved last, after the geometry has been read from the data.
    line = std::move(data);
    return true;
  }

  // One sub-path of straight pieces becomes a polygon (closed) or, unfilled, a polyline with its
  // rounded corners cut into short pieces; anything else stays a painter path.
  static void setPathGeometry(const PathData& data, bool filled, Item& item) {
    bool closed = false;
    SharpCorners sharp;
    // The call also reports whether the outline is closed, and the sharp corners with their reach,
    // which the painter compares with its half-pixel limit.
    if (std::optional<QPolygonF> points = straightOutline(data, filled, closed, &sharp)) {
      item.points = std::move(*points);
      item.geometry = closed ? Geometry::Polygon : Geometry::Polyline;
      item.sharp = std::move(sharp.points);
      item.cornerReach = sharp.reach;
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
        // A Bézier curve lies within the hull of its control points, so this box surely holds the
        // path. It may be larger than the curve, which at worst means painting an item that could
        // have been skipped.
        return item.path.controlPointRect();
      default:
        return item.rect;
    }
  }

  void addShape(const SceneNode& node, const PaintStyle& style, const QTransform& toRoot, double opacity) {
    // A line encloses no area, so its fill is ignored.
    std::optional<QColor> fill = node.tag == "line" ? std::nullopt : cache_.fill(style);
    // Geometry is read into a local item first, so a node that draws nothing leaves no empty item
    // in the chunk.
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
      item.sharp = std::move(shape.sharp);
      item.cornerReach = shape.cornerReach;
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
        // A cosmetic outline of 2 px with radius 3 gives a glow pen of 2 + 6 = 8 px, reaching 4.
        // Without one the base is 1 px, because an outline in units has no fixed pixel width.
        const double base = item.stroked && item.pen.isCosmetic() ? item.pen.widthF() : 1;
        QPen glow(*glowColor, base + 2 * style.glow->radius);
        glow.setCosmetic(true);
        glow.setJoinStyle(Qt::RoundJoin);
        glow.setCapStyle(Qt::RoundCap);
        item.glow = static_cast<int>(chunk_->glows.size());
        chunk_->glows.push_back(glow);
        glowReach = glow.widthF() / 2;
      }
      finish(item, geometryBox(item), glowReach);
    }
    // Outside the block above on purpose: a line with neither fill, outline nor glow still shows
    // its markers.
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
      // The marker's x axis follows the line. "auto-start-reverse" turns it half way round at the
      // start, so one arrowhead points outwards at both ends.
      angle = angleOf(direction);
      if (atStart && *orient == "auto-start-reverse") angle += 180;
    } else if (std::optional<double> fixed = marker.numberAttribute("orient")) {
      angle = *fixed;
    }
    const double width = number(marker, "markerWidth", 3), height = number(marker, "markerHeight", 3);
    double scale = 1;
    if (const std::string* viewBox = marker.textAttribute("viewBox")) {
      const std::vector<Point> box = parsePoints(*viewBox);
      // Four numbers parse as two points, the second being the view box's size. A 12 by 12 box in
      // a 6 by 6 marker gives 0.5; the smaller ratio keeps proportions.
      if (box.size() == 2 && box[1].x > 0 && box[1].y > 0)
        scale = std::min(width / box[1].x, height / box[1].y);
    }
    const std::string* units = marker.textAttribute("markerUnits");
    // Unless told otherwise, a marker grows with its line: 0.5 becomes 1 for an outline 2 wide.
    if (!units || *units != "userSpaceOnUse") scale *= strokeWidth;
    // Each call puts its step before the earlier ones, so points meet them in reverse. With
    // reference (10, 5), scale 0.5, angle 90 and line end (100, 40), the point (20, 5) goes to
    // (10, 0), (5, 0), (0, 5) and finally (100, 45).
    QTransform place;
    place.translate(at.x, at.y);
    place.rotate(angle);
    place.scale(scale, scale);
    // The reference point, in the marker's own units, lands on the line's end.
    place.translate(-number(marker, "refX"), -number(marker, "refY"));
    const QTransform markerToRoot = place * toRoot;
    const double scaleToRoot = std::sqrt(std::abs(markerToRoot.determinant()));
    // Every use of a marker copies the items prepared once for it (their geometry is shared).
    const MarkerContent& content = markerContent(it->second);
    for (const Item& prepared : content.items) {
      Item& item = chunk_->items.emplace_back(prepared);
      // The prepared item's own transform applies first, then the marker's placement. Its box is
      // already in marker units, so that one needs the placement alone. Pixel padding is copied as
      // it is, since pixels do not scale.
      item.transform = prepared.transform * markerToRoot;
      item.scale = prepared.scale * scaleToRoot;
      item.opacity = prepared.opacity * opacity;
      item.bounds = markerToRoot.mapRect(prepared.bounds);
      item.padUnits = prepared.padUnits * scaleToRoot;
      item.group = group_;
      // Glow and payload are indexes into the lists of the content they came from, so what they
      // name is copied into this chunk and the index set anew.
      if (prepared.glow >= 0) {
        item.glow = static_cast<int>(chunk_->glows.size());
        chunk_->glows.push_back(content.glows[static_cast<std::size_t>(prepared.glow)]);
      }
      if (prepared.kind == Kind::Text) {
        item.payload = static_cast<int>(chunk_->texts.size());
        chunk_->texts.push_back(content.texts[static_cast<std::size_t>(prepared.payload)]);
      } else if (prepared.kind == Kind::Image) {
        item.payload = static_cast<int>(chunk_->images.size());
        chunk_->images.push_back(content.images[static_cast<std::size_t>(prepared.payload)]);
      }
      if (group_ >= 0) {
        PreparedScene::Group& group = chunk_->groups[static_cast<std::size_t>(group_)];
        group.bounds = group.bounds.isNull() ? item.bounds : group.bounds.united(item.bounds);
      }
    }
  }

  // The items of a marker's content in the marker's own units, prepared on first use in a chunk
  // of their own.
  const MarkerContent& markerContent(const MarkerRef& marker) {
    auto found = markerContents_.find(marker.node);
    if (found != markerContents_.end()) return found->second;
    // Chunk and group are swapped out so that visit() fills the temporary chunk, then put back for
    // the line being drawn. Without the group reset, items would refer to a group of the outer
    // chunk.
    Chunk* outer = chunk_;
    const int outerGroup = group_;
    Chunk content;
    chunk_ = &content;
    group_ = -1;
    // The walk starts at the children because visit() skips the marker tag itself. Identity and
    // opacity 1 keep the result independent of the line using it.
    for (const SceneNode& child : marker.node->children)
      visit(child, marker.style.under(child.paint), QTransform(), 1, false);
    chunk_ = outer;
    group_ = outerGroup;
    MarkerContent prepared{std::move(content.items), std::move(content.glows), std::move(content.texts),
                           std::move(content.images)};
    return markerContents_.emplace(marker.node, std::move(prepared)).first->second;
  }

  void addText(const SceneNode& node, const PaintStyle& style, const QTransform& toRoot, double opacity) {
    std::string content = node.text;
    if (content.empty()) {
      // Text held in tspan children is joined into one run, drawn at the position of the text
      // node.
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

    // Fonts are requested in whole pixels, at least one: 12.4 asks for 12, and 0.3 asks for 1.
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
      // Scaling about the start keeps it in place: for size 12.4 with a 12 px font and x = 30, the
      // scale is about 1.033 and the shift -1, so 30 maps to 30 again.
      transform = QTransform(s, 0, 0, s, run.x - s * run.x, run.y - s * run.y) * toRoot;
    }
    Item& item = push(Kind::Text, transform, opacity);
    // The index is taken before the run is appended below; nothing may be added to the texts in
    // between.
    item.payload = static_cast<int>(chunk_->texts.size());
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
    // Ten characters at 12 px are estimated at 67.2 wide, so a middle anchor at x = 100 starts at
    // 66.4.
    if (run.anchor == TextAnchor::Middle) left -= width / 2;
    if (run.anchor == TextAnchor::End) left -= width;
    // The faint bar that stands for the glyphs when they are too small to read, as high as half
    // the font, in the middle of where lower-case glyphs would be.
    double middle = run.y;
    // For y = 100 at 12 px the bar is centred on 96.4 and spans 93.4 to 99.4. Other baselines than
    // the two handled here centre it on y.
    if (run.baseline == DominantBaseline::Auto) middle -= pixelSize * 0.3;
    if (run.baseline == DominantBaseline::Hanging) middle += pixelSize * 0.4;
    item.rect = QRectF(left, middle - pixelSize * 0.25, width, pixelSize * 0.5);
    item.rx = pixelSize;
    chunk_->texts.push_back(std::move(run));
    // A margin of one font size at each side makes up for the estimated width, and one and a half
    // sizes above and below cover any of the baselines: 82 to 118 for y = 100 at 12 px.
    finish(item, QRectF(left - pixelSize, run.y - 1.5 * pixelSize, width + 2 * pixelSize, 3 * pixelSize), 0);
  }

  void addImage(const SceneNode& node, const QTransform& toRoot, double opacity) {
    const std::string* href = node.textAttribute("href");
    // The plain attribute wins when both are present.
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
      // A 200 by 100 picture in a 50 by 50 viewport becomes 50 by 25, placed 12.5 below the top.
      target = QRectF(viewport.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    Item& item = push(Kind::Image, toRoot, opacity);
    item.payload = static_cast<int>(chunk_->images.size());
    chunk_->images.push_back(std::move(image));
    item.rect = target;
    finish(item, target, 0);
  }

  PaintCache& cache_;
  // Set between begin() and end(), and swapped while marker content is prepared; not owned.
  Chunk* chunk_ = nullptr;
  // The transparent comparison lets a string_view look up an id without building a string.
  std::map<std::string, MarkerRef, std::less<>> markers_;
  // Entries of a map stay where they are when others are added, so a returned content reference
  // survives the preparation of further markers. The key is the node's address.
  std::map<const SceneNode*, MarkerContent> markerContents_;
  // Index of the open icon group in the current chunk, or -1 outside icons.
  int group_ = -1;
};

ScenePreparer::ScenePreparer(PaintCache& cache) : walker_(std::make_unique<SceneWalker>(cache)) {}

// Defined here because deleting the walker needs the full SceneWalker type.
ScenePreparer::~ScenePreparer() = default;

// Collects the tree's markers itself, so no collectMarkersOf() call is needed before it.
void ScenePreparer::prepareWhole(const SceneNode& root, PreparedScene::Chunk& out) {
  walker_->prepareWhole(root, out);
}

void ScenePreparer::collectMarkersOf(const SceneNode& node, const PaintStyle& style) {
  walker_->collectMarkersOf(node, style);
}

std::optional<ScenePreparer::Context> ScenePreparer::enter(const SceneNode& node, const PaintStyle& style,
                                                           const Context& parent, bool isRoot) {
  return SceneWalker::enter(node, style, parent, isRoot);
}

// Markers must have been handed to collectMarkersOf() earlier, and `parent` is the context enter()
// gave for the nodes' container.
void ScenePreparer::prepareChunk(std::span<const SceneNode> nodes, const Context& parent,
                                 PreparedScene::Chunk& out) {
  walker_->prepareChunk(nodes, parent, out);
}

}  // namespace varno
