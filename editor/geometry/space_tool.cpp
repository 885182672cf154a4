// The space tool: opens or closes room beyond a line.

#include "editor/geometry/space_tool.h"

#include <algorithm>
#include <cmath>

#include "editor/geometry/lanes.h"
#include "editor/geometry/routing.h"
#include "editor/model/diagram_planes.h"

namespace varno {

namespace {

// These helpers pick one coordinate by axis, so the same code below serves both directions: Y uses
// y and height, and X uses x and width.
double along(const Point& p, SpaceAxis axis) { return axis == SpaceAxis::Y ? p.y : p.x; }
double start(const Bounds& b, SpaceAxis axis) { return axis == SpaceAxis::Y ? b.y : b.x; }
double extent(const Bounds& b, SpaceAxis axis) { return axis == SpaceAxis::Y ? b.height : b.width; }
double centre(const Bounds& b, SpaceAxis axis) { return start(b, axis) + extent(b, axis) / 2; }

void shiftPoint(Point& p, SpaceAxis axis, double amount) { (axis == SpaceAxis::Y ? p.y : p.x) += amount; }

// A pool or lane crossed by the line is resized instead of moved, which is why applySpace tells
// these two apart from other elements.
bool isPoolOrLane(const ElementRecord& e) {
  return e.category == Category::Pool || e.category == Category::Lane;
}

// New size of a pool or lane spanning the line: grown or shrunk by the amount, but never
// ending before its content + 12, the line + 12 or its minimum size.
void resizeSpanning(DiagramModel& model, const std::string& id, double line, SpaceAxis axis, double amount) {
  // The id must exist, since the pointer is used without a test; applySpace passes ids it has just
  // read from the model.
  const ElementRecord& container = *model.element(id);
  const double minimum = axis == SpaceAxis::Y ? minimumSize(container).height : minimumSize(container).width;
  const double origin = start(container.bounds, axis);
  // An id may be both contained and listed in laneRefs; the repeat is harmless because only the
  // largest end counts.
  std::vector<std::string> inside = containedElementIds(model, id);
  inside.insert(inside.end(), container.laneRefs.begin(), container.laneRefs.end());
  double contentEnd = origin + minimum;
  for (const auto& innerId : inside) {
    const ElementRecord* e = model.element(innerId);
    if (!e || isContainerCategory(e->category)) continue;
    contentEnd =
        std::max(contentEnd, start(e->bounds, axis) + extent(e->bounds, axis) + kSpaceContainerMargin);
  }
  const double end =
      std::max({contentEnd, origin + extent(container.bounds, axis) + amount, line + kSpaceContainerMargin});
  const double size = std::max(minimum, end - origin);
  ElementRecord& target = *model.element(id);
  (axis == SpaceAxis::Y ? target.bounds.height : target.bounds.width) = size;
}

}  // namespace

SpaceAxis spaceAxisFromText(std::string_view text) { return text == "y" ? SpaceAxis::Y : SpaceAxis::X; }

std::string_view spaceAxisName(SpaceAxis axis) { return axis == SpaceAxis::Y ? "y" : "x"; }

// The steps build on each other: shapes move first, spanning containers are then fitted around the
// new positions, waypoints follow the moved shapes, and flows with one moved end are re-routed
// last.
SpaceResult applySpace(DiagramModel& model, std::string_view targetId, const SpaceRequest& request) {
  SpaceResult empty;
  empty.axis = request.axis;
  const SpaceAxis axis = request.axis;
  const double amount = request.amount;
  if (!std::isfinite(amount) || std::abs(amount) < 0.01) return empty;

  const ElementRecord* target = targetId.empty() ? nullptr : model.element(targetId);
  std::optional<Point> origin = request.origin;
  if (!origin && target) origin = Point{target->bounds.right(), target->bounds.bottom()};
  if (!origin) return empty;
  const double line = along(*origin, axis);
  if (!std::isfinite(line)) return empty;
  const std::string skipId = target ? target->id : std::string();

  SpaceResult result;
  result.amount = amount;
  result.axis = axis;
  result.origin = origin;

  // Only the diagram in view opens up; the shapes of other diagrams stay where they are.
  const PlaneLookup planes(model);
  const std::string_view planeInView = planes.planeInView(model.drilldownParent);
  std::vector<std::string> spanning;
  for (ElementRecord& e : model.elements) {
    if (e.id == skipId || planes.planeOf(e) != planeInView) continue;
    const double first = start(e.bounds, axis);
    const double last = first + extent(e.bounds, axis);
    // Both tests are strict, so a pool that merely touches the line is not resized: one starting
    // on it moves, one ending on it stays.
    if (isPoolOrLane(e) && first < line && line < last) {
      // Everything else moves when its start or its centre is at or beyond the line. With the line
      // at 100, a shape at 80 of width 60 has its centre at 110 and moves, while one of width 30
      // has it at 95 and stays.
      spanning.push_back(e.id);
    } else if (!(first < line && centre(e.bounds, axis) < line)) {
      (axis == SpaceAxis::Y ? e.bounds.y : e.bounds.x) += amount;
      result.moved.push_back(e.id);
    }
  }
  for (const auto& id : spanning) {
    resizeSpanning(model, id, line, axis, amount);
    result.resized.push_back(id);
  }
  // Unlike the early returns above, this result still carries the amount and origin of the
  // request.
  if (result.moved.empty() && result.resized.empty()) return result;

  const IdSet moved(result.moved.begin(), result.moved.end());
  shiftWaypointsForSpace(model, moved, line, axis, amount);

  IdSet oneEndMoved;
  // A flow with both ends moved has been shifted as a whole and keeps its shape, so only flows
  // with exactly one moved end are collected.
  for (const FlowRecord& flow : model.flows)
    if (moved.contains(flow.sourceRef) != moved.contains(flow.targetRef)) oneEndMoved.insert(flow.id);
  if (!oneEndMoved.empty()) {
    IdSet changed = moved;
    changed.insert(result.resized.begin(), result.resized.end());
    RouteFlowsOptions options;
    options.force = true;
    options.flowIds = std::move(oneEndMoved);
    options.elementIds = std::move(changed);
    routeFlows(model, options);
  }
  return result;
}

void shiftWaypointsForSpace(DiagramModel& model, const IdSet& movedIds, double line, SpaceAxis axis,
                            double amount) {
  for (FlowRecord& flow : model.flows) {
    const bool sourceMoved = movedIds.contains(flow.sourceRef);
    const bool targetMoved = movedIds.contains(flow.targetRef);
    if (!sourceMoved && !targetMoved) continue;
    const bool whole = sourceMoved && targetMoved;
    const std::size_t count = flow.waypoints.size();
    // With an empty list the loop does not run, and writing i + 1 == count avoids subtracting from
    // an unsigned zero.
    for (std::size_t i = 0; i < count; ++i) {
      // An end docked on a shape that stays where it is keeps its place.
      if (!whole && ((i == 0 && !sourceMoved) || (i + 1 == count && !targetMoved))) continue;
      Point& p = flow.waypoints[i];
      if (whole || along(p, axis) >= line) shiftPoint(p, axis, amount);
    }
    // Closing space can bring points together: with the line at 80 and amount -40, a bend at 100
    // lands on one at 60, and the duplicate is dropped if the other axis agrees too.
    flow.waypoints = normalizeWaypoints(flow.waypoints);
    if (flow.labelBounds && (whole || start(*flow.labelBounds, axis) >= line))
      (axis == SpaceAxis::Y ? flow.labelBounds->y : flow.labelBounds->x) += amount;
  }
}

}  // namespace varno
