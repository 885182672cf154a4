#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/render/activity_look.h"

namespace varno {

// How a record differs from the key kept for it.
enum class KeyChange {
  None,        // nothing its drawing or its place in the drawing reads
  Placed,      // only where it stands: bounds, label box, label band width, route
  Drawn,       // only what its own node shows
  Structural,  // what decides which records are drawn, in which order and layer, or their ids
};

// A copy of everything the drawing reads of one element record: its node's content, and what
// visibility, paint order and layer choice read of it.
struct ElementKey {
  // What decides visibility, order and layer (and how other records find this one).
  std::string id;
  std::string type;
  Category category = Category::Activity;
  bool isDeclaration = false;
  std::string planeId;
  std::optional<std::string> parentSubprocessId;
  std::vector<std::string> subprocessChildren;
  AttributeMap attrs;
  bool hasDi = false;
  AttributeMap diAttrs;
  // What only its node shows: where it stands (what a drag changes) ...
  Bounds bounds;
  std::optional<Bounds> labelOffset;
  std::optional<double> labelWidth;
  // ... and the rest.
  std::string name;
  ElementColors colors;
  std::optional<std::string> processRef;
  std::optional<std::string> defaultFlowId;
  std::optional<std::string> linkUrl;
  std::string firstDefinitionType;
  std::size_t definitionCount = 0;
  LoopMarker loop = LoopMarker::None;

  // How the record differs from this key.
  KeyChange compare(const ElementRecord& element) const;
  // Makes this key the record's.
  void assign(const ElementRecord& element);
};

// A copy of everything the drawing reads of one flow record.
struct FlowKey {
  // What decides visibility (and how the flow finds its ends).
  std::string id;
  std::string sourceRef;
  std::string targetRef;
  std::string planeId;
  // What only its node shows: its route and label box ...
  Waypoints waypoints;
  std::optional<Bounds> labelBounds;
  // ... and the rest.
  std::string type;
  std::string name;
  AttributeMap attrs;
  bool conditional = false;

  KeyChange compare(const FlowRecord& flow) const;
  void assign(const FlowRecord& flow);
};

}  // namespace varno
