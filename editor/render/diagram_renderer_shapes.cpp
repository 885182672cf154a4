// The primitives of every element kind: pools, lanes, events, gateways, activities, data
// objects, data stores, annotations and groups, with their markers and labels.
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/geometry/container_snap.h"
#include "editor/model/element_helpers.h"
#include "base/number_format.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/icons.h"
#include "editor/render/activity_look.h"
#include "editor/render/label_layout.h"

namespace varno {

namespace {

const std::string& nameOrId(const ElementRecord& element) {
  return element.name.empty() ? element.id : element.name;
}

bool isMarkedTask(std::string_view type) {
  return type == "manualTask" || type == "userTask" || type == "serviceTask" || type == "scriptTask" ||
         type == "businessRuleTask" || type == "sendTask" || type == "receiveTask";
}

std::string_view taskKind(std::string_view type) {
  if (type == "manualTask") return "manual";
  if (type == "userTask") return "agent";
  if (type == "callActivity") return "call";
  if (isMarkedTask(type)) return "auto";
  return "task";
}

// Fills the empty node `group` with the icon group createVarnoIconGroup builds for the name,
// the classes and the transform: a copy of the group made for the name and classes on the first
// call on this thread, with the transform added, so the same node comes out without looking
// the icon up and formatting its primitives again.
void fillPlacedIconGroup(SceneNode& group, std::string_view name, std::string_view classes,
                         std::string transform) {
  struct Entry {
    std::string name;
    std::string classes;
    SceneNode group;
  };
  thread_local std::vector<Entry> cache;
  const Entry* entry = nullptr;
  for (const Entry& candidate : cache) {
    if (candidate.name == name && candidate.classes == classes) {
      entry = &candidate;
      break;
    }
  }
  if (!entry) {
    cache.push_back(
        {std::string(name), std::string(classes), createVarnoIconGroup(name, {std::string(classes), {}})});
    entry = &cache.back();
  }
  group.tag = entry->group.tag;
  group.classes = entry->group.classes;
  group.attributes.reserve(entry->group.attributes.size() + 1);
  group.attributes = entry->group.attributes;
  group.children = entry->group.children;
  group.text = entry->group.text;
  group.paint = entry->group.paint;
  if (!transform.empty()) group.attributes.push_back({"transform", std::move(transform), std::nullopt});
}

// Builds drawn primitives of one element with the theme and the element's colours.
struct ShapeBuilder {
  SceneNode& node;
  const DiagramModel& model;
  const ElementRecord& element;
  const RenderContext& context;
  const Theme& theme;

  // A new primitive appended to the element node, with the part's paint and the classes. The
  // element's children are reserved up front, so references to them stay valid.
  SceneNode& add(std::string_view tag, ThemePart part, std::string_view classes) {
    SceneNode& primitive = node.children.emplace_back(std::string(tag));
    primitive.paint = theme.partPaint(part, element.colors);
    primitive.addClasses(classes);
    return primitive;
  }

  // The primitives makeRect, makeCircle, makeEllipse, makePolygon and makePath give, built in
  // their place among the element's children.
  SceneNode& addRect(const Bounds& b, double radius, ThemePart part, std::string_view classes) {
    SceneNode& rect = add("rect", part, classes);
    rect.attributes.reserve(radius > 0 ? 6 : 4);
    rect.setNumber("x", b.x).setNumber("y", b.y).setNumber("width", b.width).setNumber("height", b.height);
    if (radius > 0) rect.setNumber("rx", radius).setNumber("ry", radius);
    return rect;
  }

  SceneNode& addCircle(Point center, double radius, ThemePart part, std::string_view classes) {
    SceneNode& circle = add("circle", part, classes);
    circle.attributes.reserve(3);
    circle.setNumber("cx", center.x).setNumber("cy", center.y).setNumber("r", radius);
    return circle;
  }

  SceneNode& addEllipse(Point center, double rx, double ry, ThemePart part, std::string_view classes) {
    SceneNode& ellipse = add("ellipse", part, classes);
    ellipse.attributes.reserve(4);
    ellipse.setNumber("cx", center.x).setNumber("cy", center.y).setNumber("rx", rx).setNumber("ry", ry);
    return ellipse;
  }

