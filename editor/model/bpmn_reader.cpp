#include "editor/model/bpmn_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/model/attribute_number.h"
#include "editor/model/bpmn_reader_di.h"
#include "editor/model/di_colors.h"
#include "editor/model/qualified_refs.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"
#include "editor/model/ids.h"
#include "editor/model/import_checks.h"
#include "editor/model/kept_content_reader.h"
#include "editor/model/xml_tree.h"

namespace varno {

namespace {

constexpr std::array<std::string_view, 6> kTextElements = {"flowNodeRef", "sourceRef", "targetRef", "text",
                                                           "incoming",    "outgoing"};
// Elements whose own character data means nothing to the document; every other element keeps
// its character data, so that what the editor does not interpret can be written back as read.
constexpr std::array<std::string_view, 57> kStructureElements = {
    "definitions", "process", "collaboration", "participant", "lane", "laneSet", "childLaneSet",
    "startEvent", "intermediateCatchEvent", "intermediateThrowEvent", "boundaryEvent", "endEvent", "task",
    "userTask", "manualTask", "serviceTask", "scriptTask", "businessRuleTask", "sendTask", "receiveTask",
    "callActivity", "subProcess", "transaction", "exclusiveGateway", "parallelGateway", "inclusiveGateway",
    "eventBasedGateway", "complexGateway", "dataObject", "dataObjectReference", "dataStoreReference",
    "textAnnotation", "group", "sequenceFlow", "messageFlow", "association", "dataInputAssociation",
    "dataOutputAssociation", "timerEventDefinition", "messageEventDefinition",
    "signalEventDefinition", "errorEventDefinition", "escalationEventDefinition", "compensateEventDefinition",
    "conditionalEventDefinition", "linkEventDefinition", "terminateEventDefinition", "cancelEventDefinition",
    "BPMNDiagram", "BPMNPlane", "BPMNShape", "BPMNEdge", "BPMNLabel", "Bounds", "waypoint", "BPMNLabelStyle",
    "Font"};
constexpr std::uint32_t kNotAType = UINT32_MAX;
constexpr std::int32_t kNoRecord = -1;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A kind of event definition ("timerEventDefinition", ...). The abstract "EventDefinition"
// alone names none: it is kept as content where it stands.
bool isEventDefinitionName(std::string_view local) {
  constexpr std::string_view kSuffix = "EventDefinition";
  return local.size() > kSuffix.size() && endsWith(local, kSuffix);
}

// Position of a local name in allTypes, or kNotAType.
std::uint32_t typeIndex(std::string_view localName) {
  static const std::unordered_map<std::string_view, std::uint32_t> index = [] {
    std::unordered_map<std::string_view, std::uint32_t> map;
    for (std::uint32_t i = 0; i < allTypes.size(); ++i) map.emplace(allTypes[i], i);
    return map;
  }();
  auto it = index.find(localName);
  return it == index.end() ? kNotAType : it->second;
}

// Types written in places of their own, without the event definitions of flow nodes.
bool hasNoEventDefinitions(std::string_view type) {
  return type == "participant" || type == "lane" || type == "process" || type == "collaboration";
}

const std::string* nonEmpty(const AttributeMap& attrs, std::string_view name) {
  const std::string* value = attrs.find(name);
  return value && !value->empty() ? value : nullptr;
}

class Reader {
 public:
  Reader(const XmlTree& tree, DiagramModel& model)
      : tree_(tree),
        model_(model),
        di_(tree),
        kept_(tree, model.namespaces),
        recordOf_(tree.nodes.size(), kNoRecord),
        taken_(tree.nodes.size(), 0),
        repeat_(tree.nodes.size(), 0),
        contentByPlace_(tree.nodes.size(), 0) {
    di_.keepDetailsWith(kept_);
    std::vector<std::uint32_t> typeOfName(tree_.names.size());
    std::vector<char> opaqueName(tree_.names.size(), 0);
    std::vector<char> rootOnlyName(tree_.names.size(), 0);
    std::vector<char> collaborationName(tree_.names.size(), 0);
    std::vector<char> collaborationPart(tree_.names.size(), 0);
    for (std::uint32_t n = 0; n < typeOfName.size(); ++n) {
      const std::string_view local = tree_.localNameOf(n);
      typeOfName[n] = typeIndex(local);
      opaqueName[n] = local == "definitions" || local == "BPMNDiagram" ? 1 : 0;
      collaborationName[n] = local == "collaboration" ? 1 : 0;
      rootOnlyName[n] = local == "process" || local == "collaboration" ? 1 : 0;
      collaborationPart[n] = local == "participant" || local == "messageFlow" || local == "textAnnotation" ||
                                     local == "group" || local == "association"
                                 ? 1
                                 : 0;
    }
    std::uint32_t collaborationEnd = 0;  // one past the collaboration being read, if any
    for (std::uint32_t i = 0; i < tree_.nodes.size(); ++i) {
      const std::uint32_t name = tree_.nodes[i].nameId;
      // A definitions element inside the document is content with all it holds: what it holds
      // is no part of this document, even where an id repeats one of the document's own. What
      // a diagram holds draws the document, and no element of it is one of the document's.
      if (i > 0 && opaqueName[name]) {
        i = tree_.nodes[i].end - 1;
        continue;
      }
      // Processes and collaborations stand among the definitions' children. One written inside
      // another element is that element's content with all it holds: read, its lanes and flow
      // nodes would be saved in a process of their own, and a repeat of one of their ids kept in
      // the content around it would take the id from them on the next reading.
      if (i > 0 && rootOnlyName[name] && tree_.nodes[i].parent != 0) {
        contentByPlace_[i] = 1;
        i = tree_.nodes[i].end - 1;
        continue;
      }
      // A collaboration holds pools, message flows and artifacts; lanes, flow nodes and the
      // like written inside it are its content (saving writes the collaboration before the
      // processes, so such an element would otherwise take an id of theirs on the next reading).
      if (i < collaborationEnd && !collaborationPart[name]) {
        contentByPlace_[i] = 1;
        continue;
      }
      if (collaborationName[name] && i >= collaborationEnd) collaborationEnd = tree_.nodes[i].end;
      const std::uint32_t type = typeOfName[name];
      if (type != kNotAType) byType_[type].push_back(i);
    }
  }

