#include "editor/model/bpmn_reader_di.h"

#include "editor/model/attribute_number.h"

namespace varno {

namespace {

double numberOr(const XmlTree& tree, std::uint32_t node, std::string_view name, double fallback) {
  const XmlAttribute* value = tree.attribute(node, name);
  if (!value) return fallback;
  return readAttributeNumber(tree.view(value->value)).value_or(fallback);
}

// The value of a non-empty attribute, or nothing.
std::optional<std::string> nonEmpty(const XmlTree& tree, std::uint32_t node, std::string_view name) {
  const std::string_view value = tree.attributeValue(node, name);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

// The first descendant of `node` with this local name, or nothing.
std::optional<std::uint32_t> firstInside(const XmlTree& tree, std::uint32_t node,
                                         std::string_view localName) {
  for (std::uint32_t i = node + 1; i < tree.nodes[node].end; ++i)
    if (tree.localName(i) == localName) return i;
  return std::nullopt;
}

Bounds readBounds(const XmlTree& tree, std::uint32_t node, double defaultWidth, double defaultHeight) {
  return {numberOr(tree, node, "x", 0), numberOr(tree, node, "y", 0),
          numberOr(tree, node, "width", defaultWidth), numberOr(tree, node, "height", defaultHeight)};
}

void readShape(const XmlTree& tree, std::uint32_t node, DiagramInterchange& di) {
  const std::optional<std::string> element = nonEmpty(tree, node, "bpmnElement");
  if (!element) return;
  const std::optional<std::uint32_t> boundsNode = firstInside(tree, node, "Bounds");
  if (!boundsNode) return;
  const Bounds bounds = readBounds(tree, *boundsNode, 100, 80);
  DiShape shape;
  shape.id = nonEmpty(tree, node, "id").value_or(*element + "_di");
  shape.bpmnElement = *element;
  shape.attrs = tree.attributeMap(node);
  const XmlAttribute* marker = tree.attribute(node, "isMarkerVisible");
  shape.isMarkerVisible = marker && tree.view(marker->value) == "true";
  shape.x = bounds.x;
  shape.y = bounds.y;
  shape.width = bounds.width;
  shape.height = bounds.height;
  auto [it, inserted] = di.shapes.try_emplace(*element);
  if (inserted) di.shapeOrder.push_back(*element);
  it->second = std::move(shape);
}

void readEdge(const XmlTree& tree, std::uint32_t node, DiagramInterchange& di) {
  const std::optional<std::string> element = nonEmpty(tree, node, "bpmnElement");
  if (!element) return;
  DiEdge edge;
  edge.id = nonEmpty(tree, node, "id").value_or(*element + "_di");
  edge.bpmnElement = *element;
  for (std::uint32_t i = node + 1; i < tree.nodes[node].end; ++i) {
    const std::string_view local = tree.localName(i);
    if (local == "waypoint") {
      edge.waypoints.push_back({numberOr(tree, i, "x", 0), numberOr(tree, i, "y", 0)});
    } else if (local == "BPMNLabel" && !edge.labelBounds) {
      if (auto bounds = firstInside(tree, i, "Bounds")) edge.labelBounds = readBounds(tree, *bounds, 80, 18);
    }
  }
  di.edges.insert_or_assign(*element, std::move(edge));
}

}  // namespace

const DiShape* DiagramInterchange::shape(std::string_view elementId) const {
  auto it = shapes.find(elementId);
  return it == shapes.end() ? nullptr : &it->second;
}

const DiEdge* DiagramInterchange::edge(std::string_view flowId) const {
  auto it = edges.find(flowId);
  return it == edges.end() ? nullptr : &it->second;
}

DiagramInterchange collectDiagramInterchange(const XmlTree& tree) {
  DiagramInterchange di;
  const auto count = static_cast<std::uint32_t>(tree.nodes.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view local = tree.localName(i);
    if (local == "BPMNShape")
      readShape(tree, i, di);
    else if (local == "BPMNEdge")
      readEdge(tree, i, di);
  }
  return di;
}

}  // namespace varno
