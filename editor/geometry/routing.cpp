/*
 * Computes where a flow touches its two shapes and the path between them, and keeps stored paths
 * in step when shapes change. sideFacing picks a side, dockPoint a point on it, and
 * routeConnection joins the two docks directly or with one or two bends. routeFlows goes through
 * the model's flows and either routes them afresh or hands them to rerouteKeepingBends, which
 * carries stored ends over to the changed shapes. To recognise those ends it needs the earlier
 * bounds, so snapshotBounds or BoundsBefore must be taken before shapes are altered.
 */
#include "editor/geometry/routing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace varno {

namespace {

constexpr double kPointTolerance = 0.01;
constexpr double kAxisTolerance = 0.01;
// Reach of the middle snap to each side, as a fraction of the side's length: 0.375 to 0.625 docks
// in the middle.
constexpr double kManualMiddleBand = 1.0 / 8;

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The element's bounds with every non-finite field read as 0.
Bounds safeBounds(const ElementRecord& element) {
  const Bounds& b = element.bounds;
  return {finiteOr(b.x, 0), finiteOr(b.y, 0), finiteOr(b.width, 0), finiteOr(b.height, 0)};
}

bool isFinitePoint(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A point given by a caller, kept only when both coordinates are finite.
std::optional<Point> usablePoint(const std::optional<Point>& p) {
  if (p && isFinitePoint(*p)) return p;
  return std::nullopt;
}

// Clamps into [lo, hi]; an empty range (lo > hi, a shape too small for its insets) gives its middle.
double clampSafe(double value, double lo, double hi) {
  if (lo > hi) return (lo + hi) / 2;
  return std::min(std::max(value, lo), hi);
}

double safeStandOff(double standOff) { return finiteOr(standOff, 0); }

bool usesVertexDock(Category c) { return c == Category::Gateway || c == Category::Event; }

// The point of `side` whose position along the side is `fraction` of its length, moved outward.
Point pointOnSide(const Bounds& b, Side side, double fraction, double standOff) {
  switch (side) {
    case Side::Left:
      return {b.x - standOff, b.y + b.height * fraction};
    case Side::Right:
      return {b.right() + standOff, b.y + b.height * fraction};
    case Side::Top:
      return {b.x + b.width * fraction, b.y - standOff};
    case Side::Bottom:
      return {b.x + b.width * fraction, b.bottom() + standOff};
  }
  return b.center();
}

// The fraction of the manual dock along an activity's side: the middle inside the snap band,
// otherwise the nearest sixth between 1/6 and 5/6 (halves go up).
double manualActivityFraction(double along, double sideStart, double sideLength) {
  // On a side from 100 to 180, an aim at 118 gives 0.225, outside the snap band; times 6 that is
  // 1.35, which rounds to 1, so the dock sits at 1/6. An aim at 130 gives 0.375 and snaps to the
  // middle. The floor of 1 on the length prevents a division by zero.
  const double f = (along - sideStart) / std::max(1.0, sideLength);
  if (!std::isfinite(f) || std::abs(f - 0.5) <= kManualMiddleBand) return 0.5;
  const double sixths = std::floor(std::clamp(f, 1.0 / 6, 5.0 / 6) * 6 + 0.5);
  return sixths / 6;
}

// The side travels with the point because replaceEnd needs it to decide which coordinate of the
// neighbour to line up.
struct CarriedDock {
  Point point;
  Side side;
};

// Where a stored endpoint of a route lands on the changed shape: the same side, at the vertex for
// gateways and events and at the same fraction along the side for the rest. Nothing when the
// stored point lies on no side of the shape's earlier bounds.
std::optional<CarriedDock> carriedOverDock(const ElementRecord& element, Point stored, double standOff,
                                           const BoundsById* previousBoundsById) {
  if (!isFinitePoint(stored)) return std::nullopt;
  // The current bounds stand in when the map has no entry. That suits a map from changedSince,
  // which leaves out elements that did not change.
  Bounds old = safeBounds(element);
  if (previousBoundsById) {
    auto it = previousBoundsById->find(element.id);
    if (it != previousBoundsById->end()) {
      const Bounds& p = it->second;
      old = {finiteOr(p.x, 0), finiteOr(p.y, 0), finiteOr(p.width, 0), finiteOr(p.height, 0)};
    }
  }
  // How far a stored end may be from a side and still count as docked there: 8 without a
  // stand-off, 10 with a stand-off of 4.
  const double n = std::max(8.0, std::abs(standOff) + 6);
  struct Candidate {
    Side side;
    bool qualifies;
    double distance;
  };
  // The reach also extends each side past its corners, so an end slightly beyond a corner still
  // qualifies.
  const bool alongY = stored.y >= old.y - n && stored.y <= old.bottom() + n;
  const bool alongX = stored.x >= old.x - n && stored.x <= old.right() + n;
  const std::array<Candidate, 4> candidates = {{
      {Side::Left, alongY, std::abs(stored.x - (old.x - standOff))},
      {Side::Right, alongY, std::abs(stored.x - (old.right() + standOff))},
      {Side::Top, alongX, std::abs(stored.y - (old.y - standOff))},
      {Side::Bottom, alongX, std::abs(stored.y - (old.bottom() + standOff))},
  }};
  // The comparison is strict, so on equal distances, as at a corner, the earlier entry wins: left,
  // right, top, bottom.
  const Candidate* best = nullptr;
  for (const Candidate& c : candidates)
    if (c.qualifies && (!best || c.distance < best->distance)) best = &c;
  if (!best || best->distance > n) return std::nullopt;

  const Side side = best->side;
  // The side is passed in, so the dock stays on the side the stored end was on, whatever side the
  // stored point would face on the new bounds.
  if (usesVertexDock(element.category))
    return CarriedDock{dockPoint(element, stored, standOff, false, side), side};

  // Measured on the old bounds and applied to the new ones. A stored end at x 130 on the top of a
  // shape at x 100, 120 wide, gives 0.25; with the shape at x 300 and 200 wide it lands at 350.
  const double fraction = isHorizontalSide(side) ? (stored.y - old.y) / std::max(1.0, old.height)
                                                 : (stored.x - old.x) / std::max(1.0, old.width);
  const bool activity = isActivityLike(element.category);
  // Activity-like shapes keep a sixth of the side free at each corner. Unlike a manual dock, the
  // fraction is not rounded to a whole sixth, so an end within that range keeps its proportion.
  const double clamped = activity ? std::clamp(fraction, 1.0 / 6, 5.0 / 6) : std::clamp(fraction, 0.0, 1.0);
  return CarriedDock{pointOnSide(safeBounds(element), side, clamped, standOff), side};
}

// Puts `dock` at one end of the list and lines its neighbour up with the dock's side.
void replaceEnd(Waypoints& points, bool sourceEnd, Point dock, Side side) {
  // Needs at least two points, as size() - 2 would wrap round below that. rerouteKeepingBends
  // makes sure of this before calling.
  const std::size_t end = sourceEnd ? 0 : points.size() - 1;
  const std::size_t neighbour = sourceEnd ? 1 : points.size() - 2;
  points[end] = dock;
  // A dock on the left or right is left horizontally, so the neighbour takes over its y and keeps
  // its own x; top and bottom work the other way round.
  if (isHorizontalSide(side))
    points[neighbour].y = dock.y;
  else
    points[neighbour].x = dock.x;
}

}  // namespace

std::string_view sideName(Side side) {
  switch (side) {
    case Side::Left:
      return "left";
    case Side::Right:
      return "right";
    case Side::Top:
      return "top";
    case Side::Bottom:
      return "bottom";
  }
  return "right";
}

double standOffFor(std::string_view flowType) { return flowType == "messageFlow" ? kMessageFlowStandOff : 0; }

// Compares the offsets relative to the shape's size, multiplied out to avoid dividing, so the
// shape's diagonals separate the sides. On a 120 by 80 shape an offset of (50, 40) gives 4000
// against 4800 and faces the bottom, although x is the larger offset. Ties go to left or right,
// and the centre itself faces right.
Side sideFacing(const ElementRecord& element, Point point) {
  const Bounds b = safeBounds(element);
  const double w = std::max(1.0, b.width);
  const double h = std::max(1.0, b.height);
  const double dx = std::isfinite(point.x) ? point.x - b.centerX() : 0;
  const double dy = std::isfinite(point.y) ? point.y - b.centerY() : 0;
  if (std::abs(dx) * h >= std::abs(dy) * w) return dx >= 0 ? Side::Right : Side::Left;
  return dy >= 0 ? Side::Bottom : Side::Top;
}

Point dockPoint(const ElementRecord& element, Point aim, double standOff, bool manualDock,
                std::optional<Side> side) {
  const Bounds b = safeBounds(element);
  const double s = safeStandOff(standOff);
  const Side chosen = side.value_or(sideFacing(element, aim));
  const double aimX = std::isfinite(aim.x) ? aim.x : b.centerX();
  const double aimY = std::isfinite(aim.y) ? aim.y : b.centerY();

  switch (element.category) {
    case Category::Gateway:
    case Category::Event:
      return pointOnSide(b, chosen, 0.5, s);
    case Category::Activity:
    case Category::Subprocess: {
      // Automatic routes use the middle of the side; the aim moves the dock along an activity's
      // side just for manual docking.
      if (!manualDock) return pointOnSide(b, chosen, 0.5, s);
      const double fraction = isHorizontalSide(chosen) ? manualActivityFraction(aimY, b.y, b.height)
                                                       : manualActivityFraction(aimX, b.x, b.width);
      return pointOnSide(b, chosen, fraction, s);
    }
    default: {
      // Remaining categories let the dock follow the aim along the side but keep it off the
      // corners by 12, or by a quarter of the smaller dimension when that is less. A shape 20 high
      // gets an inset of 5.
      const double inset = std::min({12.0, std::max(1.0, b.width) / 4, std::max(1.0, b.height) / 4});
      switch (chosen) {
        case Side::Left:
          return {b.x - s, clampSafe(aimY, b.y + inset, b.bottom() - inset)};
        case Side::Right:
          return {b.right() + s, clampSafe(aimY, b.y + inset, b.bottom() - inset)};
        case Side::Top:
          return {clampSafe(aimX, b.x + inset, b.right() - inset), b.y - s};
        case Side::Bottom:
          return {clampSafe(aimX, b.x + inset, b.right() - inset), b.bottom() + s};
      }
      return b.center();
    }
  }
}

Waypoints routeConnection(const ElementRecord* source, const ElementRecord* target,
                          const RouteOptions& options) {
  if (!source || !target) return {};
  const double s = safeStandOff(options.padding);
  const double tolerance =
      std::isfinite(options.directTolerance) ? options.directTolerance : kStraightTolerance;
  const Bounds sb = safeBounds(*source);
  const Bounds tb = safeBounds(*target);
  // Without control points both ends aim at the midpoint between the two centres, which makes the
  // shapes face each other.
  const Point middle{(sb.centerX() + tb.centerX()) / 2, (sb.centerY() + tb.centerY()) / 2};

  const auto sourceControl = usablePoint(options.sourceControlPoint);
  const auto targetControl = usablePoint(options.targetControlPoint);
  const auto fixedSource = usablePoint(options.fixedSourcePoint);
  const auto fixedTarget = usablePoint(options.fixedTargetPoint);
  // One control point is enough to switch both ends to manual docking; the end without one still
  // aims at the midpoint.
  const bool manual = sourceControl || targetControl;
  const Point sourceAim = sourceControl.value_or(middle);
  const Point targetAim = targetControl.value_or(middle);

  // A fixed end decides its side by its own position, so the bends leave the shape where that end
  // actually lies.
  const Side sourceSide = sideFacing(*source, fixedSource.value_or(sourceAim));
  const Side targetSide = sideFacing(*target, fixedTarget.value_or(targetAim));
  const Point sd = fixedSource ? *fixedSource : dockPoint(*source, sourceAim, s, manual, sourceSide);
  const Point td = fixedTarget ? *fixedTarget : dockPoint(*target, targetAim, s, manual, targetSide);

  // Docks that nearly share an x or a y are joined by one segment instead of a tiny step. Such a
  // line may lean by up to the tolerance.
  if (std::abs(sd.x - td.x) <= tolerance || std::abs(sd.y - td.y) <= tolerance) return {sd, td};

  Waypoints route;
  if (!isHorizontalSide(sourceSide) && !isHorizontalSide(targetSide)) {
    // Both ends leave vertically, so the crossing piece lies halfway: docks (100, 80) and (300,
    // 200) give bends at (100, 140) and (300, 140). When both use the same side, halfway could cut
    // through a shape, so the piece goes beyond the farther shape by kUTurnOffset.
    double y = (sd.y + td.y) / 2;
    if (sourceSide == targetSide)
      y = sourceSide == Side::Bottom ? std::max(sb.bottom(), tb.bottom()) + kUTurnOffset
                                     : std::min(sb.y, tb.y) - kUTurnOffset;
    route = {sd, {sd.x, y}, {td.x, y}, td};
  } else if (isHorizontalSide(sourceSide) && isHorizontalSide(targetSide)) {
    double x = (sd.x + td.x) / 2;
    if (sourceSide == targetSide)
      x = sourceSide == Side::Right ? std::max(sb.right(), tb.right()) + kUTurnOffset
                                    : std::min(sb.x, tb.x) - kUTurnOffset;
    route = {sd, {x, sd.y}, {x, td.y}, td};
  } else if (isHorizontalSide(sourceSide)) {
    // One horizontal and one vertical end need a single bend, placed where the two directions
    // cross.
    route = {sd, {td.x, sd.y}, td};
  } else {
    route = {sd, {sd.x, td.y}, td};
  }
  return normalizeWaypoints(route);
}

// Each point is compared with the last one kept, not the last one read, so a run of tiny steps
// cannot vanish entirely: of x 0, 0.006 and 0.012 at equal y, the first and third stay. Points
// along a straight line are kept, since only repeats and non-finite points are dropped.
Waypoints normalizeWaypoints(const Waypoints& points) {
  Waypoints kept;
  kept.reserve(points.size());
  for (const Point& p : points) {
    if (!isFinitePoint(p)) continue;
    if (!kept.empty() && std::abs(p.x - kept.back().x) < kPointTolerance &&
        std::abs(p.y - kept.back().y) < kPointTolerance)
      continue;
    kept.push_back(p);
  }
  return kept;
}

// Two to four points on axis-parallel legs is the form routeConnection produces, so
// rerouteKeepingBends can rebuild such a route instead of patching it.
bool isSimpleOrthogonalRoute(const Waypoints& points) {
  const Waypoints route = normalizeWaypoints(points);
  if (route.size() < 2 || route.size() > 4) return false;
  for (std::size_t i = 1; i < route.size(); ++i) {
    const bool vertical = std::abs(route[i].x - route[i - 1].x) <= kAxisTolerance;
    const bool horizontal = std::abs(route[i].y - route[i - 1].y) <= kAxisTolerance;
    if (!vertical && !horizontal) return false;
  }
  return true;
}

namespace {

// A quick first answer to "is this id in the set": false means surely not. Ids of one diagram
// mostly differ in their last characters, so those pick the bit.
class IdFilter {
 public:
  // Each id sets one of 256 bits, spread over four words: bit number 200 is bit 8 of word 3.
  explicit IdFilter(const IdSet& ids) {
    for (const std::string& id : ids) bits_[bitOf(id) / 64] |= std::uint64_t{1} << (bitOf(id) % 64);
  }
  bool mayHold(std::string_view id) const { return (bits_[bitOf(id) / 64] >> (bitOf(id) % 64)) & 1; }

