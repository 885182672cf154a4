// Which lane lists each flow node, and which process a pool stands for, kept up to date after the
// edits that change where elements lie.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "editor/model/construction.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"
#include "editor/model/ids.h"
#include "editor/model/removal.h"

namespace varno {

using lane_support::isLane;
using lane_support::isPool;

namespace {

constexpr std::size_t kNoLane = static_cast<std::size_t>(-1);

void note(ChangedRecords* report, const std::string& id) {
  if (report) report->elementIds.push_back(id);
}

bool namesProcess(const ElementRecord& pool) { return pool.processRef && !pool.processRef->empty(); }

// The process record a pool names, or nothing.
ElementRecord* processOf(DiagramModel& model, const ElementRecord& pool) {
  if (!namesProcess(pool)) return nullptr;
  ElementRecord* process = model.element(*pool.processRef);
  return process && process->type == "process" ? process : nullptr;
}

// Whether the pool holds what a process stands for: a lane that names it as its pool or lies
// fully inside it, or a flow node whose centre it contains (on its own diagram).
bool holdsProcessContent(const DiagramModel& model, const PlaneLookup& planes, const ElementRecord& pool) {
  const std::string_view plane = planes.planeOf(pool);
  for (const ElementRecord& e : model.elements) {
    if (e.id == pool.id) continue;
    if (isLane(e)) {
      if ((e.parentPoolId && *e.parentPoolId == pool.id) || pool.bounds.containsFully(e.bounds)) return true;
    } else if (isFlowNode(e) && pool.bounds.contains(e.bounds.center()) && planes.planeOf(e) == plane) {
      return true;
    }
  }
  return false;
}

// Another pool than `pool` naming the same process.
bool processSharedWithAnotherPool(const DiagramModel& model, const ElementRecord& pool) {
  return std::any_of(model.elements.begin(), model.elements.end(), [&](const ElementRecord& e) {
    return isPool(e) && e.id != pool.id && e.processRef == pool.processRef;
  });
}

// Takes back a process the editor made for a pool: the record goes, and so does its id, which the
// next process made is given again.
void removeMadeProcess(DiagramModel& model, const std::string& processId) {
  removeElement(model, processId);
  model.usedIds.erase(processId);
}

bool overlaps(const Bounds& a, const Bounds& b) {
  return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

// The smallest box around all the areas.
Bounds around(const std::vector<Bounds>& areas) {
  Bounds box = areas.front();
  for (const Bounds& b : areas) {
    const double right = std::max(box.right(), b.right());
    const double bottom = std::max(box.bottom(), b.bottom());
    box.x = std::min(box.x, b.x);
    box.y = std::min(box.y, b.y);
    box.width = right - box.x;
    box.height = bottom - box.y;
  }
  return box;
}

// The smallest of the pools containing the element's centre on its diagram, or nothing.
const ElementRecord* poolAt(const DiagramModel& model, const PlaneLookup& planes,
                            const std::vector<std::size_t>& pools, const ElementRecord& element) {
  const Point centre = element.bounds.center();
  const std::string_view plane = planes.planeOf(element);
  const ElementRecord* best = nullptr;
  for (std::size_t p : pools) {
    const ElementRecord& e = model.elements[p];
    if (!e.bounds.contains(centre) || planes.planeOf(e) != plane) continue;
    if (!best || e.bounds.area() < best->bounds.area()) best = &e;
  }
  return best;
}

// The model's lanes (positions in `elements`) with the diagram each is drawn on.
struct LaneIndex {
  std::vector<std::size_t> lanes;
  std::vector<std::string_view> planes;

  void add(const DiagramModel& model, const PlaneLookup& lookup, std::size_t at) {
    lanes.push_back(at);
    planes.push_back(lookup.planeOf(model.elements[at]));
  }
};

// reassignLanes with the lanes looked up already. With `keepSettled`, a node whose innermost lane
// is still the lane it was assigned to, and lists it, is left as it is (with the lists of other
// lanes that name it, as a file may have them).
void reassignIndexed(DiagramModel& model, const PlaneLookup& planes, const LaneIndex& index,
                     const std::vector<std::string>& nodeIds, ChangedRecords* report, bool keepSettled) {
  std::vector<const ElementRecord*> nodes;
  nodes.reserve(nodeIds.size());
  for (const std::string& id : nodeIds)
    if (const ElementRecord* node = model.element(id); node && isFlowNode(*node)) nodes.push_back(node);
  if (nodes.empty()) return;
  // Only lanes reaching the box around the nodes' centres can hold one of them.
  std::vector<Bounds> centres;
  centres.reserve(nodes.size());
  for (const ElementRecord* node : nodes)
    centres.push_back({node->bounds.centerX(), node->bounds.centerY(), 0, 0});
  const Bounds box = around(centres);
  std::vector<std::size_t> near;
  for (std::size_t l = 0; l < index.lanes.size(); ++l)
    if (overlaps(model.elements[index.lanes[l]].bounds, box)) near.push_back(l);
  // Each flow node's innermost lane: the smallest holding its centre, the earlier on a tie.
  std::unordered_map<std::string_view, std::size_t> target;  // node id -> position in index.lanes, or kNoLane
  std::unordered_set<std::size_t> targetLanes;
  std::vector<std::string_view> order;
  for (const ElementRecord* node : nodes) {
    if (target.contains(node->id)) continue;
    const Point centre = node->bounds.center();
    const std::string_view plane = planes.planeOf(*node);
    std::size_t best = kNoLane;
    for (std::size_t l : near) {
      const ElementRecord& lane = model.elements[index.lanes[l]];
      if (!lane.bounds.contains(centre) || index.planes[l] != plane) continue;
      if (best == kNoLane || lane.bounds.area() < model.elements[index.lanes[best]].bounds.area()) best = l;
    }
    if (keepSettled) {
      if (best == kNoLane && !node->laneId) continue;
      if (best != kNoLane) {
        const ElementRecord& lane = model.elements[index.lanes[best]];
        const auto& refs = lane.laneRefs;
        if (node->laneId == lane.id && std::find(refs.begin(), refs.end(), node->id) != refs.end()) continue;
      }
    }
    target.emplace(node->id, best);
    targetLanes.insert(best);
    order.push_back(node->id);
  }
  if (order.empty()) return;
  // Every lane is looked at: a file may list a node in any lane. A few nodes are compared
  // directly, more through the map.
  const auto isNode = [&](const std::string& ref) {
    if (order.size() > 8) return target.contains(ref);
    return std::find(order.begin(), order.end(), std::string_view(ref)) != order.end();
  };
  for (std::size_t l = 0; l < index.lanes.size(); ++l) {
    ElementRecord& lane = model.elements[index.lanes[l]];
    if (!lane.nestedLaneRefs.empty()) std::erase_if(lane.nestedLaneRefs, isNode);
    std::vector<std::string>& refs = lane.laneRefs;
    const bool lists = std::any_of(refs.begin(), refs.end(), isNode);
    if (!lists && !targetLanes.contains(l)) continue;
    const std::size_t before = refs.size();
    std::unordered_set<std::string_view> kept;
    std::vector<std::string> now;
    now.reserve(refs.size() + 1);
    for (std::string& ref : refs) {
      auto it = target.find(ref);
      if (it == target.end() || (it->second == l && kept.insert(it->first).second))
        now.push_back(std::move(ref));
    }
    bool changed = now.size() != before;
    for (std::string_view id : order) {
      if (target[id] != l || kept.contains(id)) continue;
      now.emplace_back(id);
      changed = true;
    }
    refs = std::move(now);
    if (changed) note(report, lane.id);
  }
  for (std::string_view id : order) {
    ElementRecord& node = *model.element(id);
    const std::size_t l = target[id];
    std::optional<std::string> laneId;
    if (l != kNoLane) laneId = model.elements[index.lanes[l]].id;
    if (node.laneId == laneId) continue;
    node.laneId = std::move(laneId);
    note(report, node.id);
  }
}

// Whether the pool's process may change with what it holds: it names none, or one the editor made.
bool processMayChange(const DiagramModel& model, const ElementRecord& pool) {
  if (!namesProcess(pool)) return true;
  const ElementRecord* process = model.element(*pool.processRef);
  return process && process->madeForPool;
}

bool contains(const std::vector<Bounds>& areas, Point p) {
  return std::any_of(areas.begin(), areas.end(), [&](const Bounds& b) { return b.contains(p); });
}

}  // namespace

void reassignLanes(DiagramModel& model, const std::vector<std::string>& nodeIds, ChangedRecords* report) {
  if (nodeIds.empty()) return;
  const PlaneLookup planes(model);
  LaneIndex index;
  for (std::size_t i = 0; i < model.elements.size(); ++i)
    if (isLane(model.elements[i])) index.add(model, planes, i);
  reassignIndexed(model, planes, index, nodeIds, report, false);
}

void settlePoolProcess(DiagramModel& model, std::string_view poolId, ChangedRecords* report) {
  ElementRecord* pool = model.element(poolId);
  if (!pool || !isPool(*pool) || !processMayChange(model, *pool)) return;
  const ElementRecord* made = processOf(model, *pool);
  const PlaneLookup planes(model);
  const bool holds = holdsProcessContent(model, planes, *pool);
  const std::string id = pool->id;
  if (holds && !namesProcess(*pool)) {
    ElementDescriptor descriptor;
    descriptor.type = "process";
    descriptor.id = nextFreeId(model, "Process");
    descriptor.bounds = Bounds{};  // a process is not drawn
    ElementRecord& process = createElementRecord(model, descriptor);
    process.madeForPool = true;
    const std::string processId = process.id;
    pool = model.element(id);
    pool->processRef = processId;
    pool->attrs.set("processRef", processId);
    note(report, id);
    note(report, processId);
  } else if (!holds && made && made->madeForPool) {
    const std::string processId = made->id;
    const bool shared = processSharedWithAnotherPool(model, *pool);
    pool->processRef.reset();
    pool->attrs.erase("processRef");
    note(report, id);
    if (!shared) removeMadeProcess(model, processId);
  }
}

void releaseMadeProcess(DiagramModel& model, std::string_view processId) {
  const ElementRecord* process = model.element(processId);
  if (!process || process->type != "process" || !process->madeForPool) return;
  const bool named = std::any_of(model.elements.begin(), model.elements.end(), [&](const ElementRecord& e) {
    return isPool(e) && e.processRef && *e.processRef == process->id;
  });
  if (!named) removeMadeProcess(model, std::string(process->id));
}

void settlePlacement(DiagramModel& model, const std::vector<std::string>& changedIds,
                     const BoundsById& before, ChangedRecords* report) {
  if (changedIds.empty()) return;
  const PlaneLookup planes(model);
  LaneIndex lanes;
  std::vector<std::size_t> pools;
  for (std::size_t i = 0; i < model.elements.size(); ++i) {
    const ElementRecord& e = model.elements[i];
    if (isLane(e)) lanes.add(model, planes, i);
    if (isPool(e)) pools.push_back(i);
  }
  if (lanes.lanes.empty() && pools.empty()) return;

  std::vector<Bounds> laneAreas;  // where changed lanes were and are
  std::vector<Bounds> poolAreas;  // where changed pools were and are
  std::vector<Point> nodePoints;  // where changed flow nodes were and are
  std::vector<std::string> nodes;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : changedIds) {
    if (!seen.insert(id).second) continue;
    const ElementRecord* e = model.element(id);
    const auto old = before.find(id);
    const bool wasSomewhere = old != before.end();
    if (!e) {
      // Gone: whatever it was, what lay where it stood may belong elsewhere now.
      if (!wasSomewhere) continue;
      laneAreas.push_back(old->second);
      nodePoints.push_back(old->second.center());
    } else if (isFlowNode(*e)) {
      nodes.push_back(e->id);
      nodePoints.push_back(e->bounds.center());
      if (wasSomewhere) nodePoints.push_back(old->second.center());
    } else if (isLane(*e)) {
      laneAreas.push_back(e->bounds);
      if (wasSomewhere) laneAreas.push_back(old->second);
    } else if (isPool(*e)) {
      poolAreas.push_back(e->bounds);
      if (wasSomewhere) poolAreas.push_back(old->second);
    }
  }

