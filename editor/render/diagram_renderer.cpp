// The drawing of a whole diagram: the surface, its line-end markers and the five layers.
#include "editor/render/diagram_renderer.h"

#include "editor/model/di_colors.h"

#include <algorithm>

#include "editor/model/categories.h"
#include "editor/render/activity_look.h"
#include "editor/render/visibility.h"

namespace varno {

namespace {

// The viewBox has the same size as the marker and the units are userSpaceOnUse, so one unit in the
// shape is one unit in the drawing, whatever the line's stroke width. The viewBox truncates width
// and height to integers, so pass whole numbers to keep that scale. ref is the point of the shape
// that lands on the line's vertex.
SceneNode makeMarker(std::string_view id, std::string_view className, double width, double height, Point ref,
                     SceneNode shape) {
  SceneNode marker("marker");
  marker.addClass(className);
  marker.setAttribute("id", id);
  marker.setAttribute("viewBox", "0 0 " + std::to_string(static_cast<int>(width)) + " " +
                                     std::to_string(static_cast<int>(height)));
  marker.setNumber("refX", ref.x);
  marker.setNumber("refY", ref.y);
  marker.setNumber("markerWidth", width);
  marker.setNumber("markerHeight", height);
  marker.setAttribute("markerUnits", "userSpaceOnUse");
  marker.setAttribute("orient", "auto");
  marker.append(std::move(shape));
  return marker;
}

SceneNode paintedPath(std::string_view data, Paint paint) {
  SceneNode path = makePath(data);
  path.paint = std::move(paint);
  return path;
}

}  // namespace

// Falls back to the screen theme when the context has none. The result is a reference, so a theme
// supplied by the context must outlive its use.
const Theme& contextTheme(const RenderContext& context) {
  return context.theme ? *context.theme : screenTheme();
}

// The empty id is refused first; otherwise an element without an id would match an empty
// selectedId and be drawn as selected.
bool isSelectedIn(const RenderContext& context, std::string_view id) {
  if (id.empty()) return false;
  if (context.selectedId == id) return true;
  return std::find(context.selectedIds.begin(), context.selectedIds.end(), id) != context.selectedIds.end();
}

// Takes the context by value and overwrites only the drilldown and selection fields, so the theme
// and the connect source set by the caller carry over.
RenderContext withViewOf(const DiagramModel& model, RenderContext context) {
  context.drilldownParent = model.drilldownParent;
  context.selectedId = model.selectedId;
  context.selectedIds = model.selectedIds;
  return context;
}

// An unnamed element is announced by its id: type "task", empty name and id "t1" give "task t1".
std::string accessibleName(std::string_view type, std::string_view name, std::string_view id) {
  const std::string_view shown = name.empty() ? id : name;
  std::string out;
  out.reserve(type.size() + 1 + shown.size());
  out += type;
  out += ' ';
  out += shown;
  return out;
}

// Reads the text as UTF-8 bytes. A lead byte outside the allowed set yields the replacement and
// its continuation bytes (10xxxxxx) yield nothing: with '_', "a:b" becomes "a_b", and "é", the
// bytes C3 A9, becomes a single "_".
void appendClassToken(std::string& out, std::string_view text, char replacement) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out.push_back(ch);
    } else if ((c & 0xC0) != 0x80) {
      out.push_back(replacement);  // one replacement per character, as classToken does
    }
  }
}

// Each arrow's reference point is the tip of its path, for example (11, 5) in the sequence arrow,
// so the tip touches the end of the line instead of overshooting it. The circle's reference is its
// centre, so it sits centred on the point.
SceneNode lineEndMarkers(const Theme& theme) {
  SceneNode defs("defs");
  defs.append(makeMarker("varno-sequence-arrow", "varno-bpmn-sequence-marker", 12, 10, {11, 5},
                         paintedPath("M 1 1 L 11 5 L 1 9 z", theme.partPaint(ThemePart::SequenceArrowHead))));
  defs.append(makeMarker("varno-message-arrow", "varno-bpmn-message-marker", 12, 12, {10, 6},
                         paintedPath("M 1 1 L 10 6 L 1 11", theme.partPaint(ThemePart::MessageArrowHead))));
  SceneNode start = makeCircle({6, 6}, 4);
  start.paint = theme.partPaint(ThemePart::MessageStartCircle);
  defs.append(makeMarker("varno-message-start", "varno-bpmn-message-start-marker", 12, 12, {6, 6}, std::move(start)));
  defs.append(makeMarker("varno-association-arrow", "varno-bpmn-association-marker", 12, 12, {10, 6},
                         paintedPath("M 1 1 L 10 6 L 1 11", theme.partPaint(ThemePart::AssociationArrowHead))));
  return defs;
}

SceneNode renderElement(const DiagramModel& model, const ElementRecord& element, const RenderContext& context) {
  SceneNode node("g");
  fillElementNode(node, model, element, context);
  return node;
}