  SceneNode& addPolygon(const std::vector<Point>& points, ThemePart part, std::string_view classes) {
    SceneNode& polygon = add("polygon", part, classes);
    polygon.attributes.push_back({"points", formatPoints(points), std::nullopt});
    return polygon;
  }

  SceneNode& addPath(std::string data, ThemePart part, std::string_view classes) {
    SceneNode& path = add("path", part, classes);
    path.attributes.push_back({"d", std::move(data), std::nullopt});
    return path;
  }

  SceneNode& icon(std::string_view name, double x, double y, double size, std::string_view classes) {
    SceneNode& group = node.children.emplace_back();
    fillPlacedIconGroup(group, name, classes, iconPlacement(x, y, size));
    group.paint.color = theme.iconColor(element.colors);
    group.paint.pointerEvents = PointerEvents::None;
    return group;
  }

  // One text node per line (as makeText gives), centred on x, the first line's centre at firstY.
  void lines(const std::vector<std::string>& texts, double x, double firstY, double step, ThemePart part,
             std::string_view classes, double fontSize, SceneNode* into = nullptr) {
    if (texts.empty()) return;
    SceneNode& target = into ? *into : node;
    Paint paint = theme.partPaint(part, element.colors);
    // The font family is the surface's, inherited by every label.
    if (paint.fontFamily == theme.fontFamily) paint.fontFamily.reset();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SceneNode& text = target.children.emplace_back("text");
      text.attributes.reserve(3);
      text.setNumber("x", x).setNumber("y", firstY + static_cast<double>(i) * step);
      text.text = texts[i];
      text.addClasses(classes);
      text.setNumber("font-size", fontSize);
      text.paint = paint;
    }
  }

  // The inside label laid out over the bounds (the lines are appended by insideLines).
  FittedLabel fitInside(const Bounds& b, std::size_t maxLines, double inset) const {
    return fitLabelText(nameOrId(element), b.width, b.height, {12, 9, maxLines, inset});
  }

  // The inside label: in the label box the file stored when there is one; below a data object
  // or data store too narrow to hold its words whole; else centred on the bounds.
  void insideLines(const Bounds& b, const FittedLabel& fit) {
    if (const std::optional<Bounds> box = storedLabelBox()) {
      storedLabel(*box, nameOrId(element), 12, ThemePart::ShapeLabel, "varno-bpmn-label");
      return;
    }
    const bool dataShape = element.category == Category::Document || element.category == Category::Database ||
                           element.type == "dataInput" || element.type == "dataOutput";
    if (dataShape && !fit.wordsWhole) {
      lines(wrapLabelWords(nameOrId(element), 18, 3), b.x + b.width / 2, b.y + b.height + 16, 13,
            ThemePart::ExternalLabel, "varno-bpmn-label varno-bpmn-external-label", 10);
      return;
    }
    centredLines(b, fit, ThemePart::ShapeLabel, "varno-bpmn-label");
  }

  // The lines centred on the box: the first line's centre line at cy - (n - 1) step / 2 + 1.
  void centredLines(const Bounds& box, const FittedLabel& fit, ThemePart part, std::string_view classes) {
    double n = static_cast<double>(fit.lines.size());
    lines(fit.lines, box.x + box.width / 2, box.y + box.height / 2 - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep,
          part, classes, fit.fontSize);
  }

  // The label box the file stored for the shape, placed on the shape as it is now; none when the
  // file stored none or one without area.
  std::optional<Bounds> storedLabelBox() const {
    if (!element.labelOffset) return std::nullopt;
    const Bounds& offset = *element.labelOffset;
    if (!(offset.width > 0) || !(offset.height > 0)) return std::nullopt;
    return Bounds{element.bounds.x + offset.x, element.bounds.y + offset.y, offset.width, offset.height};
  }

  // The text laid out in a stored label box (no inset: the box is the text's own), its lines
  // centred on the box; a text too tall for the box spreads evenly above and below it.
  void storedLabel(const Bounds& box, std::string_view text, double startSize, ThemePart part,
                   std::string_view classes) {
    const FittedLabel fit = fitLabelText(text, box.width, box.height, {startSize, std::min(startSize, 9.0), 6, 0});
    node.children.reserve(node.children.size() + fit.lines.size());
    centredLines(box, fit, part, classes);
  }