  void run() {
    reserveIndexes();
    readElements();
    markRepeats();
    markDataObjectDeclarations();
    listNestedLaneReferences();
    placeLanesInLaneSets();
    addOrphanShapes();
    linkSubprocessChildren();
    readFlows();
    orderConnectionsAsListed();
    readDefinitions();
    readDiagrams();
    assignPlanes();
    keepContent();
    sortNamespaces();
    placeShapeElementsByType();
  }

 private:
  const std::vector<std::uint32_t>& nodesOf(std::string_view type) const { return byType_[typeIndex(type)]; }

  // The id the element of this node goes by: its record's id, else its id attribute.
  std::string nodeId(std::uint32_t node) const {
    if (recordOf_[node] != kNoRecord) return model_.elements[static_cast<std::size_t>(recordOf_[node])].id;
    return std::string(tree_.attributeValue(node, "id"));
  }

  // The nearest ancestor of `node` that `accept`s its local name, or kNoXmlNode.
  template <typename Accept>
  std::uint32_t nearestAncestor(std::uint32_t node, Accept accept) const {
    for (std::uint32_t at = tree_.nodes[node].parent; at != kNoXmlNode; at = tree_.nodes[at].parent)
      if (accept(tree_.localName(at))) return at;
    return kNoXmlNode;
  }

  // The text of the first descendant with this local name, or nothing.
  std::optional<std::string_view> firstText(std::uint32_t node, std::string_view localName) const {
    for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; ++i)
      if (tree_.localName(i) == localName) return tree_.text(i);
    return std::nullopt;
  }

  // Sizes the model's id tables for everything the document can define, so that they do not
  // grow while it is read.
  void reserveIndexes() {
    std::size_t elements = di_.shapeOrder().size();
    std::size_t flows = 0;
    for (std::string_view type : containerTypes) elements += nodesOf(type).size();
    for (std::string_view type : shapeTypes) elements += nodesOf(type).size();
    for (std::string_view type : flowTypes) flows += nodesOf(type).size();
    model_.elementsById.reserve(elements);
    model_.flowsById.reserve(flows);
    model_.usedIds.reserve(elements + flows);
  }

  // A data object the file does not draw is a declaration when a data object reference read as
  // an element names it (a reference that lost its id to an earlier element does not count).
  void markDataObjectDeclarations() {
    std::unordered_set<std::string_view> referenced;
    for (const ElementRecord& e : model_.elements)
      if (e.type == "dataObjectReference")
        if (const std::string* ref = e.attrs.find("dataObjectRef")) referenced.insert(*ref);
    for (ElementRecord& e : model_.elements)
      if (e.type == "dataObject" && !e.di && referenced.contains(e.id)) e.isDeclaration = true;
  }

  // "{localName}_{n}" with the smallest n that no id attribute of the file and no element uses,
  // nor a pool's processRef: saving defines a process of that id for a pool naming none.
  std::string countedId(std::string_view localName) {
    if (!fileIdsKnown_) {
      for (std::uint32_t i = 0; i < tree_.nodes.size(); ++i) {
        if (const XmlAttribute* id = tree_.attribute(i, "id"))
          fileIds_.insert(std::string(tree_.view(id->value)));
        if (const XmlAttribute* process = tree_.attribute(i, "processRef"))
          fileIds_.insert(std::string(tree_.view(process->value)));
      }
      fileIdsKnown_ = true;
    }
    std::size_t& n = nextCount_[std::string(localName)];
    for (;;) {
      std::string candidate = std::string(localName) + "_" + std::to_string(++n);
      if (!fileIds_.contains(candidate) && !model_.element(candidate)) return candidate;
    }
  }

  void readElements() {
    for (std::string_view type : containerTypes)
      for (std::uint32_t node : nodesOf(type)) readElement(node, type);
    for (std::string_view type : shapeTypes)
      for (std::uint32_t node : nodesOf(type)) readElement(node, type);
  }

  // Marks the elements and flows that repeat the id of one read before them. Saving leaves a
  // repeat out wherever it stands, kept content included: written where that content goes, it
  // could come before the element it repeats, and the next reading would take it instead.
  void markRepeats() {
    for (std::string_view type : containerTypes)
      for (std::uint32_t node : nodesOf(type)) repeat_[node] = !taken_[node];
    for (std::string_view type : shapeTypes)
      for (std::uint32_t node : nodesOf(type)) repeat_[node] = !taken_[node];
    std::unordered_set<std::string_view> flowIds;
    for (std::string_view type : flowTypes)
      for (std::uint32_t node : nodesOf(type)) {
        const std::string_view id = tree_.attributeValue(node, "id");
        repeat_[node] = !id.empty() && !flowIds.insert(id).second;
      }
  }

