// The primitives of every element kind: pools, lanes, events, gateways, activities, data
// objects, data stores, annotations and groups, with their markers and labels.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/geometry/container_snap.h"
#include "editor/model/element_helpers.h"
#include "editor/model/number_format.h"
#include "editor/view/diagram_renderer.h"
#include "editor/view/icons.h"
#include "editor/view/label_layout.h"

namespace varno {

namespace {

const std::string& nameOrId(const ElementRecord& element) {
  return element.name.empty() ? element.id : element.name;
}

// These types get a corner icon in activity(), which builds the icon's name from the type. A type
// added here therefore needs an icon called by that type plus "Marker".
bool isMarkedTask(std::string_view type) {
  return type == "manualTask" || type == "userTask" || type == "serviceTask" || type == "scriptTask" ||
         type == "businessRuleTask" || type == "sendTask" || type == "receiveTask";
}

// Manual and user tasks must be tested before isMarkedTask, which also accepts them and would turn
// both into "auto".
std::string_view taskKind(std::string_view type) {
  if (type == "manualTask") return "manual";
  if (type == "userTask") return "agent";
  if (type == "callActivity") return "call";
  if (isMarkedTask(type)) return "auto";
  return "task";
}

// Builds drawn primitives of one element with the theme and the element's colours.
struct ShapeBuilder {
  // The members are references, so a builder must not outlive the arguments it was made from.
  // Primitives are appended to this node in the order they are built.
  SceneNode& node;
  const DiagramModel& model;
  const ElementRecord& element;
  const RenderContext& context;
  const Theme& theme;

  // Replaces the primitive's whole paint, so paint changes belong on the returned node and not on
  // the argument. Use that reference before the next append, which can move the children.
  SceneNode& add(SceneNode primitive, ThemePart part, std::string_view classes = {}) {
    primitive.paint = theme.partPaint(part, element.colors);
    primitive.addClasses(classes);
    return node.append(std::move(primitive));
  }

  SceneNode& icon(std::string_view name, double x, double y, double size, std::string_view classes) {
    SceneNode group = createVarnoIconGroup(name, {std::string(classes), iconPlacement(x, y, size)});
    // The colour is what "currentColor" resolves to inside the icon, so its parts follow the
    // element's own colours.
    group.paint.color = theme.iconColor(element.colors);
    // Icons do not take the pointer, which leaves it to the shape beneath them.
    group.paint.pointerEvents = PointerEvents::None;
    return node.append(std::move(group));
  }

  // One text node per line, centred on x, the first line's centre at firstY.
  void lines(const std::vector<std::string>& texts, double x, double firstY, double step, ThemePart part,
             std::string_view classes, double fontSize, SceneNode* into = nullptr) {
    // verticalLabel passes its own group here so that the lines turn with it; otherwise they go
    // straight into the element's node.
    SceneNode& target = into ? *into : node;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SceneNode text = makeText({x, firstY + static_cast<double>(i) * step}, texts[i]);
      text.addClasses(classes);
      text.setNumber("font-size", fontSize);
      text.paint = theme.partPaint(part, element.colors);
      // The font family is the surface's, inherited by every label.
      if (text.paint.fontFamily == theme.fontFamily) text.paint.fontFamily.reset();
      target.append(std::move(text));
    }
  }

  // Falls back to the element's id, so an unnamed element still shows a text.
  void insideLabel(const Bounds& b, std::size_t maxLines, double inset) {
    FittedLabel fit = fitLabelText(nameOrId(element), b.width, b.height, {12, 9, maxLines, inset});
    double cy = b.y + b.height / 2;
    double n = static_cast<double>(fit.lines.size());
    // Raises the first line by half the height of the steps between lines, then moves the block
    // down by one unit. With three lines, a step of 14 and a centre at 50, the lines sit at 37, 51
    // and 65.
    lines(fit.lines, b.x + b.width / 2, cy - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep, ThemePart::ShapeLabel,
          "varno-bpmn-label", fit.fontSize);
  }

  // Unlike the inside labels, this one draws nothing for an unnamed element. y is the centre of
  // the first line, and further lines follow 13 units apart.
  void externalLabel(double x, double y, std::size_t perLine) {
    if (element.name.empty()) return;
    lines(wrapLabelWords(element.name, perLine, 3), x, y, 13, ThemePart::ExternalLabel,
          "varno-bpmn-label varno-bpmn-external-label", 10);
  }

