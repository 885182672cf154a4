/*
 * Finds the lanes and content elements belonging to a lane or pool without scanning the whole
 * model for each query. The constructor groups lanes by their parent and sorts content by the y of
 * its centre, and queries answer with positions in the model's element list. Those positions and
 * parent links are taken once, so the index must not outlive an added, removed or reparented
 * element. Content whose bounds change must be reported through moved, and the next laneContents
 * call sorts it in again.
 */
#include "editor/geometry/lane_layout_index.h"

#include <algorithm>
#include <cmath>

#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"

namespace varno::lane_support {

namespace {

// The position breaks ties, so equal centres still have one fixed order.
bool entryBefore(double cyA, std::size_t a, double cyB, std::size_t b) {
  return cyA < cyB || (cyA == cyB && a < b);
}

}  // namespace

LaneLayoutIndex::LaneLayoutIndex(const DiagramModel& model)
    : model_(model), isPending_(model.elements.size(), 0) {
  const std::size_t count = model.elements.size();
  // Duplicate ids leave the map smaller than the list, and an id would then no longer name one
  // position. The lists stay empty in that case.
  usable_ = model.elementsById.size() == count;
  if (!usable_) return;

  byCentreY_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ElementRecord& e = model.elements[i];
    if (isLane(e)) {
      if (e.parentLaneId) {
        lanesByParent_[*e.parentLaneId].push_back(i);
      } else {
        topLevelLanes_.push_back(i);
      }
    } else if (isContent(e)) {
      const Entry entry = entryAt(i);
      // A NaN centre has no place in the order and would break the sort and the binary search.
      if (!std::isnan(entry.cy)) byCentreY_.push_back(entry);
    }
  }
  std::sort(byCentreY_.begin(), byCentreY_.end(),
            [](const Entry& a, const Entry& b) { return entryBefore(a.cy, a.position, b.cy, b.position); });
}

LaneLayoutIndex::Entry LaneLayoutIndex::entryAt(std::size_t position) const {
  const Point centre = model_.elements[position].bounds.center();
  return {centre.y, centre.x, position};
}

std::optional<std::size_t> LaneLayoutIndex::position(std::string_view id) const {
  const auto found = model_.elementsById.find(id);
  // An entry pointing past the end of the list answers nothing rather than a bad position.
  if (found == model_.elementsById.end() || found->second >= model_.elements.size()) return std::nullopt;
  return found->second;
}

void LaneLayoutIndex::childLanes(std::size_t container, std::vector<std::size_t>& out) const {
  out.clear();
  const ElementRecord& c = model_.elements[container];
  if (isLane(c)) {
    const auto found = lanesByParent_.find(c.id);
    if (found == lanesByParent_.end()) return;
    for (std::size_t lane : found->second)
      if (lane != container) out.push_back(lane);
  } else if (isPool(c)) {
    for (std::size_t lane : topLevelLanes_) {
      const ElementRecord& e = model_.elements[lane];
      // A lane another pool holds is never this one's, wherever it lies.
      if (e.parentPoolId && *e.parentPoolId == c.id) {
        // A stored link is enough, even when the lane lies outside the pool. Lanes nested in other
        // lanes are not in this list.
        out.push_back(lane);
      } else if (!hasOwnPool(model_, e) && c.bounds.containsFully(e.bounds)) {
        out.push_back(lane);
      }
    }
  }
}

void LaneLayoutIndex::laneContents(std::size_t lane, std::vector<std::size_t>& out) {
  out.clear();
  // Without this, the search below would use centres from before the latest moves.
  refresh();
  const ElementRecord& l = model_.elements[lane];
  if (const auto children = lanesByParent_.find(l.id); children != lanesByParent_.end())
    for (std::size_t child : children->second)
      if (child != lane) out.push_back(child);
  // Marks where the child lanes end; they are already in ascending order.
  const std::size_t lanes = out.size();

  // Centres inside the lane's y range, then those inside its x range too.
  const Bounds& b = l.bounds;
  const double top = b.y;
  const double bottom = b.bottom();
  if (top <= bottom) {
    // Both borders are inclusive: for a lane from 100 to 200, centres at 100 and at 200 are both
    // found.
    auto it = std::lower_bound(byCentreY_.begin(), byCentreY_.end(), top,
                               [](const Entry& e, double y) { return e.cy < y; });
    const double left = b.x;
    const double right = b.right();
    for (; it != byCentreY_.end() && it->cy <= bottom; ++it)
      if (it->cx >= left && it->cx <= right) out.push_back(it->position);
  }
  // The matches came in order of height, so they are sorted by position before the two runs merge
  // into model order.
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(lanes), out.end());
  std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lanes), out.end());
}

void LaneLayoutIndex::moved(std::size_t position) {
  // The flag keeps an element moved twice from being entered twice. Lanes need no entry, as their
  // bounds are read at query time.
  if (!isContent(model_.elements[position]) || isPending_[position]) return;
  isPending_[position] = 1;
  pending_.push_back(position);
}

void LaneLayoutIndex::refresh() {
  if (pending_.empty()) return;
  // The old entries must go while the flags are still set, since the loop below clears them.
  std::erase_if(byCentreY_, [&](const Entry& e) { return isPending_[e.position] != 0; });
  const auto firstMoved = static_cast<std::ptrdiff_t>(byCentreY_.size());
  for (std::size_t position : pending_) {
    isPending_[position] = 0;
    const Entry entry = entryAt(position);
    if (!std::isnan(entry.cy)) byCentreY_.push_back(entry);
  }
  pending_.clear();
  const auto before = [](const Entry& a, const Entry& b) {
    return entryBefore(a.cy, a.position, b.cy, b.position);
  };
  // Only the moved entries are sorted, then merged into the rest, which kept its order.
  std::sort(byCentreY_.begin() + firstMoved, byCentreY_.end(), before);
  std::inplace_merge(byCentreY_.begin(), byCentreY_.begin() + firstMoved, byCentreY_.end(), before);
}

}  // namespace varno::lane_support