// Appends classes and children to the node without clearing it, so it must be given a fresh one.
// Filling in place lets renderLayers build nodes directly inside their layer.
void fillElementNode(SceneNode& node, const DiagramModel& model, const ElementRecord& element,
                     const RenderContext& context) {
  const Theme& theme = contextTheme(context);
  bool connectSource = !context.connectSourceId.empty() && context.connectSourceId == element.id;
  bool selected = isSelectedIn(context, element.id);
  // The class list written in one go: element, category, type token, then the state classes.
  const std::string_view category = categoryName(element.category);
  std::string& classes = node.classes;
  classes.reserve(64 + element.type.size());
  classes += "varno-bpmn-element varno-bpmn-";
  classes += category;
  classes += " varno-bpmn-type-";
  appendClassToken(classes, element.type, '_');
  if (connectSource) classes += " is-connect-source";
  if (selected) classes += " is-selected";
  node.attributes.reserve(5);
  node.setAttribute(kElementIdAttribute, element.id);
  node.setAttribute("tabindex", "0");
  node.setAttribute("role", "button");
  node.setAttribute("aria-label", accessibleName(element.type, element.name, element.id));
  // Colour text that isDrawableColor rejects is replaced by an empty string, so the raw value
  // never reaches the style properties.
  const auto drawable = [](const std::string& colour) { return isDrawableColor(colour) ? colour : std::string(); };
  node.setStyleProperty("--kb-fill", drawable(element.colors.fill));
  node.setStyleProperty("--kb-stroke", drawable(element.colors.stroke));
  node.setStyleProperty("--kb-text", drawable(element.colors.text));
  appendElementPrimitives(node, model, element, context);

  // Selection paint and glow come after appendElementPrimitives because they work on what it has
  // drawn. The glow goes to the first child only, and the emptiness test guards front(), which is
  // undefined on an empty vector.
  if (selected) applySelectionPaint(node, theme);
  if (connectSource && !node.children.empty()) node.children.front().paint.glow = theme.connectSourceGlow;
}

namespace {

// How deep a shape sits inside others: a subprocess's child one deeper than the subprocess, a
// boundary event one deeper than the activity it is attached to.
int nestingDepth(const DiagramModel& model, const ElementRecord& element, int guard = 0) {
  // Parents that form a loop would otherwise recurse without end. With A inside B and B inside A
  // the count stops at 65, a finite depth that can still be sorted.
  if (guard > 64) return 0;  // a broken chain of parents
  const ElementRecord* outer = nullptr;
  if (element.parentSubprocessId) outer = model.element(*element.parentSubprocessId);
  if (element.type == "boundaryEvent") {
    if (const std::string* host = element.attrs.find("attachedToRef")) {
      // A host that resolves replaces the parent subprocess. For a task in a top-level subprocess
      // the depths are subprocess 0, task 1, boundary event 2; counted from the subprocess, the
      // event would tie with its task and could be painted beneath it. An unknown host leaves the
      // parent in force.
      if (const ElementRecord* activity = model.element(*host)) outer = activity;
    }
  }
  // An element that names itself as its own parent or host counts as outermost.
  if (outer == nullptr || outer == &element) return 0;
  return nestingDepth(model, *outer, guard + 1) + 1;
}

// The elements in the order they are painted: model order, except that a shape never lies under
// the subprocess that holds it or the activity it is attached to, so the reader's grouping by
// type cannot hide a subprocess's content or a boundary event.
std::vector<const ElementRecord*> paintOrder(const DiagramModel& model, std::vector<const ElementRecord*> elements) {
  // Depths are computed once per element, as the comparator would otherwise walk the parent chain
  // at each comparison.
  std::vector<int> depth(elements.size());
  bool nested = false;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    depth[i] = nestingDepth(model, *elements[i]);
    nested = nested || depth[i] > 0;
  }
  if (!nested) return elements;
  std::vector<std::size_t> order(elements.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorting indices keeps each element paired with its depth, and stability keeps model order
  // among equals: depths 1, 0, 2, 0 give the order 1, 3, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });
  std::vector<const ElementRecord*> sorted;
  sorted.reserve(elements.size());
  for (std::size_t i : order) sorted.push_back(elements[i]);
  return sorted;
}

}  // namespace

// Visibility is filtered first, but depth is looked up in the whole model, so a parent that is not
// in the visible list still counts.
std::vector<const ElementRecord*> elementsInPaintOrder(const DiagramModel& model, std::string_view drilldownParent) {
  return paintOrder(model, visibleElements(model, drilldownParent));
}

ElementLayer elementLayerOf(const ElementRecord& element, bool expanded) {
  // An open subprocess holds the flows between its children: it lies with the lanes, under the
  // edges, so that its fill never hides them.
  switch (element.category) {
    case Category::Container: return ElementLayer::None;
    case Category::Pool: return ElementLayer::Pools;
    case Category::Lane: return ElementLayer::Lanes;
    default: return expanded ? ElementLayer::Lanes : ElementLayer::Shapes;
  }
}

