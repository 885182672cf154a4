/*
 * Finds the topmost scene node under a diagram point and turns it into an editor target: an
 * element, a flow, a tool or blank canvas. A recursive walk carries the accumulated transform and
 * inherited paint down the tree, tries children from last to first, then maps the point into each
 * node's own coordinates and tests fill and outline there. Shapes are reduced to polylines, so one
 * distance test and one winding test serve rectangles, ellipses, polygons and paths. The hit keeps
 * the node and its ancestors, which the classifying functions search from the inside out for
 * classes and element ids.
 */
#include "editor/view/scene_hit_test.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "editor/view/path_data.h"
#include "editor/view/scene_transform.h"

namespace varno {

namespace {

// A listed tag removes its whole subtree from hit testing, because the walk returns before it
// reaches the children. A rect inside a clipPath or a pattern therefore takes no pointer.
constexpr std::array<std::string_view, 15> kNeverHit = {
    "defs",   "marker",         "title",          "desc",    "style",  "metadata", "clipPath", "mask",
    "symbol", "linearGradient", "radialGradient", "pattern", "filter", "script",   "use"};

bool neverHit(std::string_view tag) {
  return std::find(kNeverHit.begin(), kNeverHit.end(), tag) != kNeverHit.end();
}

double number(const SceneNode& node, std::string_view name, double fallback = 0) {
  return node.numberAttribute(name).value_or(fallback);
}

// The numbers of a list attribute ("points", "viewBox", a list-valued "x").
std::vector<double> numberList(std::string_view text) {
  // Reading stops at the first text that is not a finite number and keeps what came before, so "10
  // 20 x 30" gives 10 and 20. Separators are optional where a sign starts the next number: "10-5"
  // gives 10 and -5.
  std::vector<double> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
      ++pos;
      continue;
    }
    // from_chars accepts a leading minus but not a plus, so the plus has to be stepped over first.
    if (c == '+') ++pos;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) break;
    out.push_back(value);
    pos = static_cast<std::size_t>(end - text.data());
  }
  return out;
}

// Only an unset, empty or "none" paint counts as unpainted. "transparent" passes, so an invisible
// wide stroke can still serve as a pointer area.
bool painted(const std::optional<std::string>& paint) { return paint && !paint->empty() && *paint != "none"; }

// Projects p onto the line through a and b and clamps the position to the segment, so beyond an
// end the distance is to that end point. For p (13, 4) and the segment (0, 0) to (10, 0), t is
// 1.3, clamped to 1, and the result is hypot(3, 4) = 5. A segment of zero length keeps t at 0,
// which avoids dividing by zero.
double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool nearLines(Point p, const std::vector<Polyline>& lines, double tolerance) {
  for (const Polyline& line : lines) {
    const auto& pts = line.points;
    // A single point has no segment for the loop below to test, so it is measured as a dot.
    if (pts.size() == 1 && std::hypot(p.x - pts[0].x, p.y - pts[0].y) <= tolerance) return true;
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (distanceToSegment(p, pts[i - 1], pts[i]) <= tolerance) return true;
    // The closing edge is not stored as a repeated point. With two points it would be the segment
    // already tested, hence the size check.
    if (line.closed && pts.size() > 2 && distanceToSegment(p, pts.back(), pts.front()) <= tolerance)
      return true;
  }
  return false;
}

// Non-zero winding of the sub-paths (each closed for filling) around the point.
bool insideLines(Point p, const std::vector<Polyline>& lines) {
  // Counts edges that cross the height of p on one side of it: +1 for growing y, -1 for falling y.
  // In the square (0,0), (10,0), (10,10), (0,10) with p at (5,5), the edge at x = 10 has cross 50
  // and adds 1, while the edge at x = 0 fails the sign test, so the winding is 1. The counter runs
  // across all sub-paths, which lets an inner ring of opposite direction cut a hole.
  int winding = 0;
  for (const Polyline& line : lines) {
    const auto& pts = line.points;
    if (pts.size() < 3) continue;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point a = pts[i];
      const Point b = pts[(i + 1) % pts.size()];
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      // One end is compared with <= and the other with >, so a vertex exactly at the height of p
      // is not counted twice for the two edges that meet there.
      if (a.y <= p.y) {
        if (b.y > p.y && cross > 0) ++winding;
      } else if (b.y <= p.y && cross < 0) {
        --winding;
      }
    }
  }
  return winding != 0;
}

