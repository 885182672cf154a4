#include "editor/model/bpmn_writer_di.h"

#include <string>
#include <algorithm>
#include <optional>
#include <unordered_set>

#include "editor/model/bpmn_writer.h"
#include "editor/model/container_orientation.h"
#include "editor/model/di_colors.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"
#include "base/number_format.h"

namespace varno {

namespace {

// The order of the diagram part: first what the semantic part wrote, in the order it wrote it,
// then everything else in model order. Shapes and edges thus follow the file's own order, which
// is the order the next reading gives the model, so a saved file saves again unchanged.
std::vector<std::size_t> diagramOrder(const std::vector<std::size_t>& written, std::size_t count) {
  std::vector<std::size_t> order = written;
  std::vector<bool> listed(count, false);
  for (std::size_t i : written) listed[i] = true;
  for (std::size_t i = 0; i < count; ++i)
    if (!listed[i]) order.push_back(i);
  return order;
}

// One attribute the writer decides itself, at the place the file had it when it had it.
struct DecidedAttribute {
  std::string name;
  std::optional<std::string> value;  // nothing: left out
  bool written = false;
};

class DiagramPartWriter {
 public:
  DiagramPartWriter(XmlLineWriter& xml, const DiagramModel& model, const DeclaredPrefixes& prefixes,
                    const DiagramPartInput& input)
      : xml_(xml), model_(model), prefixes_(prefixes), input_(input) {
    colorPrefix_ = colorPrefixOf(model.namespaces);
    if (colorPrefix_.empty()) colorPrefix_ = kColorPrefix;  // written only once declared
    fillColor_ = colorPrefix_ + ":background-color";
    strokeColor_ = colorPrefix_ + ":border-color";
    textColor_ = colorPrefix_ + ":color";
    collectKeptIds();
  }

  void write() {
    const std::vector<std::size_t> shapes = diagramOrder(input_.shapeOrder, model_.elements.size());
    const std::vector<std::size_t> edges = diagramOrder(input_.edgeOrder, model_.flows.size());
    if (model_.planes.empty()) {
      writeDiagram(nullptr, mainPlaneElement(nullptr), shapes, edges);
      return;
    }
    const PlaneLookup lookup(model_);
    if (lookup.mainPlane().empty()) {
      // Only diagrams without a plane were read: everything goes to a diagram of the writer's own.
      writeDiagram(nullptr, mainPlaneElement(nullptr), shapes, edges);
      for (const DiagramPlane& plane : model_.planes) writeDiagram(&plane, plane.bpmnElement, {}, {}, false);
      return;
    }
    std::unordered_map<std::string_view, std::size_t> positionOf;
    for (std::size_t p = 0; p < model_.planes.size(); ++p)
      if (!model_.planes[p].id.empty()) positionOf.try_emplace(model_.planes[p].id, p);
    const auto position = [&](std::string_view planeId) {
      auto it = positionOf.find(planeId);
      return it == positionOf.end() ? positionOf.at(lookup.mainPlane()) : it->second;
    };
    std::vector<std::vector<std::size_t>> shapesOf(model_.planes.size());
    std::vector<std::vector<std::size_t>> edgesOf(model_.planes.size());
    for (std::size_t index : shapes)
      if (drawsShape(model_.elements[index]))
        shapesOf[position(lookup.planeOf(model_.elements[index]))].push_back(index);
    for (std::size_t index : edges)
      if (!model_.flows[index].waypoints.empty())
        edgesOf[position(lookup.planeOf(model_.flows[index]))].push_back(index);
    const bool lone = model_.planes.size() == 1;
    for (std::size_t p = 0; p < model_.planes.size(); ++p) {
      const DiagramPlane& plane = model_.planes[p];
      const bool main = plane.id == lookup.mainPlane();
      writeDiagram(&plane, main ? mainPlaneElement(&plane) : std::string_view(plane.bpmnElement), shapesOf[p],
                   edgesOf[p], lone);
    }
  }

 private:
  // The element the main plane draws: the collaboration when there are pools, else the process;
  // a plane read from the file keeps what it drew when that still fits.
  std::string_view mainPlaneElement(const DiagramPlane* read) const {
    const std::string_view computed = input_.computedMainElement;
    if (!read) return computed;
    const ElementRecord* drawn = model_.element(read->bpmnElement);
    if (!drawn || drawn->category != Category::Container) return computed;
    if (input_.hasPool && drawn->type != "collaboration") return computed;
    return read->bpmnElement;
  }