  void readElement(std::uint32_t node, std::string_view type) {
    const std::string_view idAttr = tree_.attributeValue(node, "id");
    std::string id = idAttr.empty() ? countedId(type) : std::string(idAttr);
    if (model_.element(id)) return;  // the first element with an id wins

    ElementRecord record;
    record.id = std::move(id);
    record.setType(std::string(type));
    record.attrs = tree_.attributeMap(node);
    if (const std::string* name = nonEmpty(record.attrs, "name")) record.name = *name;
    if (type == "textAnnotation") {
      const std::optional<std::string_view> text = firstText(node, "text");
      if (text && !text->empty()) {
        if (record.name.empty()) record.name = std::string(*text);
        record.attrs.set("text", std::string(*text));
      }
    }
    if (type == "lane") record.laneRefs = laneReferences(node);
    // Pools, lanes, processes and collaborations have no event definitions of their own: one
    // written inside them is content.
    if (!hasNoEventDefinitions(type)) record.eventDefinitions = eventDefinitions(node);

    record.di = di_.shape(record.id);
    const bool shape = record.di.has_value();
    if (shape) {
      record.bounds = {record.di->x, record.di->y, record.di->width, record.di->height};
    } else {
      record.bounds = defaultBounds(type, 0);
    }
    const std::string* labelWidth = nonEmpty(record.attrs, "varno:labelWidth");
    if (!labelWidth && shape) labelWidth = nonEmpty(record.di->attrs, "varno:labelWidth");
    if (labelWidth) {
      const double requested =
          readAttributeNumber(*labelWidth).value_or(std::numeric_limits<double>::quiet_NaN());
      record.labelWidth = effectiveLabelWidth(record, requested);
    }
    if (const std::string* processRef = record.attrs.find("processRef")) record.processRef = *processRef;
    if (const std::string* defaultFlow = nonEmpty(record.attrs, "default"))
      record.defaultFlowId = *defaultFlow;
    if (const std::string* link = record.attrs.find("varno:linkUrl")) record.linkUrl = *link;
    if (type == "lane") {
      const std::uint32_t parentLane = nearestAncestor(node, [](std::string_view n) { return n == "lane"; });
      if (parentLane != kNoXmlNode) {
        record.parentLaneId = nodeId(parentLane);
        record.attrs.set("varno:parentLaneRef", *record.parentLaneId);
      } else if (const std::string* parent = nonEmpty(record.attrs, "varno:parentLaneRef");
                 parent && *parent != record.id) {  // a lane is never its own parent
        record.parentLaneId = *parent;
      }
    }
    if (shape) record.labelOffset = labelOffsetOf(record);
    record.containerId = containerOf(node);
    if (KeptContentReader::mayNeedCanonicalising(record.attrs)) kept_.canonicalise(node, record.attrs);

    taken_[node] = 1;
    recordOf_[node] = static_cast<std::int32_t>(model_.elements.size());
    recordNodes_.push_back(node);
    model_.appendElement(std::move(record));
  }

  // A lane lists the references of the lanes nested in it too, the form saving writes. Where a
  // lane's parent is another record than the lane its XML stands in (a repeated lane id) or is
  // named by attribute only, the parent and its own parents get the references they miss, so
  // that the saved file reads back to the same lists.
  void listNestedLaneReferences() {
    for (const ElementRecord& lane : model_.elements) {
      if (lane.category != Category::Lane || !lane.parentLaneId || lane.laneRefs.empty()) continue;
      std::unordered_set<std::string_view> visited{lane.id};
      for (ElementRecord* parent = model_.element(*lane.parentLaneId);
           parent && parent->category == Category::Lane && visited.insert(parent->id).second;
           parent = parent->parentLaneId ? model_.element(*parent->parentLaneId) : nullptr) {
        std::unordered_set<std::string_view> listed(parent->laneRefs.begin(), parent->laneRefs.end());
        std::vector<std::string> missing;
        for (const std::string& ref : lane.laneRefs)
          if (!listed.contains(ref)) missing.push_back(ref);
        parent->laneRefs.insert(parent->laneRefs.end(), missing.begin(), missing.end());
      }
    }
  }

  // Each read lane notes the references it lists only through the lanes nested in it, the lane
  // set that holds it and, for a set of a subprocess, that subprocess.
  void placeLanesInLaneSets() {
    for (std::size_t r = 0; r < recordNodes_.size(); ++r) {
      const std::uint32_t node = recordNodes_[r];
      if (tree_.localName(node) != "lane") continue;
      ElementRecord& lane = model_.elements[r];
      if (!lane.laneRefs.empty()) lane.nestedLaneRefs = referencesOnlyNested(node, lane.laneRefs);
      const std::uint32_t set = tree_.nodes[node].parent;
      if (set == kNoXmlNode || !isLaneSetName(tree_.localName(set))) continue;
      lane.laneSetRef = laneSetKey(set);
      const std::uint32_t holder = tree_.nodes[set].parent;
      if (holder == kNoXmlNode || !taken_[holder]) continue;
      const std::string_view holderName = tree_.localName(holder);
      if (holderName == "subProcess" || holderName == "transaction") lane.laneSubprocessId = nodeId(holder);
    }
  }

  static bool isLaneSetName(std::string_view local) { return local == "laneSet" || local == "childLaneSet"; }