// The chords run slightly inside the true curve, by about 0.12 units at their middle for a radius
// of 100.
Polyline ellipseLine(Point c, double rx, double ry) {
  constexpr int kPieces = 64;
  Polyline line;
  line.closed = true;
  line.points.reserve(kPieces);
  for (int i = 0; i < kPieces; ++i) {
    const double t = 2 * std::numbers::pi * i / kPieces;
    line.points.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
  }
  return line;
}

// The outline of a rectangle whose corners are rounded with radii (rx, ry).
Polyline roundedRectLine(double x, double y, double w, double h, double rx, double ry) {
  Polyline line;
  line.closed = true;
  if (rx <= 0 || ry <= 0) {
    line.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    return line;
  }
  constexpr int kPieces = 8;
  // Centres go top right, bottom right, bottom left, top left, matching the start angles below
  // with y pointing down. The first arc runs from the top edge to the right edge. The straight
  // sides need no points of their own: they are the segments between the end of one arc and the
  // start of the next.
  const std::array<Point, 4> centres{
      {{x + w - rx, y + ry}, {x + w - rx, y + h - ry}, {x + rx, y + h - ry}, {x + rx, y + ry}}};
  for (int corner = 0; corner < 4; ++corner) {
    const double from = (corner - 1) * std::numbers::pi / 2;  // -90°, 0°, 90°, 180°
    for (int i = 0; i <= kPieces; ++i) {
      const double t = from + (std::numbers::pi / 2) * i / kPieces;
      line.points.push_back({centres[corner].x + rx * std::cos(t), centres[corner].y + ry * std::sin(t)});
    }
  }
  return line;
}

// An odd last number has no partner and is dropped: 0, 0, 10, 0, 10 gives two points.
std::vector<Point> pairs(const std::vector<double>& values) {
  std::vector<Point> out;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) out.push_back({values[i], values[i + 1]});
  return out;
}

bool boxNear(const Bounds& box, Point p, double tolerance) {
  return p.x >= box.x - tolerance && p.x <= box.right() + tolerance && p.y >= box.y - tolerance &&
         p.y <= box.bottom() + tolerance;
}

// A box around every point of a path (control points included; curves stay inside it). None
// when the path holds arcs, whose extent the points do not bound.
std::optional<Bounds> controlBounds(const PathData& path) {
  if (path.empty()) return std::nullopt;
  double minX = path.front().end.x, maxX = minX, minY = path.front().end.y, maxY = minY;
  auto extend = [&](Point p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  };
  for (const PathSegment& s : path) {
    // Giving up on the box is the careful choice here: the caller then skips its early rejection
    // and tests the flattened path instead.
    if (s.command == PathCommand::ArcTo) return std::nullopt;
    if (s.command == PathCommand::QuadTo || s.command == PathCommand::CubicTo) extend(s.c1);
    if (s.command == PathCommand::CubicTo) extend(s.c2);
    extend(s.end);
  }
  return Bounds{minX, minY, maxX - minX, maxY - minY};
}

// Counts the bytes that do not continue a UTF-8 sequence, so an accented letter stored in two
// bytes counts once and does not widen the text box.
std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The box of a text node's glyphs, with glyphs taken as 0.56 of the font size wide.
std::optional<Bounds> textBox(const SceneNode& node, const Paint& paint) {
  if (node.text.empty()) return std::nullopt;
  const double size = paint.fontSize.value_or(16);
  const auto xs =
      numberList(node.attribute("x") ? std::string_view(*node.attribute("x")) : std::string_view());
  const auto ys =
      numberList(node.attribute("y") ? std::string_view(*node.attribute("y")) : std::string_view());
  // Only the first entry of a position list places the box; later per-glyph positions are ignored.
  const double x = xs.empty() ? 0 : xs.front();
  const double y = ys.empty() ? 0 : ys.front();
  // Five letters at size 16 are taken as 5 * 0.56 * 16 = 44.8 wide. With a middle anchor at x =
  // 100 the box then starts at 77.6.
  const double width = static_cast<double>(codePoints(node.text)) * 0.56 * size;
  const std::string anchor = paint.textAnchor.value_or("start");
  const double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
  const std::string baseline = paint.dominantBaseline.value_or("auto");
  const bool centred = baseline == "middle" || baseline == "central";
  // Without centring, y is the baseline, and 0.8 of the font size is taken to lie above it.
  const double top = centred ? y - size / 2 : y - 0.8 * size;
  return Bounds{left, top, width, size};
}

