#include "editor/model/bpmn_writer.h"

#include "editor/model/bpmn_writer_di.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/model/container_orientation.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"
#include "editor/model/event_definitions.h"
#include "editor/model/kept_content_writer.h"
#include "base/xml_writing.h"

namespace varno {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// The kept fragments that stand for lane sets (ElementRecord::laneSetRef).
constexpr std::string_view kLaneSetTag = "bpmn:laneSet";
constexpr std::string_view kChildLaneSetTag = "bpmn:childLaneSet";


bool isSubprocessType(std::string_view type) { return type == "subProcess" || type == "transaction"; }

// Where a kept child element goes among the children the writer writes itself, so that a saved
// element lists its children in the order the BPMN schema gives them.
enum class KeptSlot {
  Leading,             // what every element may hold before its own children: documentation, extensions
  BeforeAssociations,  // an activity's or event's data interface, after its incoming and outgoing flows
  BeforeDefinitions,   // an event's data sets, an activity's performers and loop, before a subprocess's children
  Rest,
};

KeptSlot keptSlot(const XmlFragment& fragment) {
  static const std::unordered_map<std::string_view, KeptSlot> slots = {
      {"documentation", KeptSlot::Leading},
      {"extensionElements", KeptSlot::Leading},
      {"auditing", KeptSlot::Leading},
      {"monitoring", KeptSlot::Leading},
      {"categoryValueRef", KeptSlot::Leading},
      {"ioSpecification", KeptSlot::BeforeAssociations},
      {"property", KeptSlot::BeforeAssociations},
      {"dataInput", KeptSlot::BeforeAssociations},
      {"dataOutput", KeptSlot::BeforeAssociations},
      {"inputSet", KeptSlot::BeforeDefinitions},
      {"outputSet", KeptSlot::BeforeDefinitions},
      {"resourceRole", KeptSlot::BeforeDefinitions},
      {"performer", KeptSlot::BeforeDefinitions},
      {"humanPerformer", KeptSlot::BeforeDefinitions},
      {"potentialOwner", KeptSlot::BeforeDefinitions},
      {"standardLoopCharacteristics", KeptSlot::BeforeDefinitions},
      {"multiInstanceLoopCharacteristics", KeptSlot::BeforeDefinitions},
  };
  const std::string_view name = fragment.name;
  if (!name.starts_with("bpmn:")) return KeptSlot::Rest;
  const auto it = slots.find(name.substr(5));
  return it == slots.end() ? KeptSlot::Rest : it->second;
}

bool isLeading(const XmlFragment& fragment) { return keptSlot(fragment) == KeptSlot::Leading; }

// What a process holds before its lane set: the leading children and its data interface.
bool isProcessHead(const XmlFragment& fragment) {
  if (isLeading(fragment)) return true;
  const std::string_view name = fragment.name;
  return name == "bpmn:supportedInterfaceRef" || name == "bpmn:ioSpecification" || name == "bpmn:ioBinding" ||
         name == "bpmn:property";
}

bool isRootHead(const XmlFragment& fragment) {
  return fragment.name == "bpmn:import" || fragment.name == "bpmn:extension";
}

// Pools, lanes, processes and collaborations are written in their own places, never as flow
// elements.
bool isFrameType(std::string_view type) {
  return type == "participant" || type == "lane" || type == "process" || type == "collaboration";
}

// Turns parent links into a forest: in every cycle the member earliest in the model loses its
// parent, so following parents from any record always ends at a root.
void breakParentCycles(std::vector<std::size_t>& parent) {
  enum : char { kUnvisited, kOnPath, kDone };
  std::vector<char> state(parent.size(), kUnvisited);
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < parent.size(); ++start) {
    if (state[start] != kUnvisited) continue;
    path.clear();
    std::size_t at = start;
    while (at != kNone && state[at] == kUnvisited) {
      state[at] = kOnPath;
      path.push_back(at);
      at = parent[at];
    }
    if (at != kNone && state[at] == kOnPath) {
      const auto cycleStart = std::find(path.begin(), path.end(), at);
      parent[*std::min_element(cycleStart, path.end())] = kNone;
    }
    for (std::size_t member : path) state[member] = kDone;
  }
}

// One subprocess whose children are being written.
struct OpenSubprocess {
  std::size_t element;
  int level;
  std::size_t contentStart;  // where its child lines begin in the output
  std::vector<std::size_t> children;
  std::size_t next = 0;
};

class BpmnTextWriter {
 public:
  explicit BpmnTextWriter(const DiagramModel& model) : model_(model), prefixes_(model.namespaces) {}

  std::string write() {
    prepare();
    xml_.text.reserve(estimatedSize());
    xml_.text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    writeDefinitionsStart();

    // Imports and extensions come first, relationships after the diagrams.
    const auto isRelationship = [](const XmlFragment& f) { return f.name == "bpmn:relationship"; };
    writeFragmentsIf(model_.rootContent, 1, isRootHead);
    for (std::size_t c = 0; c < collaborations_.size(); ++c) writeCollaboration(c);
    for (std::size_t p = 0; p < processes_.size(); ++p) writeProcess(p);

    writeFragmentsIf(model_.rootContent, 1, [&](const XmlFragment& f) { return !isRootHead(f) && !isRelationship(f); });
    writeDiagramPart(xml_, model_, prefixes_,
                     {.shapeOrder = shapeOrder_,
                      .edgeOrder = edgeOrder_,
                      .computedMainElement = hasPool() ? collaborations_.front().id : processes_.front().id,
                      .hasPool = hasPool(),
                      .keptNames = keptNames_});
    writeFragmentsIf(model_.rootContent, 1, isRelationship);
    xml_.text += "</bpmn:definitions>\n";
    return std::move(xml_.text);
  }

