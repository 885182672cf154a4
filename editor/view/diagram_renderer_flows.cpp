// The drawing of flows: hit path, visible line with its line ends, default-flow stroke, label.
#include <algorithm>
#include <cmath>

#include "editor/geometry/flow_labels.h"
#include "editor/geometry/route_path.h"
#include "editor/geometry/routing.h"
#include "editor/model/number_format.h"
#include "editor/view/diagram_renderer.h"

namespace varno {

namespace {

bool isAssociation(std::string_view type) {
  return type == "association" || type == "dataInputAssociation" || type == "dataOutputAssociation";
}

// Types not recognised here fall back to the sequence line's paint, but renderFlow gives an arrow
// only to the types it tests by name.
ThemePart linePart(std::string_view type) {
  if (type == "messageFlow") return ThemePart::MessageLine;
  if (isAssociation(type)) return ThemePart::AssociationLine;
  return ThemePart::SequenceLine;
}

std::string markerUrl(std::string_view id) { return "url(#" + std::string(id) + ")"; }

}  // namespace

// The source element decides, through its defaultFlowId or, failing a match there, its raw
// "default" attribute. A flow whose source is not in the model is not a default flow.
bool isDefaultFlow(const DiagramModel& model, const FlowRecord& flow) {
  if (flow.type != "sequenceFlow") return false;
  const ElementRecord* source = model.element(flow.sourceRef);
  if (!source) return false;
  if (source->defaultFlowId && *source->defaultFlowId == flow.id) return true;
  const std::string* byAttribute = source->attrs.find("default");
  return byAttribute && *byAttribute == flow.id;
}

// Works on the first segment of the normalised waypoints, and gives none when fewer than two
// points remain or that segment is shorter than one unit.
std::optional<std::string> defaultFlowMarkerPath(const FlowRecord& flow) {
  Waypoints points = normalizeWaypoints(flow.waypoints);
  if (points.size() < 2) return std::nullopt;
  double dx = points[1].x - points[0].x;
  double dy = points[1].y - points[0].y;
  double length = std::hypot(dx, dy);
  // Written as a negated comparison so that a NaN length is rejected too.
  if (!(length >= 1)) return std::nullopt;
  double ux = dx / length;
  double uy = dy / length;
  // The distance from the start is 35% of the segment, held between 10 and 20: a length of 20
  // gives 10, 40 gives 14 and 100 gives 20.
  double along = std::min(20.0, std::max(10.0, 0.35 * length));
  double mx = points[0].x + along * ux;
  double my = points[0].y + along * uy;
  // Half of the 11-unit stroke on each side, across the segment.
  double hx = -uy * 5.5;
  double hy = ux * 5.5;
  // (hx, hy) is the segment's direction turned a quarter and scaled to 5.5. For a first segment
  // from (0, 0) to (100, 0) the stroke runs from (20, -5.5) to (20, 5.5).
  return "M " + formatCoordinate(mx - hx) + " " + formatCoordinate(my - hy) + " L " + formatCoordinate(mx + hx) +
         " " + formatCoordinate(my + hy);
}

// Appends children in a fixed order: hit path, visible line, default-flow stroke, label. The last
// two are optional, so code that reads the children should not rely on their count.
SceneNode renderFlow(const DiagramModel& model, const FlowRecord& flow, const RenderContext& context) {
  const Theme& theme = contextTheme(context);
  SceneNode node = makeGroup("varno-bpmn-flow");
  node.children.reserve(4);
  node.attributes.reserve(4);
  node.addClass("varno-bpmn-flow-" + classToken(flow.type, '_'));
  bool selected = !model.selectedId.empty() && model.selectedId == flow.id;
  if (selected) node.addClass("is-selected");
  // The check for an empty target id keeps a flow with an empty id from matching when no target is
  // set.
  bool createTarget = !context.createTargetFlowId.empty() && context.createTargetFlowId == flow.id &&
                      context.createTargetState != CreateTargetState::None;
  bool createValid = createTarget && context.createTargetState == CreateTargetState::Valid;
  if (createTarget) node.addClass(createValid ? "is-create-target-valid" : "is-create-target-invalid");
  node.setAttribute(kElementIdAttribute, flow.id);
  node.setAttribute("tabindex", "0");
  node.setAttribute("role", "button");
  node.setAttribute("aria-label", accessibleName(flow.type, flow.name, flow.id));

  // The hit path and the visible line share this path data, so the pointer area follows the
  // rounded route exactly.
  std::string data = roundedRoutePath(flow.waypoints, cornerRadiusFor(flow.type));

  SceneNode hit = makePath(data);
  hit.addClass("varno-bpmn-flow-hit");
  hit.paint = theme.partPaint(ThemePart::FlowHitPath);
  node.append(std::move(hit));

  SceneNode line = makePath(data);
  line.addClass("varno-bpmn-flow-path");
  line.paint = theme.partPaint(linePart(flow.type));
  if (flow.type == "messageFlow") {
    line.setAttribute("marker-start", markerUrl("varno-message-start"));
    line.setAttribute("marker-end", markerUrl("varno-message-arrow"));
  } else if (isAssociation(flow.type)) {
    line.setAttribute("marker-end", markerUrl("varno-association-arrow"));
  } else if (flow.type == "sequenceFlow") {
    line.setAttribute("marker-end", markerUrl("varno-sequence-arrow"));
  }
  if (selected) {
    line.paint.stroke = theme.colors.selected;
    line.paint.strokeWidth = theme.selectedStrokeWidth;
  }
  // Comes after the selection block on purpose: a flow that is both selected and a create target
  // ends up with the target's colour and width.
  if (createTarget) {
    line.paint.stroke = createValid ? theme.colors.accent : theme.colors.end;
    line.paint.strokeWidth = theme.createTargetStrokeWidth;
  }
  node.append(std::move(line));

  if (isDefaultFlow(model, flow)) {
    // A default flow can still go without its stroke, because the path is none for a very short
    // first segment.
    if (std::optional<std::string> markerData = defaultFlowMarkerPath(flow)) {
      SceneNode marker = makePath(*markerData);
      marker.addClass("varno-bpmn-default-flow-marker");
      marker.paint = theme.partPaint(ThemePart::DefaultFlowMarker);
      // The stroke follows the selection only; create-target colours stay on the line.
      if (selected) {
        marker.paint.stroke = theme.colors.selected;
        marker.paint.strokeWidth = theme.selectedStrokeWidth;
      }
      node.append(std::move(marker));
    }
  }

  if (!flow.name.empty()) {
    Bounds box = flowLabelBounds(flow);
    SceneNode label = makeText({box.x + box.width / 2, box.y + box.height / 2}, flow.name);
    label.addClass("varno-bpmn-flow-label");
    if (context.editMode) label.addClass("is-draggable");
    label.setAttribute(kLabelForAttribute, flow.id);
    label.paint = theme.partPaint(ThemePart::FlowLabel);
    // An unset family inherits from the parent node, so only a theme family that differs from the
    // general one is written on the label.
    if (label.paint.fontFamily == theme.fontFamily) label.paint.fontFamily.reset();  // the surface's
    // Overrides the theme's setting so that the label takes the pointer whether or not its text is
    // painted; outside edit mode the theme's value stands.
    if (context.editMode) label.paint.pointerEvents = PointerEvents::All;
    node.append(std::move(label));
  }
  return node;
}

}  // namespace varno
