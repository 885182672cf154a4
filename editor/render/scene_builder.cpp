// Keeps a drawing up to date node by node. For every element and flow it keeps what the node's
// drawing read (the record's key, the values it looked up elsewhere in the model, its selection
// state); an update compares these with the model and rebuilds only the nodes whose input
// changed, leaving the others where they are.
#include "editor/render/scene_builder.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "editor/geometry/container_snap.h"
#include "editor/render/activity_look.h"
#include "editor/render/node_keys.h"
#include "editor/render/visibility.h"

namespace varno {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// The record layers among the builder's lists: pools, lanes, edges, shapes.
constexpr std::size_t kPools = 0;
constexpr std::size_t kLanes = 1;
constexpr std::size_t kEdges = 2;
constexpr std::size_t kShapes = 3;
constexpr std::size_t kRecordLayers = 4;
constexpr std::size_t kTools = 4;
// More changed elements than this: every flow looks its source up again.
constexpr std::size_t kFewChanges = 16;

struct ElementState {
  ElementKey key;
  // Looked up elsewhere in the model.
  bool expanded = false;
  bool standalone = false;
  bool collection = false;
  Bounds visual;
  // Whether its node reads other records (set where it is drawn).
  bool readsOthers = false;
  // Pools: the place of the record's copy among the pools the lanes are placed in.
  std::size_t poolCopy = kNone;
  // From the view.
  bool selected = false;
  bool connectSource = false;
  // Where its node is: a record layer and a slot in it, kNone when it has none.
  std::size_t layer = kNone;
  std::size_t slot = kNone;
  bool dirty = true;
};

struct FlowState {
  FlowKey key;
  bool isDefault = false;
  bool diamond = false;
  bool selected = false;
  CreateTargetState target = CreateTargetState::None;
  std::size_t slot = kNone;
  bool dirty = true;
};

// Whether an element id is selected, answered without a scan for large selections.
class SelectionLookup {
 public:
  explicit SelectionLookup(const RenderContext& context) : context_(context) {
    if (context.selectedIds.size() > 8) many_.insert(context.selectedIds.begin(), context.selectedIds.end());
  }
  bool contains(std::string_view id) const {
    if (many_.empty()) return isSelectedIn(context_, id);
    return !id.empty() && (context_.selectedId == id || many_.contains(id));
  }

 private:
  const RenderContext& context_;
  std::unordered_set<std::string_view> many_;
};

CreateTargetState targetStateOf(const RenderContext& context, std::string_view flowId) {
  if (context.createTargetFlowId.empty() || context.createTargetFlowId != flowId)
    return CreateTargetState::None;
  return context.createTargetState;
}

// For each record, the position of the state that was kept for the same id (the n-th record of
// an id takes the n-th state of it), or kNone.
template <typename State, typename Record>
std::vector<std::size_t> matchById(const std::vector<State>& states, const std::deque<Record>& records) {
  std::unordered_map<std::string_view, std::size_t> head;
  head.reserve(states.size());
  std::vector<std::size_t> next(states.size(), kNone);
  for (std::size_t i = states.size(); i-- > 0;) {
    auto [it, inserted] = head.try_emplace(states[i].key.id, i);
    if (!inserted) {
      next[i] = it->second;
      it->second = i;
    }
  }
  std::vector<std::size_t> match(records.size(), kNone);
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto it = head.find(records[i].id);
    if (it == head.end() || it->second == kNone) continue;
    match[i] = it->second;
    it->second = next[it->second];
  }
  return match;
}

// The states of `records`, carried over by id from `states` (new records get fresh ones).
template <typename State, typename Record>
std::vector<State> remapById(std::vector<State>& states, const std::deque<Record>& records) {
  const std::vector<std::size_t> match = matchById(states, records);
  // Room to spare, so that records coming back (an undo) are spliced in without moving every
  // state to a larger buffer.
  std::vector<State> out;
  out.reserve(records.size() + records.size() / 16 + 16);
  out.resize(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (match[i] != kNone) {
      out[i] = std::move(states[match[i]]);
    } else {
      out[i].key.assign(records[i]);
    }
  }
  return out;
}