  // Lane membership: the changed nodes, and every node lying where a lane was or is.
  if (!lanes.lanes.empty()) {
    if (!laneAreas.empty()) {
      const Bounds box = around(laneAreas);
      const std::unordered_set<std::string_view> listed(nodes.begin(), nodes.end());
      std::vector<std::string> under;
      for (const ElementRecord& e : model.elements) {
        const Point centre = e.bounds.center();
        if (!box.contains(centre) || !isFlowNode(e) || listed.contains(e.id) || !contains(laneAreas, centre))
          continue;
        under.push_back(e.id);
      }
      nodes.insert(nodes.end(), under.begin(), under.end());
    }
    reassignIndexed(model, planes, lanes, nodes, report, true);
  }

  // Pools whose process may follow what they hold: those that changed, or hold where a changed
  // node or lane was or is.
  std::vector<std::string> touched;
  for (std::size_t p : pools) {
    const ElementRecord& pool = model.elements[p];
    if (!processMayChange(model, pool)) continue;
    const Bounds& b = pool.bounds;
    const auto meets = [&b](const Bounds& area) { return overlaps(area, b); };
    if (std::any_of(poolAreas.begin(), poolAreas.end(), meets) ||
        std::any_of(laneAreas.begin(), laneAreas.end(), meets) ||
        std::any_of(nodePoints.begin(), nodePoints.end(),
                    [&b](const Point& point) { return b.contains(point); }))
      touched.push_back(pool.id);
  }
  for (const std::string& pool : touched) settlePoolProcess(model, pool, report);

  // A flow node read in one process and moved into the pool of another is saved in that one.
  if (pools.empty()) return;
  if (!touched.empty()) {  // processes came or went: the pools' places in the model may have moved
    pools.clear();
    for (std::size_t i = 0; i < model.elements.size(); ++i)
      if (isPool(model.elements[i])) pools.push_back(i);
  }
  for (const std::string& id : nodes) {
    ElementRecord* node = model.element(id);
    if (!node || node->parentSubprocessId || node->containerId.empty()) continue;
    const ElementRecord* held = model.element(node->containerId);
    if (!held || held->type != "process") continue;
    const ElementRecord* pool = poolAt(model, planes, pools, *node);
    if (!pool || !namesProcess(*pool) || *pool->processRef == node->containerId) continue;
    const ElementRecord* process = model.element(*pool->processRef);
    if (!process || process->type != "process") continue;
    node->containerId = process->id;
    note(report, node->id);
  }
}

}  // namespace varno
