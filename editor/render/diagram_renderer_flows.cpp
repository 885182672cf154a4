// The drawing of flows: hit path, visible line with its line ends, default-flow stroke, label.
#include <algorithm>
#include <cmath>

#include "editor/geometry/flow_labels.h"
#include "editor/geometry/route_path.h"
#include "editor/geometry/routing.h"
#include "base/number_format.h"
#include "editor/model/di_colors.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/label_layout.h"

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

// Which ends of an association carry an open arrow head: the target end for associations the
// editor makes and those read with associationDirection "One", none for "None", both for "Both".
struct AssociationHeads {
  bool start = false;
  bool end = true;
};

// The heads the association's direction asks for.
AssociationHeads associationHeads(const FlowRecord& flow) {
  const std::string* direction = flow.attrs.find("associationDirection");
  if (!direction) return {};
  if (*direction == "None") return {false, false};
  if (*direction == "Both") return {true, true};
  return {};
}

// True when the element's local name (after any prefix) is `local`.
bool hasLocalName(const XmlFragment& fragment, std::string_view local) {
  std::string_view name = fragment.name;
  if (auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return name == local;
}

// The first point of the route and the unit direction of its first segment, or none when the
// route has no segment at least 1 long.
std::optional<std::pair<Point, Point>> startDirection(const Waypoints& waypoints) {
  if (waypoints.size() < 2) return std::nullopt;
  const Point p0 = waypoints[0];
  for (std::size_t i = 1; i < waypoints.size(); ++i) {
    const double dx = waypoints[i].x - p0.x;
    const double dy = waypoints[i].y - p0.y;
    const double length = std::hypot(dx, dy);
    if (length >= 1) return std::make_pair(p0, Point{dx / length, dy / length});
  }
  return std::nullopt;
}

// The points at `along` units from p along u and `across` units to its left.
Point offsetPoint(Point p, Point u, double along, double across) {
  return {p.x + along * u.x - across * u.y, p.y + along * u.y + across * u.x};
}

// Appends the node makePath gives, with the path data moved in and room for
// `attributeCount` attributes.
SceneNode& appendPath(SceneNode& parent, std::string data, std::size_t attributeCount) {
  SceneNode& node = parent.children.emplace_back("path");
  node.attributes.reserve(attributeCount);
  node.attributes.push_back({"d", std::move(data), std::nullopt});
  return node;
}

// Appends the hollow diamond of a conditional flow: 16 long and 10 wide, from the route's first
// point along its first segment, outlined like the line (in the selected colour when selected).
void appendConditionDiamond(SceneNode& node, const FlowRecord& flow, const Theme& theme, bool selected) {
  const auto start = startDirection(flow.waypoints);
  if (!start) return;
  const auto [p, u] = *start;
  SceneNode& marker = node.children.emplace_back("polygon");
  marker.attributes.push_back({"points",
                               formatPoints({p, offsetPoint(p, u, 8, 5), offsetPoint(p, u, 16, 0),
                                             offsetPoint(p, u, 8, -5)}),
                               std::nullopt});
  marker.classes = "varno-bpmn-conditional-flow-marker";
  marker.paint = theme.partPaint(ThemePart::ConditionalFlowMarker);
  if (isDrawableColor(flow.colors.stroke)) marker.paint.stroke = flow.colors.stroke;
  if (selected) {
    marker.paint.stroke = theme.colors.selected;
    marker.paint.strokeWidth = theme.selectedStrokeWidth;
  }
}

// Appends the open arrow head at the start of an association that points both ways, the twin of
// the shared association arrow at its end.
void appendAssociationStartHead(SceneNode& node, const FlowRecord& flow, const Theme& theme) {
  const auto start = startDirection(flow.waypoints);
  if (!start) return;
  const auto [p, u] = *start;
  SceneNode& head = node.children.emplace_back("polyline");
  head.attributes.push_back(
      {"points", formatPoints({offsetPoint(p, u, 9, 5), p, offsetPoint(p, u, 9, -5)}), std::nullopt});
  head.classes = "varno-bpmn-association-start-head";
  head.paint = theme.partPaint(ThemePart::AssociationArrowHead);
  if (isDrawableColor(flow.colors.stroke)) head.paint.stroke = flow.colors.stroke;
}

// A label box taller than one line holds a name wider than the box on several lines, as the
// tool that stored it laid it out; one line otherwise.
std::vector<std::string> flowLabelLines(const FlowRecord& flow, const Bounds& box, double& fontSize, double& step) {
  constexpr double kOneLine = 20;
  if (!flow.labelBounds || box.height < kOneLine || 0.56 * fontSize * static_cast<double>(labelLength(flow.name)) <= box.width)
    return {flow.name};
  FittedLabel fit = fitLabelText(flow.name, box.width, box.height, {fontSize, 8, 4, 0});
  fontSize = fit.fontSize;
  step = fit.lineStep;
  return std::move(fit.lines);
}

// The label of a named flow: centred in the box the file (or a label move) stored, else beside
// the middle of the path; each line a text node that names the flow.
void appendFlowLabel(SceneNode& node, const FlowRecord& flow, const RenderContext& context, const Theme& theme) {
  const Bounds box = flow.labelBounds ? *flow.labelBounds : flowLabelBounds(flow);
  Paint paint = theme.partPaint(ThemePart::FlowLabel);
  if (isDrawableColor(flow.colors.text)) paint.fill = flow.colors.text;
  if (paint.fontFamily == theme.fontFamily) paint.fontFamily.reset();  // the surface's
  if (context.editMode) paint.pointerEvents = PointerEvents::All;
  double fontSize = paint.fontSize.value_or(11);
  double step = 0;
  const std::vector<std::string> lines = flowLabelLines(flow, box, fontSize, step);
  const double n = static_cast<double>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SceneNode& label = node.children.emplace_back("text");  // as makeText gives, in its place
    label.attributes.reserve(4);
    const double y = box.y + box.height / 2 - (n - 1) * step / 2 + static_cast<double>(i) * step;
    label.setNumber("x", box.x + box.width / 2).setNumber("y", y);
    label.text = lines[i];
    label.classes = context.editMode ? "varno-bpmn-flow-label is-draggable" : "varno-bpmn-flow-label";
    label.setAttribute(kLabelForAttribute, flow.id);
    if (lines.size() > 1) label.setNumber("font-size", fontSize);
    label.paint = paint;
  }
}

}  // namespace