 private:
  // ----- preparation -------------------------------------------------------------------------

  std::size_t indexOfElement(std::string_view id) const {
    auto it = model_.elementsById.find(id);
    if (it == model_.elementsById.end() || it->second >= model_.elements.size()) return kNone;
    return it->second;
  }

  // The index of the element named by `parentId` when it is of a type accepted by `isParent`
  // and is not the record itself; otherwise none.
  template <typename Accept>
  std::size_t parentIndex(std::size_t self, const std::optional<std::string>& parentId,
                          Accept isParent) const {
    if (!parentId || parentId->empty()) return kNone;
    const std::size_t parent = indexOfElement(*parentId);
    if (parent == kNone || parent == self || !isParent(model_.elements[parent])) return kNone;
    return parent;
  }

  void prepare() {
    const auto& elements = model_.elements;
    const std::size_t count = elements.size();
    subprocessParent_.assign(count, kNone);
    laneParent_.assign(count, kNone);
    for (std::size_t i = 0; i < count; ++i) {
      subprocessParent_[i] = parentIndex(i, elements[i].parentSubprocessId,
                                         [](const ElementRecord& p) { return isSubprocessType(p.type); });
      if (elements[i].category == Category::Lane)
        laneParent_[i] = parentIndex(i, elements[i].parentLaneId,
                                     [](const ElementRecord& p) { return p.category == Category::Lane; });
    }
    // A parent that is gone (or a loop of parents) puts the record where its parent stood: at the
    // top level, so nothing is left out of the file.
    breakParentCycles(subprocessParent_);
    breakParentCycles(laneParent_);
    childrenOf_.assign(count, {});
    childLanesOf_.assign(count, {});
    subprocessLanes_.assign(count, {});
    laneSubprocess_.assign(count, kNone);
    for (std::size_t i = 0; i < count; ++i) {
      if (subprocessParent_[i] != kNone) childrenOf_[subprocessParent_[i]].push_back(i);
      if (laneParent_[i] != kNone) childLanesOf_[laneParent_[i]].push_back(i);
      // A top-level lane read in a subprocess's lane set stays there while the subprocess does.
      if (elements[i].category != Category::Lane || laneParent_[i] != kNone ||
          elements[i].laneSubprocessId.empty())
        continue;
      const std::size_t holder = indexOfElement(elements[i].laneSubprocessId);
      if (holder == kNone || holder == i || !isSubprocessType(elements[holder].type) ||
          elements[holder].definedInContent)
        continue;
      laneSubprocess_[i] = holder;
      subprocessLanes_[holder].push_back(i);
    }

    ownedAssociations_.assign(count, {});
    for (std::size_t f = 0; f < model_.flows.size(); ++f) {
      const FlowRecord& flow = model_.flows[f];
      if (flow.type == "dataInputAssociation" || flow.type == "dataOutputAssociation") {
        if (flow.parentActivityRef.empty()) continue;
        const std::size_t owner = indexOfElement(flow.parentActivityRef);
        if (owner == kNone) continue;
        ownedAssociations_[owner].push_back(f);
        if (!flow.endsAsRead) madeOwnedAssociations_.insert(flow.id);
      } else if (flow.type == "sequenceFlow" || flow.type == "association") {
        connectionsBySource_[flow.sourceRef].push_back(f);
        if (indexOfElement(flow.sourceRef) == kNone) looseSourceFlows_.push_back(f);
      }
    }
    elementWritten_.assign(count, false);
    flowWritten_.assign(model_.flows.size(), false);
    for (const ElementRecord& e : model_.elements)
      if (e.definedInContent) keptNames_.emplace(e.id, KeptName{e.type, &e.name});
    assignProcesses();
  }

  // ----- processes -----------------------------------------------------------------------------

  // Every process of the model is written as its own process; a model without one gets one.
  void findProcesses() {
    for (std::size_t i = 0; i < model_.elements.size(); ++i) {
      const ElementRecord& e = model_.elements[i];
      if (e.type != "process" || e.id.empty() || processIndex_.count(e.id)) continue;
      processIndex_.emplace(e.id, processes_.size());
      processes_.push_back({e.id, i});
    }
    if (processes_.empty()) {
      processes_.push_back({chooseProcessId(), kNone});
      processIndex_.emplace(processes_.front().id, 0);
    }
  }

  // Every collaboration of the model is written as its own; a model without one gets one.
  void findCollaborations() {
    for (std::size_t i = 0; i < model_.elements.size(); ++i) {
      const ElementRecord& e = model_.elements[i];
      if (e.type != "collaboration" || e.id.empty() || collaborationIndex_.count(e.id)) continue;
      collaborationIndex_.emplace(e.id, collaborations_.size());
      collaborations_.push_back({e.id, i});
    }
    if (collaborations_.empty()) collaborations_.push_back({std::string(kWriterCollaborationId), kNone});
  }

  // The collaboration a pool or message flow is written in: the one it was read in, else the first.
  std::size_t collaborationOf(std::string_view containerId) const {
    if (collaborations_.size() == 1 || containerId.empty()) return 0;
    auto it = collaborationIndex_.find(containerId);
    return it == collaborationIndex_.end() ? 0 : it->second;
  }

