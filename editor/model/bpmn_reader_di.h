#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/model/xml_tree.h"

namespace varno {

// The diagram-interchange edge read for a flow.
struct DiEdge {
  std::string id;
  std::string bpmnElement;
  Waypoints waypoints;
  std::optional<Bounds> labelBounds;
};

// The shapes and edges of a document, keyed by the id of the element they draw; a later
// shape or edge for the same element replaces an earlier one.
struct DiagramInterchange {
  std::unordered_map<std::string, DiShape, StringHash, std::equal_to<>> shapes;
  std::vector<std::string> shapeOrder;  // bpmnElement of each shape, in the order first met
  std::unordered_map<std::string, DiEdge, StringHash, std::equal_to<>> edges;

  // The shape drawn for this element, or nothing.
  const DiShape* shape(std::string_view elementId) const;
  // The edge drawn for this flow, or nothing.
  const DiEdge* edge(std::string_view flowId) const;
};

// Collects every BPMNShape that has a bpmnElement and a Bounds inside it, and every BPMNEdge
// that has a bpmnElement, whatever their prefixes.
DiagramInterchange collectDiagramInterchange(const XmlTree& tree);

}  // namespace varno