// The positions of the records a hint names, each once, or nothing when one of them is not where
// the states kept for it stand (the hint cannot be trusted then).
template <typename State, typename Record>
std::optional<std::vector<std::size_t>> hintedPositions(const std::vector<std::string>& ids,
                                                        const IdIndex& index,
                                                        const std::deque<Record>& records,
                                                        const std::vector<State>& states) {
  std::vector<std::size_t> out;
  out.reserve(ids.size());
  for (const std::string& id : ids) {
    const auto it = index.find(id);
    if (it == index.end()) continue;
    const std::size_t i = it->second;
    if (i >= records.size() || i >= states.size() || records[i].id != id || states[i].key.id != id)
      return std::nullopt;
    out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// True when two boxes overlap or touch.
bool touches(const Bounds& a, const Bounds& b) {
  return a.x <= b.right() && a.right() >= b.x && a.y <= b.bottom() && a.bottom() >= b.y;
}

// Elements whose coming or going changes nothing in the drawing but their own node, their flows'
// marks and what a pool without a process shows: no container, lane, subprocess, boundary event
// or declaration, drawn on the main plane at the top of the nesting.
bool plainKind(Category category, std::string_view type) {
  return category != Category::Subprocess && category != Category::Pool && category != Category::Lane &&
         category != Category::Container && type != "adHocSubProcess" && type != "callActivity" &&
         type != "dataObject" && type != "boundaryEvent";
}

bool isPlain(const ElementRecord& e) {
  return plainKind(e.category, e.type) && !e.isDeclaration && !e.parentSubprocessId && e.planeId.empty() &&
         e.subprocessChildren.empty();
}

bool isPlain(const ElementKey& k) {
  return plainKind(k.category, k.type) && !k.isDeclaration && !k.parentSubprocessId && k.planeId.empty() &&
         k.subprocessChildren.empty();
}

// What replacing the stretches of a hint does to a list of states: for every stretch, the
// position of the state each new record takes over (by id, within the stretch), else kNone.
struct SplicePlan {
  std::vector<std::vector<std::size_t>> taken;  // per stretch, per new record
  std::vector<std::size_t> removed;             // old positions of the states nobody takes
};

template <typename State, typename Record>
std::optional<SplicePlan> planSplices(const std::vector<State>& states, const std::deque<Record>& records,
                                      const std::vector<SceneSplice>& splices) {
  SplicePlan plan;
  std::ptrdiff_t delta = 0;
  std::size_t end = 0;
  for (const SceneSplice& s : splices) {
    if (s.at < end || s.at + s.oldCount > states.size()) return std::nullopt;
    end = s.at + s.oldCount;
    const std::size_t newAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.at) + delta);
    if (newAt + s.newCount > records.size()) return std::nullopt;
    std::vector<bool> used(s.oldCount, false);
    std::unordered_map<std::string_view, std::size_t> byId;
    if (s.oldCount > 32)
      for (std::size_t k = s.oldCount; k-- > 0;) byId[states[s.at + k].key.id] = k;
    std::vector<std::size_t>& taken = plan.taken.emplace_back(s.newCount, kNone);
    for (std::size_t q = 0; q < s.newCount; ++q) {
      const std::string& id = records[newAt + q].id;
      std::size_t found = kNone;
      if (!byId.empty()) {
        const auto it = byId.find(id);
        if (it != byId.end() && !used[it->second]) found = it->second;
      }
      for (std::size_t k = 0; found == kNone && byId.empty() && k < s.oldCount; ++k)
        if (!used[k] && states[s.at + k].key.id == id) found = k;
      if (found == kNone) continue;
      used[found] = true;
      taken[q] = s.at + found;
    }
    for (std::size_t k = 0; k < s.oldCount; ++k)
      if (!used[k]) plan.removed.push_back(s.at + k);
    delta += static_cast<std::ptrdiff_t>(s.newCount) - static_cast<std::ptrdiff_t>(s.oldCount);
  }
  if (static_cast<std::ptrdiff_t>(states.size()) + delta != static_cast<std::ptrdiff_t>(records.size()))
    return std::nullopt;
  return plan;
}

// What applying a splice plan did: the new place of every old state (kNone when it went), the
// states that went, and the new positions of the records that came and of those that took a
// state over from their stretch.
template <typename State>
struct SpliceResult {
  std::vector<std::size_t> moved;
  std::vector<State> removed;
  std::vector<std::size_t> added;
  std::vector<std::size_t> carried;
};

template <typename State, typename Record>
SpliceResult<State> applySplices(std::vector<State>& states, const std::deque<Record>& records,
                                 const std::vector<SceneSplice>& splices, const SplicePlan& plan) {
  SpliceResult<State> out;
  const std::size_t oldSize = states.size();
  out.moved.resize(oldSize);
  for (std::size_t k : plan.removed) out.removed.push_back(std::move(states[k]));
  // New places first, counted before anything moves.
  std::ptrdiff_t delta = 0;
  std::size_t next = 0;
  for (std::size_t r = 0; r < splices.size(); ++r) {
    const SceneSplice& s = splices[r];
    for (; next < s.at; ++next)
      out.moved[next] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(next) + delta);
    for (std::size_t k = s.at; k < s.at + s.oldCount; ++k) out.moved[k] = kNone;
    const std::size_t newAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.at) + delta);
    for (std::size_t q = 0; q < s.newCount; ++q) {
      const std::size_t old = plan.taken[r][q];
      if (old == kNone) {
        out.added.push_back(newAt + q);
      } else {
        out.moved[old] = newAt + q;
        out.carried.push_back(newAt + q);
      }
    }
    next = s.at + s.oldCount;
    delta += static_cast<std::ptrdiff_t>(s.newCount) - static_cast<std::ptrdiff_t>(s.oldCount);
  }
  for (; next < oldSize; ++next)
    out.moved[next] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(next) + delta);
  // From the last stretch to the first, so that the earlier ones stay where they were.
  delta = static_cast<std::ptrdiff_t>(records.size()) - static_cast<std::ptrdiff_t>(oldSize);
  for (std::size_t r = splices.size(); r-- > 0;) {
    const SceneSplice& s = splices[r];
    delta -= static_cast<std::ptrdiff_t>(s.newCount) - static_cast<std::ptrdiff_t>(s.oldCount);
    const std::size_t newAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.at) + delta);
    std::vector<State> region(s.newCount);
    for (std::size_t q = 0; q < s.newCount; ++q) {
      const std::size_t old = plan.taken[r][q];
      if (old == kNone) {
        region[q].key.assign(records[newAt + q]);
      } else {
        region[q] = std::move(states[old]);
      }
    }
    const auto at = states.begin() + static_cast<std::ptrdiff_t>(s.at);
    if (s.newCount > s.oldCount) {
      states.insert(at + static_cast<std::ptrdiff_t>(s.oldCount), s.newCount - s.oldCount, State{});
    } else if (s.newCount < s.oldCount) {
      states.erase(at + static_cast<std::ptrdiff_t>(s.newCount),
                   at + static_cast<std::ptrdiff_t>(s.oldCount));
    }
    std::move(region.begin(), region.end(), states.begin() + static_cast<std::ptrdiff_t>(s.at));
  }
  return out;
}

