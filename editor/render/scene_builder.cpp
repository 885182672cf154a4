// Keeps a drawing up to date node by node. For every element and flow it keeps what the node's
// drawing read (the record's key, the values it looked up elsewhere in the model, its selection
// state); an update compares these with the model and rebuilds only the nodes whose input
// changed, leaving the others where they are.
#include "editor/render/scene_builder.h"

#include <algorithm>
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
  std::vector<State> out(records.size());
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
    structural = structural || change == KeyChange::Structural;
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
    structural = structural || change == KeyChange::Structural;
    return true;
  };

  // With a hint and the same records in the same places, only the records it names are compared.
  bool compareAll =
      full || !hint || m.elements.size() != model.elements.size() || m.flows.size() != model.flows.size();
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
  bool layersChanged = structural;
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
    // Nodes move to their new places; only changed and new ones are built.
    ++diagramNodesRevision_;
    std::vector<SceneNode> oldChildren[kRecordLayers];
    std::vector<std::uint64_t> oldRevisions[kRecordLayers];
    for (std::size_t layer = 0; layer < kRecordLayers; ++layer) {
      oldChildren[layer] = std::move(scene.children[kPoolsLayer + layer].children);
      oldRevisions[layer] = std::move(revisions_[layer]);
    }
    for (std::size_t layer = 0; layer < kRecordLayers; ++layer) {
      std::vector<SceneNode>& children = scene.children[kPoolsLayer + layer].children;
      std::vector<std::uint64_t>& revisions = revisions_[layer];
      const std::vector<std::size_t>& plan = m.plan[layer];
      children.clear();
      children.resize(plan.size());
      revisions.assign(plan.size(), 0);
      for (std::size_t slot = 0; slot < plan.size(); ++slot) {
        const std::size_t i = plan[slot];
        const bool isFlow = layer == kEdges;
        bool& dirty = isFlow ? m.flows[i].dirty : m.elements[i].dirty;
        const std::size_t oldLayer =
            isFlow ? (m.flows[i].slot == kNone ? kNone : kEdges) : m.elements[i].layer;
        const std::size_t oldSlot = isFlow ? m.flows[i].slot : m.elements[i].slot;
        if (oldLayer != kNone && oldSlot < oldChildren[oldLayer].size()) {
          children[slot] = std::move(oldChildren[oldLayer][oldSlot]);
          revisions[slot] = oldRevisions[oldLayer][oldSlot];
          if (dirty) rebuild(layer, i, children[slot], revisions[slot]);
        } else {
          children[slot] = build(layer, i);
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
