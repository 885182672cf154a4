// Adding lanes to a pool, appending pools and splitting a lane into child lanes.

#include <algorithm>
#include <cmath>

#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/routing.h"
#include "editor/model/construction.h"
#include "editor/model/element_helpers.h"

namespace varno {

using lane_support::isContent;
using lane_support::isLane;
using lane_support::isPool;
using lane_support::StackAxis;

namespace {

// The smallest pool holding the bounds fully; empty when there is none.
std::string smallestPoolAround(const DiagramModel& model, const Bounds& bounds) {
  const ElementRecord* best = nullptr;
  for (const ElementRecord& e : model.elements) {
    if (!isPool(e) || !e.bounds.containsFully(bounds)) continue;
    if (!best || e.bounds.area() < best->bounds.area()) best = &e;
  }
  return best ? best->id : std::string();
}

// addLane on the model as it is seen now (lanes stacked downward) into the pool `poolId`;
// answers the new lane's id and adds the content elements it moved to `shifted`.
std::string addLaneAlongStack(DiagramModel& model, const std::string& poolId, const ElementRecord& target,
                              std::string_view name, std::string_view position, IdSet& shifted) {
  const bool laneTarget = isLane(target);
  const std::string targetLaneId = target.id;
  const Bounds pool = model.element(poolId)->bounds;

  std::vector<std::string> lanes;
  for (const ElementRecord& e : model.elements)
    if (isLane(e) && !e.parentLaneId && pool.containsFully(e.bounds)) lanes.push_back(e.id);
  std::stable_sort(lanes.begin(), lanes.end(), [&](const std::string& a, const std::string& b) {
    return model.element(a)->bounds.y < model.element(b)->bounds.y;
  });

  std::size_t insertAt = lanes.size();
  if (laneTarget) {
    const auto found = std::find(lanes.begin(), lanes.end(), targetLaneId);
    // A lane that is not one of the pool's top-level lanes puts the new one at the top.
    insertAt = found == lanes.end() ? 0 : static_cast<std::size_t>(found - lanes.begin());
    if (found != lanes.end() && position != "above") ++insertAt;
  }

  // Each content element stays with the first lane that held its centre.
  std::vector<Bounds> oldBounds;
  for (const auto& id : lanes) oldBounds.push_back(model.element(id)->bounds);
  std::vector<std::pair<std::string, std::size_t>> carried;
  for (const ElementRecord& e : model.elements) {
    if (!isContent(e)) continue;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      if (oldBounds[i].contains(e.bounds.center())) {
        carried.emplace_back(e.id, i);
        break;
      }
    }
  }

  const ElementRecord& poolRecord = *model.element(poolId);
  const double band = effectiveLabelWidth(poolRecord);
  const double count = static_cast<double>(lanes.size() + 1);
  const double height = std::max(kNewLaneMinHeight, pool.height / count);
  const double x = pool.x + band;
  const double width = std::max(kNewLaneMinWidth, pool.width - band);
  auto slotBounds = [&](std::size_t slot) {
    return Bounds{x, pool.y + static_cast<double>(slot) * height, width, height};
  };

  ElementDescriptor descriptor;
  descriptor.type = "lane";
  descriptor.name = name.empty() ? std::string("New Lane") : std::string(name);
  descriptor.parentPoolId = poolId;
  descriptor.bounds = slotBounds(insertAt);
  const std::string newLaneId = createElementRecord(model, descriptor).id;

  for (std::size_t i = 0; i < lanes.size(); ++i)
    model.element(lanes[i])->bounds = slotBounds(i < insertAt ? i : i + 1);