// The map from the viewport of a nested svg element into its parent (xMidYMid meet).
Affine nestedViewport(const SceneNode& node) {
  const Affine place = Affine::translation(number(node, "x"), number(node, "y"));
  const std::string* viewBox = node.attribute("viewBox");
  if (!viewBox) return place;
  const auto box = numberList(*viewBox);
  if (box.size() != 4 || box[2] <= 0 || box[3] <= 0) return place;
  const double width = number(node, "width", box[2]);
  const double height = number(node, "height", box[3]);
  // The smaller ratio fits the whole viewBox, and the spare room is split evenly. A viewBox "0 0
  // 100 50" in a 200 by 200 viewport gets scale 2, dx 0 and dy 50, so the inner point (10, 10)
  // lands at (20, 70) before x and y are added.
  const double scale = std::min(width / box[2], height / box[3]);
  const double dx = (width - box[2] * scale) / 2;
  const double dy = (height - box[3] * scale) / 2;
  return place * Affine::translation(dx, dy) * Affine::scaling(scale, scale) *
         Affine::translation(-box[0], -box[1]);
}

// Stays the same for the whole walk. The point is in diagram coordinates, and unitsPerPixel
// affects only strokes that keep their screen width.
struct HitQuery {
  Point point;
  double unitsPerPixel = 1;
};

// True when the node's own geometry takes the pointer at local point p.
bool hitsOwnGeometry(const SceneNode& node, const Paint& paint, Point p, double strokeTolerance) {
  const PointerEvents events = paint.pointerEvents.value_or(PointerEvents::Painted);
  if (events == PointerEvents::None) return false;
  const double strokeWidth = paint.strokeWidth.value_or(1);
  const bool fillCounts = events == PointerEvents::All || events == PointerEvents::Fill ||
                          (events == PointerEvents::Painted && painted(paint.fill));
  const bool strokeCounts =
      strokeWidth > 0 && (events == PointerEvents::All || events == PointerEvents::Stroke ||
                          (events == PointerEvents::Painted && painted(paint.stroke)));
  if (!fillCounts && !strokeCounts) return false;
  // With no outline in play the tolerance is 0, so the box checks below reject everything outside
  // the bare shape.
  const double tolerance = strokeCounts ? strokeTolerance : 0;
  const std::string& tag = node.tag;

  if (tag == "text" || tag == "tspan") {
    auto box = textBox(node, paint);
    return box && box->contains(p);
  }
  if (tag == "image") {
    const Bounds box{number(node, "x"), number(node, "y"), number(node, "width"), number(node, "height")};
    return box.width > 0 && box.height > 0 && box.contains(p);
  }

  std::vector<Polyline> lines;
  bool fillable = true;
  if (tag == "rect") {
    const double x = number(node, "x"), y = number(node, "y");
    const double w = number(node, "width"), h = number(node, "height");
    if (w <= 0 || h <= 0 || !boxNear({x, y, w, h}, p, tolerance)) return false;
    auto rx = node.numberAttribute("rx");
    auto ry = node.numberAttribute("ry");
    // A missing radius takes the value of the other one, and with both missing the corners are
    // square. Clamping to half the side keeps opposite arcs from overlapping.
    if (!rx) rx = ry;
    if (!ry) ry = rx;
    lines.push_back(roundedRectLine(x, y, w, h, std::clamp(rx.value_or(0), 0.0, w / 2),
                                    std::clamp(ry.value_or(0), 0.0, h / 2)));
  } else if (tag == "circle" || tag == "ellipse") {
    const Point c{number(node, "cx"), number(node, "cy")};
    const double rx = tag == "circle" ? number(node, "r") : number(node, "rx");
    const double ry = tag == "circle" ? rx : number(node, "ry");
    if (rx <= 0 || ry <= 0 || !boxNear({c.x - rx, c.y - ry, 2 * rx, 2 * ry}, p, tolerance)) return false;
    lines.push_back(ellipseLine(c, rx, ry));
  } else if (tag == "line") {
    fillable = false;
    lines.push_back(Polyline{
        {{number(node, "x1"), number(node, "y1")}, {number(node, "x2"), number(node, "y2")}}, false});
  } else if (tag == "polygon" || tag == "polyline") {
    const std::string* points = node.attribute("points");
    if (!points) return false;
    // The closed flag matters only for the outline. Filling joins the last point to the first in
    // either case, so an open polyline can be hit in its interior but not along the missing edge.
    Polyline line{pairs(numberList(*points)), tag == "polygon"};
    if (line.points.empty()) return false;
    lines.push_back(std::move(line));
  } else if (tag == "path") {
    const std::string* d = node.attribute("d");
    if (!d) return false;
    const PathData path = parsePathData(*d);
    if (path.empty()) return false;
    // A cheap rejection before the curves are flattened, widened by the tolerance so that a hit on
    // the outline just outside the box is kept.
    if (auto box = controlBounds(path); box && !boxNear(*box, p, tolerance)) return false;
    lines = flattenPath(path);
  } else {
    return false;
  }
  if (strokeCounts && nearLines(p, lines, tolerance)) return true;
  return fillCounts && fillable && insideLines(p, lines);
}

