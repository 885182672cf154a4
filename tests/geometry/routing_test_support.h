#pragma once

#include <ostream>
#include <string>

#include "editor/model/construction.h"
#include "editor/model/diagram_model.h"

namespace varno {

// Readable points and bounds in assertion messages.
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Bounds& b, std::ostream* os) {
  *os << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

namespace testing_support {

// Adds an element of `type` with the given id and bounds to the model.
inline ElementRecord& addShape(DiagramModel& model, const std::string& type, const std::string& id,
                               Bounds bounds) {
  ElementDescriptor d;
  d.type = type;
  d.id = id;
  d.bounds = bounds;
  return createElementRecord(model, d);
}

// Adds a flow of `type` between two existing elements with the given waypoints.
inline FlowRecord& addFlow(DiagramModel& model, const std::string& id, const std::string& source,
                           const std::string& target, Waypoints waypoints = {},
                           const std::string& type = "sequenceFlow") {
  FlowDescriptor d;
  d.id = id;
  return *createFlowRecord(model, source, target, type, d, std::move(waypoints));
}

// A flow whose ends may name elements that do not exist (a file with broken references).
inline FlowRecord& addLooseFlow(DiagramModel& model, const std::string& id, const std::string& source,
                                const std::string& target, Waypoints waypoints) {
  FlowRecord flow;
  flow.id = id;
  flow.sourceRef = source;
  flow.targetRef = target;
  flow.waypoints = std::move(waypoints);
  return model.appendFlow(std::move(flow));
}

// A stand-alone element record, for the pure geometry functions.
inline ElementRecord shape(const std::string& type, Bounds bounds, const std::string& id = "shape") {
  ElementRecord element;
  element.id = id;
  element.setType(type);
  element.bounds = bounds;
  return element;
}

}  // namespace testing_support
}  // namespace varno