bool hasConditionExpression(const FlowRecord& flow) {
  return std::any_of(flow.extraContent.begin(), flow.extraContent.end(),
                     [](const XmlFragment& f) { return hasLocalName(f, "conditionExpression"); });
}

bool startsWithConditionDiamond(const DiagramModel& model, const FlowRecord& flow) {
  if (flow.type != "sequenceFlow" || !hasConditionExpression(flow)) return false;
  const ElementRecord* source = model.element(flow.sourceRef);
  return source && isActivityLike(source->category);
}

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

void fillFlowNode(SceneNode& node, const DiagramModel& model, const FlowRecord& flow,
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
  const bool association = isAssociation(flow.type);
  const AssociationHeads heads = association ? associationHeads(flow) : AssociationHeads{};
  const bool diamond = startsWithConditionDiamond(model, flow);
  node.children.reserve(2 + (isDefault ? 1 : 0) + (diamond ? 1 : 0) + (heads.start ? 1 : 0) +
                        (flow.name.empty() ? 0 : 1));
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
  if (isDrawableColor(flow.colors.stroke)) line.paint.stroke = flow.colors.stroke;
  if (message) {
    line.setAttribute("marker-start", kMessageStartUrl);
    line.setAttribute("marker-end", kMessageArrowUrl);
  } else if (association) {
    if (heads.end) line.setAttribute("marker-end", kAssociationArrowUrl);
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
      if (isDrawableColor(flow.colors.stroke)) marker.paint.stroke = flow.colors.stroke;
      if (selected) {
        marker.paint.stroke = theme.colors.selected;
        marker.paint.strokeWidth = theme.selectedStrokeWidth;
      }
    }
  }

  if (diamond) appendConditionDiamond(node, flow, theme, selected);
  if (heads.start) appendAssociationStartHead(node, flow, theme);

  if (!flow.name.empty()) appendFlowLabel(node, flow, context, theme);
}

}  // namespace varno