  void writeCollaboration(std::size_t c) {
    const WrittenProcess& collaboration = collaborations_[c];
    const ElementRecord* record =
        collaboration.element == kNone ? nullptr : &model_.elements[collaboration.element];
    xml_.startTag(1, "bpmn:collaboration");
    xml_.attribute("id", collaboration.id);
    if (record) writeNameAndKept(*record);
    xml_.text += ">\n";
    const std::size_t blockStart = xml_.text.size();
    if (record) writeFragmentsIf(record->extraContent, 2, isLeading);
    writeParticipants(c);
    writeMessageFlows(c);
    if (record) writeFragmentsIf(record->extraContent, 2, [](const XmlFragment& f) { return !isLeading(f); });
    closeBlock(blockStart);
    xml_.endTag(1, "bpmn:collaboration");
  }

  // The written process named by this id, or kNone.
  std::size_t processNamed(std::string_view id) const {
    if (id.empty()) return kNone;
    auto it = processIndex_.find(id);
    return it == processIndex_.end() ? kNone : it->second;
  }

  // The process of the pool that holds this point (the smallest such pool), or kNone.
  std::size_t processOfPoolAt(const Point& point) const {
    std::size_t best = kNone;
    double bestArea = 0;
    for (std::size_t pool : pools_) {
      const ElementRecord& p = model_.elements[pool];
      if (!p.bounds.contains(point)) continue;
      const std::size_t process = processNamed(p.processRef.value_or(""));
      if (process == kNone) continue;
      const double area = p.bounds.width * p.bounds.height;
      if (best == kNone || area < bestArea) {
        best = process;
        bestArea = area;
      }
    }
    return best;
  }

  // The process called by the call activity the element was made in (drilled into it), or kNone.
  std::size_t processCalledByParent(const ElementRecord& e) const {
    if (!e.parentSubprocessId) return kNone;
    const std::size_t parent = indexOfElement(*e.parentSubprocessId);
    if (parent == kNone || model_.elements[parent].type != "callActivity") return kNone;
    const std::string* called = model_.elements[parent].attrs.find("calledElement");
    return called ? processNamed(*called) : kNone;
  }

  // The process a top-level element or lane is written in: the one it was read in, else the one
  // its call activity calls, else the one of the pool it stands in, else the first.
  std::size_t processOfElement(std::size_t index) const {
    const ElementRecord& e = model_.elements[index];
    if (std::size_t p = processNamed(e.containerId); p != kNone) return p;
    if (std::size_t p = processCalledByParent(e); p != kNone) return p;
    if (e.parentPoolId) {
      const std::size_t pool = indexOfElement(*e.parentPoolId);
      if (pool != kNone && model_.elements[pool].processRef)
        if (std::size_t p = processNamed(*model_.elements[pool].processRef); p != kNone) return p;
    }
    if (!pools_.empty())
      if (std::size_t p = processOfPoolAt(e.bounds.center()); p != kNone) return p;
    return 0;
  }

  void assignProcesses() {
    findCollaborations();
    findProcesses();
    for (std::size_t i = 0; i < model_.elements.size(); ++i)
      if (model_.elements[i].category == Category::Pool) pools_.push_back(i);
    const std::size_t count = model_.elements.size();
    processOf_.assign(count, 0);
    if (processes_.size() > 1) assignToProcesses();
    // What each process writes, in model order.
    elementsOf_.assign(processes_.size(), {});
    lanesOf_.assign(processes_.size(), {});
    flowsOf_.assign(processes_.size(), {});
    for (std::size_t i = 0; i < count; ++i) {
      if (model_.elements[i].category == Category::Lane && laneParent_[i] == kNone &&
          laneSubprocess_[i] == kNone)
        lanesOf_[processOf_[i]].push_back(i);
      if (subprocessParent_[i] == kNone) elementsOf_[processOf_[i]].push_back(i);
    }
    for (std::size_t f = 0; f < model_.flows.size(); ++f) {
      const FlowRecord& flow = model_.flows[f];
      if (flow.type == "sequenceFlow" || flow.type == "association") flowsOf_[processOfFlow(flow)].push_back(f);
    }
  }

  void assignToProcesses() {
    const std::size_t count = model_.elements.size();
    // Top-level records first; records inside a subprocess or below a lane go with their root.
    std::vector<char> done(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (subprocessParent_[i] != kNone || laneParent_[i] != kNone) continue;
      processOf_[i] = processOfElement(i);
      done[i] = 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (done[i]) continue;
      std::size_t root = i;
      for (std::size_t guard = 0; guard <= count; ++guard) {
        const std::size_t up = subprocessParent_[root] != kNone ? subprocessParent_[root] : laneParent_[root];
        if (up == kNone) break;
        root = up;
      }
      processOf_[i] = processOf_[root];
    }
  }

  // The process a top-level flow is written in: the one it was read in, else its source's, else
  // its target's.
  std::size_t processOfFlow(const FlowRecord& flow) const {
    if (processes_.size() == 1) return 0;
    if (std::size_t p = processNamed(flow.containerId); p != kNone) return p;
    if (std::size_t source = indexOfElement(flow.sourceRef); source != kNone) return processOf_[source];
    if (std::size_t target = indexOfElement(flow.targetRef); target != kNone) return processOf_[target];
    return 0;
  }

  void writeProcess(std::size_t p) {
    const WrittenProcess& process = processes_[p];
    const ElementRecord* record = process.element == kNone ? nullptr : &model_.elements[process.element];
    xml_.startTag(1, "bpmn:process");
    xml_.attribute("id", process.id);
    if (record && !record->name.empty()) xml_.attribute("name", record->name);
    const std::string* executable = record ? record->attrs.find("isExecutable") : nullptr;
    xml_.attribute("isExecutable", executable ? std::string_view(*executable) : std::string_view("false"));
    if (record) writeKeptAttributes(xml_, record->attrs, prefixes_, "isExecutable");
    xml_.text += ">\n";
    const std::size_t headStart = xml_.text.size();
    if (record) {
      writeFragmentsIf(record->extraContent, 2, isLeading);
      writeFragmentsIf(record->extraContent, 2, [](const XmlFragment& f) { return !isLeading(f) && isProcessHead(f); });
    }
    const bool wroteHead = xml_.text.size() != headStart;
    writeProcessLaneSets(p, record);
    const std::size_t blockStart = xml_.text.size();
    writeFlowElements(p);
    writeTopLevelFlows(p);
    if (record)
      writeFragmentsIf(record->extraContent, 2,
                       [](const XmlFragment& f) { return f.name != kLaneSetTag && !isProcessHead(f); });
    if (!wroteHead) closeBlock(blockStart);
    xml_.endTag(1, "bpmn:process");
  }