// The order is both the painting order, bottom to top, and a contract: renderLayers picks the
// first four by index. It leaves the fifth, the tools layer, empty.
std::vector<SceneNode> emptyLayers() {
  std::vector<SceneNode> layers;
  layers.reserve(5);
  layers.push_back(makeGroup("varno-bpmn-layer varno-bpmn-pools"));
  layers.push_back(makeGroup("varno-bpmn-layer varno-bpmn-lanes"));
  layers.push_back(makeGroup("varno-bpmn-layer varno-bpmn-edges"));
  layers.push_back(makeGroup("varno-bpmn-layer varno-bpmn-shapes"));
  layers.push_back(makeGroup("varno-bpmn-layer varno-bpmn-tools"));
  return layers;
}

std::vector<SceneNode> renderLayers(const DiagramModel& model, const RenderContext& context) {
  std::vector<SceneNode> layers = emptyLayers();
  // These references stay valid because no layer is added to or removed from the vector
  // afterwards.
  SceneNode& pools = layers[0];
  SceneNode& lanes = layers[1];
  SceneNode& edges = layers[2];
  SceneNode& shapes = layers[3];

  const std::vector<const ElementRecord*> elements = elementsInPaintOrder(model, context.drilldownParent);
  const std::vector<const FlowRecord*> flows = visibleFlows(model, context.drilldownParent);
  // Every node is built in its place in its layer.
  const auto layerOf = [&](const ElementRecord& element) -> SceneNode* {
    switch (elementLayerOf(element, isExpandedActivity(model, element))) {
      case ElementLayer::Pools: return &pools;
      case ElementLayer::Lanes: return &lanes;
      case ElementLayer::Shapes: return &shapes;
      case ElementLayer::None: break;
    }
    return nullptr;
  };
  // The first pass picks and counts layers, the second builds nodes. Exact counts let each child
  // list be reserved once, so finished nodes are not moved by regrowth, and remembering the layer
  // avoids running isExpandedActivity twice. A null entry marks an element that gets no node.
  std::vector<SceneNode*> layerOfElement(elements.size());
  std::size_t counts[3] = {0, 0, 0};  // pools, lanes, shapes
  for (std::size_t i = 0; i < elements.size(); ++i) {
    SceneNode* layer = layerOf(*elements[i]);
    layerOfElement[i] = layer;
    if (layer) ++counts[layer == &pools ? 0 : layer == &lanes ? 1 : 2];
  }
  pools.children.reserve(counts[0]);
  lanes.children.reserve(counts[1]);
  shapes.children.reserve(counts[2]);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (SceneNode* layer = layerOfElement[i])
      fillElementNode(layer->children.emplace_back("g"), model, *elements[i], context);
  }
  edges.children.reserve(flows.size());
  // Built once from the model and then asked for each flow in turn.
  const DefaultFlowIndex defaults(model);
  for (const FlowRecord* flow : flows)
    fillFlowNode(edges.children.emplace_back("g"), model, *flow, context, defaults.isDefault(*flow));
  return layers;
}

SceneNode diagramSurface(const Theme& theme) {
  SceneNode svg("svg");
  svg.addClass("varno-bpmn-svg");
  svg.setAttribute("xmlns", kSvgNamespace);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", kDiagramAccessibleName);
  svg.paint.fontFamily = theme.fontFamily;
  svg.paint.letterSpacing = 0;
  svg.children.reserve(6);  // the markers and the five layers
  svg.append(lineEndMarkers(theme));
  return svg;
}

// The markers from diagramSurface come first, so the layers are children 1 to 5 of the surface.
// They are moved out of the temporary vector, which spares copying whole trees.
SceneNode renderDiagram(const DiagramModel& model, const RenderContext& context) {
  SceneNode svg = diagramSurface(contextTheme(context));
  for (SceneNode& layer : renderLayers(model, context)) svg.children.push_back(std::move(layer));
  return svg;
}

// Returns a separate link node that renderDiagram does not add to the surface; the caller has to
// place it. With no logo source the link shows the site address as text, so it is never without
// visible content.
SceneNode brandOverlay(std::string_view logoSrc) {
  SceneNode link("a");
  link.addClass("varno-bpmn-brand");
  link.setAttribute("href", kBrandSiteUrl);
  link.setAttribute("target", "_blank");
  link.setAttribute("rel", "noopener noreferrer");
  link.setAttribute("aria-label", kBrandSiteLabel);
  // Pinned to the shell's bottom-right corner; it does not follow pans and zooms.
  link.setAttribute("style",
                    "position: absolute; right: 14px; bottom: 12px; width: 150px; min-height: 38px; "
                    "padding: 5px 8px; box-sizing: border-box; border: 1px solid rgba(148,163,184,.55); "
                    "border-radius: 7px; background: rgba(255,255,255,0.859); "
                    "box-shadow: 0 8px 24px rgba(15,23,42,.12); backdrop-filter: blur(8px);");
  if (!logoSrc.empty()) {
    SceneNode image("img");
    image.addClass("varno-bpmn-brand-logo");
    image.setAttribute("src", logoSrc);
    image.setAttribute("alt", "Varno");
    image.setAttribute("style", "max-width: 132px; max-height: 30px; object-fit: contain;");
    link.append(std::move(image));
  } else {
    SceneNode text("span");
    text.addClass("varno-bpmn-brand-text");
    text.text = std::string(kBrandSiteUrl);
    link.append(std::move(text));
  }
  return link;
}

}  // namespace varno
