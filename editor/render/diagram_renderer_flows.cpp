// The drawing of flows: hit path, visible line with its line ends, default-flow stroke, label.
#include <algorithm>
#include <cmath>

#include "editor/geometry/flow_labels.h"
#include "editor/geometry/route_path.h"
#include "editor/geometry/routing.h"
#include "base/number_format.h"
#include "editor/render/diagram_renderer.h"

namespace varno {

namespace {

bool isAssociation(std::string_view type) {
  return type == "association" || type == "dataInputAssociation" || type == "dataOutputAssociation";
}

ThemePart linePart(std::string_view type) {
  if (type == "messageFlow") return ThemePart::MessageLine;
  if (isAssociation(type)) return ThemePart::AssociationLine;
  return ThemePart::SequenceLine;
}

constexpr std::string_view kMessageStartUrl = "url(#varno-message-start)";
constexpr std::string_view kMessageArrowUrl = "url(#varno-message-arrow)";
constexpr std::string_view kAssociationArrowUrl = "url(#varno-association-arrow)";
constexpr std::string_view kSequenceArrowUrl = "url(#varno-sequence-arrow)";

// Appends to `parent` the path node makePath gives, with the path data moved in and room for
// `attributeCount` attributes.
SceneNode& appendPath(SceneNode& parent, std::string data, std::size_t attributeCount) {
  SceneNode& node = parent.children.emplace_back("path");
  node.attributes.reserve(attributeCount);
  node.attributes.push_back({"d", std::move(data), std::nullopt});
  return node;
}

}  // namespace

DefaultFlowIndex::DefaultFlowIndex(const DiagramModel& model) {
  for (const ElementRecord& element : model.elements) {
    const std::string* byAttribute = element.attrs.find("default");
    // Only the record the id index answers counts as a flow's source.
    if ((!element.defaultFlowId && !byAttribute) || model.element(element.id) != &element) continue;
    if (element.defaultFlowId) entries_.push_back({element.id, *element.defaultFlowId});
    if (byAttribute) entries_.push_back({element.id, *byAttribute});
  }
}

bool DefaultFlowIndex::isDefault(const FlowRecord& flow) const {
  if (entries_.empty() || flow.type != "sequenceFlow") return false;
  for (const Entry& entry : entries_)
    if (entry.flowId == flow.id && entry.sourceId == flow.sourceRef) return true;
  return false;
}

bool isDefaultFlow(const DiagramModel& model, const FlowRecord& flow) {
  if (flow.type != "sequenceFlow") return false;
  const ElementRecord* source = model.element(flow.sourceRef);
  if (!source) return false;
  if (source->defaultFlowId && *source->defaultFlowId == flow.id) return true;
  const std::string* byAttribute = source->attrs.find("default");
  return byAttribute && *byAttribute == flow.id;
}

std::optional<std::string> defaultFlowMarkerPath(const FlowRecord& flow) {
  Waypoints points = normalizeWaypoints(flow.waypoints);
  if (points.size() < 2) return std::nullopt;
  double dx = points[1].x - points[0].x;
  double dy = points[1].y - points[0].y;
  double length = std::hypot(dx, dy);
  if (!(length >= 1)) return std::nullopt;
  double ux = dx / length;
  double uy = dy / length;
  double along = std::min(20.0, std::max(10.0, 0.35 * length));
  double mx = points[0].x + along * ux;
  double my = points[0].y + along * uy;
  // Half of the 11-unit stroke on each side, across the segment.
  double hx = -uy * 5.5;
  double hy = ux * 5.5;
  return "M " + formatCoordinate(mx - hx) + " " + formatCoordinate(my - hy) + " L " + formatCoordinate(mx + hx) +
         " " + formatCoordinate(my + hy);
}

SceneNode renderFlow(const DiagramModel& model, const FlowRecord& flow, const RenderContext& context) {
  SceneNode node("g");
  fillFlowNode(node, model, flow, context, isDefaultFlow(model, flow));
  return node;
}

void fillFlowNode(SceneNode& node, const DiagramModel& /*model*/, const FlowRecord& flow,
                  const RenderContext& context, bool isDefault) {
  const Theme& theme = contextTheme(context);
  bool selected = !context.selectedId.empty() && context.selectedId == flow.id;
  bool createTarget = !context.createTargetFlowId.empty() && context.createTargetFlowId == flow.id &&
                      context.createTargetState != CreateTargetState::None;
  bool createValid = createTarget && context.createTargetState == CreateTargetState::Valid;
  std::string& classes = node.classes;
  classes.reserve(64 + flow.type.size());
  classes += "varno-bpmn-flow varno-bpmn-flow-";
  appendClassToken(classes, flow.type, '_');
  if (selected) classes += " is-selected";
  if (createTarget) classes += createValid ? " is-create-target-valid" : " is-create-target-invalid";
  node.children.reserve(2 + (isDefault ? 1 : 0) + (flow.name.empty() ? 0 : 1));
  node.attributes.reserve(4);
  node.setAttribute(kElementIdAttribute, flow.id);
  node.setAttribute("tabindex", "0");
  node.setAttribute("role", "button");
  node.setAttribute("aria-label", accessibleName(flow.type, flow.name, flow.id));

  std::string data = roundedRoutePath(flow.waypoints, cornerRadiusFor(flow.type));

  // The children are reserved above, so they are built in their places.
  SceneNode& hit = appendPath(node, data, 1);
  hit.classes = "varno-bpmn-flow-hit";
  hit.paint = theme.partPaint(ThemePart::FlowHitPath);

  const bool message = flow.type == "messageFlow";
  SceneNode& line = appendPath(node, std::move(data), message ? 3 : 2);
  line.classes = "varno-bpmn-flow-path";
  line.paint = theme.partPaint(linePart(flow.type));
  if (message) {
    line.setAttribute("marker-start", kMessageStartUrl);
    line.setAttribute("marker-end", kMessageArrowUrl);
  } else if (isAssociation(flow.type)) {
    line.setAttribute("marker-end", kAssociationArrowUrl);
  } else if (flow.type == "sequenceFlow") {
    line.setAttribute("marker-end", kSequenceArrowUrl);
  }
  if (selected) {
    line.paint.stroke = theme.colors.selected;
    line.paint.strokeWidth = theme.selectedStrokeWidth;
  }
  if (createTarget) {
    line.paint.stroke = createValid ? theme.colors.accent : theme.colors.end;
    line.paint.strokeWidth = theme.createTargetStrokeWidth;
  }

  if (isDefault) {
    if (std::optional<std::string> markerData = defaultFlowMarkerPath(flow)) {
      SceneNode& marker = appendPath(node, std::move(*markerData), 1);
      marker.classes = "varno-bpmn-default-flow-marker";
      marker.paint = theme.partPaint(ThemePart::DefaultFlowMarker);
      if (selected) {
        marker.paint.stroke = theme.colors.selected;
        marker.paint.strokeWidth = theme.selectedStrokeWidth;
      }
    }
  }

  if (!flow.name.empty()) {
    Bounds box = flowLabelBounds(flow);
    SceneNode& label = node.children.emplace_back("text");  // as makeText gives, in its place
    label.attributes.reserve(3);
    label.setNumber("x", box.x + box.width / 2).setNumber("y", box.y + box.height / 2);
    label.text = flow.name;
    label.classes = context.editMode ? "varno-bpmn-flow-label is-draggable" : "varno-bpmn-flow-label";
    label.setAttribute(kLabelForAttribute, flow.id);
    label.paint = theme.partPaint(ThemePart::FlowLabel);
    if (label.paint.fontFamily == theme.fontFamily) label.paint.fontFamily.reset();  // the surface's
    if (context.editMode) label.paint.pointerEvents = PointerEvents::All;
  }
}

}  // namespace varno
