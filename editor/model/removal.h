#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varno {

struct DiagramModel;

// Removes a flow and every reference to it: its ends' incoming and outgoing lists and any
// default flow naming it. Answers false when no flow has that id.
bool removeFlow(DiagramModel& model, std::string_view flowId);

// The boundary events attached to this activity, in model order.
std::vector<std::string> attachedBoundaryEvents(const DiagramModel& model, std::string_view activityId);

// Removes an element together with the boundary events attached to it and every flow that
// starts or ends at one of them or that their incoming and outgoing lists name, and clears what
// other elements held of them (lane and subprocess lists, default flows, references in the
// content kept from the file). Pools, lanes and subprocesses go alone: what lies inside stays.
// Answers false when no element has that id.
bool removeElement(DiagramModel& model, std::string_view elementId);

}  // namespace varno
