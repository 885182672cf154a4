#pragma once

// Small helpers shared by the pool and lane operations.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/model/container_orientation.h"
#include "editor/model/diagram_model.h"

namespace varno::lane_support {

// True for elements that are neither process/collaboration containers, pools nor lanes.
inline bool isContent(const ElementRecord& e) { return !isContainerCategory(e.category); }

inline bool isLane(const ElementRecord& e) { return e.category == Category::Lane; }
inline bool isPool(const ElementRecord& e) { return e.category == Category::Pool; }

// True when |a - b| is more than the layout tolerance.
inline bool differs(double a, double b) { return std::abs(a - b) > 0.01; }

// Sorts lane ids by top y; equal tops by id.
inline void sortByTop(const DiagramModel& model, std::vector<std::string>& ids) {
  std::sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
    const double ya = model.element(a)->bounds.y;
    const double yb = model.element(b)->bounds.y;
    if (ya != yb) return ya < yb;
    return a < b;
  });
}

// Moves the elements named by `ids` and records them as changed.
inline void shiftElements(DiagramModel& model, const std::vector<std::string>& ids, double dx, double dy,
                          IdSet& changed) {
  for (const auto& id : ids) {
    if (ElementRecord* e = model.element(id)) {
      e->bounds.x += dx;
      e->bounds.y += dy;
      changed.insert(id);
    }
  }
}

// True when the lanes of this pool or lane, or the stack this lane belongs to, stand side by
// side (a vertical container, or a lane whose parent is one).
inline bool isVerticalStack(const DiagramModel& model, const ElementRecord& e) {
  if (isVerticalContainer(e)) return true;
  if (!isLane(e)) return false;
  const ElementRecord* parent = nullptr;
  if (e.parentLaneId) parent = model.element(*e.parentLaneId);
  if (!parent && e.parentPoolId) parent = model.element(*e.parentPoolId);
  return parent && isVerticalContainer(*parent);
}

// Swaps x with y and width with height in the bounds of every element.
inline void transposeBounds(DiagramModel& model) {
  for (ElementRecord& e : model.elements) {
    std::swap(e.bounds.x, e.bounds.y);
    std::swap(e.bounds.width, e.bounds.height);
  }
}

// While it lives, the model's bounds are seen mirrored about the diagonal when `vertical`, so
// that the stack operations, which stack lanes downward with the band on the left, stack the
// lanes of a vertical container from left to right with the band on top. The bounds of every
// element, those added meanwhile included, are turned back when it ends. Flows are not
// touched: route only outside its life.
class StackAxis {
 public:
  StackAxis(DiagramModel& model, bool vertical) : model_(model), vertical_(vertical) {
    if (vertical_) transposeBounds(model_);
  }
  ~StackAxis() {
    if (vertical_) transposeBounds(model_);
  }
  StackAxis(const StackAxis&) = delete;
  StackAxis& operator=(const StackAxis&) = delete;

 private:
  DiagramModel& model_;
  bool vertical_;
};

// Lays out the lane stacks of several containers one after the other, exactly as
// layoutLaneStack on each in turn (the horizontal ones first, then the vertical ones), sharing
// one containment index over each of the two passes. The
// model's id lookup must lead each of its elements back to that element, as after reading a
// document; a model with a repeated id is laid out container by container.
void layoutLaneStacks(DiagramModel& model, const std::vector<std::string>& containerIds, IdSet& changed);

// The stack operations of lanes.h on the model as it is seen now: lanes stacked downward, band
// on the left. They take no orientation of their own; callers inside a StackAxis use them.
namespace along {
void layoutLaneStack(DiagramModel& model, std::string_view containerId, IdSet& changed);
void shiftLane(DiagramModel& model, std::string_view laneId, double dy, IdSet& changed, const IdSet& excluded);
void restackSiblingLanes(DiagramModel& model, std::string_view laneId, IdSet& changed, const IdSet& excluded);
void fitLaneParent(DiagramModel& model, std::string_view laneId, IdSet& changed);
void syncLaneWidths(DiagramModel& model, std::string_view laneId, IdSet& changed);
void applyLaneHeightChange(DiagramModel& model, std::string_view laneId, const Bounds& before, IdSet& changed,
                           const IdSet& excluded);
}  // namespace along

}  // namespace varno::lane_support