  for (const auto& [id, laneIndex] : carried) {
    const Bounds& now = model.element(lanes[laneIndex])->bounds;
    const double dx = now.x - oldBounds[laneIndex].x;
    const double dy = now.y - oldBounds[laneIndex].y;
    if (dx == 0 && dy == 0) continue;
    ElementRecord& e = *model.element(id);
    e.bounds.x += dx;
    e.bounds.y += dy;
    shifted.insert(id);
  }
  return newLaneId;
}

// splitLane on the model as it is seen now (child lanes stacked downward): answers the new
// lanes' ids.
std::vector<std::string> splitAlongStack(DiagramModel& model, const std::string& laneId, int parts) {
  const ElementRecord* lane = model.element(laneId);
  const std::string parentId = lane->id;
  const std::string baseName = lane->name.empty() ? lane->id : lane->name;
  const Bounds bounds = lane->bounds;
  const double band = effectiveLabelWidth(*lane);
  const double height = bounds.height / parts;

  std::vector<std::string> children;
  for (int k = 0; k < parts; ++k) {
    ElementDescriptor descriptor;
    descriptor.type = "lane";
    descriptor.name = baseName + " " + std::to_string(k + 1);
    descriptor.parentLaneId = parentId;
    descriptor.bounds = Bounds{bounds.x + band, bounds.y + k * height,
                               std::max(kRealignedLaneMinWidth, bounds.width - band), height};
    children.push_back(createElementRecord(model, descriptor).id);
  }

  const std::vector<std::string> listed = std::move(model.element(parentId)->laneRefs);
  model.element(parentId)->laneRefs.clear();
  for (const auto& nodeId : listed) {
    ElementRecord* node = model.element(nodeId);
    if (!node) continue;
    const double slot = height > 0 ? std::floor((node->bounds.centerY() - bounds.y) / height) : 0;
    const auto index =
        static_cast<std::size_t>(std::clamp(std::isfinite(slot) ? slot : 0.0, 0.0, parts - 1.0));
    auto& refs = model.element(children[index])->laneRefs;
    if (std::find(refs.begin(), refs.end(), nodeId) != refs.end()) continue;
    refs.push_back(nodeId);
    node->laneId = children[index];
  }
  return children;
}

}  // namespace

ElementRecord* addLane(DiagramModel& model, std::string_view targetId, std::string_view name,
                       std::string_view position) {
  const ElementRecord* target = model.element(targetId);
  if (!target || (!isPool(*target) && !isLane(*target))) return nullptr;
  const std::string poolId = isLane(*target) ? smallestPoolAround(model, target->bounds) : target->id;
  if (poolId.empty()) return nullptr;
  const bool vertical = isVerticalContainer(*model.element(poolId));

  const BoundsBefore boundsBefore(model);
  IdSet shifted;
  std::string newLaneId;
  {
    const StackAxis axis(model, vertical);
    newLaneId = addLaneAlongStack(model, poolId, *target, name, position, shifted);
  }
  ElementRecord& lane = *model.element(newLaneId);
  setVerticalContainer(lane, vertical);
  // The nodes under the lanes that came or moved join the lane they lie in now; a pool without a
  // process gets one with its first lane.
  {
    const BoundsById previous = boundsBefore.changedSince(model);
    std::vector<std::string> changed{newLaneId};
    for (const auto& [id, bounds] : previous) changed.push_back(id);
    std::sort(changed.begin() + 1, changed.end());
    settlePlacement(model, changed, previous);
  }
  if (!shifted.empty()) {
    RouteFlowsOptions options;
    options.force = true;
    options.elementIds = std::move(shifted);
    routeFlows(model, options);
  }
  return model.element(newLaneId);
}

ElementRecord* appendPool(DiagramModel& model, std::string_view sourceId, std::string_view name) {
  const ElementRecord* source = model.element(sourceId);
  if (!source || !isPool(*source)) return nullptr;
  // A vertical pool gets its new neighbour on its right, vertical too.
  const bool vertical = isVerticalContainer(*source);
  std::string poolId;
  {
    const StackAxis axis(model, vertical);
    const Bounds& b = model.element(sourceId)->bounds;
    ElementDescriptor descriptor;
    descriptor.type = "participant";
    descriptor.name = name.empty() ? std::string("New Pool") : std::string(name);
    descriptor.bounds = Bounds{b.x, b.bottom() + kAppendedPoolGap, b.width, b.height};
    poolId = createElementRecord(model, descriptor).id;
  }
  setVerticalContainer(*model.element(poolId), vertical);
  settlePlacement(model, {poolId}, {});  // a pool laid over flow nodes holds them
  return model.element(poolId);
}

std::vector<std::string> splitLane(DiagramModel& model, std::string_view laneId,
                                   std::optional<double> count) {
  const ElementRecord* lane = model.element(laneId);
  if (!lane || !isLane(*lane)) {
    model.lastLaneSplitError = std::string(kLaneSplitError);
    return {};
  }
  const double requested = count && !std::isnan(*count) ? *count : 2;
  const int parts = static_cast<int>(std::floor(std::clamp(requested, 2.0, 4.0)));
  // A vertical lane splits into child lanes side by side, vertical too.
  const bool vertical = isVerticalContainer(*lane);
  std::vector<std::string> children;
  {
    const StackAxis axis(model, vertical);
    children = splitAlongStack(model, std::string(lane->id), parts);
  }
  for (const std::string& id : children) setVerticalContainer(*model.element(id), vertical);
  model.lastLaneSplitError = std::string();
  return children;
}

}  // namespace varno