  // The lines of the external label: none when the element has no name.
  std::vector<std::string> externalLines(std::size_t perLine) const {
    if (element.name.empty()) return {};
    return wrapLabelWords(element.name, perLine, 3);
  }

  // The external label: in the label box the file stored when there is one, else the lines
  // centred on x with the first one's centre line at y.
  void externalLabel(const std::vector<std::string>& texts, double x, double y) {
    if (element.name.empty()) return;
    if (const std::optional<Bounds> box = storedLabelBox()) {
      storedLabel(*box, element.name, 10, ThemePart::ExternalLabel, "varno-bpmn-label varno-bpmn-external-label");
      return;
    }
    lines(texts, x, y, 13, ThemePart::ExternalLabel, "varno-bpmn-label varno-bpmn-external-label", 10);
  }

  // The name band of a pool or lane: along the left edge, or along the top of a vertical one.
  Bounds bandRect(const Bounds& r, double band) const {
    if (isVerticalContainer(element)) return {r.x, r.y, r.width, band};
    return {r.x, r.y, band, r.height};
  }

  // The name in the band: along the left edge, turned a quarter counter-clockwise; in the band
  // along the top of a vertical pool or lane, level. One layout, the box turned with the band.
  void verticalLabel(const Bounds& r, double band, ThemePart part, std::string_view classes) {
    const bool vertical = isVerticalContainer(element);
    const double length = vertical ? r.width : r.height;
    double maxLines = std::max(1.0, std::floor((band - 6) / 10));
    FittedLabel fit = fitLabelText(nameOrId(element), std::max(24.0, length - 12), std::max(18.0, band - 8),
                                   {12, 8, static_cast<std::size_t>(maxLines), 3});
    const double px = vertical ? r.x + r.width / 2 : r.x + band / 2;
    const double py = vertical ? r.y + band / 2 : r.y + r.height / 2;
    SceneNode& wrap = node.children.emplace_back("g");
    wrap.addClasses("varno-bpmn-vertical-label-wrap");
    if (!vertical)
      wrap.setAttribute("transform", "rotate(-90 " + formatCoordinate(px) + " " + formatCoordinate(py) + ")");
    wrap.children.reserve(fit.lines.size());
    double n = static_cast<double>(fit.lines.size());
    lines(fit.lines, px, py - (n - 1) * fit.lineStep / 2, fit.lineStep, part, classes, fit.fontSize, &wrap);
  }

  void pool() {
    Bounds r = containerVisualBounds(model, element);
    if (isStandalonePool(model, element)) {
      FittedLabel fit = fitLabelText(nameOrId(element), r.width, r.height, {12, 9, 3, 14});
      node.children.reserve(1 + fit.lines.size());
      SceneNode& body = addRect(r, 2, ThemePart::PoolBody, "varno-bpmn-pool-body");
      if (context.editMode) body.addClass("varno-bpmn-pool-drag-surface");
      double n = static_cast<double>(fit.lines.size());
      lines(fit.lines, r.x + r.width / 2, r.y + r.height / 2 - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep,
            ThemePart::PoolCenterLabel, "varno-bpmn-pool-center-label", fit.fontSize);
      return;
    }
    node.children.reserve(3);
    addRect(r, 2, ThemePart::PoolBody, "varno-bpmn-pool-body");
    double band = containerBandDepth(element);
    addRect(bandRect(r, band), 0, ThemePart::PoolLabelBand, "varno-bpmn-pool-label-band");
    verticalLabel(r, band, ThemePart::PoolLabel, "varno-bpmn-pool-label");
  }

  void lane() {
    Bounds r = containerVisualBounds(model, element);
    node.children.reserve(3);
    addRect(r, 0, ThemePart::LaneBody, "varno-bpmn-lane-body");
    double band = containerBandDepth(element);
    addRect(bandRect(r, band), 0, ThemePart::LaneLabelBand, "varno-bpmn-lane-label-band");
    verticalLabel(r, band, ThemePart::LaneLabel, "varno-bpmn-lane-label");
  }