bool visit(const SceneNode& node, const Affine& toDiagram, const Paint& inherited, const HitQuery& query,
           std::vector<const SceneNode*>& stack, SceneHit& out, bool isRoot) {
  if (neverHit(node.tag)) return false;
  if (const std::string* display = node.attribute("display"); display && *display == "none") return false;
  Affine map = toDiagram;
  if (const std::string* transform = node.attribute("transform")) {
    // The right-hand factor applies first, so a node's own transform acts before those of its
    // ancestors. Text that does not parse leaves the map as it was.
    if (auto parsed = parseTransform(*transform)) map = map * *parsed;
  }
  // The root's x, y and viewBox are not applied, so the query point must already be in the
  // coordinates inside the root.
  if (node.tag == "svg" && !isRoot) map = map * nestedViewport(node);
  const Paint paint = effectivePaint(inherited, node.paint);

  stack.push_back(&node);
  // Later siblings are drawn over earlier ones, and children over their parent's own shape, so
  // this order finds the topmost node first.
  for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
    if (visit(*it, map, paint, query, stack, out, false)) return true;
  }
  stack.pop_back();

  if (node.tag == "g" || node.tag == "svg" || node.tag == "a") return false;
  const auto inverse = map.inverse();
  if (!inverse) return false;
  const Point local = inverse->apply(query.point);
  const double halfWidth = paint.strokeWidth.value_or(1) / 2;
  const double scale = map.lengthScale();
  // A non-scaling width is in screen pixels and must become local units. Width 12 at 0.5 units per
  // pixel under a map of scale 2 gives 6 * 0.5 / 2 = 1.5.
  const double tolerance = paint.nonScalingStroke ? halfWidth * query.unitsPerPixel / scale : halfWidth;
  if (!hitsOwnGeometry(node, paint, local, tolerance)) return false;
  out.node = &node;
  // The node was popped above, so the copied stack holds just its ancestors, root first.
  out.ancestors = stack;
  return true;
}

bool isPoolOrLane(const SceneNode& node) {
  return node.hasClass("varno-bpmn-pool") || node.hasClass("varno-bpmn-lane");
}

bool hasChildWithClass(const SceneNode& node, std::string_view className) {
  return std::any_of(node.children.begin(), node.children.end(),
                     [&](const SceneNode& child) { return child.hasClass(className); });
}