  void verticalLabel(const Bounds& r, double band, ThemePart part, std::string_view classes) {
    // Counts how many 10-unit lines fit across the band after a margin of 6: a band of 30 gives 2,
    // and a very narrow band still gives 1.
    double maxLines = std::max(1.0, std::floor((band - 6) / 10));
    // Height and width change places because the text is turned: the lines run along the
    // container's height and stack across the band. The lower bounds keep the fitting area
    // positive for tiny containers.
    FittedLabel fit = fitLabelText(nameOrId(element), std::max(24.0, r.height - 12), std::max(18.0, band - 8),
                                   {12, 8, static_cast<std::size_t>(maxLines), 3});
    double px = r.x + band / 2;
    double py = r.y + r.height / 2;
    SceneNode wrap = makeGroup("varno-bpmn-vertical-label-wrap");
    // The lines are laid out upright around (px, py) and the group then turns about that same
    // point, so the block stays centred in the band. At -90 degrees the text reads upwards and
    // successive lines go from left to right.
    wrap.setAttribute("transform", "rotate(-90 " + formatCoordinate(px) + " " + formatCoordinate(py) + ")");
    double n = static_cast<double>(fit.lines.size());
    lines(fit.lines, px, py - (n - 1) * fit.lineStep / 2, fit.lineStep, part, classes, fit.fontSize, &wrap);
    // The group is moved into the node here, so its lines must already be in it.
    node.append(std::move(wrap));
  }

  void pool() {
    Bounds r = containerVisualBounds(model, element);
    SceneNode& body = add(makeRect(r, 2), ThemePart::PoolBody, "varno-bpmn-pool-body");
    // A standalone pool has no label band: its label is centred over the whole body and the method
    // ends here.
    if (isStandalonePool(model, element)) {
      if (context.editMode) body.addClass("varno-bpmn-pool-drag-surface");
      FittedLabel fit = fitLabelText(nameOrId(element), r.width, r.height, {12, 9, 3, 14});
      double n = static_cast<double>(fit.lines.size());
      lines(fit.lines, r.x + r.width / 2, r.y + r.height / 2 - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep,
            ThemePart::PoolCenterLabel, "varno-bpmn-pool-center-label", fit.fontSize);
      return;
    }
    // The band is added after the body and so lies over its left edge, and the label comes last.
    double band = effectiveLabelWidth(element);
    add(makeRect({r.x, r.y, band, r.height}), ThemePart::PoolLabelBand, "varno-bpmn-pool-label-band");
    verticalLabel(r, band, ThemePart::PoolLabel, "varno-bpmn-pool-label");
  }

  // Built like a pool with a band, but with square corners and no standalone form.
  void lane() {
    Bounds r = containerVisualBounds(model, element);
    add(makeRect(r), ThemePart::LaneBody, "varno-bpmn-lane-body");
    double band = effectiveLabelWidth(element);
    add(makeRect({r.x, r.y, band, r.height}), ThemePart::LaneLabelBand, "varno-bpmn-lane-label-band");
    verticalLabel(r, band, ThemePart::LaneLabel, "varno-bpmn-lane-label");
  }

  void event() {
    const Bounds& b = element.bounds;
    double cx = b.x + b.width / 2;
    double cy = b.y + b.height / 2;
    // The shorter side sets the radius, so the event stays round in bounds that are not square. At
    // 36 by 36 it is 18, which gives an outer circle of 17 and an inner ring of 13.
    double r = std::min(b.width, b.height) / 2;
    bool isEnd = element.type == "endEvent";
    add(makeCircle({cx, cy}, r - 1), isEnd ? ThemePart::EndEventCircle : ThemePart::ShapeBody, "varno-bpmn-event-outer");
    // Every type other than start and end events gets the second ring.
    if (!isEnd && element.type != "startEvent") {
      add(makeCircle({cx, cy}, r - 5), ThemePart::EventInnerRing, "varno-bpmn-event-inner");
    }
    // End events count as throwing, which affects both the icon's class and its filling below.
    bool throws = element.type == "intermediateThrowEvent" || isEnd;
    if (!element.eventDefinitions.empty()) {
      // Only the first definition chooses the icon, even when the event has several.
      std::string_view type = element.eventDefinitions.front().type;
      // Drops a namespace prefix up to the last colon: "bpmn:timerEventDefinition" is compared as
      // "timerEventDefinition".
      if (auto colon = type.rfind(':'); colon != std::string_view::npos) type.remove_prefix(colon + 1);
      std::string iconName;
      if (type == "messageEventDefinition") iconName = "event-message";
      if (type == "timerEventDefinition") iconName = "event-timer";
      if (type == "signalEventDefinition") iconName = "event-signal";
      if (type == "linkEventDefinition") iconName = throws ? "event-link-throw" : "event-link";
      if (type == "errorEventDefinition") iconName = "event-error";
      if (type == "terminateEventDefinition") iconName = "event-terminate";
      if (type == "conditionalEventDefinition") iconName = "event-conditional";
      // The name is still empty for a definition not listed above, and such an event is drawn
      // without an icon.
      if (!iconName.empty()) {
        // The icon grows with the event but not below 13 units: a radius of 18 gives 17.1, and a
        // radius of 10 gives 13 rather than 9.5.
        double u = std::max(13.0, 0.95 * r);
        std::string classes = std::string("varno-bpmn-event-definition ") + (throws ? "is-throw" : "is-catch");
        // Needs "this->" because the local reference has the same name as the method and hides it.
        SceneNode& icon = this->icon(iconName, cx - u / 2, cy - u / 2, u, classes);
        bool filled = type == "messageEventDefinition" || type == "signalEventDefinition" ||
                      type == "errorEventDefinition";
        // Throwing events show these icons solid: parts with the stroke role are filled with
        // "currentColor", which is the colour icon() put on the group. The link icon has a
        // separate throwing variant instead.
        if (throws && filled) {
          for (SceneNode& primitive : icon.children) {
            if (primitive.hasClass(iconRoleClass(IconRole::Stroke))) primitive.paint.fill = "currentColor";
          }
        }
      }
    }
    if (element.linkUrl && !element.linkUrl->empty()) {
      // Places the 9-unit marker in the top right corner of the square around the circle, so its
      // right edge is at cx + r and its top at cy - r.
      icon("link", cx + r - 9, cy - r, 9, "varno-bpmn-end-link-marker");
    }
    externalLabel(cx, b.y + b.height + 16, 18);
  }