  // The icon of the element's first event definition, or the empty text when it draws none.
  std::string_view eventIconName(std::string_view definition, bool throws) const {
    if (auto colon = definition.rfind(':'); colon != std::string_view::npos)
      definition.remove_prefix(colon + 1);
    if (definition == "messageEventDefinition") return "event-message";
    if (definition == "timerEventDefinition") return "event-timer";
    if (definition == "signalEventDefinition") return "event-signal";
    if (definition == "linkEventDefinition") return throws ? "event-link-throw" : "event-link";
    if (definition == "errorEventDefinition") return "event-error";
    if (definition == "terminateEventDefinition") return "event-terminate";
    if (definition == "conditionalEventDefinition") return "event-conditional";
    if (definition == "escalationEventDefinition") return throws ? "event-escalation-throw" : "event-escalation";
    if (definition == "compensateEventDefinition")
      return throws ? "event-compensation-throw" : "event-compensation";
    if (definition == "cancelEventDefinition") return throws ? "event-cancel-throw" : "event-cancel";
    return {};
  }

  // True for a boundary event that leaves its activity running and a start event that leaves
  // its process running: their circles are dashed.
  bool isNonInterrupting() const {
    if (element.type == "boundaryEvent") return element.attrs.is("cancelActivity", "false");
    if (element.type == "startEvent") return element.attrs.is("isInterrupting", "false");
    return false;
  }

  // The icon of the event: the parallel-multiple cross for an event that waits for all of its
  // several definitions, else the icon of its first definition (none when it has none).
  std::string_view eventIcon(std::string_view firstType, bool throws) const {
    if (element.eventDefinitions.size() > 1 && element.attrs.is("parallelMultiple", "true"))
      return "event-parallel-multiple";
    return firstType.empty() ? std::string_view() : eventIconName(firstType, throws);
  }

  void event() {
    const Bounds& b = element.bounds;
    double cx = b.x + b.width / 2;
    double cy = b.y + b.height / 2;
    double r = std::min(b.width, b.height) / 2;
    bool isEnd = element.type == "endEvent";
    bool ring = !isEnd && element.type != "startEvent";
    bool throws = element.type == "intermediateThrowEvent" || isEnd;
    std::string_view type;
    if (!element.eventDefinitions.empty()) {
      type = element.eventDefinitions.front().type;
      if (auto colon = type.rfind(':'); colon != std::string_view::npos) type.remove_prefix(colon + 1);
    }
    const std::string_view iconName = eventIcon(type, throws);
    const bool link = element.linkUrl && !element.linkUrl->empty();
    const std::vector<std::string> label = externalLines(18);
    node.children.reserve(1 + (ring ? 1 : 0) + (iconName.empty() ? 0 : 1) + (link ? 1 : 0) + label.size());

    SceneNode& outer = addCircle({cx, cy}, r - 1, isEnd ? ThemePart::EndEventCircle : ThemePart::ShapeBody,
                                 "varno-bpmn-event-outer");
    SceneNode* inner = ring ? &addCircle({cx, cy}, r - 5, ThemePart::EventInnerRing, "varno-bpmn-event-inner")
                            : nullptr;
    if (isNonInterrupting()) {
      outer.addClass("varno-bpmn-event-non-interrupting");
      outer.paint.dashArray = theme.nonInterruptingDashes;
      if (inner) inner->paint.dashArray = theme.nonInterruptingDashes;
    }
    if (!iconName.empty()) {
      double u = std::max(13.0, 0.95 * r);
      SceneNode& icon = this->icon(
          iconName, cx - u / 2, cy - u / 2, u,
          throws ? "varno-bpmn-event-definition is-throw" : "varno-bpmn-event-definition is-catch");
      bool filled = type == "messageEventDefinition" || type == "signalEventDefinition" ||
                    type == "errorEventDefinition";
      if (throws && filled) {
        for (SceneNode& primitive : icon.children) {
          if (primitive.hasClass(iconRoleClass(IconRole::Stroke))) primitive.paint.fill = "currentColor";
        }
      }
    }
    if (link) icon("link", cx + r - 9, cy - r, 9, "varno-bpmn-end-link-marker");
    externalLabel(label, cx, b.y + b.height + 16);
  }

