#pragma once

#include <optional>
#include <string>

#include "editor/model/construction.h"
#include "editor/model/diagram_model.h"
#include "routing_test_support.h"

namespace varno::lane_testing {

// Adds a top-level lane of `pool` (empty: none recorded).
inline ElementRecord& addTestLane(DiagramModel& model, const std::string& id, Bounds bounds,
                                  const std::string& pool = "", const std::string& parentLane = "") {
  ElementDescriptor d;
  d.type = "lane";
  d.id = id;
  d.bounds = bounds;
  if (!pool.empty()) d.parentPoolId = pool;
  if (!parentLane.empty()) d.parentLaneId = parentLane;
  return createElementRecord(model, d);
}

// A pool (0, 0, 600, 300) with three stacked lanes L1, L2, L3 of 100 each at its band edge (34),
// and one task listed by each lane: T1 (100, 20), T2 (100, 120), T3 (100, 220), 120 x 60.
inline DiagramModel threeLanePool() {
  DiagramModel model;
  testing_support::addShape(model, "participant", "P", {0, 0, 600, 300});
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    addTestLane(model, "L" + n, {34, 100.0 * i, 566, 100}, "P");
  }
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    testing_support::addShape(model, "task", "T" + n, {100, 20 + 100.0 * i, 120, 60});
    model.element("L" + n)->laneRefs.push_back("T" + n);
    model.element("T" + n)->laneId = "L" + n;
  }
  return model;
}

inline const Bounds& boundsOf(const DiagramModel& model, const std::string& id) {
  return model.element(id)->bounds;
}

}  // namespace varno::lane_testing