  // Room for the whole text at once: the records' share, or, for a model read from a file, about
  // the size of that file (kept content included), whichever is larger.
  std::size_t estimatedSize() const {
    const std::size_t records = 1024 + model_.elements.size() * 360 + model_.flows.size() * 320;
    return std::max(records, model_.xml.size() + model_.xml.size() / 4);
  }

  void writeFragments(const XmlFragments& fragments, int level) {
    if (!fragments.empty()) writeKeptFragments(xml_, fragments, level, prefixes_, keptNames_);
  }

  // Those of the fragments that `which` accepts, in their order.
  void writeFragmentsIf(const XmlFragments& fragments, int level, const std::function<bool(const XmlFragment&)>& which) {
    if (!fragments.empty()) writeKeptFragments(xml_, fragments, level, prefixes_, keptNames_, which);
  }

  void writeFragmentsInSlot(const XmlFragments& fragments, int level, KeptSlot slot) {
    writeFragmentsIf(fragments, level, [slot](const XmlFragment& f) { return keptSlot(f) == slot; });
  }

  // `name` when set, then the attributes kept as read.
  void writeNameAndKept(const ElementRecord& e) {
    if (!e.name.empty()) xml_.attribute("name", e.name);
    writeKeptAttributes(xml_, e.attrs, prefixes_);
  }

  std::string chooseProcessId() const {
    for (const ElementRecord& e : model_.elements)
      if (e.type == "process" && !e.id.empty()) return e.id;
    for (const ElementRecord& e : model_.elements)
      if (e.category == Category::Pool && e.processRef && !e.processRef->empty()) return *e.processRef;
    return std::string(kWriterProcessId);
  }

  bool hasPool() const {
    return std::any_of(model_.elements.begin(), model_.elements.end(),
                       [](const ElementRecord& e) { return e.category == Category::Pool; });
  }

  // ----- blocks ------------------------------------------------------------------------------

  // A block that wrote nothing still leaves one empty line between its tags.
  void closeBlock(std::size_t blockStart) {
    if (xml_.text.size() == blockStart) xml_.text += '\n';
  }

  // Ends an element whose start tag ("...>\n") ends at contentStart: an end tag after its child
  // lines, or, without any, the start tag turned into a self-closing one.
  void finishElement(const ElementRecord& e, int level, std::size_t contentStart) {
    const bool holdsLaneSets = isSubprocessType(e.type);  // written before its children
    writeFragmentsIf(e.extraContent, level + 1, [holdsLaneSets](const XmlFragment& f) {
      return keptSlot(f) == KeptSlot::Rest && !(holdsLaneSets && f.name == kLaneSetTag);
    });
    if (xml_.text.size() == contentStart) {
      xml_.text.resize(contentStart - 2);
      xml_.text += " />\n";
      return;
    }
    xml_.indent(level);
    xml_.text += "</bpmn:";
    xml_.text += e.type;
    xml_.text += ">\n";
  }

  // ----- header --------------------------------------------------------------------------------

  void writeDefinitionsStart() {
    xml_.text += "<bpmn:definitions";
    xml_.attribute("xmlns:bpmn", kBpmnModelNamespace);
    xml_.attribute("xmlns:bpmndi", kBpmnDiNamespace);
    xml_.attribute("xmlns:dc", kDcNamespace);
    xml_.attribute("xmlns:di", kDiNamespace);
    xml_.attribute("xmlns:varno", kVarnoExtensionNamespace);
    for (const NamespaceDeclaration& declared : model_.namespaces) {
      if (declared.prefix.empty() || !isXmlNcName(declared.prefix)) continue;
      xml_.attribute("xmlns:" + declared.prefix, declared.uri);
    }
    xml_.attribute("id", model_.definitionsId.empty() ? std::string_view("Definitions_Varno")
                                                      : std::string_view(model_.definitionsId));
    xml_.attribute("targetNamespace", model_.targetNamespace.empty()
                                          ? kDefaultTargetNamespace
                                          : std::string_view(model_.targetNamespace));
    for (const auto& [name, value] : model_.rootAttrs)
      if (name != "id" && name != "targetNamespace" && !name.starts_with("xmlns") && prefixes_.canWrite(name, true))
        xml_.attribute(name, value);
    xml_.text += ">\n";
  }

  // ----- collaboration -------------------------------------------------------------------------

  void writeParticipants(std::size_t collaboration) {
    for (std::size_t i = 0; i < model_.elements.size(); ++i) {
      const ElementRecord& e = model_.elements[i];
      if (e.type != "participant" || collaborationOf(e.containerId) != collaboration) continue;
      shapeOrder_.push_back(i);
      xml_.startTag(2, "bpmn:participant");
      xml_.attribute("id", e.id);
      if (!e.name.empty()) xml_.attribute("name", e.name);
      if (e.processRef && !e.processRef->empty()) xml_.attribute("processRef", *e.processRef);
      writeKeptAttributes(xml_, e.attrs, prefixes_);
      endWithContent(e.extraContent, 2, "bpmn:participant");
    }
  }

