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

  void insideLines(const Bounds& b, const FittedLabel& fit) {
    double cy = b.y + b.height / 2;
    double n = static_cast<double>(fit.lines.size());
    lines(fit.lines, b.x + b.width / 2, cy - (n - 1) * fit.lineStep / 2 + 1, fit.lineStep, ThemePart::ShapeLabel,
          "varno-bpmn-label", fit.fontSize);
  }

  // The lines of the external label: none when the element has no name.
  std::vector<std::string> externalLines(std::size_t perLine) const {
    if (element.name.empty()) return {};
    return wrapLabelWords(element.name, perLine, 3);
  }

  void externalLabel(const std::vector<std::string>& texts, double x, double y) {
    lines(texts, x, y, 13, ThemePart::ExternalLabel, "varno-bpmn-label varno-bpmn-external-label", 10);
  }

  void verticalLabel(const Bounds& r, double band, ThemePart part, std::string_view classes) {
    double maxLines = std::max(1.0, std::floor((band - 6) / 10));
    FittedLabel fit = fitLabelText(nameOrId(element), std::max(24.0, r.height - 12), std::max(18.0, band - 8),
                                   {12, 8, static_cast<std::size_t>(maxLines), 3});
    double px = r.x + band / 2;
    double py = r.y + r.height / 2;
    SceneNode& wrap = node.children.emplace_back("g");
    wrap.addClasses("varno-bpmn-vertical-label-wrap");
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
    double band = effectiveLabelWidth(element);
    addRect({r.x, r.y, band, r.height}, 0, ThemePart::PoolLabelBand, "varno-bpmn-pool-label-band");
    verticalLabel(r, band, ThemePart::PoolLabel, "varno-bpmn-pool-label");
  }

  void lane() {
    Bounds r = containerVisualBounds(model, element);
    node.children.reserve(3);
    addRect(r, 0, ThemePart::LaneBody, "varno-bpmn-lane-body");
    double band = effectiveLabelWidth(element);
    addRect({r.x, r.y, band, r.height}, 0, ThemePart::LaneLabelBand, "varno-bpmn-lane-label-band");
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
    return {};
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
    const std::string_view iconName = type.empty() ? std::string_view() : eventIconName(type, throws);
    const bool link = element.linkUrl && !element.linkUrl->empty();
    const std::vector<std::string> label = externalLines(18);
    node.children.reserve(1 + (ring ? 1 : 0) + (iconName.empty() ? 0 : 1) + (link ? 1 : 0) + label.size());

    addCircle({cx, cy}, r - 1, isEnd ? ThemePart::EndEventCircle : ThemePart::ShapeBody,
              "varno-bpmn-event-outer");
    if (ring) addCircle({cx, cy}, r - 5, ThemePart::EventInnerRing, "varno-bpmn-event-inner");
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
    bool call = element.type == "callActivity";
    bool marked = isMarkedTask(element.type);
    bool subprocess = element.category == Category::Subprocess;
    const FittedLabel fit = fitInside(b, 4, marked || call ? 24 : 12);
    node.children.reserve(1 + (marked ? 1 : 0) + fit.lines.size() + (subprocess ? 1 : 0));
    addRect(b, 8, call ? ThemePart::CallActivityBox : ThemePart::ShapeBody, "varno-bpmn-activity-box");
    if (marked) {
      std::string classes = "varno-bpmn-task-marker varno-bpmn-canvas-marker varno-bpmn-task-marker-";
      classes += taskKind(element.type);
      std::string name = element.type;
      name += "Marker";
      icon(name, b.x + 5, b.y + 5, 20, classes);
    }
    insideLines(b, fit);
    if (subprocess) {
      icon("subProcessMarker", b.x + b.width / 2 - 8, b.y + b.height - 18, 16,
           "varno-bpmn-subprocess-marker varno-bpmn-canvas-marker");
    }
  }

  void document() {
    const Bounds& b = element.bounds;
    double x = b.x, y = b.y, w = b.width, h = b.height;
    const FittedLabel fit = fitInside(b, 5, 8);
    node.children.reserve(2 + fit.lines.size());
    addPolygon({{x, y}, {x + w - 14, y}, {x + w, y + 14}, {x + w, y + h}, {x, y + h}}, ThemePart::ShapeBody,
               "varno-bpmn-document-body");
    addPath("M " + formatCoordinate(x + w - 14) + " " + formatCoordinate(y) + " L " +
                formatCoordinate(x + w - 14) + " " + formatCoordinate(y + 14) + " L " +
                formatCoordinate(x + w) + " " + formatCoordinate(y + 14),
            ThemePart::DocumentFold, "varno-bpmn-document-fold");
    insideLines(b, fit);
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
    default: builder.activity(); break;
  }
}

}  // namespace varno
