/*
 * Writes a model as text, first routing flows that need it; both entry points share one test.
 */
#include "editor/geometry/bpmn_export.h"

#include <algorithm>

#include "editor/geometry/routing.h"
#include "editor/model/bpmn_writer.h"

namespace varno {

bool hasUnroutedFlows(const DiagramModel& model) {
  return std::any_of(model.flows.begin(), model.flows.end(), [&](const FlowRecord& flow) {
    // A flow with a missing end does not by itself trigger routing.
    return flow.waypoints.empty() && model.element(flow.sourceRef) != nullptr &&
           model.element(flow.targetRef) != nullptr;
  });
}

std::string exportBpmn(const DiagramModel& model) {
  if (!hasUnroutedFlows(model)) return writeBpmn(model);
  // Routing changes its argument, so this copy takes the new waypoints; a model needing none is
  // never copied.
  DiagramModel routed = model;
  return routeAndWriteBpmn(routed);
}

std::string routeAndWriteBpmn(DiagramModel& model) {
  if (hasUnroutedFlows(model)) routeFlows(model);
  return writeBpmn(model);
}

}  // namespace varno
