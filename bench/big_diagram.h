// The large generated diagram the drawing and export benchmarks share: 2,000 shapes of several
// kinds in a grid of 50 columns and 2,000 sequence flows, each shape joined to the next.
#pragma once

#include <string>

#include "editor/geometry/routing.h"
#include "editor/model/construction.h"
#include "editor/model/diagram_model.h"

namespace varno::bench {

inline constexpr int kBigDiagramShapes = 2'000;
inline constexpr int kBigDiagramColumns = 50;

// Tasks of several kinds, gateways, events and data objects in a grid, each joined to a
// neighbour by one named or unnamed flow; every flow routed, element "E10" selected.
inline DiagramModel bigDiagram() {
  DiagramModel model;
  const char* types[] = {"task",
                         "userTask",
                         "exclusiveGateway",
                         "startEvent",
                         "intermediateCatchEvent",
                         "dataObjectReference",
                         "subProcess",
                         "endEvent"};
  for (int i = 0; i < kBigDiagramShapes; ++i) {
    ElementDescriptor d;
    d.type = types[i % 8];
    d.id = "E" + std::to_string(i);
    d.bounds = Bounds{(i % kBigDiagramColumns) * 200.0, (i / kBigDiagramColumns) * 160.0, 100, 80};
    ElementRecord& element = createElementRecord(model, d);
    if (i % 3 == 0) element.name = "Check the order of customer " + std::to_string(i);
  }
  for (int i = 0; i < kBigDiagramShapes; ++i) {
    const int next = (i + 1) % kBigDiagramShapes;
    FlowDescriptor d;
    d.id = "F" + std::to_string(i);
    if (i % 4 == 0) d.name = "yes";
    createFlowRecord(model, "E" + std::to_string(i), "E" + std::to_string(next), "sequenceFlow", d, {});
  }
  routeFlows(model);
  model.selectedId = "E10";
  return model;
}

}  // namespace varno::bench