  // Those of `refs` that the lane at `node` lists only inside the lanes nested in it.
  std::vector<std::string> referencesOnlyNested(std::uint32_t node,
                                                const std::vector<std::string>& refs) const {
    std::unordered_set<std::string_view> own;
    for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; ++i) {
      const std::string_view local = tree_.localName(i);
      if (local == "lane") {
        i = tree_.nodes[i].end - 1;
      } else if (local == "flowNodeRef") {
        own.insert(tree_.text(i));
      }
    }
    std::vector<std::string> nested;
    for (const std::string& ref : refs)
      if (!own.contains(ref)) nested.push_back(ref);
    return nested;
  }

  // How the lanes of a lane set name it: its id; empty for a set without one that is the first of
  // its holder, else an id made for it, which saving writes.
  std::string laneSetKey(std::uint32_t set) {
    if (const std::string_view id = tree_.attributeValue(set, "id"); !id.empty()) return std::string(id);
    const std::uint32_t holder = tree_.nodes[set].parent;
    if (holder == kNoXmlNode || firstChildNamed(holder, tree_.localName(set)) == set) return {};
    auto [it, made] = madeLaneSetIds_.try_emplace(set);
    if (made) {
      it->second = countedId("laneSet");
      reserveId(model_, it->second);
    }
    return it->second;
  }

  // Every flowNodeRef inside the lane, nested lanes' included, each id once.
  std::vector<std::string> laneReferences(std::uint32_t lane) const {
    std::vector<std::string> refs;
    std::unordered_set<std::string_view> seen;
    for (std::uint32_t i = lane + 1; i < tree_.nodes[lane].end; ++i) {
      if (tree_.localName(i) != "flowNodeRef") continue;
      const std::string_view ref = tree_.text(i);
      if (!ref.empty() && seen.insert(ref).second) refs.emplace_back(ref);
    }
    return refs;
  }