  // A lone diagram takes the writer's fixed ids; several keep their own, as the shapes of each
  // plane belong to it.
  void writeDiagram(const DiagramPlane* plane, std::string_view element, const std::vector<std::size_t>& shapes,
                    const std::vector<std::size_t>& edges, bool fixedIds = true) {
    xml_.startTag(1, "bpmndi:BPMNDiagram");
    xml_.attribute("id", fixedIds || !plane ? kWriterDiagramId : std::string_view(plane->diagramId));
    if (plane) writeAttributesAsRead(plane->diagramAttrs);
    xml_.text += ">\n";
    if (!plane || !plane->id.empty()) {
      xml_.startTag(2, "bpmndi:BPMNPlane");
      xml_.attribute("id", fixedIds || !plane ? kWriterPlaneId : std::string_view(plane->id));
      xml_.attribute("bpmnElement", element);
      if (plane) writeAttributesAsRead(plane->attrs);
      xml_.text += ">\n";
      const std::size_t blockStart = xml_.text.size();
      for (std::size_t index : shapes)
        if (drawsShape(model_.elements[index])) writeShape(model_.elements[index]);
      // An edge needs a route: a flow without one (an end missing) gets no edge.
      for (std::size_t index : edges)
        if (!model_.flows[index].waypoints.empty()) writeEdge(model_.flows[index]);
      if (plane) writeFragments(plane->content, 3);
      if (xml_.text.size() == blockStart) xml_.text += '\n';
      xml_.endTag(2, "bpmndi:BPMNPlane");
    }
    if (plane) writeFragments(plane->diagramContent, 2);
    xml_.endTag(1, "bpmndi:BPMNDiagram");
  }

  // Attributes of a diagram or plane in their stored order, those the document can hold.
  void writeAttributesAsRead(const AttributeMap& attrs) {
    for (const auto& [name, value] : attrs)
      if (name != "id" && prefixes_.canWrite(name, true)) xml_.attribute(name, value);
  }

  void writeFragments(const XmlFragments& fragments, int level) {
    if (!fragments.empty()) writeKeptFragments(xml_, fragments, level, prefixes_, input_.keptNames);
  }

  // Elements with a shape: everything but declarations and processes or collaborations, which
  // have one only when the file drew one for them.
  static bool drawsShape(const ElementRecord& e) {
    if (e.isDeclaration) return false;
    return e.category != Category::Container || e.di.has_value();
  }

  // Attributes the file gave a shape, edge or label in their order, those the writer decides
  // taking their current value (or left out), then the decided ones the file did not have.
  void writeAttributes(const AttributeMap* read, std::vector<DecidedAttribute>& decided, bool ownId = true) {
    if (read) {
      for (const auto& [name, value] : *read) {
        if (ownId && (name == "id" || name == "bpmnElement")) continue;
        DecidedAttribute* own = nullptr;
        for (DecidedAttribute& d : decided)
          if (d.name == name) own = &d;
        if (own) {
          if (own->value && !own->written) xml_.attribute(name, *own->value);
          own->written = true;
        } else if (prefixes_.canWrite(name, true)) {
          xml_.attribute(name, value);
        }
      }
    }
    for (DecidedAttribute& d : decided)
      if (!d.written && d.value && prefixes_.canWrite(d.name, true)) xml_.attribute(d.name, *d.value);
  }

  // A colour attribute's value: the colour when set (as read or as applied), else left out.
  static std::optional<std::string> colorValue(const std::string& colour) {
    if (colour.empty()) return std::nullopt;
    return colour;
  }

  // True when the file put the label colour on the shape or edge itself rather than on its label;
  // it is written back there.
  bool textColourOnOwner(const AttributeMap& attrs, const std::optional<DiLabel>& label) const {
    return attrs.find(textColor_) && !(label && label->attrs.find(textColor_));
  }

