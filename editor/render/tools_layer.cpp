// The edit-mode tools layer: previews of the running gesture and the handles of the selected
// flow, pool or lane. Line widths are screen pixels; handle sizes are screen pixels turned into
// diagram units, so that the aids look the same at every zoom.
#include "editor/render/tools_layer.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "editor/geometry/routing.h"
#include "editor/model/container_orientation.h"
#include "editor/model/event_definitions.h"
#include "editor/render/diagram_renderer.h"

namespace varno {

namespace {

// Preview lines refer to the arrow head by id, so this must match the id of a marker defined in
// the drawing.
constexpr std::string_view kSequenceArrowUrl = "url(#varno-sequence-arrow)";

// A dashed line of the selected colour that never takes the pointer.
Paint aidLine(const Theme& theme, double width, std::vector<double> dashes) {
  Paint paint;
  paint.fill = "none";
  paint.stroke = theme.colors.selected;
  paint.strokeWidth = width;
  paint.dashArray = std::move(dashes);
  paint.nonScalingStroke = true;
  // Previews lie over the drawing; if they took the pointer, they would stand between it and the
  // shapes below.
  paint.pointerEvents = PointerEvents::None;
  return paint;
}

// The paint is taken by value, so spacePreview and snapGuides can pass one paint for several lines
// and each line gets its own copy.
SceneNode aidLineNode(Point from, Point to, std::string_view classes, Paint paint) {
  SceneNode line = makeLine(from, to);
  line.addClasses(classes);
  line.paint = std::move(paint);
  return line;
}

SceneNode connectPreview(const ToolsLayerInput::Line& line, const Theme& theme) {
  SceneNode node = aidLineNode(line.from, line.to, "varno-bpmn-connect-preview", aidLine(theme, 1.5, {5, 4}));
  node.setAttribute("marker-end", kSequenceArrowUrl);
  return node;
}

SceneNode selectionBox(const ToolsLayerInput::Line& line, const Theme& theme) {
  // The gesture may run in any direction, so the two points are just opposite corners. From (50,
  // 40) to (10, 60) gives a box at (10, 40), 40 wide and 20 high.
  const Bounds box{std::min(line.from.x, line.to.x), std::min(line.from.y, line.to.y),
                   std::abs(line.to.x - line.from.x), std::abs(line.to.y - line.from.y)};
  SceneNode rect = makeRect(box);
  rect.addClass("varno-bpmn-selection-box");
  rect.paint = aidLine(theme, 1.2, {5, 4});
  // The default `selected` colour with an alpha of 14 hex, 20 of 255 or about 8%. It is written
  // out here, so a new selection colour in the theme needs a matching change.
  rect.paint.fill = "#0ea5e914";
  return rect;
}

// Draws a vertical line at the start of the gesture, over the full height of the view box, and a
// horizontal arrow to the current x. The y of line.to is ignored, so the arrow stays level when
// the pointer drifts up or down.
SceneNode spacePreview(const ToolsLayerInput::Line& line, const Bounds& viewBox, const Theme& theme) {
  SceneNode group = makeGroup("varno-bpmn-space-preview");
  const Paint paint = aidLine(theme, 1.4, {6, 4});
  group.append(
      aidLineNode({line.from.x, viewBox.y}, {line.from.x, viewBox.bottom()}, "varno-bpmn-space-line", paint));
  // append returns the node inside the group, so the marker set below lands on the drawn line and
  // not on a copy.
  SceneNode& arrow =
      group.append(aidLineNode(line.from, {line.to.x, line.from.y}, "varno-bpmn-space-arrow", paint));
  // Making space (to the right) points the way; removing it draws no head.
  if (line.to.x > line.from.x) arrow.setAttribute("marker-end", kSequenceArrowUrl);
  return group;
}

// The record the create tool would make, at the preview's place and size.
ElementRecord previewRecord(const ToolsLayerInput::CreatePreview& preview) {
  const ShapeDescriptor& descriptor = preview.descriptor;
  ElementRecord record;
  record.id.clear();
  // The type has to be set before the size is looked up, because defaultShapeSize reads it from
  // the record.
  record.setType(descriptor.type.value_or("task"));
  // An empty name counts as no name, and the preview's label takes its place.
  record.name = descriptor.name && !descriptor.name->empty() ? *descriptor.name : preview.label;
  record.attrs = descriptor.attrs;
  record.eventDefinitions = normaliseEventDefinitions(descriptor.eventDefinitions);
  const ShapeSize size = defaultShapeSize(record.type);
  // Width and height are chosen separately: the explicit value first, then the one from the
  // bounds, then the default for the type. A descriptor with width 120 and bounds of 100 by 80
  // gives 120 by 80.
  const double width = descriptor.width.value_or(descriptor.bounds ? descriptor.bounds->width : size.width);
  const double height =
      descriptor.height.value_or(descriptor.bounds ? descriptor.bounds->height : size.height);
  // preview.at is the centre of the shape. At (200, 100), a size of 120 by 80 puts the corner at
  // (140, 60).
  record.bounds = {preview.at.x - width / 2, preview.at.y - height / 2, width, height};
  return record;
}

// The same test as the one in theme.cpp, each local to its file; keep them alike so that the
// preview dashes the outlines that a selection would recolour.
bool paintsOutline(const Paint& paint) {
  return paint.stroke && *paint.stroke != "none" && *paint.stroke != "transparent";
}

// Dashes the outlines of the preview's shapes (not its icons or labels).
void dashOutlines(SceneNode& node) {
  // Returning here skips the whole subtree, so anything drawn inside an icon keeps its solid
  // strokes too.
  if (node.tag == "text" || node.hasClass("varno-icon")) return;
  if (paintsOutline(node.paint)) {
    node.paint.dashArray = std::vector<double>{6, 4};
    // One width for the whole preview, replacing what the theme gave, such as 3 for an end event
    // or 2.4 for a call activity.
    node.paint.strokeWidth = 1.8;
  }
  for (SceneNode& child : node.children) dashOutlines(child);
}

// Runs a temporary record through renderElement, so the preview has the shape a real element would
// have, then turns the result into a passive picture. The model is only read; the record is never
// added to it.
SceneNode createPreview(const DiagramModel& model, const ToolsLayerInput::CreatePreview& preview,
                        const Theme& theme) {
  ElementRecord record = previewRecord(preview);
  // insertValid has three states: unset when the preview is not over a flow, true when the flow
  // accepts the insertion, false when it does not.
  const bool overFlow = preview.insertValid.has_value();
  const bool invalid = overFlow && !*preview.insertValid;
  record.colors.fill = "#eaf7fd";
  record.colors.text = "#036c9e";
  // Set on the record before rendering, so the colours reach the parts through the theme's own
  // rules: `selected` away from a flow, `accent` over a valid one, `end` over an invalid one.
  record.colors.stroke = !overFlow ? theme.colors.selected : invalid ? theme.colors.end : theme.colors.accent;
  RenderContext context;
  context.editMode = true;
  context.theme = &theme;
  SceneNode node = renderElement(model, record, context);
  node.addClass("varno-bpmn-create-preview");
  if (overFlow) node.addClass(invalid ? "is-insert-invalid" : "is-insert-valid");
  // Only a picture of what a drop would make: no id, no focus, nothing for assistive
  // technology, no pointer input.
  node.removeAttribute(kElementIdAttribute);
  node.removeAttribute("tabindex");
  node.removeAttribute("role");
  node.setAttribute("aria-hidden", "true");
  node.paint.pointerEvents = PointerEvents::None;
  node.paint.opacity = invalid ? 0.46 : 0.62;
  // Radius and strength come from the glow of the connect source, so the two change together. The
  // glow stays in the selection colour even when the drop is invalid.
  node.paint.glow =
      Glow{theme.colors.selected, theme.connectSourceGlow.radius, theme.connectSourceGlow.opacity};
  for (SceneNode& child : node.children) dashOutlines(child);
  return node;
}

SceneNode snapGuides(const std::vector<SnapGuide>& guides, const Theme& theme) {
  SceneNode group = makeGroup("varno-bpmn-snap-guides");
  Paint paint = aidLine(theme, 1.1, {4, 4});
  paint.opacity = 0.9;
  // A guide on axis "x" fixes x and runs vertically: value 100 from 20 to 80 goes from (100, 20)
  // to (100, 80). Any other axis gives a horizontal line.
  for (const SnapGuide& guide : guides) {
    const bool vertical = guide.axis == "x";
    const Point from = vertical ? Point{guide.value, guide.from} : Point{guide.from, guide.value};
    const Point to = vertical ? Point{guide.value, guide.to} : Point{guide.to, guide.value};
    group.append(aidLineNode(from, to, "varno-bpmn-snap-guide", paint));
  }
  return group;
}

// ---- handles

// One handle: its geometry in diagram units and what it says.
struct Handle {
  ToolsHandleBox box;
  // These views do not own their text. They are filled from string literals; text built at run
  // time would have to outlive the handle.
  std::string_view classes;
  std::string_view name;
  std::string_view tooltip;
  double radius = 0;  // corner radius of a box handle
};

// The area that takes the pointer is much larger than the visible dot of 5 px. flowHandles and
// endpointHandle both use this radius, so the tested circle and the drawn one agree.
constexpr double kEndpointHitRadiusPx = 14;
constexpr double kEndpointRadiusPx = 5;

// The endpoint handles of the selected flow: none unless it has two distinct waypoints.
std::vector<Handle> flowHandles(const DiagramModel& model, const ToolsLayerInput& input) {
  // An empty id means that no flow is selected. An id the model does not know also ends in no
  // handles.
  const FlowRecord* flow = input.selectedFlowId.empty() ? nullptr : model.flow(input.selectedFlowId);
  if (!flow) return {};
  const Waypoints points = normalizeWaypoints(flow->waypoints);
  if (points.size() < 2) return {};
  // Pixels become diagram units here. At 0.5 units per pixel the radius is 7, so a waypoint at
  // (100, 50) gets a box at (93, 43), 14 by 14.
  const double r = kEndpointHitRadiusPx * input.unitsPerPixel;
  const auto at = [&](Point p, std::string_view handle, std::string_view classes, std::string_view name) {
    return Handle{
        {std::string(handle), flow->id, {p.x - r, p.y - r, 2 * r, 2 * r}, true}, classes, name, name};
  };
  return {at(points.front(), "source", "varno-bpmn-route-control-group varno-bpmn-route-control-group-source",
             "Move source docking"),
          at(points.back(), "target", "varno-bpmn-route-control-group varno-bpmn-route-control-group-target",
             "Move target docking")};
}

// The handles of the selected pool or lane, on the rectangle it is drawn in.
std::vector<Handle> containerHandles(const DiagramModel& model, const ToolsLayerInput& input) {
  const ElementRecord* container =
      input.selectedContainerId.empty() ? nullptr : model.element(input.selectedContainerId);
  if (!container || (container->category != Category::Pool && container->category != Category::Lane))
    return {};
  const double u = input.unitsPerPixel;
  // The handles follow the rectangle as drawn, which can differ from the bounds in the record.
  const Bounds r = containerVisualBounds(model, *container);
  const std::string& id = container->id;
  std::vector<Handle> handles;
  // Sits 8 px inside the top left corner. With 2 units per pixel and a pool at (100, 100), the box
  // starts at (116, 116) and measures 32 by 32.
  handles.push_back({{"move", id, {r.x + 8 * u, r.y + 8 * u, 16 * u, 16 * u}, false},
                     "varno-bpmn-container-move-handle",
                     "Move pool or lane",
                     "Move pool or lane",
                     3 * u});
  handles.push_back({{"east", id, {r.right() - 4 * u, r.centerY() - 20 * u, 8 * u, 40 * u}, false},
                     "varno-bpmn-container-resize-handle varno-bpmn-container-resize-east",
                     "Resize width",
                     "Resize width",
                     4 * u});
  // Reaches 8 px inside the corner and 4 px outside it. It is added after the east handle, so on a
  // low container, where the two overlap, it is drawn on top and found first.
  handles.push_back({{"corner", id, {r.right() - 8 * u, r.bottom() - 8 * u, 12 * u, 12 * u}, false},
                     "varno-bpmn-container-resize-handle varno-bpmn-container-resize-corner",
                     "Resize pool or lane",
                     "Resize pool or lane",
                     3 * u});
  // A lane has a label band to resize; a standalone pool does not, so it gets no band handle.
  const bool hasBand = container->category == Category::Lane || !isStandalonePool(model, *container);
  if (hasBand) {
    // The band depth is already in diagram units and only the handle's own size is scaled. With a
    // left edge at 100, a band of 30 and one unit per pixel, the handle spans 126 to 134, centred
    // on the band's inner edge.
    const double band = containerBandDepth(*container);
    // The band runs along the left edge, or along the top of a vertical pool or lane.
    const Bounds box = isVerticalContainer(*container)
                           ? Bounds{r.centerX() - 18 * u, r.y + band - 4 * u, 36 * u, 8 * u}
                           : Bounds{r.x + band - 4 * u, r.centerY() - 18 * u, 8 * u, 36 * u};
    handles.push_back({{"band", id, box, false},
                       "varno-bpmn-container-label-resize-handle",
                       "Resize pool or lane label",
                       "Resize label band",
                       4 * u});
  }
  return handles;
}

Paint handlePaint(const Theme& theme) {
  Paint paint;
  paint.fill = theme.colors.surface;
  paint.stroke = theme.colors.selected;
  paint.strokeWidth = 1.4;
  paint.nonScalingStroke = true;
  return paint;
}

// A focusable group named by the handle, with its tooltip as the first child.
SceneNode handleGroup(const Handle& handle) {
  SceneNode group = makeGroup(handle.classes);
  group.setAttribute("tabindex", "0");
  group.setAttribute("role", "button");
  group.setAttribute("aria-label", handle.name);
  SceneNode title("title");
  title.text = std::string(handle.tooltip);
  group.append(std::move(title));
  return group;
}

SceneNode endpointHandle(const Handle& handle, double unitsPerPixel, const Theme& theme) {
  SceneNode group = handleGroup(handle);
  // The centre comes from the handle's box, which is also what toolsHandleAt tests, so the picture
  // cannot drift from the area that responds.
  const Point centre = handle.box.box.center();
  const double hitRadius = kEndpointHitRadiusPx * unitsPerPixel;
  SceneNode& hit = group.append(makeEllipse(centre, hitRadius, hitRadius));
  hit.addClass("varno-bpmn-route-control-hit");
  hit.paint.fill = "transparent";
  hit.paint.stroke = "none";
  // Takes the pointer over the whole disc although nothing of it can be seen. The dot is appended
  // afterwards and so lies on top.
  hit.paint.pointerEvents = PointerEvents::All;
  const double radius = kEndpointRadiusPx * unitsPerPixel;
  SceneNode& dot = group.append(makeEllipse(centre, radius, radius));
  dot.addClass("varno-bpmn-route-control");
  dot.paint = handlePaint(theme);
  return group;
}

// The four-way arrow of the move handle, centred in its box: arms 5 px long with 2 px heads.
std::string fourWayArrow(Point c, double u) {
  // Offsets are pixels from the centre. With the centre at (16, 16) and one unit per pixel, the
  // first arm runs from (11, 16) to (21, 16), which leaves 3 px free on each side of the 16 px
  // box.
  const auto at = [&](double dx, double dy) {
    return formatCoordinate(c.x + dx * u) + " " + formatCoordinate(c.y + dy * u);
  };
  return "M " + at(-5, 0) + " L " + at(5, 0) + " M " + at(0, -5) + " L " + at(0, 5) + " M " + at(-3, -2) +
         " L " + at(-5, 0) + " L " + at(-3, 2) + " M " + at(3, -2) + " L " + at(5, 0) + " L " + at(3, 2) +
         " M " + at(-2, -3) + " L " + at(0, -5) + " L " + at(2, -3) + " M " + at(-2, 3) + " L " + at(0, 5) +
         " L " + at(2, 3);
}

SceneNode boxHandle(const Handle& handle, double unitsPerPixel, const Theme& theme) {
  SceneNode group = handleGroup(handle);
  // handle.radius was already scaled in containerHandles and must not be multiplied again; the
  // arrow below still needs unitsPerPixel.
  SceneNode& rect = group.append(makeRect(handle.box.box, handle.radius));
  rect.addClass("varno-bpmn-container-handle-box");
  rect.paint = handlePaint(theme);
  // This must match the handle name given in containerHandles, or the box is drawn without its
  // arrow.
  if (handle.box.handle == "move") {
    SceneNode& arrow = group.append(makePath(fourWayArrow(handle.box.box.center(), unitsPerPixel)));
    arrow.addClass("varno-bpmn-container-move-arrow");
    arrow.paint.fill = "none";
    arrow.paint.stroke = theme.colors.selected;
    arrow.paint.strokeWidth = 1.2;
    arrow.paint.lineCap = LineCap::Round;
    arrow.paint.lineJoin = LineJoin::Round;
    arrow.paint.nonScalingStroke = true;
    arrow.paint.pointerEvents = PointerEvents::None;
  }
  return group;
}

}  // namespace

// A round handle is the ellipse that fills its box, edge included. In a 28 by 28 box, a point 14
// to the right of the centre gives 1 and is inside; a corner gives 2 and is outside.
bool ToolsHandleBox::contains(Point point) const {
  if (!round) return box.contains(point);
  const double rx = box.width / 2;
  const double ry = box.height / 2;
  // Written as a negated comparison so that NaN is turned away along with zero and negative sizes,
  // before the divisions below.
  if (!(rx > 0) || !(ry > 0)) return false;
  const double dx = (point.x - box.centerX()) / rx;
  const double dy = (point.y - box.centerY()) / ry;
  return dx * dx + dy * dy <= 1;
}

// Lists the flow's handles before the container's, the order in which fillToolsLayer draws them.
// toolsHandleAt relies on this.
std::vector<ToolsHandleBox> toolsHandleBoxes(const DiagramModel& model, const ToolsLayerInput& input) {
  std::vector<ToolsHandleBox> out;
  for (Handle& handle : flowHandles(model, input)) out.push_back(std::move(handle.box));
  for (Handle& handle : containerHandles(model, input)) out.push_back(std::move(handle.box));
  return out;
}

std::optional<ToolsHandleBox> toolsHandleAt(const DiagramModel& model, const ToolsLayerInput& input,
                                            Point point) {
  std::vector<ToolsHandleBox> boxes = toolsHandleBoxes(model, input);
  // Searches from the last drawn to the first, so the topmost handle wins. On a very short flow
  // whose end circles overlap, that is the target end.
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
    if (it->contains(point)) return std::move(*it);
  return std::nullopt;
}

// Only appends, so the caller must pass an empty layer or the old aids stay. The order of the
// calls is the paint order: previews first, then guides, then handles on top.
void fillToolsLayer(SceneNode& layer, const DiagramModel& model, const ToolsLayerInput& input,
                    const Theme& theme) {
  if (input.connectPreview) layer.append(connectPreview(*input.connectPreview, theme));
  if (input.selectionBox) layer.append(selectionBox(*input.selectionBox, theme));
  if (input.spacePreview) layer.append(spacePreview(*input.spacePreview, input.displayViewBox, theme));
  if (input.createPreview) layer.append(createPreview(model, *input.createPreview, theme));
  if (!input.guides.empty()) layer.append(snapGuides(input.guides, theme));

  // Uses the same function as toolsHandleBoxes, so what is drawn and what can be hit come from one
  // calculation. Without handles, no empty group is added.
  if (std::vector<Handle> handles = flowHandles(model, input); !handles.empty()) {
    SceneNode group = makeGroup("varno-bpmn-connection-handles");
    group.setAttribute("data-context-for", input.selectedFlowId);
    for (const Handle& handle : handles) group.append(endpointHandle(handle, input.unitsPerPixel, theme));
    layer.append(std::move(group));
  }
  if (std::vector<Handle> handles = containerHandles(model, input); !handles.empty()) {
    SceneNode group = makeGroup("varno-bpmn-container-handles");
    group.setAttribute("data-context-for", input.selectedContainerId);
    for (const Handle& handle : handles) group.append(boxHandle(handle, input.unitsPerPixel, theme));
    layer.append(std::move(group));
  }
}

}  // namespace varno