  // Closes a start tag: self-closing without kept content, else the content and an end tag.
  void endWithContent(const XmlFragments& content, int level, std::string_view tag) {
    if (content.empty()) {
      xml_.text += " />\n";
      return;
    }
    xml_.text += ">\n";
    writeFragments(content, level + 1);
    xml_.endTag(level, tag);
  }

  void writeMessageFlows(std::size_t collaboration) {
    for (std::size_t f = 0; f < model_.flows.size(); ++f) {
      const FlowRecord& flow = model_.flows[f];
      if (flow.type == "messageFlow" && collaborationOf(flow.containerId) == collaboration) writeFlowLine(2, f);
    }
  }

  void writeFlowLine(int level, std::size_t index) {
    flowLine(level, model_.flows[index]);
    edgeOrder_.push_back(index);
  }

  void flowLine(int level, const FlowRecord& flow) {
    xml_.indent(level);
    xml_.text += "<bpmn:";
    xml_.text += flow.type;
    xml_.attribute("id", flow.id);
    if (!flow.name.empty()) xml_.attribute("name", flow.name);
    if (!flow.sourceRef.empty()) xml_.attribute("sourceRef", flow.sourceRef);
    if (!flow.targetRef.empty()) xml_.attribute("targetRef", flow.targetRef);
    writeKeptAttributes(xml_, flow.attrs, prefixes_);
    if (flow.extraContent.empty()) {
      xml_.text += " />\n";
      return;
    }
    xml_.text += ">\n";
    writeFragments(flow.extraContent, level + 1);
    xml_.indent(level);
    xml_.text += "</bpmn:";
    xml_.text += flow.type;
    xml_.text += ">\n";
  }

  // ----- lanes ---------------------------------------------------------------------------------

  // One lane set to write: the set as kept (null for one saving makes) and its lanes.
  struct LaneSetToWrite {
    const XmlFragment* kept = nullptr;
    std::vector<std::size_t> lanes;
  };

  // The lane sets a process or subprocess (`laneSet`) or a lane (`childLaneSet`) holds, in the
  // order read, each with those of `lanes` it holds in model order: a lane goes to the set its
  // laneSetRef names, else to the first. A holder with lanes and no set gets one (kept null).
  std::vector<LaneSetToWrite> laneSetsOf(const ElementRecord* holder, std::string_view tag,
                                         const std::vector<std::size_t>& lanes) const {
    std::vector<LaneSetToWrite> sets;
    if (holder)
      for (const XmlFragment& fragment : holder->extraContent)
        if (fragment.name == tag) sets.push_back({&fragment, {}});
    if (sets.empty()) {
      if (!lanes.empty()) sets.push_back({nullptr, lanes});
      return sets;
    }
    for (std::size_t lane : lanes) {
      const std::string& ref = model_.elements[lane].laneSetRef;
      std::size_t at = 0;
      if (!ref.empty())
        for (std::size_t s = 0; s < sets.size(); ++s)
          if (sets[s].kept->attrs.get("id") == ref) {
            at = s;
            break;
          }
      sets[at].lanes.push_back(lane);
    }
    return sets;
  }

  // A lane set's start tag with its attributes as kept (or only `madeId` for one saving makes)
  // and what it held besides its lanes; answers false, after closing the tag, for a set that
  // holds nothing at all.
  bool startLaneSet(int level, std::string_view tag, const LaneSetToWrite& set, std::string_view madeId) {
    xml_.startTag(level, tag);
    if (!set.kept) {
      xml_.attribute("id", madeId);
    } else {
      if (const std::string* id = set.kept->attrs.find("id"); id && !id->empty()) xml_.attribute("id", *id);
      for (const auto& [name, value] : set.kept->attrs)
        if (name != "id" && name != "xmlns" && !name.starts_with("xmlns:") && prefixes_.canWrite(name, true))
          xml_.attribute(name, value);
    }
    if (set.lanes.empty() && (!set.kept || set.kept->children.empty())) {
      xml_.text += " />\n";
      return false;
    }
    xml_.text += ">\n";
    if (set.kept) writeFragments(set.kept->children, level + 1);
    return true;
  }

  // A process's lane sets with its lanes; one saving makes gets the process's lane set id as read,
  // else a fixed one.
  void writeProcessLaneSets(std::size_t process, const ElementRecord* record) {
    for (const LaneSetToWrite& set : laneSetsOf(record, kLaneSetTag, lanesOf_[process])) {
      std::string madeId;
      if (!set.kept) {
        if (record && !record->laneSetId.empty()) {
          madeId = record->laneSetId;
        } else if (unnamedLaneSets_++ == 0) {
          madeId = kWriterLaneSetId;
        } else {
          madeId = std::string(kWriterLaneSetId) + "_" + std::to_string(unnamedLaneSets_);
        }
      }
      if (!startLaneSet(2, "bpmn:laneSet", set, madeId)) continue;
      for (std::size_t root : set.lanes) writeLaneTree(root, 3);
      xml_.endTag(2, "bpmn:laneSet");
    }
  }

  // A subprocess's lane sets with the lanes read in them, before its children.
  void writeSubprocessLaneSets(std::size_t subprocess, int level) {
    const ElementRecord& e = model_.elements[subprocess];
    for (const LaneSetToWrite& set : laneSetsOf(&e, kLaneSetTag, subprocessLanes_[subprocess])) {
      if (!startLaneSet(level, "bpmn:laneSet", set, e.id + "_laneSet")) continue;
      for (std::size_t root : set.lanes) writeLaneTree(root, level + 1);
      xml_.endTag(level, "bpmn:laneSet");
    }
  }