// What splicing a hint's stretches into the states found: the new positions of the records that
// took their state over from their stretch and of those that came, and the states that went.
struct SpliceWork {
  std::vector<std::size_t> carriedElements;
  std::vector<std::size_t> cameElements;
  std::vector<std::size_t> carriedFlows;
  std::vector<std::size_t> cameFlows;
  std::vector<ElementState> goneElements;
};

// Splices the hint's stretches into the builder's memory `m`, and moves its lists of drawn
// records along; false, changing nothing, when a stretch does not fit the states or a record
// that comes, goes or changes its kind is not plain.
template <typename Memory>
bool spliceRecords(Memory& m, const DiagramModel& model, const SceneUpdateHint& hint, SpliceWork& work) {
  const std::optional<SplicePlan> elementPlan = planSplices(m.elements, model.elements, hint.elementSplices);
  const std::optional<SplicePlan> flowPlan = planSplices(m.flows, model.flows, hint.flowSplices);
  if (!elementPlan || !flowPlan) return false;
  for (std::size_t k : elementPlan->removed)
    if (!isPlain(m.elements[k].key) || m.holders.contains(m.elements[k].key.id)) return false;
  std::ptrdiff_t delta = 0;
  for (std::size_t r = 0; r < hint.elementSplices.size(); ++r) {
    const SceneSplice& s = hint.elementSplices[r];
    const std::size_t newAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.at) + delta);
    for (std::size_t q = 0; q < s.newCount; ++q) {
      const ElementRecord& record = model.elements[newAt + q];
      const std::size_t old = elementPlan->taken[r][q];
      if (old == kNone) {
        if (!isPlain(record) || m.holders.contains(record.id)) return false;
      } else if (m.elements[old].key.compare(record) == KeyChange::Structural &&
                 !(isPlain(m.elements[old].key) && isPlain(record))) {
        return false;
      }
    }
    delta += static_cast<std::ptrdiff_t>(s.newCount) - static_cast<std::ptrdiff_t>(s.oldCount);
  }
  delta = 0;
  for (std::size_t r = 0; r < hint.flowSplices.size(); ++r) {
    const SceneSplice& s = hint.flowSplices[r];
    const std::size_t newAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.at) + delta);
    for (std::size_t q = 0; q < s.newCount; ++q)
      if (!model.flows[newAt + q].planeId.empty()) return false;
    delta += static_cast<std::ptrdiff_t>(s.newCount) - static_cast<std::ptrdiff_t>(s.oldCount);
  }

  SpliceResult<ElementState> elements =
      applySplices(m.elements, model.elements, hint.elementSplices, *elementPlan);
  SpliceResult<FlowState> flows = applySplices(m.flows, model.flows, hint.flowSplices, *flowPlan);
  for (std::size_t& k : m.lanes) k = elements.moved[k];
  for (std::size_t& k : m.pools) k = elements.moved[k];
  for (auto& entry : m.holders) entry.second = elements.moved[entry.second];
  m.order.clear();
  for (std::size_t i = 0; i < m.elements.size(); ++i)
    if (!m.elements[i].key.isDeclaration) m.order.push_back(i);
  m.visibleFlows.resize(m.flows.size());
  std::iota(m.visibleFlows.begin(), m.visibleFlows.end(), std::size_t{0});
  work.carriedElements = std::move(elements.carried);
  work.cameElements = std::move(elements.added);
  work.goneElements = std::move(elements.removed);
  work.carriedFlows = std::move(flows.carried);
  work.cameFlows = std::move(flows.added);
  return true;
}

}  // namespace

