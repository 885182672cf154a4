#include "editor/model/bpmn_reader_di.h"

#include <string>

#include "editor/model/attribute_number.h"

namespace varno {

namespace {

double numberOr(const XmlTree& tree, std::uint32_t node, std::string_view name, double fallback) {
  const XmlAttribute* value = tree.attribute(node, name);
  if (!value) return fallback;
  return readAttributeNumber(tree.view(value->value)).value_or(fallback);
}

// The first descendant of `node` with this local name, or kNoXmlNode.
std::uint32_t firstInside(const XmlTree& tree, std::uint32_t node, std::string_view localName) {
  for (std::uint32_t i = node + 1; i < tree.nodes[node].end; ++i)
    if (tree.localName(i) == localName) return i;
  return kNoXmlNode;
}

// The x, y, width and height attributes of a Bounds node; a missing or unreadable one takes its
// default.
Bounds readBounds(const XmlTree& tree, std::uint32_t node, double defaultWidth, double defaultHeight) {
  Bounds bounds{0, 0, defaultWidth, defaultHeight};
  const XmlAttribute* x = nullptr;
  const XmlAttribute* y = nullptr;
  const XmlAttribute* width = nullptr;
  const XmlAttribute* height = nullptr;
  for (std::uint32_t a = tree.nodes[node].firstAttribute; a < tree.nodes[node].lastAttribute; ++a) {
    const XmlAttribute& attribute = tree.attributes[a];
    const std::string_view name = tree.view(attribute.name);
    // The first attribute of a name wins, as a lookup by name finds it.
    if (name == "x" && !x) x = &attribute;
    else if (name == "y" && !y) y = &attribute;
    else if (name == "width" && !width) width = &attribute;
    else if (name == "height" && !height) height = &attribute;
  }
  const auto read = [&](const XmlAttribute* attribute, double& value) {
    if (attribute) value = readAttributeNumber(tree.view(attribute->value)).value_or(value);
  };
  read(x, bounds.x);
  read(y, bounds.y);
  read(width, bounds.width);
  read(height, bounds.height);
  return bounds;
}

}  // namespace

DiagramInterchange::DiagramInterchange(const XmlTree& tree) : tree_(tree) {
  enum Kind : char { kOther, kShape, kEdge };
  std::vector<Kind> kindOfName(tree.names.size(), kOther);
  for (std::uint32_t n = 0; n < kindOfName.size(); ++n) {
    const std::string_view local = tree.localNameOf(n);
    kindOfName[n] = local == "BPMNShape" ? kShape : local == "BPMNEdge" ? kEdge : kOther;
  }
  std::vector<std::uint32_t> nodes;
  std::size_t shapes = 0;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const Kind kind = kindOfName[tree.nodes[i].nameId];
    if (kind == kOther) continue;
    nodes.push_back(i);
    shapes += kind == kShape;
  }
  shapes_.reserve(shapes);
  shapeOrder_.reserve(shapes);
  edges_.reserve(nodes.size() - shapes);
  for (std::uint32_t i : nodes) {
    const bool shape = kindOfName[tree.nodes[i].nameId] == kShape;
    const std::string_view element = tree.attributeValue(i, "bpmnElement");
    if (element.empty()) continue;
    if (!shape) {
      edges_.insert_or_assign(element, i);
      continue;
    }
    const std::uint32_t bounds = firstInside(tree, i, "Bounds");
    if (bounds == kNoXmlNode) continue;
    auto [it, inserted] = shapes_.try_emplace(element);
    if (inserted) shapeOrder_.push_back(element);
    it->second = {i, bounds};
  }
}

std::optional<DiShape> DiagramInterchange::shape(std::string_view elementId) const {
  const auto found = shapes_.find(elementId);
  if (found == shapes_.end()) return std::nullopt;
  const auto [node, boundsNode] = found->second;
  const Bounds bounds = readBounds(tree_, boundsNode, 100, 80);
  std::optional<DiShape> shape(std::in_place);
  const std::string_view element = found->first;
  const std::string_view id = tree_.attributeValue(node, "id");
  if (id.empty()) {
    shape->id.reserve(element.size() + 3);
    shape->id.append(element).append("_di");
  } else {
    shape->id = id;
  }
  shape->bpmnElement = element;
  shape->attrs = tree_.attributeMap(node);
  const XmlAttribute* marker = tree_.attribute(node, "isMarkerVisible");
  shape->isMarkerVisible = marker && tree_.view(marker->value) == "true";
  shape->x = bounds.x;
  shape->y = bounds.y;
  shape->width = bounds.width;
  shape->height = bounds.height;
  return shape;
}

bool DiagramInterchange::readEdge(std::string_view flowId, Waypoints& waypoints,
                                  std::optional<Bounds>& labelBounds) const {
  const auto found = edges_.find(flowId);
  if (found == edges_.end()) return false;
  const std::uint32_t node = found->second;
  Waypoints points;
  std::optional<Bounds> label;
  for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; ++i) {
    const std::string_view local = tree_.localName(i);
    if (local == "waypoint") {
      points.push_back({numberOr(tree_, i, "x", 0), numberOr(tree_, i, "y", 0)});
    } else if (local == "BPMNLabel" && !label) {
      if (const std::uint32_t bounds = firstInside(tree_, i, "Bounds"); bounds != kNoXmlNode)
        label = readBounds(tree_, bounds, 80, 18);
    }
  }
  if (!points.empty()) waypoints = std::move(points);
  labelBounds = label;
  return true;
}

}  // namespace varno