  // The references a lane lists: its laneRefs, less those the file listed only in lanes nested in
  // it while one of those lanes still lists them.
  std::vector<std::string_view> writtenReferences(std::size_t index) const {
    const ElementRecord& lane = model_.elements[index];
    std::vector<std::string_view> refs(lane.laneRefs.begin(), lane.laneRefs.end());
    if (lane.nestedLaneRefs.empty() || childLanesOf_[index].empty()) return refs;
    std::unordered_set<std::string_view> nestedOnly(lane.nestedLaneRefs.begin(), lane.nestedLaneRefs.end());
    std::unordered_set<std::string_view> listedBelow;
    std::vector<std::size_t> pending = childLanesOf_[index];
    while (!pending.empty()) {
      const std::size_t at = pending.back();
      pending.pop_back();
      for (const std::string& ref : model_.elements[at].laneRefs) listedBelow.insert(ref);
      pending.insert(pending.end(), childLanesOf_[at].begin(), childLanesOf_[at].end());
    }
    std::erase_if(
        refs, [&](std::string_view ref) { return nestedOnly.contains(ref) && listedBelow.contains(ref); });
    return refs;
  }

  // One lane and every lane below it, without recursion (lane nesting may be arbitrarily deep). A
  // lane's child lane sets keep the ids they were read with, and what they held besides their
  // lanes; such a set is written even when no lanes are left in it.
  void writeLaneTree(std::size_t root, int rootLevel) {
    struct OpenLane {
      std::size_t lane;
      int level;
      std::vector<LaneSetToWrite> sets;
      std::size_t set = 0;   // the set being written
      std::size_t next = 0;  // its next lane
      bool setOpen = false;
    };
    std::vector<OpenLane> open;
    const auto isChildLaneSet = [](const XmlFragment& f) { return f.name == kChildLaneSetTag; };
    auto begin = [&](std::size_t index, int level) {
      const ElementRecord& lane = model_.elements[index];
      shapeOrder_.push_back(index);
      xml_.startTag(level, "bpmn:lane");
      xml_.attribute("id", lane.id);
      writeNameAndKept(lane);
      xml_.text += '>';
      const std::vector<std::string_view> refs = writtenReferences(index);
      if (refs.empty() && childLanesOf_[index].empty() && lane.extraContent.empty()) {
        xml_.text += "</bpmn:lane>\n";
        return;
      }
      xml_.text += '\n';
      writeFragmentsIf(lane.extraContent, level + 1, isLeading);
      for (std::string_view ref : refs) xml_.textLine(level + 1, "bpmn:flowNodeRef", ref);
      std::vector<LaneSetToWrite> sets = laneSetsOf(&lane, kChildLaneSetTag, childLanesOf_[index]);
      if (sets.empty()) {
        writeFragmentsIf(lane.extraContent, level + 1, [](const XmlFragment& f) { return !isLeading(f); });
        xml_.endTag(level, "bpmn:lane");
        return;
      }
      open.push_back({index, level, std::move(sets)});
    };
    begin(root, rootLevel);
    while (!open.empty()) {
      OpenLane& top = open.back();
      if (top.set < top.sets.size()) {
        const LaneSetToWrite& set = top.sets[top.set];
        if (!top.setOpen) {
          const ElementRecord& lane = model_.elements[top.lane];
          top.setOpen = startLaneSet(top.level + 1, "bpmn:childLaneSet", set,
                                     lane.laneSetId.empty() ? lane.id + "_childLaneSet" : lane.laneSetId);
          if (!top.setOpen) {
            ++top.set;
            continue;
          }
        }
        if (top.next < set.lanes.size()) {
          const std::size_t child = set.lanes[top.next++];
          begin(child, top.level + 2);  // may grow `open`; `top` is not used afterwards
          continue;
        }
        xml_.endTag(top.level + 1, "bpmn:childLaneSet");
        top.setOpen = false;
        top.next = 0;
        ++top.set;
        continue;
      }
      const ElementRecord& lane = model_.elements[top.lane];
      writeFragmentsIf(lane.extraContent, top.level + 1,
                       [&](const XmlFragment& f) { return !isChildLaneSet(f) && !isLeading(f); });
      xml_.endTag(top.level, "bpmn:lane");
      open.pop_back();
    }
  }

  // ----- flow elements -------------------------------------------------------------------------

  void writeFlowElements(std::size_t process) {
    for (std::size_t i : elementsOf_[process]) writeElementTree(i, 2);
  }

  void writeTopLevelFlows(std::size_t process) {
    for (std::string_view type : {"sequenceFlow", "association"}) {
      for (std::size_t f : flowsOf_[process]) {
        if (flowWritten_[f] || model_.flows[f].type != type) continue;
        writeFlowLine(2, f);
        flowWritten_[f] = true;
      }
    }
  }

  // An element and, for subprocesses, everything inside it, without recursion.
  void writeElementTree(std::size_t root, int rootLevel) {
    std::vector<OpenSubprocess> open;
    beginElement(root, rootLevel, open);
    while (!open.empty()) {
      OpenSubprocess& top = open.back();
      if (top.next < top.children.size()) {
        const std::size_t child = top.children[top.next++];
        const int level = top.level + 1;
        beginElement(child, level, open);  // may grow `open`; `top` is not used afterwards
        continue;
      }
      writeInnerFlows(top);
      finishElement(model_.elements[top.element], top.level, top.contentStart);
      open.pop_back();
    }
  }