  void gateway() {
    const Bounds& b = element.bounds;
    double cx = b.x + b.width / 2;
    double cy = b.y + b.height / 2;
    std::string_view marker;
    if (element.type == "exclusiveGateway" && gatewayMarkerVisible(element)) marker = "exclusiveGatewayMarker";
    if (element.type == "parallelGateway") marker = "parallelGatewayMarker";
    if (element.type == "inclusiveGateway") marker = "inclusiveGatewayMarker";
    if (element.type == "eventBasedGateway") marker = "eventBasedGatewayMarker";
    if (element.type == "complexGateway") marker = "complexGatewayMarker";
    const std::vector<std::string> label = externalLines(18);
    node.children.reserve(1 + (marker.empty() ? 0 : 1) + label.size());
    addPolygon({{cx, b.y}, {b.x + b.width, cy}, {cx, b.y + b.height}, {b.x, cy}}, ThemePart::ShapeBody,
               "varno-bpmn-gateway-shape");
    if (!marker.empty()) {
      double size = std::max(24.0, 0.58 * std::min(b.width, b.height));
      icon(marker, cx - size / 2, cy - size / 2, size, "varno-bpmn-gateway-icon varno-bpmn-canvas-marker");
    }
    externalLabel(label, cx, b.y + b.height + 16);
  }

  void activity() {
    const Bounds& b = element.bounds;
    const bool call = element.type == "callActivity";
    const bool marked = isMarkedTask(element.type);
    const bool expanded = isExpandedActivity(model, element);
    const ActivityMarkers markers = activityMarkersOf(element, expanded);
    node.children.reserve(2 + markers.count + 6);
    SceneNode& box = addRect(b, 8, call ? ThemePart::CallActivityBox : ThemePart::ShapeBody, "varno-bpmn-activity-box");
    if (expanded) node.addClass("is-expanded");
    if (element.attrs.is("triggeredByEvent", "true")) {
      node.addClass("is-event-subprocess");  // started by an event: a dotted outline
      box.paint.dashArray = theme.nonInterruptingDashes;
    }
    if (marked) {
      std::string classes = "varno-bpmn-task-marker varno-bpmn-canvas-marker varno-bpmn-task-marker-";
      classes += taskKind(element.type);
      std::string name = element.type;
      name += "Marker";
      icon(name, b.x + 5, b.y + 5, 20, classes);
    }
    if (expanded) {
      expandedTitle(b);
    } else if (marked || call) {
      markedTaskLabel(b);
    } else {
      insideLines(b, fitInside(b, 4, 12));
    }
    // The bottom markers in a row centred on the shape, each 16 wide, 2 apart.
    const double rowWidth = static_cast<double>(markers.count) * 18 - 2;
    double x = b.x + b.width / 2 - rowWidth / 2;
    for (std::size_t i = 0; i < markers.count; ++i, x += 18)
      icon(markers.items[i].icon, x, b.y + b.height - 18, 16, markers.items[i].classes);
  }

  // The label of a task with a type icon: centred with room for the icon on both sides when
  // that keeps every word whole and clear of the icon; otherwise in the part below the icon,
  // whichever keeps the words whole at the larger size.
  void markedTaskLabel(const Bounds& b) {
    if (const std::optional<Bounds> box = storedLabelBox()) {
      storedLabel(*box, nameOrId(element), 12, ThemePart::ShapeLabel, "varno-bpmn-label");
      return;
    }
    constexpr double kIconBand = 25;  // the icon's 20 units and its 5 from the top
    const FittedLabel beside = fitInside(b, 4, 24);
    const double top = b.y + b.height / 2 - static_cast<double>(beside.lines.size()) * beside.lineStep / 2 + 1;
    const bool besideFits = beside.wordsWhole && top >= b.y + kIconBand;
    constexpr double kStartSize = 12;
    // Beside the icon at the start size nothing can do better: the usual case fits once.
    if (besideFits && beside.fontSize >= kStartSize) {
      centredLines(b, beside, ThemePart::ShapeLabel, "varno-bpmn-label");
      return;
    }
    const Bounds lower{b.x, b.y + kIconBand, b.width, std::max(0.0, b.height - kIconBand)};
    const FittedLabel below = fitLabelText(nameOrId(element), lower.width, lower.height, {kStartSize, 9, 4, 8});
    if (besideFits && (!below.wordsWhole || below.fontSize <= beside.fontSize)) {
      centredLines(b, beside, ThemePart::ShapeLabel, "varno-bpmn-label");
      return;
    }
    centredLines(lower, below, ThemePart::ShapeLabel, "varno-bpmn-label");
  }