  void gateway() {
    const Bounds& b = element.bounds;
    double cx = b.x + b.width / 2;
    double cy = b.y + b.height / 2;
    // The corners lie on the midpoints of the bounds' sides, so the diamond touches all four
    // sides.
    add(makePolygon({{cx, b.y}, {b.x + b.width, cy}, {cx, b.y + b.height}, {b.x, cy}}), ThemePart::ShapeBody,
        "varno-bpmn-gateway-shape");
    std::string_view marker;
    // Only the exclusive marker depends on a visibility setting of the element; the other listed
    // kinds always show theirs. A type not listed leaves the name empty and gets a bare diamond.
    if (element.type == "exclusiveGateway" && gatewayMarkerVisible(element)) marker = "exclusiveGatewayMarker";
    if (element.type == "parallelGateway") marker = "parallelGatewayMarker";
    if (element.type == "inclusiveGateway") marker = "inclusiveGatewayMarker";
    if (element.type == "eventBasedGateway") marker = "eventBasedGatewayMarker";
    if (element.type == "complexGateway") marker = "complexGatewayMarker";
    if (!marker.empty()) {
      // The marker takes 58% of the shorter side, but at least 24 units: 50 gives 29, and 40 gives
      // 24 rather than 23.2.
      double size = std::max(24.0, 0.58 * std::min(b.width, b.height));
      icon(marker, cx - size / 2, cy - size / 2, size, "varno-bpmn-gateway-icon varno-bpmn-canvas-marker");
    }
    externalLabel(cx, b.y + b.height + 16, 18);
  }

  void activity() {
    const Bounds& b = element.bounds;
    bool call = element.type == "callActivity";
    add(makeRect(b, 8), call ? ThemePart::CallActivityBox : ThemePart::ShapeBody, "varno-bpmn-activity-box");
    if (isMarkedTask(element.type)) {
      icon(element.type + "Marker", b.x + 5, b.y + 5, 20,
           "varno-bpmn-task-marker varno-bpmn-canvas-marker varno-bpmn-task-marker-" + std::string(taskKind(element.type)));
    }
    // The corner icon covers 5 to 25 units from the left edge, hence the larger inset for marked
    // tasks. Call activities use that inset too, though they get no corner icon here.
    insideLabel(b, 4, isMarkedTask(element.type) || call ? 24 : 12);
    if (element.category == Category::Subprocess) {
      // Centres the 16-unit marker on the bottom edge's midpoint and leaves 2 units below it.
      icon("subProcessMarker", b.x + b.width / 2 - 8, b.y + b.height - 18, 16,
           "varno-bpmn-subprocess-marker varno-bpmn-canvas-marker");
    }
  }

