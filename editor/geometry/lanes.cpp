// Containment, lane relations and lane membership of flow nodes.

#include "editor/geometry/lanes.h"

#include <algorithm>

#include "editor/geometry/lane_support.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"

namespace varno {

using lane_support::isContent;
using lane_support::isLane;
using lane_support::isPool;

// Works out which elements a container holds, how lanes hang under pools and parent lanes, and
// which lane a flow node belongs to. Shapes are placed by their centre, lanes by parent ids with
// geometry as the fallback. laneParent and siblingLanes need a mutable model because they store a
// pool found by geometry in the lane. reassignLane builds on innermostLane and keeps both sides of
// membership in step: the lane's laneRefs and the node's laneId.
ShapeSize minimumSize(const ElementRecord& element) {
  switch (element.category) {
    case Category::Pool:
      return {kMinPoolWidth, kMinPoolHeight};
    case Category::Lane:
      return {kMinLaneWidth, kMinLaneHeight};
    case Category::Annotation:
      return {kMinAnnotationWidth, kMinAnnotationHeight};
    default:
      return {kMinShapeWidth, kMinShapeHeight};
  }
}

std::vector<std::string> containedElementIds(const DiagramModel& model, std::string_view containerId) {
  std::vector<std::string> ids;
  const ElementRecord* container = model.element(containerId);
  if (!container) return ids;
  const Bounds& outer = container->bounds;
  const PlaneLookup planes(model);  // shapes of other diagrams are never inside
  const std::string_view plane = planes.planeOf(*container);
  for (const ElementRecord& e : model.elements) {
    if (e.id == container->id || planes.planeOf(e) != plane) continue;
    bool inside = false;
    // A shape that straddles the border belongs where its centre lies, so it need not fit inside
    // entirely.
    if (isContent(e)) {
      inside = outer.contains(e.bounds.center());
    } else if (isLane(e)) {
      // Under a lane only direct child lanes count, found by id and not by position. Under a pool
      // every lane lying fully inside counts, nested ones included. Pools match neither branch, so
      // a pool is never listed as contained.
      if (isLane(*container)) inside = e.parentLaneId && *e.parentLaneId == container->id;
      if (isPool(*container)) inside = outer.containsFully(e.bounds);
    }
    if (inside) ids.push_back(e.id);
  }
  return ids;
}

bool hasOwnPool(const DiagramModel& model, const ElementRecord& lane) {
  if (!lane.parentPoolId) return false;
  const ElementRecord* pool = model.element(*lane.parentPoolId);
  // An id that leads to nothing, or to something other than a pool, counts as having no pool,
  // which leaves the lane open to the geometric match in childLanes.
  return pool && isPool(*pool);
}

std::vector<std::string> childLanes(const DiagramModel& model, std::string_view containerId) {
  std::vector<std::string> ids;
  const ElementRecord* container = model.element(containerId);
  if (!container || (!isLane(*container) && !isPool(*container))) return ids;
  for (const ElementRecord& e : model.elements) {
    if (!isLane(e) || e.id == container->id) continue;
    bool child = false;
    if (isLane(*container)) {
      // Lanes that name a parent lane are matched only here; the pool branch skips them, so a pool
      // lists just its top level.
      child = e.parentLaneId && *e.parentLaneId == container->id;
    } else if (!e.parentLaneId) {
      // A lane another pool holds is never this one's, wherever it lies.
      child = e.parentPoolId && *e.parentPoolId == container->id;
      if (!child && !hasOwnPool(model, e)) child = container->bounds.containsFully(e.bounds);
    }
    if (child) ids.push_back(e.id);
  }
  return ids;
}

ElementRecord* laneParent(DiagramModel& model, std::string_view laneId) {
  ElementRecord* lane = model.element(laneId);
  if (!lane || !isLane(*lane)) return nullptr;
  if (lane->parentLaneId) {
    ElementRecord* parent = model.element(*lane->parentLaneId);
    // A parent lane id that does not lead to a lane ends the search with nothing; the pool id and
    // geometry are not tried.
    return parent && isLane(*parent) ? parent : nullptr;
  }
  if (lane->parentPoolId) {
    ElementRecord* pool = model.element(*lane->parentPoolId);
    if (pool && isPool(*pool)) return pool;
  }
  const Bounds laneBounds = lane->bounds;
  ElementRecord* best = nullptr;
  for (ElementRecord& e : model.elements) {
    if (!isPool(e)) continue;
    // A lane that sticks out of the pool still matches when its centre is inside.
    if (!e.bounds.containsFully(laneBounds) && !e.bounds.contains(laneBounds.center())) continue;
    // The smallest pool wins, and the strict comparison keeps the earlier one on equal areas: 300
    // x 100 (30000) beats 600 x 200 (120000).
    if (!best || e.bounds.area() < best->bounds.area()) best = &e;
  }
  if (best) model.element(laneId)->parentPoolId = best->id;
  return best;
}

std::vector<std::string> siblingLanes(DiagramModel& model, std::string_view laneId) {
  std::vector<std::string> ids;
  const ElementRecord* lane = model.element(laneId);
  if (!lane || !isLane(*lane)) return ids;
  if (lane->parentLaneId) {
    // Nested lanes are grouped by the shared id alone, so this works even when that id leads to no
    // lane.
    const std::string parentId = *lane->parentLaneId;
    for (const ElementRecord& e : model.elements)
      if (isLane(e) && e.parentLaneId && *e.parentLaneId == parentId) ids.push_back(e.id);
    return ids;
  }
  // This call may already write parentPoolId into the lane itself.
  const ElementRecord* pool = laneParent(model, laneId);
  if (!pool) {
    for (const ElementRecord& e : model.elements)
      if (isLane(e) && !e.parentLaneId) ids.push_back(e.id);
    return ids;
  }
  const std::string poolId = pool->id;
  const Bounds poolBounds = pool->bounds;
  for (ElementRecord& e : model.elements) {
    if (!isLane(e) || e.parentLaneId) continue;
    const bool sibling =
        e.id == laneId || (e.parentPoolId && *e.parentPoolId == poolId) || poolBounds.containsFully(e.bounds);
    if (!sibling) continue;
    e.parentPoolId = poolId;
    ids.push_back(e.id);
  }
  return ids;
}

const ElementRecord* innermostLane(const DiagramModel& model, std::string_view elementId) {
  const ElementRecord* element = model.element(elementId);
  if (!element) return nullptr;
  const Point centre = element->bounds.center();
  const PlaneLookup planes(model);  // lanes of other diagrams hold nothing of this one
  const std::string_view plane = planes.planeOf(*element);
  const ElementRecord* best = nullptr;
  for (const ElementRecord& e : model.elements) {
    if (!isLane(e) || e.id == element->id || !e.bounds.contains(centre)) continue;
    if (planes.planeOf(e) != plane) continue;
    // Nested lanes both contain the centre, and the smaller area picks the inner one: a 600 x 100
    // child (60000) beats its 600 x 200 parent (120000).
    if (!best || e.bounds.area() < best->bounds.area()) best = &e;
  }
  return best;
}

ElementRecord* innermostLane(DiagramModel& model, std::string_view elementId) {
  // The cast selects the const overload; without it this function would call itself endlessly. The
  // second lookup by id then gives a mutable record.
  const ElementRecord* lane = innermostLane(static_cast<const DiagramModel&>(model), elementId);
  return lane ? model.element(lane->id) : nullptr;
}

ElementRecord* reassignLane(DiagramModel& model, std::string_view nodeId) {
  ElementRecord* node = model.element(nodeId);
  if (!node || !isFlowNode(*node)) return nullptr;
  const std::string id = node->id;
  ElementRecord* target = innermostLane(model, id);
  for (ElementRecord& e : model.elements) {
    if (!isLane(e)) continue;
    auto& refs = e.laneRefs;
    // Comparing addresses is enough, since the target points into the same elements and the loop
    // adds or removes none.
    if (&e == target) {
      auto first = std::find(refs.begin(), refs.end(), id);
      if (first == refs.end()) {
        refs.push_back(id);
      } else {
        // The first mention keeps its place and later repeats go: for node n, the list a, n, b, n
        // becomes a, n, b.
        refs.erase(std::remove(std::next(first), refs.end(), id), refs.end());
      }
    } else {
      // Every other lane drops the node, including the lanes around the target, so that a node is
      // listed in one lane only.
      refs.erase(std::remove(refs.begin(), refs.end(), id), refs.end());
    }
  }
  if (target) {
    node->laneId = target->id;
  } else {
    node->laneId.reset();
  }
  return target;
}

}  // namespace varno
