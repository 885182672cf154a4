#pragma once

// Small helpers shared by the pool and lane operations.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// Lays out the lane stacks of several containers one after the other, exactly as
// layoutLaneStack on each in turn, sharing one containment index over the whole pass. The
// model's id lookup must lead each of its elements back to that element, as after reading a
// document; a model with a repeated id is laid out container by container.
void layoutLaneStacks(DiagramModel& model, const std::vector<std::string>& containerIds, IdSet& changed);

}  // namespace varno::lane_support