  void writeShape(const ElementRecord& e) {
    xml_.startTag(3, "bpmndi:BPMNShape");
    xml_.attribute("id", shapeId(e));
    xml_.attribute("bpmnElement", e.id);
    const DiShape* di = e.di ? &*e.di : nullptr;
    std::vector<DecidedAttribute> decided;
    if (e.category == Category::Pool || e.category == Category::Lane) {
      decided.push_back({"isHorizontal", std::string(isVerticalContainer(e) ? "false" : "true")});
      if (e.labelWidth) decided.push_back({"varno:labelWidth", formatCoordinate(containerBandDepth(e))});
    }
    if (e.type == "exclusiveGateway") {
      const bool visible = gatewayMarkerVisible(e);
      const bool hadIt = di && di->attrs.find("isMarkerVisible");
      decided.push_back({"isMarkerVisible", visible ? std::optional<std::string>("true")
                                            : hadIt ? std::optional<std::string>("false")
                                                    : std::nullopt});
    }
    decided.push_back({fillColor_, colorValue(e.colors.fill)});
    decided.push_back({strokeColor_, colorValue(e.colors.stroke)});
    // The label colour stands on the shape only where the file put it there.
    const bool textOnShape = di && textColourOnOwner(di->attrs, di->label);
    if (textOnShape) decided.push_back({textColor_, colorValue(e.colors.text)});
    writeAttributes(di ? &di->attrs : nullptr, decided);
    xml_.text += ">\n";
    if (di) writeFragments(di->leadingContent, 4);
    boundsLine(4, e.bounds, di ? &di->boundsAttrs : nullptr);
    const bool labelColour = !textOnShape && !e.colors.text.empty();
    if (e.labelOffset || (di && di->label) || labelColour) {
      const Bounds& offset = e.labelOffset ? *e.labelOffset : Bounds{};
      writeLabel(di && di->label ? &*di->label : nullptr,
                 e.labelOffset ? std::optional<Bounds>(Bounds{e.bounds.x + offset.x, e.bounds.y + offset.y,
                                                              offset.width, offset.height})
                               : std::nullopt,
                 textOnShape ? std::string() : e.colors.text);
    }
    if (di) writeFragments(di->content, 4);
    xml_.endTag(3, "bpmndi:BPMNShape");
  }

  void writeEdge(const FlowRecord& flow) {
    xml_.startTag(3, "bpmndi:BPMNEdge");
    xml_.attribute("id", edgeId(flow));
    xml_.attribute("bpmnElement", flow.id);
    const DiEdge* di = flow.di ? &*flow.di : nullptr;
    std::vector<DecidedAttribute> decided;
    // The shapes the edge leaves and reaches follow the flow's ends.
    if (di && di->attrs.find("sourceElement"))
      decided.push_back({"sourceElement", endShape(di->attrs.get("sourceElement"), flow.sourceRef)});
    if (di && di->attrs.find("targetElement"))
      decided.push_back({"targetElement", endShape(di->attrs.get("targetElement"), flow.targetRef)});
    decided.push_back({strokeColor_, colorValue(flow.colors.stroke)});
    if (di && di->attrs.find(fillColor_)) decided.push_back({fillColor_, colorValue(flow.colors.fill)});
    const bool textOnEdge = di && textColourOnOwner(di->attrs, di->label);
    if (textOnEdge) decided.push_back({textColor_, colorValue(flow.colors.text)});
    writeAttributes(di ? &di->attrs : nullptr, decided);
    xml_.text += ">\n";
    if (di) writeFragments(di->leadingContent, 4);
    for (std::size_t i = 0; i < flow.waypoints.size(); ++i) {
      xml_.startTag(4, "di:waypoint");
      xml_.numberAttribute("x", flow.waypoints[i].x);
      xml_.numberAttribute("y", flow.waypoints[i].y);
      if (const AttributeMap* extras = waypointExtras(di, i, flow.waypoints.size())) writeAttributesAsRead(*extras);
      xml_.text += " />\n";
    }
    const bool labelColour = !textOnEdge && !flow.colors.text.empty();
    if (flow.labelBounds || (di && di->label) || labelColour)
      writeLabel(di && di->label ? &*di->label : nullptr, flow.labelBounds,
                 textOnEdge ? std::string() : flow.colors.text);
    if (di) writeFragments(di->content, 4);
    xml_.endTag(3, "bpmndi:BPMNEdge");
  }