 private:
  // Takes up to the last eight bytes and mixes in the length, then keeps the top eight bits as a
  // number from 0 to 255. Different ids can share a bit, so a set bit proves nothing by itself.
  static std::size_t bitOf(std::string_view id) {
    std::uint64_t tail = 0;
    const std::size_t n = std::min<std::size_t>(sizeof tail, id.size());
    if (n > 0) std::memcpy(&tail, id.data() + id.size() - n, n);
    return static_cast<std::size_t>(((tail ^ id.size()) * 0x9E3779B97F4A7C15ull) >> 56);
  }
  std::array<std::uint64_t, 4> bits_{};
};

}  // namespace

DiagramModel& routeFlows(DiagramModel& model, const RouteFlowsOptions& options) {
  // Bends are kept just for a forced pass over named elements; without a set of changed elements
  // there is no telling which end to move.
  const bool keepBends =
      options.preserveBends && options.force && options.elementIds && !options.elementIds->empty();
  const IdSet* changed = options.elementIds ? &*options.elementIds : nullptr;
  const std::optional<IdFilter> filter = changed ? std::optional<IdFilter>(*changed) : std::nullopt;
  // The filter spares the set lookup for ids that are surely absent, and a hit is confirmed in the
  // set. Call it only when `changed` is set, as both pointers are used unchecked.
  const auto touches = [&](const std::string& end) { return filter->mayHold(end) && changed->contains(end); };
  for (FlowRecord& flow : model.flows) {
    if (options.flowIds && !options.flowIds->contains(flow.id)) continue;
    if (changed && !touches(flow.sourceRef) && !touches(flow.targetRef)) continue;
    // Without force this pass fills in missing routes and leaves existing ones alone.
    if (!flow.waypoints.empty() && !options.force) continue;
    const ElementRecord* source = model.element(flow.sourceRef);
    const ElementRecord* target = model.element(flow.targetRef);
    const double standOff = standOffFor(flow.type);
    Waypoints points;
    if (keepBends) {
      points = rerouteKeepingBends(flow, source, target, changed, standOff, options.previousBoundsById);
    } else {
      RouteOptions route;
      route.padding = standOff;
      points = routeConnection(source, target, route);
    }
    // Compared before the new points are moved into the flow, so the report names just the flows
    // whose path differs.
    if (options.report && points != flow.waypoints) options.report->flowIds.push_back(flow.id);
    flow.waypoints = std::move(points);
  }
  return model;
}

Waypoints rerouteKeepingBends(const FlowRecord& flow, const ElementRecord* source,
                              const ElementRecord* target, const IdSet* changedIds, double standOff,
                              const BoundsById* previousBoundsById) {
  if (!source || !target) return {};
  const double s = safeStandOff(standOff);
  RouteOptions fresh;
  fresh.padding = s;
  // Unusable stored points (non-finite or repeated) are left out before the ends are looked at.
  const Waypoints stored = normalizeWaypoints(flow.waypoints);
  if (stored.size() < 2) return routeConnection(source, target, fresh);

  // Both ends are looked up even if one shape did not change, because the rebuild below fixes both
  // of them.
  const auto sourceDock = carriedOverDock(*source, stored.front(), s, previousBoundsById);
  const auto targetDock = carriedOverDock(*target, stored.back(), s, previousBoundsById);

  // A simple route has no bends worth keeping, so it is rebuilt between the carried-over ends. An
  // end that could not be carried over is docked afresh.
  if (isSimpleOrthogonalRoute(stored)) {
    RouteOptions route = fresh;
    if (sourceDock) route.fixedSourcePoint = sourceDock->point;
    if (targetDock) route.fixedTargetPoint = targetDock->point;
    return routeConnection(source, target, route);
  }

  Waypoints points = stored;
  // On a route with its own bends, just the end at a changed shape and its neighbour are touched;
  // the other points stay where they were.
  if (changedIds && changedIds->contains(source->id)) {
    if (sourceDock) {
      replaceEnd(points, true, sourceDock->point, sourceDock->side);
    } else {
      // The stored end was on no side of the old bounds, so the shape is docked anew towards the
      // next point of the route.
      const Side side = sideFacing(*source, points[1]);
      replaceEnd(points, true, dockPoint(*source, points[1], s, true, side), side);
    }
  }
  if (changedIds && changedIds->contains(target->id)) {
    // Read after the source end was handled, because in a three-point route both ends share this
    // neighbour and it may just have moved.
    const Point aim = points[points.size() - 2];
    if (targetDock) {
      replaceEnd(points, false, targetDock->point, targetDock->side);
    } else {
      const Side side = sideFacing(*target, aim);
      replaceEnd(points, false, dockPoint(*target, aim, s, true, side), side);
    }
  }
  points = normalizeWaypoints(points);
  // Moving the ends can make the points fall together; a fresh route then replaces what is left.
  if (points.size() < 2) return routeConnection(source, target, fresh);
  return points;
}

FlowRecord* rerouteFromEndpoints(DiagramModel& model, std::string_view flowId, const Waypoints& points,
                                 const RouteOptions& options) {
  FlowRecord* flow = model.flow(flowId);
  if (!flow) return nullptr;
  const Waypoints given = normalizeWaypoints(points);
  if (given.size() < 2) return nullptr;

  const ElementRecord* source = model.element(flow->sourceRef);
  const ElementRecord* target = model.element(flow->targetRef);
  const double s = standOffFor(flow->type);
  // With both shapes present, the given points serve just as the check above, and the path is
  // computed from the options. Their padding is replaced by the stand-off of the flow's type.
  if (source && target) {
    RouteOptions route = options;
    route.padding = s;
    flow->waypoints = routeConnection(source, target, route);
    return flow;
  }

  // With a shape missing, the given points are the route. An end whose shape exists is docked,
  // using the given end as its aim, and the other end stays as given.
  Waypoints route = given;
  if (source) route.front() = dockPoint(*source, route.front(), s, true);
  if (target) route.back() = dockPoint(*target, route.back(), s, true);
  route = normalizeWaypoints(route);
  // A dock that swallowed the only other point would leave no line to draw: keep the old route.
  if (route.size() < 2) return nullptr;
  flow->waypoints = std::move(route);
  return flow;
}

BoundsById snapshotBounds(const DiagramModel& model) {
  BoundsById bounds;
  bounds.reserve(model.elements.size());
  // try_emplace keeps the first entry should an id occur twice.
  for (const ElementRecord& element : model.elements) bounds.try_emplace(element.id, element.bounds);
  return bounds;
}

// Stores bounds by position and without ids, so changedSince relies on the elements keeping their
// order; new ones may only be added at the end.
BoundsBefore::BoundsBefore(const DiagramModel& model) {
  bounds_.reserve(model.elements.size());
  for (const ElementRecord& element : model.elements) bounds_.push_back(element.bounds);
}

BoundsById BoundsBefore::changedSince(const DiagramModel& model) const {
  BoundsById changed;
  std::size_t i = 0;
  for (const ElementRecord& element : model.elements) {
    // Elements past the recorded count were added later and have no earlier bounds to report.
    if (i >= bounds_.size()) break;
    const Bounds& old = bounds_[i++];
    const Bounds& now = element.bounds;
    // Bitwise sameness: a NaN coordinate that stayed NaN has not moved either.
    const bool same = std::memcmp(&old, &now, sizeof(Bounds)) == 0;
    if (!same) changed.try_emplace(element.id, old);
  }
  return changed;
}

}  // namespace varno