// True when the primitive is the body of a pool or lane that counts as blank canvas: the first
// drawn part, not a label band, and not the drag surface of a standalone pool (one without band).
bool isBlankBody(const SceneNode& owner, const SceneNode& primitive) {
  // Compares addresses, not contents: the primitive must be the very first child object of the
  // owner.
  if (!isPoolOrLane(owner) || owner.children.empty() || &owner.children.front() != &primitive) return false;
  if (primitive.hasClass("varno-bpmn-pool-drag-surface")) return false;
  if (primitive.hasClass("varno-bpmn-pool-label-band") || primitive.hasClass("varno-bpmn-lane-label-band"))
    return false;
  if (owner.hasClass("varno-bpmn-pool") && !hasChildWithClass(owner, "varno-bpmn-pool-label-band"))
    return false;
  return true;
}

}  // namespace

// Looks at the hit node itself, then from its parent outwards, so the innermost match wins.
const SceneNode* SceneHit::closestWithClass(std::string_view className) const {
  if (node && node->hasClass(className)) return node;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if ((*it)->hasClass(className)) return *it;
  return nullptr;
}

const SceneNode* SceneHit::owner() const {
  if (node && !node->elementId().empty()) return node;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (!(*it)->elementId().empty()) return *it;
  return nullptr;
}

// The result points into the given tree, so it is usable only while that tree lives and its nodes
// stay in place. A non-finite point hits nothing, and an unusable unitsPerPixel is replaced by 1.
std::optional<SceneHit> hitTestScene(const SceneNode& root, Point point, double unitsPerPixel) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  const HitQuery query{point, std::isfinite(unitsPerPixel) && unitsPerPixel > 0 ? unitsPerPixel : 1};
  SceneHit hit;
  std::vector<const SceneNode*> stack;
  if (!visit(root, Affine{}, rootPaint(), query, stack, hit, true)) return std::nullopt;
  return hit;
}

SceneTarget sceneTargetAt(const SceneNode& root, Point point, double unitsPerPixel) {
  SceneTarget target;
  const auto hit = hitTestScene(root, point, unitsPerPixel);
  if (!hit) return target;
  target.primitive = hit->node;
  // Tested before the owner, so a tool drawn inside an element's node is reported as a tool, with
  // id and owner left unset.
  if (hit->closestWithClass("varno-bpmn-tools")) {
    target.kind = SceneTargetKind::Tools;
    target.blankCanvas = false;
    return target;
  }
  const SceneNode* owner = hit->owner();
  if (!owner) {
    // A flow label placed outside its flow's node still names the flow.
    if (const SceneNode* label = hit->closestWithClass("varno-bpmn-flow-label")) {
      if (const std::string* flowId = label->attribute(kLabelForAttribute)) {
        target.kind = SceneTargetKind::Flow;
        target.id = *flowId;
        target.owner = label;
        target.blankCanvas = false;
      }
    }
    return target;
  }
  target.owner = owner;
  target.id = std::string(owner->elementId());
  if (owner->hasClass("varno-bpmn-flow")) {
    target.kind = SceneTargetKind::Flow;
    target.blankCanvas = false;
    return target;
  }
  target.kind = SceneTargetKind::Element;
  // The body of a pool or lane keeps its element id and also counts as blank canvas, so both
  // answers can hold at the same point.
  target.blankCanvas = isBlankBody(*owner, *hit->node);
  return target;
}

// Gives an empty string for flows, tools and misses, so callers need no separate test of the kind.
std::string targetElementIdAt(const SceneNode& root, Point point, double unitsPerPixel) {
  SceneTarget target = sceneTargetAt(root, point, unitsPerPixel);
  return target.kind == SceneTargetKind::Element ? std::move(target.id) : std::string();
}

std::string targetFlowIdAt(const SceneNode& root, Point point, double unitsPerPixel) {
  SceneTarget target = sceneTargetAt(root, point, unitsPerPixel);
  return target.kind == SceneTargetKind::Flow ? std::move(target.id) : std::string();
}

bool isBlankCanvasAt(const SceneNode& root, Point point, double unitsPerPixel) {
  return sceneTargetAt(root, point, unitsPerPixel).blankCanvas;
}

}  // namespace varno