  // The name of an open subprocess: at its top left, left-aligned, at most two lines.
  void expandedTitle(const Bounds& b) {
    // Unnamed, an open subprocess of a file shows no title (its id would cover its content).
    if (element.name.empty() && element.di) return;
    if (const std::optional<Bounds> box = storedLabelBox()) {
      storedLabel(*box, nameOrId(element), 12, ThemePart::ShapeLabel, "varno-bpmn-label varno-bpmn-subprocess-title");
      return;
    }
    const FittedLabel fit = fitLabelText(nameOrId(element), b.width, 2 * 15 + 8, {12, 9, 2, 8});
    const std::size_t first = node.children.size();
    lines(fit.lines, b.x + 8, b.y + 6 + fit.lineStep / 2, fit.lineStep, ThemePart::ShapeLabel,
          "varno-bpmn-label varno-bpmn-subprocess-title", fit.fontSize);
    for (std::size_t i = first; i < node.children.size(); ++i) node.children[i].paint.textAnchor = TextAnchor::Start;
  }

  void document() {
    const Bounds& b = element.bounds;
    double x = b.x, y = b.y, w = b.width, h = b.height;
    const FittedLabel fit = fitInside(b, 5, 8);
    const bool collection = showsCollectionMarker(model, element);
    node.children.reserve(2 + fit.lines.size() + (collection ? 1 : 0));
    addPolygon({{x, y}, {x + w - 14, y}, {x + w, y + 14}, {x + w, y + h}, {x, y + h}}, ThemePart::ShapeBody,
               "varno-bpmn-document-body");
    addPath("M " + formatCoordinate(x + w - 14) + " " + formatCoordinate(y) + " L " +
                formatCoordinate(x + w - 14) + " " + formatCoordinate(y + 14) + " L " +
                formatCoordinate(x + w) + " " + formatCoordinate(y + 14),
            ThemePart::DocumentFold, "varno-bpmn-document-fold");
    insideLines(b, fit);
    if (collection) {
      icon("parallelMultiInstanceMarker", x + w / 2 - 9, y + h - 18, 18,
           "varno-bpmn-collection-marker varno-bpmn-canvas-marker");
    }
  }

  void database() {
    const Bounds& b = element.bounds;
    double x = b.x, y = b.y, w = b.width, h = b.height, cx = x + w / 2;
    const FittedLabel fit = fitInside(b, 5, 8);
    node.children.reserve(3 + fit.lines.size());
    addEllipse({cx, y + 12}, w / 2, 12, ThemePart::ShapeBody, "varno-bpmn-db-top");
    std::string rx = formatCoordinate(w / 2);
    addPath("M " + formatCoordinate(x) + " " + formatCoordinate(y + 12) + " L " + formatCoordinate(x) + " " +
                formatCoordinate(y + h - 12) + " A " + rx + " 12 0 0 0 " + formatCoordinate(x + w) + " " +
                formatCoordinate(y + h - 12) + " L " + formatCoordinate(x + w) + " " +
                formatCoordinate(y + 12),
            ThemePart::ShapeBody, "varno-bpmn-db-body");
    addEllipse({cx, y + h - 12}, w / 2, 12, ThemePart::ShapeBody, "varno-bpmn-db-bottom");
    insideLines(b, fit);
  }

  // A data input or output: a data object with the outlined (input) or filled (output) arrow in
  // its top-left corner.
  void dataPort() {
    node.children.reserve(4 + 5);  // the data object's parts, its lines, the bars and the arrow
    document();
    const Bounds& b = element.bounds;
    const double size = std::clamp(0.4 * std::min(b.width, b.height), 10.0, 16.0);
    icon(element.type == "dataOutput" ? "dataOutputMarker" : "dataInputMarker", b.x + 2, b.y + 2, size,
         "varno-bpmn-data-marker varno-bpmn-canvas-marker");
  }

