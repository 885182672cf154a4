#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/model/kept_content_reader.h"
#include "editor/model/xml_tree.h"

namespace varno {

// Where the diagram interchange of a document draws its elements and flows: the BPMNShape and
// BPMNEdge nodes of the tree, keyed by the id of the element or flow they draw, and the plane
// each of them stands on. A later shape or edge for the same element on the same plane replaces
// an earlier one; on another plane it is ignored, so an element belongs to the first plane that
// draws it. Ids are views into the tree, which must outlive this.
class DiagramInterchange {
 public:
  // Collects every BPMNShape that has a bpmnElement and a Bounds inside it, and every BPMNEdge
  // that has a bpmnElement, whatever their prefixes.
  explicit DiagramInterchange(const XmlTree& tree);

  // From now on shapes and edges carry what the file gave them beyond what the editor reads
  // (other attributes, extension children, their labels' details), kept through `kept`, which
  // must outlive this.
  void keepDetailsWith(KeptContentReader& kept) { kept_ = &kept; }

  // The shape drawn for this element, read from the tree; nothing when there is none.
  std::optional<DiShape> shape(std::string_view elementId) const;
  // The label box of the shape drawn for this element (the first Bounds inside its BPMNLabel;
  // missing sizes read as 80 x 18); nothing when it has no label with a Bounds.
  std::optional<Bounds> shapeLabel(std::string_view elementId) const;
  // Ids of the elements drawn by shapes, in the order first met.
  const std::vector<std::string_view>& shapeOrder() const { return shapeOrder_; }

  // The BPMNPlane nodes of the document, in document order.
  const std::vector<std::uint32_t>& planeNodes() const { return planeNodes_; }
  // The position in planeNodes() of the plane the element's shape stands on; kNoPlane when the
  // element has no shape or its shape stands outside every plane.
  std::uint32_t shapePlane(std::string_view elementId) const;
  // The same for the edge drawn for a flow.
  std::uint32_t edgePlane(std::string_view flowId) const;
  static constexpr std::uint32_t kNoPlane = UINT32_MAX;

  // Fills the waypoints and label bounds of the edge drawn for this flow, and its other details
  // into `edge` when details are kept; answers false, leaving all three alone, when there is none.
  bool readEdge(std::string_view flowId, Waypoints& waypoints, std::optional<Bounds>& labelBounds,
                std::optional<DiEdge>& edge) const;

  // True when the node is the BPMNShape or BPMNEdge chosen for the element or flow it draws.
  bool isChosen(std::uint32_t node) const;

 private:
  // Values by id, in one table probed from the id's hash.
  class IdTable {
   public:
    // Room for `count` ids; empties the table.
    void reset(std::size_t count);
    // The value stored for the id, or nullptr.
    const std::uint32_t* find(std::string_view id) const;
    // The value stored for the id, inserting `value` when the id is new; the flag tells which.
    std::pair<std::uint32_t*, bool> insert(std::string_view id, std::uint32_t value);

   private:
    struct Slot {
      std::string_view id;
      std::size_t hash = 0;
      std::uint32_t value = 0;
      bool used = false;
    };
    std::vector<Slot> slots_;
  };

  // A shape node, the Bounds node inside it and the plane it stands on.
  struct ShapeNodes {
    std::uint32_t shape = kNoXmlNode;
    std::uint32_t bounds = kNoXmlNode;
    std::uint32_t plane = kNoPlane;
  };
  // An edge node and the plane it stands on.
  struct EdgeNode {
    std::uint32_t edge = kNoXmlNode;
    std::uint32_t plane = kNoPlane;
  };

  // Children of a shape, edge or label other than the ones the editor reads (`skip`), split at
  // the node `at` (its Bounds or first waypoint).
  void keepChildren(std::uint32_t node, std::uint32_t at, const std::vector<std::uint32_t>& skip,
                    XmlFragments& leading, XmlFragments& after) const;
  DiLabel readLabel(std::uint32_t label) const;
  AttributeMap keptAttributes(std::uint32_t node) const;
  // The node's attributes as kept, but those named.
  AttributeMap extraAttributes(std::uint32_t node, std::initializer_list<std::string_view> read) const;

  const XmlTree& tree_;
  KeptContentReader* kept_ = nullptr;
  std::vector<ShapeNodes> shapes_;  // by the value of the id in shapeIds_
  std::vector<EdgeNode> edgeNodes_;  // by the value of the id in edges_
  std::vector<std::string_view> shapeOrder_;
  std::vector<std::uint32_t> planeNodes_;
  IdTable shapeIds_;
  IdTable edges_;
};

}  // namespace varno