struct SceneBuilder::Memory {
  const Theme* theme = nullptr;
  bool editMode = false;
  std::string drilldownParent;
  std::vector<DiagramPlane> planes;
  std::vector<ElementState> elements;     // one per model element, in model order
  std::vector<FlowState> flows;           // one per model flow, in model order
  std::vector<std::size_t> order;         // visible elements in paint order
  std::vector<std::size_t> visibleFlows;  // visible flows in model order
  std::vector<std::size_t> lanes;         // visible lanes
  std::vector<std::size_t> pools;         // visible pools
  // Every element but the declarations is drawn, in model order, and every flow: what lets
  // records come and go without the order being worked out again.
  bool plainOrder = false;
  // The visible subprocesses that may be drawn open, by the id of each child they list: where a
  // child moves, whether its subprocess is open may change.
  std::unordered_multimap<std::string, std::size_t, StringHash, std::equal_to<>> holders;
  std::vector<std::size_t> plan[kRecordLayers];  // the states drawn in each record layer, in order
  // The pools alone: the rectangle a lane is drawn in depends on them and on the lane only.
  DiagramModel poolModel;
  // The view the selection states were taken from.
  std::string selectedId;
  std::vector<std::string> selectedIds;
  std::string connectSourceId;
  std::string createTargetFlowId;
  CreateTargetState createTargetState = CreateTargetState::None;
  SceneNode emptyTools;
};

SceneBuilder::SceneBuilder() = default;
SceneBuilder::~SceneBuilder() = default;
SceneBuilder::SceneBuilder(SceneBuilder&&) noexcept = default;
SceneBuilder& SceneBuilder::operator=(SceneBuilder&&) noexcept = default;

