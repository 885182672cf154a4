#pragma once

#include <string_view>

namespace varno {

struct DiagramModel;

// Removes a flow and every reference to it: its ends' incoming and outgoing lists and any
// default flow naming it. Answers false when no flow has that id.
bool removeFlow(DiagramModel& model, std::string_view flowId);

// Removes an element together with every flow that starts or ends at it or that its incoming
// and outgoing lists name, and clears what other elements held of them (lane and subprocess
// lists, default flows). Pools, lanes and subprocesses go alone: what lies inside stays.
// Answers false when no element has that id.
bool removeElement(DiagramModel& model, std::string_view elementId);

}  // namespace varno