  void writeLabel(const DiLabel* read, const std::optional<Bounds>& bounds, const std::string& textColour) {
    xml_.startTag(4, "bpmndi:BPMNLabel");
    std::vector<DecidedAttribute> decided;
    decided.push_back({textColor_, colorValue(textColour)});
    writeAttributes(read ? &read->attrs : nullptr, decided, false);
    const bool hasContent = read && (!read->content.empty() || !read->leadingContent.empty());
    if (!bounds && !hasContent) {
      xml_.text += " />\n";
      return;
    }
    xml_.text += ">\n";
    if (read) writeFragments(read->leadingContent, 5);
    if (bounds) boundsLine(5, *bounds, read ? &read->boundsAttrs : nullptr);
    if (read) writeFragments(read->content, 5);
    xml_.endTag(4, "bpmndi:BPMNLabel");
  }

  void boundsLine(int level, const Bounds& b, const AttributeMap* extras = nullptr) {
    xml_.startTag(level, "dc:Bounds");
    xml_.numberAttribute("x", b.x);
    xml_.numberAttribute("y", b.y);
    xml_.numberAttribute("width", b.width);
    xml_.numberAttribute("height", b.height);
    if (extras) writeAttributesAsRead(*extras);
    xml_.text += " />\n";
  }

  // The attributes a waypoint had beyond its place: those all waypoints shared go on every
  // waypoint, others on the waypoint of the same position while the route has as many.
  const AttributeMap* waypointExtras(const DiEdge* di, std::size_t index, std::size_t count) const {
    if (!di || di->waypointAttrs.empty()) return nullptr;
    const std::vector<AttributeMap>& read = di->waypointAttrs;
    if (std::all_of(read.begin(), read.end(), [&](const AttributeMap& a) { return a == read.front(); }))
      return &read.front();
    return read.size() == count ? &read[index] : nullptr;
  }

  // Ids of shapes and edges: as the file had them; derived from the element's id otherwise,
  // with a number added when a kept id already has that form.
  void collectKeptIds() {
    for (const ElementRecord& e : model_.elements)
      if (e.di && !e.di->id.empty()) {
        keptIds_.insert(e.di->id);
        drawnBy_.try_emplace(e.di->id, e.id);
      }
    for (const FlowRecord& f : model_.flows)
      if (f.di && !f.di->id.empty()) keptIds_.insert(f.di->id);
    for (const DiagramPlane& plane : model_.planes)
      for (const XmlFragment& kept : plane.content) {
        const std::string* id = kept.attrs.find("id");
        if (!id) continue;
        keptIds_.insert(*id);
        if (const std::string* drawn = kept.attrs.find("bpmnElement")) drawnBy_.try_emplace(*id, *drawn);
      }
  }

  // The shape an edge names at one end: the one the file named while it still draws the flow's
  // end there (an element may be drawn on several diagrams), else the end's own shape.
  std::optional<std::string> endShape(const std::string& named, std::string_view end) const {
    if (auto it = drawnBy_.find(named); it != drawnBy_.end() && it->second == end) return named;
    return shapeIdOf(end);
  }

  std::string derivedId(const std::string& of) const {
    std::string id = of + "_di";
    for (int n = 2; keptIds_.contains(id); ++n) id = of + "_di_" + std::to_string(n);
    return id;
  }

  std::string shapeId(const ElementRecord& e) const {
    if (e.di && !e.di->id.empty()) return e.di->id;
    return derivedId(e.id);
  }

  std::string edgeId(const FlowRecord& flow) const {
    if (flow.di && !flow.di->id.empty()) return flow.di->id;
    return derivedId(flow.id);
  }

  // The id of the shape drawn for an element; nothing when the element has none.
  std::optional<std::string> shapeIdOf(std::string_view elementId) const {
    const ElementRecord* e = model_.element(elementId);
    if (!e || !drawsShape(*e)) return std::nullopt;
    return shapeId(*e);
  }

  XmlLineWriter& xml_;
  const DiagramModel& model_;
  const DeclaredPrefixes& prefixes_;
  const DiagramPartInput& input_;
  std::string colorPrefix_;
  std::string fillColor_;
  std::string strokeColor_;
  std::string textColor_;
  std::unordered_set<std::string> keptIds_;
  std::unordered_map<std::string, std::string> drawnBy_;  // shape id -> the element it draws
};

}  // namespace

void writeDiagramPart(XmlLineWriter& xml, const DiagramModel& model, const DeclaredPrefixes& prefixes,
                      const DiagramPartInput& input) {
  DiagramPartWriter(xml, model, prefixes, input).write();
}

}  // namespace varno