void SceneBuilder::update(SceneNode& scene, const DiagramModel& model, const RenderContext& context,
                          const ToolsLayerInput* tools, const SceneUpdateHint* hint) {
  const Theme& theme = contextTheme(context);
  bool sceneKept = memory_ && scene.children.size() == 1 + kLayerCount && revisions_[kTools].size() == 1;
  for (std::size_t layer = 0; sceneKept && layer < kRecordLayers; ++layer)
    sceneKept = scene.children[kPoolsLayer + layer].children.size() == revisions_[layer].size();
  // Nodes read the theme and the mode, so a change of either reaches every node.
  const bool full = !sceneKept || memory_->theme != &theme || memory_->editMode != context.editMode;
  if (full) {
    ++diagramNodesRevision_;
    memory_ = std::make_unique<Memory>();
    memory_->theme = &theme;
    memory_->editMode = context.editMode;
    scene = diagramSurface(theme);
    std::vector<SceneNode> layers = emptyLayers();
    memory_->emptyTools = layers[kTools];
    for (SceneNode& layer : layers) scene.children.push_back(std::move(layer));
    for (auto& list : revisions_) list.clear();
    revisions_[kTools].push_back(nextRevision_++);
  }
  rebuiltAll_ = full;
  Memory& m = *memory_;

  // ---- which records changed
  bool structural = full;
  bool remapped = full;
  // Elements whose key changed (with the bounds they had), and those among them changed beyond
  // where they stand (what the flows leaving them read).
  std::vector<std::size_t> changedElements;
  std::vector<Bounds> formerBounds;
  std::vector<std::string_view> redrawnSources;
  std::vector<std::size_t> changedFlows;
  // Nodes to build again; in the lists only when no node moves (else every drawn state is seen).
  std::vector<std::size_t> dirtyElements;
  std::vector<std::size_t> dirtyFlows;
  const auto markElement = [&](std::size_t i) {
    m.elements[i].dirty = true;
    dirtyElements.push_back(i);
  };
  const auto markFlow = [&](std::size_t i) {
    m.flows[i].dirty = true;
    dirtyFlows.push_back(i);
  };

  bool spliced = false;
  bool trustKinds = false;
  SpliceWork spliceWork;
  // Compares one element in place; false when another id stands there.
  const auto compareElement = [&](std::size_t i) {
    ElementState& state = m.elements[i];
    const ElementRecord& element = model.elements[i];
    const KeyChange change = state.key.compare(element);
    if (change == KeyChange::None) return true;
    if (state.key.id != element.id) return false;
    formerBounds.push_back(state.key.bounds);
    state.key.assign(element);
    markElement(i);
    changedElements.push_back(i);
    if (change >= KeyChange::Drawn) redrawnSources.push_back(element.id);
    // Records carried over in a hint's stretches were checked to change nothing beyond their
    // own nodes.
    structural = structural || (change == KeyChange::Structural && !trustKinds);
    return true;
  };
  const auto compareFlow = [&](std::size_t i) {
    FlowState& state = m.flows[i];
    const FlowRecord& flow = model.flows[i];
    const KeyChange change = state.key.compare(flow);
    if (change == KeyChange::None) return true;
    if (state.key.id != flow.id) return false;
    state.key.assign(flow);
    markFlow(i);
    if (change >= KeyChange::Drawn) changedFlows.push_back(i);
    structural = structural || (change == KeyChange::Structural && !trustKinds);
    return true;
  };

  // ---- records that came and went in a hint's stretches
  // Their states are spliced in and out and the lists of drawn records follow by index, while
  // every other record keeps what it had; only when everything drawn is plain (see
  // plainOrder) and so is every record that comes, goes or changes its kind.
  if (!full && hint && hint->spliced && m.plainOrder && m.drilldownParent == context.drilldownParent &&
      m.planes == model.planes)
    spliced = spliceRecords(m, model, *hint, spliceWork);

  // With a hint and the same records in the same places, only the records it names are compared.
  bool compareAll = full || !hint || (hint->spliced && !spliced) ||
                    m.elements.size() != model.elements.size() || m.flows.size() != model.flows.size();
  if (spliced) {
    remapped = true;
    trustKinds = true;
    for (std::size_t i : spliceWork.carriedElements) compareElement(i);
    for (std::size_t i : spliceWork.carriedFlows) compareFlow(i);
    trustKinds = false;
    for (std::size_t i : spliceWork.cameFlows) changedFlows.push_back(i);
    for (std::size_t i : spliceWork.cameElements) redrawnSources.push_back(model.elements[i].id);
    for (const ElementState& gone : spliceWork.goneElements) redrawnSources.push_back(gone.key.id);
  }
  if (!compareAll) {
    const auto elements = hintedPositions(hint->elementIds, model.elementsById, model.elements, m.elements);
    const auto flows = hintedPositions(hint->flowIds, model.flowsById, model.flows, m.flows);
    compareAll = !elements || !flows;
    if (!compareAll) {
      for (std::size_t i : *elements) compareElement(i);
      for (std::size_t i : *flows) compareFlow(i);
    }
  }
  // Records are compared in place while their ids stay where they were; records added, removed
  // or reordered first take the state kept for their id.
  for (bool compared = !compareAll; !compared;) {
    compared = true;
    if (m.elements.size() != model.elements.size()) {
      m.elements = remapById(m.elements, model.elements);
      structural = remapped = true;
    }
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
      if (compareElement(i)) continue;
      m.elements = remapById(m.elements, model.elements);
      structural = remapped = true;
      compared = false;
      break;
    }
  }
  for (bool compared = !compareAll; !compared;) {
    compared = true;
    if (m.flows.size() != model.flows.size()) {
      m.flows = remapById(m.flows, model.flows);
      structural = remapped = true;
    }
    for (std::size_t i = 0; i < model.flows.size(); ++i) {
      if (compareFlow(i)) continue;
      m.flows = remapById(m.flows, model.flows);
      structural = remapped = true;
      compared = false;
      break;
    }
  }
  if (m.drilldownParent != context.drilldownParent) {
    m.drilldownParent = std::string(context.drilldownParent);
    structural = true;
  }
  if (m.planes != model.planes) {
    m.planes = model.planes;
    structural = true;
  }
  // Once records moved to other places, every drawn state is looked at.
  if (remapped) {
    dirtyElements.clear();
    dirtyFlows.clear();
  }

  // ---- what is drawn, in which order
  if (structural) {
    std::unordered_map<const ElementRecord*, std::size_t> elementIndex;
    elementIndex.reserve(model.elements.size());
    for (std::size_t i = 0; i < model.elements.size(); ++i) elementIndex.emplace(&model.elements[i], i);
    m.order.clear();
    for (const ElementRecord* element : elementsInPaintOrder(model, context.drilldownParent))
      m.order.push_back(elementIndex.at(element));
    std::unordered_map<const FlowRecord*, std::size_t> flowIndex;
    flowIndex.reserve(model.flows.size());
    for (std::size_t i = 0; i < model.flows.size(); ++i) flowIndex.emplace(&model.flows[i], i);
    m.visibleFlows.clear();
    for (const FlowRecord* flow : visibleFlows(model, context.drilldownParent))
      m.visibleFlows.push_back(flowIndex.at(flow));
    m.plainOrder = context.drilldownParent.empty() && model.planes.size() <= 1 &&
                   m.visibleFlows.size() == model.flows.size() &&
                   std::none_of(model.elements.begin(), model.elements.end(), [](const ElementRecord& e) {
                     return mayBeExpanded(e) || e.type == "boundaryEvent";
                   });
    for (std::size_t i = 0, at = 0; m.plainOrder && i < model.elements.size(); ++i) {
      if (model.elements[i].isDeclaration) continue;
      m.plainOrder = at < m.order.size() && m.order[at++] == i;
    }
  }

  // ---- what element nodes look up elsewhere in the model
  if (structural) {
    // The elements whose nodes read other records: open subprocesses (their children), pools
    // (what lies inside them), lanes (their pool) and data object references (their object).
    for (ElementState& state : m.elements) state.readsOthers = false;
    m.lanes.clear();
    m.pools.clear();
    m.holders.clear();
    for (std::size_t i : m.order) {
      const ElementRecord& element = model.elements[i];
      if (element.category == Category::Lane) m.lanes.push_back(i);
      if (element.category == Category::Pool) m.pools.push_back(i);
      if (mayBeExpanded(element))
        for (const std::string& child : element.subprocessChildren) m.holders.emplace(child, i);
      m.elements[i].readsOthers = mayBeExpanded(element) || element.category == Category::Pool ||
                                  element.type == "dataObjectReference";
    }
  }
  bool layersChanged = structural || spliced;
  const auto lookUp = [&](std::size_t i) {
    ElementState& state = m.elements[i];
    const ElementRecord& element = model.elements[i];
    const bool expanded = isExpandedActivity(model, element);
    const bool standalone = element.category == Category::Pool && isStandalonePool(model, element);
    const bool collection = showsCollectionMarker(model, element);
    if (expanded != state.expanded) layersChanged = true;
    if (expanded == state.expanded && standalone == state.standalone && collection == state.collection)
      return;
    state.expanded = expanded;
    state.standalone = standalone;
    state.collection = collection;
    markElement(i);
  };
  if (spliced) {
    // What came: its own look-ups, and whether a pool without a process now holds something
    // where it came or went.
    std::vector<Bounds> areas;
    for (std::size_t i : spliceWork.cameElements) {
      m.elements[i].readsOthers = model.elements[i].type == "dataObjectReference";
      lookUp(i);
      areas.push_back(model.elements[i].bounds);
    }
    for (const ElementState& gone : spliceWork.goneElements) areas.push_back(gone.key.bounds);
    for (std::size_t pool : m.pools) {
      const ElementRecord& element = model.elements[pool];
      if (element.processRef && !element.processRef->empty()) continue;
      if (std::any_of(areas.begin(), areas.end(),
                      [&](const Bounds& area) { return touches(area, element.bounds); }))
        lookUp(pool);
    }
  }
  if (structural) {
    for (std::size_t i : m.order) lookUp(i);
  } else if (!changedElements.empty()) {
    // Changes short of structural leave every record's kind, attributes and children as they
    // were: what an element looks up can change only with its own record, with the place of a
    // child it lists (whether it is drawn open), or with what lies on a pool (whether it stands
    // alone; only a pool without a process can).
    for (std::size_t i : changedElements) {
      if (m.elements[i].readsOthers) lookUp(i);
      const auto [first, last] = m.holders.equal_range(model.elements[i].id);
      for (auto it = first; it != last; ++it) lookUp(it->second);
    }
    for (std::size_t pool : m.pools) {
      const ElementRecord& element = model.elements[pool];
      if (element.processRef && !element.processRef->empty()) continue;
      for (std::size_t k = 0; k < changedElements.size(); ++k) {
        const Bounds& now = model.elements[changedElements[k]].bounds;
        if (touches(now, element.bounds) || touches(formerBounds[k], element.bounds)) {
          lookUp(pool);
          break;
        }
      }
    }
  }
  const auto placeLane = [&](std::size_t i) {
    ElementState& state = m.elements[i];
    const Bounds visual = containerVisualBounds(m.poolModel, model.elements[i]);
    if (visual == state.visual) return;
    state.visual = visual;
    markElement(i);
  };
  if (structural) {
    m.poolModel.elements.clear();
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
      m.elements[i].poolCopy = kNone;
      if (model.elements[i].category != Category::Pool) continue;
      m.elements[i].poolCopy = m.poolModel.elements.size();
      m.poolModel.elements.push_back(model.elements[i]);
    }
    for (std::size_t i : m.lanes) placeLane(i);
  } else {
    // A lane's rectangle depends on the lane and on the smallest pool around its centre: a
    // changed pool can change it only where the lane's centre lies in the pool's bounds, before
    // or after the change.
    std::vector<Bounds> poolAreas;
    for (std::size_t k = 0; k < changedElements.size(); ++k) {
      const std::size_t i = changedElements[k];
      if (model.elements[i].category != Category::Pool) continue;
      m.poolModel.elements[m.elements[i].poolCopy] = model.elements[i];
      poolAreas.push_back(formerBounds[k]);
      poolAreas.push_back(model.elements[i].bounds);
    }
    if (poolAreas.empty()) {
      for (std::size_t i : changedElements)
        if (model.elements[i].category == Category::Lane) placeLane(i);
    } else {
      for (std::size_t i : m.lanes) {
        const Point centre = model.elements[i].bounds.center();
        const bool near = std::any_of(poolAreas.begin(), poolAreas.end(),
                                      [&](const Bounds& area) { return area.contains(centre); });
        if (near || m.elements[i].dirty) placeLane(i);
      }
    }
  }

  // ---- the view's selection, connect source and create target
  const bool viewChanged = structural || m.selectedId != context.selectedId ||
                           !std::equal(m.selectedIds.begin(), m.selectedIds.end(),
                                       context.selectedIds.begin(), context.selectedIds.end()) ||
                           m.connectSourceId != context.connectSourceId ||
                           m.createTargetFlowId != context.createTargetFlowId ||
                           m.createTargetState != context.createTargetState;
  const auto selectElement = [&](std::size_t i, const SelectionLookup& selection) {
    ElementState& state = m.elements[i];
    const std::string& id = model.elements[i].id;
    const bool selected = selection.contains(id);
    const bool connectSource = !context.connectSourceId.empty() && context.connectSourceId == id;
    if (selected == state.selected && connectSource == state.connectSource) return;
    state.selected = selected;
    state.connectSource = connectSource;
    markElement(i);
  };
  if (spliced && !viewChanged) {
    const SelectionLookup selection(context);
    for (std::size_t i : spliceWork.cameElements) selectElement(i, selection);
  }
  if (viewChanged) {
    const SelectionLookup selection(context);
    for (std::size_t i : m.order) {
      ElementState& state = m.elements[i];
      const std::string& id = model.elements[i].id;
      const bool selected = selection.contains(id);
      const bool connectSource = !context.connectSourceId.empty() && context.connectSourceId == id;
      if (selected == state.selected && connectSource == state.connectSource) continue;
      state.selected = selected;
      state.connectSource = connectSource;
      markElement(i);
    }
    m.selectedId = std::string(context.selectedId);
    m.selectedIds.assign(context.selectedIds.begin(), context.selectedIds.end());
    m.connectSourceId = context.connectSourceId;
    m.createTargetFlowId = context.createTargetFlowId;
    m.createTargetState = context.createTargetState;
  }

  // ---- what flow nodes look up elsewhere in the model: their source
  const auto lookUpSource = [&](std::size_t i) {
    FlowState& state = m.flows[i];
    const FlowRecord& flow = model.flows[i];
    const bool isDefault = isDefaultFlow(model, flow);
    const bool diamond = startsWithConditionDiamond(model, flow);
    if (isDefault == state.isDefault && diamond == state.diamond) return;
    state.isDefault = isDefault;
    state.diamond = diamond;
    markFlow(i);
  };
  // A source that only moved leaves its flows' marks as they were.
  if (structural || redrawnSources.size() > kFewChanges) {
    for (std::size_t i : m.visibleFlows) lookUpSource(i);
  } else {
    for (std::size_t i : changedFlows) lookUpSource(i);
    if (!redrawnSources.empty()) {
      for (std::size_t i : m.visibleFlows) {
        const std::string& source = model.flows[i].sourceRef;
        if (std::find(redrawnSources.begin(), redrawnSources.end(), source) != redrawnSources.end())
          lookUpSource(i);
      }
    }
  }
  const auto selectFlow = [&](std::size_t i) {
    FlowState& state = m.flows[i];
    const std::string& id = model.flows[i].id;
    const bool selected = !context.selectedId.empty() && context.selectedId == id;
    const CreateTargetState target = targetStateOf(context, id);
    if (selected == state.selected && target == state.target) return;
    state.selected = selected;
    state.target = target;
    markFlow(i);
  };
  if (spliced && !viewChanged)
    for (std::size_t i : spliceWork.cameFlows) selectFlow(i);
  if (viewChanged) {
    for (std::size_t i : m.visibleFlows) {
      FlowState& state = m.flows[i];
      const std::string& id = model.flows[i].id;
      const bool selected = !context.selectedId.empty() && context.selectedId == id;
      const CreateTargetState target = targetStateOf(context, id);
      if (selected == state.selected && target == state.target) continue;
      state.selected = selected;
      state.target = target;
      markFlow(i);
    }
  }

  // ---- the layers
  if (layersChanged) {
    std::vector<std::size_t> plan[kRecordLayers];
    for (std::size_t i : m.order) {
      switch (elementLayerOf(model.elements[i], m.elements[i].expanded)) {
        case ElementLayer::Pools:
          plan[kPools].push_back(i);
          break;
        case ElementLayer::Lanes:
          plan[kLanes].push_back(i);
          break;
        case ElementLayer::Shapes:
          plan[kShapes].push_back(i);
          break;
        case ElementLayer::None:
          break;
      }
    }
    plan[kEdges] = m.visibleFlows;
    for (std::size_t layer = 0; layer < kRecordLayers; ++layer) {
      if (plan[layer] != m.plan[layer]) remapped = true;
      m.plan[layer] = std::move(plan[layer]);
    }
  }

  const auto build = [&](std::size_t layer, std::size_t i) {
    SceneNode node("g");
    if (layer == kEdges)
      fillFlowNode(node, model, model.flows[i], context, m.flows[i].isDefault);
    else
      fillElementNode(node, model, model.elements[i], context);
    return node;
  };
  // Builds the node again over `node`; a node that comes out the same keeps its revision.
  const auto rebuild = [&](std::size_t layer, std::size_t i, SceneNode& node, std::uint64_t& revision) {
    SceneNode fresh = build(layer, i);
    if (fresh == node) return;
    node = std::move(fresh);
    revision = nextRevision_++;
    ++diagramNodesRevision_;
  };

  if (!remapped) {
    // The same nodes in the same places: rebuild the changed ones where they stand.
    for (std::size_t i : dirtyElements) {
      ElementState& state = m.elements[i];
      if (!state.dirty) continue;
      state.dirty = false;
      if (state.layer == kNone) continue;
      rebuild(state.layer, i, scene.children[kPoolsLayer + state.layer].children[state.slot],
              revisions_[state.layer][state.slot]);
    }
    for (std::size_t i : dirtyFlows) {
      FlowState& state = m.flows[i];
      if (!state.dirty) continue;
      state.dirty = false;
      if (state.slot == kNone) continue;
      rebuild(kEdges, i, scene.children[kPoolsLayer + kEdges].children[state.slot],
              revisions_[kEdges][state.slot]);
    }
  } else {
    // Nodes move to their new places; only changed and new ones are built. The leading nodes of
    // a layer that stay where they were are left in place.
    ++diagramNodesRevision_;
    const auto oldPlace = [&](std::size_t layer, std::size_t i) -> std::pair<std::size_t, std::size_t> {
      if (layer == kEdges) return {m.flows[i].slot == kNone ? kNone : kEdges, m.flows[i].slot};
      return {m.elements[i].layer, m.elements[i].slot};
    };
    std::size_t kept[kRecordLayers];
    std::vector<SceneNode> oldChildren[kRecordLayers];  // the nodes after the kept ones
    std::vector<std::uint64_t> oldRevisions[kRecordLayers];
    for (std::size_t layer = 0; layer < kRecordLayers; ++layer) {
      std::vector<SceneNode>& children = scene.children[kPoolsLayer + layer].children;
      const std::vector<std::size_t>& plan = m.plan[layer];
      std::size_t& n = kept[layer];
      for (n = 0; n < plan.size() && n < children.size(); ++n)
        if (oldPlace(layer, plan[n]) != std::pair<std::size_t, std::size_t>{layer, n}) break;
      oldChildren[layer].assign(std::make_move_iterator(children.begin() + static_cast<std::ptrdiff_t>(n)),
                                std::make_move_iterator(children.end()));
      children.erase(children.begin() + static_cast<std::ptrdiff_t>(n), children.end());
      oldRevisions[layer] = revisions_[layer];
    }
    for (std::size_t layer = 0; layer < kRecordLayers; ++layer) {
      std::vector<SceneNode>& children = scene.children[kPoolsLayer + layer].children;
      std::vector<std::uint64_t>& revisions = revisions_[layer];
      const std::vector<std::size_t>& plan = m.plan[layer];
      children.reserve(plan.size());
      revisions.resize(plan.size(), 0);
      for (std::size_t slot = 0; slot < plan.size(); ++slot) {
        const std::size_t i = plan[slot];
        bool& dirty = layer == kEdges ? m.flows[i].dirty : m.elements[i].dirty;
        if (slot < kept[layer]) {
          if (dirty) rebuild(layer, i, children[slot], revisions[slot]);
          dirty = false;
          continue;
        }
        const auto [oldLayer, oldSlot] = oldPlace(layer, i);
        if (oldLayer != kNone && oldSlot >= kept[oldLayer] &&
            oldSlot - kept[oldLayer] < oldChildren[oldLayer].size()) {
          children.push_back(std::move(oldChildren[oldLayer][oldSlot - kept[oldLayer]]));
          revisions[slot] = oldRevisions[oldLayer][oldSlot];
          if (dirty) rebuild(layer, i, children.back(), revisions[slot]);
        } else {
          children.push_back(build(layer, i));
          revisions[slot] = nextRevision_++;
        }
        dirty = false;
      }
    }
    // Where each node now stands; records drawn nowhere keep no place.
    for (ElementState& state : m.elements) state.layer = state.slot = kNone;
    for (FlowState& state : m.flows) state.slot = kNone;
    for (std::size_t layer = 0; layer < kRecordLayers; ++layer) {
      for (std::size_t slot = 0; slot < m.plan[layer].size(); ++slot) {
        const std::size_t i = m.plan[layer][slot];
        if (layer == kEdges) {
          m.flows[i].slot = slot;
        } else {
          m.elements[i].layer = layer;
          m.elements[i].slot = slot;
        }
      }
    }
  }

  // ---- the tools layer: one unit, built again every time (it is small), kept when unchanged
  SceneNode toolsLayer = m.emptyTools;
  if (tools && context.editMode) fillToolsLayer(toolsLayer, model, *tools, theme);
  SceneNode& shownTools = scene.children[kToolsLayer];
  if (!(toolsLayer == shownTools)) {
    shownTools = std::move(toolsLayer);
    revisions_[kTools].back() = nextRevision_++;
  }
}

void SceneBuilder::reset() {
  ++diagramNodesRevision_;
  memory_.reset();
  for (auto& list : revisions_) list.clear();
  rebuiltAll_ = true;
}

const std::vector<std::uint64_t>& SceneBuilder::revisions(std::size_t layer) const {
  return revisions_[layer - kPoolsLayer];
}

}  // namespace varno