  void document() {
    const Bounds& b = element.bounds;
    double x = b.x, y = b.y, w = b.width, h = b.height;
    // The outline cuts 14 units off the top right corner, and the fold below draws the two inner
    // edges of that cut. With a width of 100 at the origin, the fold goes through (86, 0), (86,
    // 14) and (100, 14). Change both sizes together or the fold comes away from the outline.
    add(makePolygon({{x, y}, {x + w - 14, y}, {x + w, y + 14}, {x + w, y + h}, {x, y + h}}), ThemePart::ShapeBody,
        "varno-bpmn-document-body");
    add(makePath("M " + formatCoordinate(x + w - 14) + " " + formatCoordinate(y) + " L " +
                 formatCoordinate(x + w - 14) + " " + formatCoordinate(y + 14) + " L " + formatCoordinate(x + w) +
                 " " + formatCoordinate(y + 14)),
        ThemePart::DocumentFold, "varno-bpmn-document-fold");
    insideLabel(b, 5, 8);
  }

  void database() {
    const Bounds& b = element.bounds;
    double x = b.x, y = b.y, w = b.width, h = b.height, cx = x + w / 2;
    add(makeEllipse({cx, y + 12}, w / 2, 12), ThemePart::ShapeBody, "varno-bpmn-db-top");
    std::string rx = formatCoordinate(w / 2);
    // Goes down the left side, along an arc and up the right side, leaving the top open. The sweep
    // flag of 0 makes the arc bulge downwards: for 80 by 60 at the origin it runs from (0, 48) to
    // (80, 48) and reaches y = 60. The 12 here must match the ellipses' vertical radius and
    // offset.
    add(makePath("M " + formatCoordinate(x) + " " + formatCoordinate(y + 12) + " L " + formatCoordinate(x) + " " +
                 formatCoordinate(y + h - 12) + " A " + rx + " 12 0 0 0 " + formatCoordinate(x + w) + " " +
                 formatCoordinate(y + h - 12) + " L " + formatCoordinate(x + w) + " " + formatCoordinate(y + 12)),
        ThemePart::ShapeBody, "varno-bpmn-db-body");
    add(makeEllipse({cx, y + h - 12}, w / 2, 12), ThemePart::ShapeBody, "varno-bpmn-db-bottom");
    insideLabel(b, 5, 8);
  }

  void annotation() {
    const Bounds& b = element.bounds;
    // Covers the full bounds, since the bracket drawn next is an open line along the left side
    // only.
    add(makeRect(b, 1), ThemePart::AnnotationHit, "varno-bpmn-annotation-hit");
    // Draws the left side with an 18-unit arm at the top and another at the bottom.
    add(makePath("M " + formatCoordinate(b.x + 18) + " " + formatCoordinate(b.y) + " L " + formatCoordinate(b.x) +
                 " " + formatCoordinate(b.y) + " L " + formatCoordinate(b.x) + " " +
                 formatCoordinate(b.y + b.height) + " L " + formatCoordinate(b.x + 18) + " " +
                 formatCoordinate(b.y + b.height)),
        ThemePart::AnnotationBracket, "varno-bpmn-annotation-bracket");
    std::string text = element.name;
    // The text comes from the name, then the "text" attribute, then the id, and the first that is
    // not empty wins.
    if (text.empty()) text = element.attrs.get("text");
    if (text.empty()) text = element.id;
    FittedLabel fit = fitLabelText(text, b.width, b.height, {12, 9, 4, 18});
    double n = static_cast<double>(fit.lines.size());
    // The x given is 12 units in from the left side rather than the middle of the bounds;
    // vertically the block is centred as in insideLabel.
    lines(fit.lines, b.x + 12, b.y + b.height / 2 - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep,
          ThemePart::AnnotationLabel, "varno-bpmn-label varno-bpmn-annotation-label", fit.fontSize);
  }

  void group() {
    const Bounds& b = element.bounds;
    add(makeRect(b, 6), ThemePart::GroupBox, "varno-bpmn-group-box");
    // The label's first line is centred 8 units above the box, where events and gateways have
    // theirs below.
    externalLabel(b.x + b.width / 2, b.y - 8, 24);
  }
};

}  // namespace

// Appends to the children the node already has and sets nothing on the node itself.
void appendElementPrimitives(SceneNode& node, const DiagramModel& model, const ElementRecord& element,
                             const RenderContext& context) {
  // The values are matched to the builder's members by position, so the order here must follow
  // their declaration.
  ShapeBuilder builder{node, model, element, context, contextTheme(context)};
  switch (element.category) {
    case Category::Pool: builder.pool(); break;
    case Category::Lane: builder.lane(); break;
    case Category::Event: builder.event(); break;
    case Category::Gateway: builder.gateway(); break;
    case Category::Document: builder.document(); break;
    case Category::Database: builder.database(); break;
    case Category::Annotation: builder.annotation(); break;
    case Category::Group: builder.group(); break;
    // Containers draw nothing here. Categories without a case of their own, such as Subprocess, go
    // to activity(), which adds the subprocess marker itself.
    case Category::Container: break;
    default: builder.activity(); break;
  }
}

}  // namespace varno