  // Writes the element's start tag and its own child lines; a subprocess stays open on `open`
  // until its children are written, anything else is finished at once.
  void beginElement(std::size_t index, int level, std::vector<OpenSubprocess>& open) {
    if (elementWritten_[index]) return;
    elementWritten_[index] = true;
    const ElementRecord& e = model_.elements[index];
    if (isFrameType(e.type)) return;
    shapeOrder_.push_back(index);
    if (e.definedInContent) return;  // written where the kept content holds it
    if (e.category == Category::Annotation) {
      writeAnnotation(e, level);
      return;
    }
    xml_.indent(level);
    xml_.text += "<bpmn:";
    xml_.text += e.type;
    elementAttributes(e);
    xml_.text += ">\n";
    const std::size_t contentStart = xml_.text.size();
    writeFragmentsInSlot(e.extraContent, level + 1, KeptSlot::Leading);
    for (const std::string& id : e.incoming)
      if (!isOwnedDataAssociation(id)) xml_.textLine(level + 1, "bpmn:incoming", id);
    for (const std::string& id : e.outgoing)
      if (!isOwnedDataAssociation(id)) xml_.textLine(level + 1, "bpmn:outgoing", id);
    writeFragmentsInSlot(e.extraContent, level + 1, KeptSlot::BeforeAssociations);
    for (std::size_t f : ownedAssociations_[index]) {
      writeDataAssociation(model_.flows[f], level + 1);
      edgeOrder_.push_back(f);
      flowWritten_[f] = true;
    }
    writeFragmentsInSlot(e.extraContent, level + 1, KeptSlot::BeforeDefinitions);
    writeEventDefinitions(e, level + 1);
    if (isSubprocessType(e.type)) {
      writeSubprocessLaneSets(index, level + 1);
      open.push_back({index, level, contentStart, childrenForWriting(index)});
      return;
    }
    finishElement(e, level, contentStart);
  }

  // A data association written inside its owner: the next reading lists it among no element's
  // incoming and outgoing flows, so neither list names it. Only one made in the editor is in
  // those lists.
  bool isOwnedDataAssociation(std::string_view flowId) const {
    return !madeOwnedAssociations_.empty() && madeOwnedAssociations_.contains(flowId);
  }

  void elementAttributes(const ElementRecord& e) {
    xml_.attribute("id", e.id);
    if (!e.name.empty()) xml_.attribute("name", e.name);
    if (e.type == "dataObjectReference")
      if (const std::string* ref = e.attrs.find("dataObjectRef")) xml_.attribute("dataObjectRef", *ref);
    if (e.type == "endEvent" && e.linkUrl && !e.linkUrl->empty()) xml_.attribute("varno:linkUrl", *e.linkUrl);
    if (e.category == Category::Activity || e.category == Category::Gateway ||
        e.category == Category::Subprocess) {
      if (e.defaultFlowId && !e.defaultFlowId->empty()) {
        xml_.attribute("default", *e.defaultFlowId);
      } else if (const std::string* def = e.attrs.find("default"); def && !def->empty()) {
        xml_.attribute("default", *def);
      }
    }
    writeKeptAttributes(xml_, e.attrs, prefixes_);
  }

  void writeAnnotation(const ElementRecord& e, int level) {
    const std::string text = e.name.empty() ? e.attrs.get("text") : e.name;
    xml_.startTag(level, "bpmn:textAnnotation");
    xml_.attribute("id", e.id);
    writeKeptAttributes(xml_, e.attrs, prefixes_, "text");
    if (text.empty() && e.extraContent.empty()) {
      xml_.text += " />\n";
      return;
    }
    xml_.text += ">\n";
    writeFragmentsIf(e.extraContent, level + 1, isLeading);
    if (!text.empty()) xml_.textLine(level + 1, "bpmn:text", text);
    writeFragmentsIf(e.extraContent, level + 1, [](const XmlFragment& f) { return !isLeading(f); });
    xml_.endTag(level, "bpmn:textAnnotation");
  }

