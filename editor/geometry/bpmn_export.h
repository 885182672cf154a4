#pragma once

#include <string>

#include "editor/model/diagram_model.h"

namespace varno {

// True when some flow has no waypoints while both its ends exist, so a save would route it.
bool hasUnroutedFlows(const DiagramModel& model);

// The saved text of the model: flows without waypoints whose ends exist are routed first (on a
// copy; the model itself is left as it is), then the model is written by writeBpmn.
std::string exportBpmn(const DiagramModel& model);

// The same text, routing those flows in the model itself, as a save by the editor does; answers
// the written text.
std::string routeAndWriteBpmn(DiagramModel& model);

}  // namespace varno