  // The event definitions written directly inside the element, in order.
  std::vector<EventDefinitionRecord> eventDefinitions(std::uint32_t node) const {
    std::vector<EventDefinitionRecord> definitions;
    for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child)) {
      const std::string_view local = tree_.localName(child);
      if (!isEventDefinitionName(local)) continue;
      EventDefinitionRecord definition{std::string(local), tree_.attributeMap(child)};
      definition.type[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(definition.type[0])));
      definitions.push_back(std::move(definition));
    }
    return definitions;
  }

  // Shapes drawing an element the file does not define become elements of their own.
  void addOrphanShapes() {
    for (const std::string_view elementId : di_.shapeOrder()) {
      if (model_.element(elementId)) continue;
      // A reference still qualified after the document's own prefixes were resolved names an
      // element of another document: its shape stays on its plane as read.
      if (elementId.find(':') != std::string_view::npos) continue;
      if (addStandIn(elementId)) continue;
      std::optional<DiShape> shape = di_.shape(elementId);
      std::string lower(elementId);
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      ElementRecord record;
      record.id = elementId;
      record.setType(lower.find("lane") != std::string::npos          ? "lane"
                     : lower.find("participant") != std::string::npos ? "participant"
                                                                      : "task");
      record.attrs.set("id", std::string(elementId));
      record.bounds = {shape->x, shape->y, shape->width, shape->height};
      record.di = std::move(shape);
      model_.appendElement(std::move(record));
    }
  }

  // The label box of the element's shape, kept relative to the element's corner.
  std::optional<Bounds> labelOffsetOf(const ElementRecord& record) const {
    std::optional<Bounds> label = di_.shapeLabel(record.id);
    if (!label) return std::nullopt;
    label->x -= record.bounds.x;
    label->y -= record.bounds.y;
    return label;
  }

  // The id of the process or collaboration the node stands in, or empty.
  std::string containerOf(std::uint32_t node) const {
    const std::uint32_t container =
        nearestAncestor(node, [](std::string_view n) { return n == "process" || n == "collaboration"; });
    return container == kNoXmlNode ? std::string() : nodeId(container);
  }

  // Whether the node's element can stand in for a shape: one of a kind the editor keeps where it
  // stands, below the root.
  bool canStandIn(std::uint32_t node) const {
    if (tree_.nodes[node].parent == kNoXmlNode || taken_[node]) return false;
    const std::string_view local = tree_.localName(node);
    return typeIndex(local) == kNotAType && local != "definitions" && local != "laneSet" &&
           local != "childLaneSet" && !leftOutOnSaving(node);
  }

  // Whether saving leaves the node out: it is, or stands inside, a repeat of a read element's or
  // flow's id, or an element of a read type that was not read.
  bool leftOutOnSaving(std::uint32_t node) const {
    for (std::uint32_t at = node; at != kNoXmlNode; at = tree_.nodes[at].parent)
      if (repeat_[at]) return true;
    for (std::uint32_t child = node, at = tree_.nodes[node].parent; at != kNoXmlNode;
         child = at, at = tree_.nodes[at].parent) {
      // Below a read element or the root, a child of a read type that was not read itself (a
      // repeat of a read element's id) is left out, unless it is content where it stands.
      if (taken_[at] || at == 0)
        return !taken_[child] && typeIndex(tree_.localName(child)) != kNotAType && !contentByPlace_[child];
    }
    return false;
  }

  std::uint32_t firstChildNamed(std::uint32_t node, std::string_view local) const {
    for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child))
      if (tree_.localName(child) == local) return child;
    return kNoXmlNode;
  }

  // The first node outside the diagram interchange with this id that can stand in for a shape, or
  // kNoXmlNode. An element of a read type with the same id (a repeat kept as content) is passed
  // over: saving may write it before the one that stands in, and the next reading must find
  // the same one.
  std::uint32_t standInNode(std::string_view id) {
    if (!nodesByIdKnown_) {
      for (std::uint32_t i = 0; i < tree_.nodes.size(); ++i) {
        const std::string_view local = tree_.localName(i);
        if (local == "BPMNDiagram") {
          i = tree_.nodes[i].end - 1;
          continue;
        }
        if (!canStandIn(i)) continue;
        if (const XmlAttribute* attr = tree_.attribute(i, "id"))
          nodesById_.emplace(std::string(tree_.view(attr->value)), i);  // the first one wins
      }
      nodesByIdKnown_ = true;
    }
    auto it = nodesById_.find(id);
    return it == nodesById_.end() ? kNoXmlNode : it->second;
  }

  // Puts the elements of shape types made for shapes without an element (added last) after the
  // read elements of their type. A saved file defines them like any other element, and reading it
  // gives the elements in type order; left at the very end here, a task would move before the
  // gateways on that reading, and the saved file would not save again unchanged. Lanes, pools and
  // stand-ins, written apart from the process's flow elements, stay last.
  void placeShapeElementsByType() {
    const std::size_t read = recordNodes_.size();
    if (read == model_.elements.size()) return;
    const auto byRank = [](std::uint32_t rank, const ElementRecord& e) { return rank < typeIndex(e.type); };
    std::vector<ElementRecord> placed(std::make_move_iterator(model_.elements.begin()),
                                      std::make_move_iterator(model_.elements.begin() + read));
    std::vector<ElementRecord> last;
    for (std::size_t i = read; i < model_.elements.size(); ++i) {
      ElementRecord& record = model_.elements[i];
      if (!isShapeType(record.type)) {
        last.push_back(std::move(record));
        continue;
      }
      const auto at = std::upper_bound(placed.begin(), placed.end(), typeIndex(record.type), byRank);
      placed.insert(at, std::move(record));
    }
    model_.elements.assign(std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
    model_.elements.insert(model_.elements.end(), std::make_move_iterator(last.begin()),
                           std::make_move_iterator(last.end()));
    model_.reindex();
  }

  // A shape that draws an element of a kind the editor keeps where it stands (a data input, a
  // message, ...) becomes a record of that kind which carries the shape; the element's XML stays
  // in the kept content. Answers false when the file has no such element.
  bool addStandIn(std::string_view elementId) {
    const std::uint32_t node = standInNode(elementId);
    if (node == kNoXmlNode) return false;
    const std::string_view local = tree_.localName(node);
    std::optional<DiShape> shape = di_.shape(elementId);
    ElementRecord record;
    record.id = elementId;
    record.setType(std::string(local));
    record.attrs = kept_.attributes(node);
    if (const std::string* name = nonEmpty(record.attrs, "name")) record.name = *name;
    record.bounds = {shape->x, shape->y, shape->width, shape->height};
    record.di = std::move(shape);
    record.labelOffset = labelOffsetOf(record);
    record.containerId = containerOf(node);
    record.definedInContent = true;
    model_.appendElement(std::move(record));
    return true;
  }

  // Each element of a shape type belongs to its nearest enclosing subprocess or transaction.
  void linkSubprocessChildren() {
    const auto isSubprocess = [](std::string_view n) { return n == "subProcess" || n == "transaction"; };
    for (std::size_t r = 0; r < recordNodes_.size(); ++r) {
      const std::uint32_t node = recordNodes_[r];
      if (!isShapeType(tree_.localName(node))) continue;
      const std::uint32_t enclosing = nearestAncestor(node, isSubprocess);
      if (enclosing == kNoXmlNode) continue;
      const std::string parentId = nodeId(enclosing);
      ElementRecord& child = model_.elements[r];
      ElementRecord* parent = model_.element(parentId);
      if (!parent || parent->category != Category::Subprocess || parentId == child.id) continue;
      child.parentSubprocessId = parentId;
      auto& children = parent->subprocessChildren;
      if (std::find(children.begin(), children.end(), child.id) == children.end())
        children.push_back(child.id);
    }
  }

  void readFlows() {
    for (std::string_view type : flowTypes)
      for (std::uint32_t node : nodesOf(type)) readFlow(node, type);
  }

  void readFlow(std::uint32_t node, std::string_view type) {
    const std::string_view id = tree_.attributeValue(node, "id");
    if (id.empty() || model_.flow(id)) return;  // no id, or a repeat of a flow read before

    FlowRecord flow;
    flow.id = std::string(id);
    flow.type = std::string(type);
    flow.attrs = tree_.attributeMap(node);
    flow.name = flow.attrs.get("name");

    const bool input = type == "dataInputAssociation";
    const bool output = type == "dataOutputAssociation";
    std::string owner;
    if (input || output) {
      const std::uint32_t ownerNode =
          nearestAncestor(node, [](std::string_view n) { return isShapeType(n); });
      if (ownerNode != kNoXmlNode) owner = nodeId(ownerNode);
    }
    const bool owned = !owner.empty();
    const auto end = [&](std::string_view attribute, bool ownerEnd) -> std::string {
      if (const std::string* value = nonEmpty(flow.attrs, attribute)) return *value;
      if (owned && ownerEnd) return owner;
      return std::string(firstText(node, attribute).value_or(std::string_view()));
    };
    flow.sourceRef = end("sourceRef", output);
    flow.targetRef = end("targetRef", input);
    flow.endsAsRead = input || output;
    if (owned) {
      flow.parentActivityRef = owner;
      // The owner's end as the file names it: a data input or output of the owner.
      const std::string_view ownerEnd = input ? "targetRef" : "sourceRef";
      if (!flow.attrs.contains(ownerEnd)) {
        const std::string_view named = firstText(node, ownerEnd).value_or(std::string_view());
        if (!named.empty() && named != owner) flow.ownerEndRef = std::string(named);
      }
    }
    flow.containerId = containerOf(node);
    if (KeptContentReader::mayNeedCanonicalising(flow.attrs)) kept_.canonicalise(node, flow.attrs);
    taken_[node] = 1;
    flowNodes_.push_back(node);

    di_.readEdge(flow.id, flow.waypoints, flow.labelBounds, flow.di);

    const FlowRecord& stored = model_.appendFlow(std::move(flow));
    if (owned) return;
    if (ElementRecord* from = model_.element(stored.sourceRef)) from->outgoing.push_back(stored.id);
    if (ElementRecord* to = model_.element(stored.targetRef)) to->incoming.push_back(stored.id);
  }

  // An element's incoming and outgoing flows in the order its own incoming and outgoing lists
  // name them, then those the lists leave out in the order the flows were read: the lists are
  // written in that order, so the next reading gives the same order wherever the flows stand.
  void orderConnectionsAsListed() {
    std::vector<std::string_view> listedIn, listedOut;
    for (std::size_t r = 0; r < recordNodes_.size(); ++r) {
      const std::uint32_t node = recordNodes_[r];
      listedIn.clear();
      listedOut.clear();
      for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child)) {
        const std::string_view local = tree_.localName(child);
        if (local == "incoming") listedIn.push_back(tree_.text(child));
        if (local == "outgoing") listedOut.push_back(tree_.text(child));
      }
      ElementRecord& e = model_.elements[r];
      orderAsListed(e.incoming, listedIn);
      orderAsListed(e.outgoing, listedOut);
    }
  }

  static void orderAsListed(std::vector<std::string>& flows, const std::vector<std::string_view>& listed) {
    if (flows.size() < 2 || listed.empty()) return;
    std::vector<std::string> ordered;
    ordered.reserve(flows.size());
    std::vector<char> placed(flows.size(), 0);
    // List texts are read trimmed, so an id with white space around it matches its trimmed text.
    const auto trimmed = [](std::string_view id) {
      const std::size_t first = id.find_first_not_of(" \t\r\n");
      if (first == std::string_view::npos) return std::string_view();
      return id.substr(first, id.find_last_not_of(" \t\r\n") - first + 1);
    };
    for (std::string_view ref : listed) {
      for (std::size_t i = 0; i < flows.size(); ++i) {
        if (placed[i] || (flows[i] != ref && trimmed(flows[i]) != ref)) continue;
        placed[i] = 1;
        ordered.push_back(std::move(flows[i]));
        break;
      }
    }
    for (std::size_t i = 0; i < flows.size(); ++i)
      if (!placed[i]) ordered.push_back(std::move(flows[i]));
    flows = std::move(ordered);
  }

  void readDefinitions() {
    for (std::uint32_t i = 0; i < tree_.nodes.size(); ++i) {
      if (tree_.localName(i) != "definitions") continue;
      if (const std::string_view id = tree_.attributeValue(i, "id"); !id.empty()) model_.definitionsId = id;
      if (const std::string_view ns = tree_.attributeValue(i, "targetNamespace"); !ns.empty())
        model_.targetNamespace = ns;
      definitionsNode_ = i;
      return;
    }
  }

  // ----- diagrams and planes ---------------------------------------------------------------

  // Every BPMNDiagram among the definitions' children becomes a plane record, in file order,
  // with its attributes, its plane's attributes and its other children kept.
  void readDiagrams() {
    if (definitionsNode_ == kNoXmlNode) return;
    const std::vector<std::uint32_t>& planeNodes = di_.planeNodes();
    planePosition_.assign(planeNodes.size(), kNoPosition);
    const std::uint32_t root = definitionsNode_;
    for (std::uint32_t child = root + 1; child < tree_.nodes[root].end; child = tree_.nextSibling(child)) {
      if (tree_.localName(child) != "BPMNDiagram") continue;
      const std::size_t position = model_.planes.size();
      model_.planes.push_back(readDiagram(child));
      for (std::size_t k = 0; k < planeNodes.size(); ++k)
        if (planeNodes[k] > child && planeNodes[k] < tree_.nodes[child].end) planePosition_[k] = position;
    }
  }

  DiagramPlane readDiagram(std::uint32_t diagram) {
    DiagramPlane plane;
    plane.diagramAttrs = kept_.attributes(diagram);
    plane.diagramId = plane.diagramAttrs.get("id");
    plane.diagramAttrs.erase("id");
    if (plane.diagramId.empty()) plane.diagramId = countedId("BPMNDiagram");
    bool planeRead = false;
    for (std::uint32_t child = diagram + 1; child < tree_.nodes[diagram].end; child = tree_.nextSibling(child)) {
      const bool isPlane = tree_.localName(child) == "BPMNPlane";
      if (isPlane && !planeRead) {
        readPlane(child, plane);
        planeRead = true;
        continue;
      }
      // A diagram has one plane: the shapes and edges of records on a second one join the
      // first, and the rest of it stays where it was.
      const auto skip = [&](std::uint32_t n) { return isPlane && tree_.nodes[n].parent == child && drawsRecord(n); };
      if (std::optional<XmlFragment> fragment = kept_.fragment(child, skip))
        plane.diagramContent.push_back(std::move(*fragment));
    }
    return plane;
  }

  void readPlane(std::uint32_t node, DiagramPlane& plane) {
    plane.attrs = kept_.attributes(node);
    plane.id = plane.attrs.get("id");
    plane.bpmnElement = plane.attrs.get("bpmnElement");
    plane.attrs.erase("id");
    plane.attrs.erase("bpmnElement");
    if (plane.id.empty()) plane.id = countedId("BPMNPlane");
    // What the plane holds beyond the shapes and edges of records stays with it: shapes and
    // edges drawing nothing the model holds, extensions.
    const auto keepAll = [](std::uint32_t) { return false; };
    for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child)) {
      if (drawsRecord(child)) continue;
      if (std::optional<XmlFragment> fragment = kept_.fragment(child, keepAll))
        plane.content.push_back(std::move(*fragment));
    }
  }

  // Whether the node is the shape or edge an element or flow record was read from.
  bool drawsRecord(std::uint32_t node) const {
    const std::string_view local = tree_.localName(node);
    if (local != "BPMNShape" && local != "BPMNEdge") return false;
    if (!di_.isChosen(node)) return false;
    const std::string_view drawn = tree_.attributeValue(node, "bpmnElement");
    return local == "BPMNShape" ? model_.element(drawn) != nullptr : model_.flow(drawn) != nullptr;
  }

  // The id of the plane record holding the plane at this position of the interchange, or empty.
  std::string_view planeIdAt(std::uint32_t planeNode) const {
    if (planeNode == DiagramInterchange::kNoPlane || planeNode >= planePosition_.size()) return {};
    const std::size_t position = planePosition_[planeNode];
    return position == kNoPosition ? std::string_view() : std::string_view(model_.planes[position].id);
  }

  // Records drawn on a plane other than the main one name it; so do drawn children of
  // subprocesses, and flows drawn elsewhere than their source, whose planes would otherwise be
  // taken from their parents.
  void assignPlanes() {
    if (model_.planes.size() < 2) return;
    const PlaneLookup planes(model_);
    const std::string_view main = planes.mainPlane();
    for (ElementRecord& e : model_.elements) {
      const std::string_view drawnOn = planeIdAt(di_.shapePlane(e.id));
      if (drawnOn.empty()) continue;
      if (drawnOn != main || e.parentSubprocessId) e.planeId = drawnOn;
    }
    for (FlowRecord& flow : model_.flows) {
      const std::string_view drawnOn = planeIdAt(di_.edgePlane(flow.id));
      if (!drawnOn.empty() && drawnOn != planes.planeOf(flow)) flow.planeId = drawnOn;
    }
  }

  // ----- what the editor does not interpret ------------------------------------------------

  // Whether kept content leaves the node out: it is read as a record, or repeats one.
  bool taken(std::uint32_t node) const { return taken_[node] != 0 || repeat_[node] != 0; }

  // The node's child elements that nothing else reads, as fragments; `interpreted` names the
  // children the record already stands for.
  template <typename Interpreted>
  XmlFragments keptChildren(std::uint32_t node, Interpreted interpreted) {
    XmlFragments kept;
    const auto skip = [this](std::uint32_t n) { return taken(n); };
    for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child)) {
      if (taken(child)) continue;
      const std::string_view local = tree_.localName(child);
      if ((typeIndex(local) != kNotAType && !contentByPlace_[child]) || interpreted(local)) continue;
      if (std::optional<XmlFragment> fragment = kept_.fragment(child, skip)) kept.push_back(std::move(*fragment));
    }
    return kept;
  }

  void keepContent() {
    for (std::size_t r = 0; r < recordNodes_.size(); ++r) keepElementContent(model_.elements[r], recordNodes_[r]);
    for (std::size_t f = 0; f < flowNodes_.size(); ++f) keepFlowContent(model_.flows[f], flowNodes_[f]);
    if (definitionsNode_ != kNoXmlNode) keepRootContent(definitionsNode_);
  }

  void keepElementContent(ElementRecord& record, std::uint32_t node) {
    if (tree_.nodes[node].end == node + 1) return;  // no children
    const std::string_view type = record.type;
    bool firstText = true;
    record.extraContent = keptChildren(node, [&](std::string_view local) {
      if (local == "incoming" || local == "outgoing") return true;
      if (isEventDefinitionName(local)) return !hasNoEventDefinitions(type);
      if (type == "lane") return local == "flowNodeRef" || local == "childLaneSet";
      if (laneSetNameOf(type) == "laneSet") return local == "laneSet";
      if (type == "textAnnotation" && local == "text" && firstText) {
        firstText = false;
        return true;
      }
      return false;
    });
    const std::string_view setName = laneSetNameOf(type);
    if (!setName.empty()) {
      const std::uint32_t first = firstChildNamed(node, setName);
      if (first != kNoXmlNode && type != "transaction" && type != "subProcess")
        record.laneSetId = tree_.attributeValue(first, "id");
      for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child))
        if (tree_.localName(child) == setName && !taken(child)) keepLaneSet(record, child, setName);
    }
    if (record.eventDefinitions.empty()) return;
    const auto skip = [this](std::uint32_t n) { return taken(n); };
    std::size_t index = 0;
    for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child)) {
      if (!isEventDefinitionName(tree_.localName(child))) continue;
      EventDefinitionRecord& definition = record.eventDefinitions[index++];
      if (KeptContentReader::mayNeedCanonicalising(definition.attrs)) kept_.canonicalise(child, definition.attrs);
      for (std::uint32_t inner = child + 1; inner < tree_.nodes[child].end; inner = tree_.nextSibling(inner))
        if (taken(inner)) {
          continue;  // read as an element or flow of its own, or a repeat of one
        } else if (std::optional<XmlFragment> fragment = kept_.fragment(inner, skip))
          definition.content.push_back(std::move(*fragment));
    }
  }

  // The lane sets an element of this type holds: "laneSet" for processes and subprocesses,
  // "childLaneSet" for lanes; empty for any other type.
  static std::string_view laneSetNameOf(std::string_view type) {
    if (type == "process" || type == "subProcess" || type == "transaction") return "laneSet";
    return type == "lane" ? "childLaneSet" : std::string_view();
  }

  // A lane set of a process, subprocess or lane, kept with it as a fragment of the set's name
  // (in the BPMN namespace whatever prefix the file used) that saving writes as the set itself:
  // its attributes, its id (one made for it when its lanes need one to name it by), and what it
  // holds besides its lanes (a name, documentation, extensions). Lanes, read or not, and repeats
  // of read elements' ids are left out, as in any kept content.
  void keepLaneSet(ElementRecord& owner, std::uint32_t laneSet, std::string_view setName) {
    const auto skip = [this, laneSet](std::uint32_t n) {
      if (taken(n)) return true;
      const std::string_view local = tree_.localName(n);
      return tree_.nodes[n].parent == laneSet &&
             ((typeIndex(local) != kNotAType && !contentByPlace_[n]) || local == "lane");
    };
    XmlFragment set = kept_.fragment(laneSet, skip).value_or(XmlFragment{});
    if (set.name.empty()) set.attrs = kept_.attributes(laneSet);
    set.name = "bpmn:" + std::string(setName);
    set.text.clear();
    set.tail.clear();
    set.attrs.erase("id");
    std::string key(tree_.attributeValue(laneSet, "id"));
    if (auto made = madeLaneSetIds_.find(laneSet); key.empty() && made != madeLaneSetIds_.end())
      key = made->second;
    if (!key.empty()) {
      AttributeMap attrs;
      attrs.set("id", std::move(key));
      attrs.merge(set.attrs);
      set.attrs = std::move(attrs);
    }
    owner.extraContent.push_back(std::move(set));
  }

  // A data association's sourceRef and targetRef children are kept as the other children are, so
  // that saving writes exactly those it had.
  void keepFlowContent(FlowRecord& flow, std::uint32_t node) {
    if (tree_.nodes[node].end == node + 1) return;
    flow.extraContent = keptChildren(node, [](std::string_view) { return false; });
  }

  void keepRootContent(std::uint32_t root) {
    for (std::uint32_t a = tree_.nodes[root].firstAttribute; a < tree_.nodes[root].lastAttribute; ++a) {
      const std::string_view name = tree_.view(tree_.attributes[a].name);
      if (name == "id" || name == "targetNamespace" || name == "xmlns" || name.starts_with("xmlns:")) continue;
      AttributeMap one;
      one.set(name, std::string(tree_.view(tree_.attributes[a].value)));
      kept_.canonicalise(root, one);
      model_.rootAttrs.merge(one);
    }
    model_.rootContent = keptChildren(root, [](std::string_view local) { return local == "BPMNDiagram"; });
  }

  // Declarations in a fixed order, whatever order the content needed them in.
  void sortNamespaces() {
    std::sort(model_.namespaces.begin(), model_.namespaces.end(),
              [](const NamespaceDeclaration& a, const NamespaceDeclaration& b) { return a.prefix < b.prefix; });
  }

  const XmlTree& tree_;
  DiagramModel& model_;
  DiagramInterchange di_;
  KeptContentReader kept_;
  std::array<std::vector<std::uint32_t>, allTypes.size()> byType_;
  std::vector<std::int32_t> recordOf_;      // node -> index in model.elements
  std::vector<std::uint32_t> recordNodes_;  // index in model.elements -> node (read elements only)
  std::vector<char> taken_;                 // node -> read as an element or flow record
  std::vector<char> repeat_;                // node -> repeats the id of an element or flow read before it
  std::vector<char> contentByPlace_;        // node -> of a read type, but content where it stands
  std::vector<std::uint32_t> flowNodes_;    // index in model.flows -> node
  std::uint32_t definitionsNode_ = kNoXmlNode;
  static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
  std::vector<std::size_t> planePosition_;  // plane node of the interchange -> index in model.planes
  std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>> nodesById_;
  bool nodesByIdKnown_ = false;
  IdSet fileIds_;
  bool fileIdsKnown_ = false;
  std::unordered_map<std::string, std::size_t> nextCount_;
  std::unordered_map<std::uint32_t, std::string> madeLaneSetIds_;  // lane set node -> id made for it
};

}  // namespace

DiagramModel readBpmnDocument(std::string_view text, const ReadBpmnOptions& options) {
  if (options.checked) checkTextBeforeParsing(text);
  if (text.empty()) throw ImportError(kMissingXmlMessage);
  XmlTree tree = parseXmlTree(text, kTextElements, kStructureElements,
                              options.checked ? XmlNamespaces::checked : XmlNamespaces::ignored);
  if (options.checked) checkParsedDocument(tree);
  resolveOwnReferences(tree);
  DiagramModel model;
  if (options.id) model.id = *options.id;
  model.xml = std::string(text);
  model.meta.source = options.source;
  Reader(tree, model).run();
  readDiagramColors(model);
  return model;
}

}  // namespace varno