  // One element per event definition with its attributes in their stored order and its kept
  // content. Names the written document could not hold are left out so the file always reads back.
  void writeEventDefinitions(const ElementRecord& e, int level) {
    for (const EventDefinitionRecord& definition : e.eventDefinitions) {
      std::string type = definition.type.substr(definition.type.rfind(':') + 1);
      if (type.empty()) continue;
      type[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(type[0])));
      if (!type.ends_with("EventDefinition") || !isXmlNcName(type)) continue;
      const std::string tag = "bpmn:" + type;
      xml_.startTag(level, tag);
      for (const auto& [name, value] : definition.attrs)
        if (prefixes_.canWrite(name, true)) xml_.attribute(name, value);
      endWithContent(definition.content, level, tag);
    }
  }

  // A data association read from a file writes the sourceRef and targetRef children it had (kept
  // with its other children); one made in the editor names the end away from its owner.
  void writeDataAssociation(const FlowRecord& flow, int level) {
    const bool input = flow.type == "dataInputAssociation";
    const std::string_view tag = input ? "bpmn:dataInputAssociation" : "bpmn:dataOutputAssociation";
    xml_.startTag(level, tag);
    xml_.attribute("id", flow.id);
    writeKeptAttributes(xml_, flow.attrs, prefixes_);
    xml_.text += ">\n";
    const std::size_t contentStart = xml_.text.size();
    const auto isEnd = [&flow](const XmlFragment& f) {
      return flow.endsAsRead && (f.name == "bpmn:sourceRef" || f.name == "bpmn:targetRef");
    };
    // The usual content, ends naming one id each and nothing else, is written line by line.
    const bool onlyEnds =
        flow.endsAsRead &&
        std::all_of(flow.extraContent.begin(), flow.extraContent.end(), [&isEnd](const XmlFragment& f) {
          return isEnd(f) && f.attrs.empty() && f.children.empty() && !f.text.empty();
        });
    if (!onlyEnds) writeFragmentsIf(flow.extraContent, level + 1, isLeading);
    if (onlyEnds) {
      for (std::string_view end : {"bpmn:sourceRef", "bpmn:targetRef"})
        for (const XmlFragment& f : flow.extraContent)
          if (f.name == end) xml_.textLine(level + 1, end, f.text);
    } else if (flow.endsAsRead) {
      for (std::string_view end : {"bpmn:sourceRef", "bpmn:targetRef"})
        writeFragmentsIf(flow.extraContent, level + 1, [end](const XmlFragment& f) { return f.name == end; });
    } else if (input) {
      xml_.textLine(level + 1, "bpmn:sourceRef", flow.sourceRef);
      if (!flow.ownerEndRef.empty()) xml_.textLine(level + 1, "bpmn:targetRef", flow.ownerEndRef);
    } else {
      if (!flow.ownerEndRef.empty()) xml_.textLine(level + 1, "bpmn:sourceRef", flow.ownerEndRef);
      xml_.textLine(level + 1, "bpmn:targetRef", flow.targetRef);
    }
    if (!onlyEnds)
      writeFragmentsIf(flow.extraContent, level + 1,
                       [&](const XmlFragment& f) { return !isLeading(f) && !isEnd(f); });
    if (xml_.text.size() == contentStart) {
      xml_.text.resize(contentStart - 2);
      xml_.text += " />\n";
      return;
    }
    xml_.endTag(level, tag);
  }

  // The subprocess's listed children, then every other element placed inside it, in model order.
  std::vector<std::size_t> childrenForWriting(std::size_t subprocess) const {
    std::vector<std::size_t> children;
    std::unordered_set<std::size_t> seen;
    for (const std::string& id : model_.elements[subprocess].subprocessChildren) {
      const std::size_t child = indexOfElement(id);
      if (child == kNone || child == subprocess) continue;
      if (seen.insert(child).second) children.push_back(child);
    }
    for (std::size_t child : childrenOf_[subprocess])
      if (seen.insert(child).second) children.push_back(child);
    return children;
  }

  // Sequence flows and associations between two children of the subprocess that are not written
  // yet, in model order. A flow with one end at a child and the other naming no element (a damaged
  // file) stays inside too, where it was read, so that the next reading keeps the flows' order.
  void writeInnerFlows(const OpenSubprocess& subprocess) {
    if (subprocess.children.empty()) return;
    std::unordered_set<std::string_view> childIds;
    for (std::size_t child : subprocess.children) childIds.insert(model_.elements[child].id);
    std::vector<std::size_t> inner;
    for (std::string_view id : childIds) {
      auto it = connectionsBySource_.find(id);
      if (it == connectionsBySource_.end()) continue;
      for (std::size_t f : it->second) {
        const std::string& target = model_.flows[f].targetRef;
        if (!flowWritten_[f] && (childIds.count(target) || indexOfElement(target) == kNone)) inner.push_back(f);
      }
    }
    for (std::size_t f : looseSourceFlows_)
      if (!flowWritten_[f] && childIds.count(model_.flows[f].targetRef)) inner.push_back(f);
    std::sort(inner.begin(), inner.end());
    for (std::size_t f : inner) {
      writeFlowLine(subprocess.level + 1, f);
      flowWritten_[f] = true;
    }
  }

  // A process or collaboration the document gets, and its record (kNone for one the model does
  // not hold).
  struct WrittenProcess {
    std::string id;
    std::size_t element;
  };

  const DiagramModel& model_;
  DeclaredPrefixes prefixes_;
  XmlLineWriter xml_;
  std::vector<WrittenProcess> processes_;
  std::vector<WrittenProcess> collaborations_;
  IdIndex collaborationIndex_;
  IdIndex processIndex_;  // process id -> index in processes_
  std::vector<std::size_t> processOf_;  // by element index: index in processes_
  std::vector<std::size_t> pools_;
  std::vector<std::vector<std::size_t>> elementsOf_;  // top-level elements by process
  std::vector<std::vector<std::size_t>> lanesOf_;     // top-level lanes by process
  std::vector<std::vector<std::size_t>> flowsOf_;     // sequence flows and associations by process
  int unnamedLaneSets_ = 0;
  std::unordered_map<std::string_view, KeptName> keptNames_;  // elements kept in place
  std::vector<std::size_t> subprocessParent_;  // by element index; kNone at the top level
  std::vector<std::size_t> laneParent_;        // by element index; kNone for top-level lanes
  std::vector<std::vector<std::size_t>> childrenOf_;
  std::vector<std::vector<std::size_t>> childLanesOf_;
  std::vector<std::size_t> laneSubprocess_;                // by element index: the subprocess holding a top-level lane
  std::vector<std::vector<std::size_t>> subprocessLanes_;  // top-level lanes held by each subprocess
  std::vector<std::vector<std::size_t>> ownedAssociations_;  // data associations by owner index
  std::unordered_set<std::string_view> madeOwnedAssociations_;  // ids of those made in the editor
  std::unordered_map<std::string_view, std::vector<std::size_t>> connectionsBySource_;
  // Sequence flows and associations whose source names no element.
  std::vector<std::size_t> looseSourceFlows_;
  std::vector<bool> elementWritten_;
  std::vector<bool> flowWritten_;
  std::vector<std::size_t> shapeOrder_;  // elements in the order the semantic part wrote them
  std::vector<std::size_t> edgeOrder_;   // flows in the order the semantic part wrote them
};

}  // namespace

std::string writeBpmn(const DiagramModel& model) { return BpmnTextWriter(model).write(); }

}  // namespace varno
