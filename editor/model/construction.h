#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/model/event_definitions.h"

namespace varno {

// What a new element should look like; every field is optional.
struct ElementDescriptor {
  std::optional<std::string> type;
  std::optional<std::string> id;
  std::optional<std::string> name;
  AttributeMap attrs;
  std::vector<EventDefinitionInput> eventDefinitions;
  std::optional<ElementColors> colors;
  std::optional<double> labelWidth;
  std::optional<std::string> processRef;
  std::optional<std::string> parentLaneId;
  std::optional<std::string> parentPoolId;
  std::optional<std::string> parentSubprocessId;
  std::optional<std::string> linkUrl;
  std::optional<Bounds> bounds;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<Point> position;  // a centre point
};

// Builds a new element record from the descriptor, appends it to the model, indexes it,
// reserves its id and links it into its parent subprocess and parent lane. The reference
// stays valid until an element is removed.
ElementRecord& createElementRecord(DiagramModel& model, const ElementDescriptor& descriptor);

// What a new flow should carry besides its ends and type.
struct FlowDescriptor {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<Bounds> labelBounds;
};

// Builds a flow of `type` between two existing elements with the given route, appends it,
// indexes it, reserves its id and lists it in the source's outgoing and the target's incoming.
// Data associations are owned by their activity. Answers nothing when an end is missing;
// the pointer stays valid until a flow is removed.
FlowRecord* createFlowRecord(DiagramModel& model, const std::string& sourceId, const std::string& targetId,
                             const std::string& type, const FlowDescriptor& descriptor, Waypoints waypoints);

// The id prefix of new flows of this type: "MsgFlow" for message flows, "Flow" otherwise.
std::string_view flowIdPrefix(std::string_view flowType);

}  // namespace varno
