#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/model/xml_tree.h"

namespace varno {

// Where the diagram interchange of a document draws its elements and flows: the BPMNShape and
// BPMNEdge nodes of the tree, keyed by the id of the element or flow they draw. A later shape or
// edge for the same element replaces an earlier one. Ids are views into the tree, which must
// outlive this.
class DiagramInterchange {
 public:
  // Collects every BPMNShape that has a bpmnElement and a Bounds inside it, and every BPMNEdge
  // that has a bpmnElement, whatever their prefixes.
  explicit DiagramInterchange(const XmlTree& tree);

  // The shape drawn for this element, read from the tree; nothing when there is none.
  std::optional<DiShape> shape(std::string_view elementId) const;
  // Ids of the elements drawn by shapes, in the order first met.
  const std::vector<std::string_view>& shapeOrder() const { return shapeOrder_; }

  // Fills the waypoints and label bounds of the edge drawn for this flow; answers false, leaving
  // both alone, when there is none.
  bool readEdge(std::string_view flowId, Waypoints& waypoints, std::optional<Bounds>& labelBounds) const;

 private:
  // A shape node and the Bounds node inside it.
  struct ShapeNodes {
    std::uint32_t shape = kNoXmlNode;
    std::uint32_t bounds = kNoXmlNode;
  };

  const XmlTree& tree_;
  std::unordered_map<std::string_view, ShapeNodes> shapes_;
  std::vector<std::string_view> shapeOrder_;
  std::unordered_map<std::string_view, std::uint32_t> edges_;
};

}  // namespace varno
