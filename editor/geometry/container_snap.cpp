// Snapping of dragged pools and lanes, and the drawing rules of containers.

#include "editor/geometry/container_snap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "editor/model/container_orientation.h"
#include "editor/model/element_helpers.h"

namespace varno {

namespace {

// The delta is the shift that brings a moving edge onto value. The candidate pointer borrows a
// record of the model, so a choice holds only while the model's elements stay where they are in
// memory.
struct SnapChoice {
  double delta = 0;
  double value = 0;
  const ElementRecord* candidate = nullptr;
};

// The closest candidate edge within the threshold for the two moving edges; earlier pairs
// win ties.
std::optional<SnapChoice> closestEdge(const std::array<double, 2>& moving,
                                      const std::vector<const ElementRecord*>& candidates, bool horizontal,
                                      double threshold) {
  // A left edge may meet a right one as well as another left. A box from 100 to 300 near a
  // candidate from 305 to 400 has its right edge 5 short, so at threshold 8 the delta is 5 and the
  // value 305.
  std::optional<SnapChoice> best;
  double bestDistance = 0;
  for (const double edge : moving) {
    for (const ElementRecord* candidate : candidates) {
      const Bounds& b = candidate->bounds;
      const std::array<double, 2> edges =
          horizontal ? std::array<double, 2>{b.x, b.right()} : std::array<double, 2>{b.y, b.bottom()};
      for (const double value : edges) {
        const double distance = std::abs(value - edge);
        // The negated test also rejects a NaN distance; a distance equal to the threshold still
        // snaps.
        if (!(distance <= threshold)) continue;
        if (best && !(distance < bestDistance)) continue;
        best = SnapChoice{value - edge, value, candidate};
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace

double snapThreshold(double viewUnitsPerPixel) {
  // A NaN or infinite scale counts as 1 and gives 8. A scale of 0.25 gives 2, raised to 4, and a
  // scale of 3 gives 24, cut to 14.
  const double units = std::isfinite(viewUnitsPerPixel) ? viewUnitsPerPixel : 1;
  return std::max(kSnapMinDistance, std::min(kSnapMaxDistance, kSnapDistancePixels * units));
}

SnapResult snapContainerBounds(const DiagramModel& model, std::string_view containerId,
                               const Bounds& proposed, const Bounds& dragStartBounds,
                               const std::vector<std::string>& viewElementIds, double viewUnitsPerPixel) {
  SnapResult result{proposed, {}};
  const ElementRecord* container = model.element(containerId);
  if (!container) return result;
  const bool holdsContent = container->category == Category::Pool || container->category == Category::Lane;
  const double threshold = snapThreshold(viewUnitsPerPixel);

  std::vector<const ElementRecord*> candidates;
  for (const auto& id : viewElementIds) {
    const ElementRecord* e = model.element(id);
    if (!e || e->id == container->id) continue;
    // Judged by the box at drag start, not the proposed one, so what is left out does not depend
    // on how far the drag has gone.
    if (holdsContent && dragStartBounds.containsFully(e->bounds)) continue;
    candidates.push_back(e);
  }

  Bounds& b = result.bounds;
  if (auto x = closestEdge({b.x, b.right()}, candidates, true, threshold)) {
    b.x += x->delta;
    const Bounds& c = x->candidate->bounds;
    // The extent is taken before the vertical snap, which shifts the box by at most 14, so the
    // overhang of 16 still carries the guide past it.
    result.guides.push_back({"x", x->value, std::min(b.y, c.y) - kSnapGuideOverhang,
                             std::max(b.bottom(), c.bottom()) + kSnapGuideOverhang});
  }
  if (auto y = closestEdge({b.y, b.bottom()}, candidates, false, threshold)) {
    b.y += y->delta;
    const Bounds& c = y->candidate->bounds;
    result.guides.push_back({"y", y->value, std::min(b.x, c.x) - kSnapGuideOverhang,
                             std::max(b.right(), c.right()) + kSnapGuideOverhang});
  }
  return result;
}

Bounds containerVisualBounds(const DiagramModel& model, const ElementRecord& element) {
  if (element.category != Category::Lane) return element.bounds;
  const Point centre = element.bounds.center();
  const ElementRecord* pool = nullptr;
  for (const ElementRecord& e : model.elements) {
    // The pool is found by where the lane's centre lies, not by a stored link. Of nested pools the
    // smallest wins, and of equally large ones the first.
    if (e.category != Category::Pool || !e.bounds.contains(centre)) continue;
    if (!pool || e.bounds.area() < pool->bounds.area()) pool = &e;
  }
  if (!pool) return element.bounds;
  const Bounds& lane = element.bounds;
  if (isVerticalContainer(*pool)) {
    // The band runs along the pool's top: a lane reaching up into it starts below it.
    const double bandEdge = pool->bounds.y + containerBandDepth(*pool);
    if (!(lane.y < bandEdge - 0.01)) return lane;
    return {lane.x, bandEdge, lane.width, std::max(80.0, lane.bottom() - bandEdge)};
  }
  const double bandEdge = pool->bounds.x + effectiveLabelWidth(*pool);
  // The slack of 0.01 keeps a lane that misses the band edge only by rounding at its stored
  // bounds.
  if (!(lane.x < bandEdge - 0.01)) return lane;
  // With the band edge at 130, a lane from 100 to 700 is drawn 570 wide and keeps its right edge.
  // If fewer than 80 units remain, the box extends past that edge instead.
  return {bandEdge, lane.y, std::max(80.0, lane.right() - bandEdge), lane.height};
}

bool isStandalonePool(const DiagramModel& model, const ElementRecord& pool) {
  if (pool.category != Category::Pool) return false;
  if (pool.processRef && !pool.processRef->empty()) return false;
  for (const ElementRecord& e : model.elements) {
    if (e.id == pool.id) continue;
    // A lane counts only when wholly inside, while a node counts by its centre alone.
    if (e.category == Category::Lane && pool.bounds.containsFully(e.bounds)) return false;
    const bool counted = isFlowNodeCategory(e.category) || isDataCategory(e.category);
    if (counted && !e.isDeclaration && pool.bounds.contains(e.bounds.center())) return false;
  }
  return true;
}

}  // namespace varno