  // A message drawn on its own: an envelope over the bounds, its flap meeting in the middle,
  // and its name below.
  void message() {
    const Bounds& b = element.bounds;
    const double cx = b.x + b.width / 2;
    const std::vector<std::string> label = externalLines(18);
    node.children.reserve(2 + label.size());
    addRect(b, 0, ThemePart::ShapeBody, "varno-bpmn-message-envelope");
    addPath("M " + formatCoordinate(b.x) + " " + formatCoordinate(b.y) + " L " + formatCoordinate(cx) + " " +
                formatCoordinate(b.y + b.height / 2) + " L " + formatCoordinate(b.x + b.width) + " " +
                formatCoordinate(b.y),
            ThemePart::DocumentFold, "varno-bpmn-message-flap");
    externalLabel(label, cx, b.y + b.height + 16);
  }

  // An element of a kind the editor does not draw otherwise: a dashed box named by its kind.
  void unknownKind() {
    const Bounds& b = element.bounds;
    const FittedLabel fit = fitLabelText(element.type, b.width, b.height, {12, 9, 3, 6});
    node.children.reserve(1 + fit.lines.size());
    addRect(b, 2, ThemePart::UnknownShapeBox, "varno-bpmn-unknown-box");
    insideLines(b, fit);
  }

  // Elements outside the drawn categories: data inputs and outputs, messages, activities of
  // kinds not listed (drawn as activities) and unknown kinds.
  void otherKind() {
    const std::string_view type = element.type;
    if (type == "dataInput" || type == "dataOutput") return dataPort();
    if (type == "message") return message();
    if (type.find("SubProcess") != std::string_view::npos || type.find("Activity") != std::string_view::npos)
      return activity();
    unknownKind();
  }

  void annotation() {
    const Bounds& b = element.bounds;
    std::string text = element.name;
    if (text.empty()) text = element.attrs.get("text");
    if (text.empty()) text = element.id;
    FittedLabel fit = fitLabelText(text, b.width, b.height, {12, 9, 4, 18});
    node.children.reserve(2 + fit.lines.size());
    addRect(b, 1, ThemePart::AnnotationHit, "varno-bpmn-annotation-hit");
    addPath("M " + formatCoordinate(b.x + 18) + " " + formatCoordinate(b.y) + " L " + formatCoordinate(b.x) +
                " " + formatCoordinate(b.y) + " L " + formatCoordinate(b.x) + " " +
                formatCoordinate(b.y + b.height) + " L " + formatCoordinate(b.x + 18) + " " +
                formatCoordinate(b.y + b.height),
            ThemePart::AnnotationBracket, "varno-bpmn-annotation-bracket");
    double n = static_cast<double>(fit.lines.size());
    lines(fit.lines, b.x + 12, b.y + b.height / 2 - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep,
          ThemePart::AnnotationLabel, "varno-bpmn-label varno-bpmn-annotation-label", fit.fontSize);
  }

  void group() {
    const Bounds& b = element.bounds;
    const std::vector<std::string> label = externalLines(24);
    node.children.reserve(1 + label.size());
    addRect(b, 6, ThemePart::GroupBox, "varno-bpmn-group-box");
    externalLabel(label, b.x + b.width / 2, b.y - 8);
  }
};

}  // namespace

bool showsCollectionMarker(const DiagramModel& model, const ElementRecord& element) {
  if (element.attrs.is("isCollection", "true")) return true;
  if (element.type != "dataObjectReference") return false;
  const std::string* objectId = element.attrs.find("dataObjectRef");
  const ElementRecord* object = objectId ? model.element(*objectId) : nullptr;
  if (!object) return false;
  return object->attrs.is("isCollection", "true");
}

void appendElementPrimitives(SceneNode& node, const DiagramModel& model, const ElementRecord& element,
                             const RenderContext& context) {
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
    case Category::Container: break;
    case Category::Shape: builder.otherKind(); break;
    default: builder.activity(); break;
  }
}

}  // namespace varno
