// The lane stack: gap-free siblings, the last lane docked to its container's bottom, one
// common right edge, and the refit of parents after a lane changed.

#include <algorithm>
#include <unordered_map>

#include "editor/geometry/lane_layout_index.h"
#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "editor/model/element_helpers.h"

namespace varno {

using lane_support::differs;
using lane_support::isContent;
using lane_support::isLane;
using lane_support::isPool;
using lane_support::LaneLayoutIndex;
using lane_support::shiftElements;
using lane_support::sortByTop;
using lane_support::StackAxis;

namespace {

using Group = std::vector<std::string>;

// A lane with what moves along with it. A lane inside the excluded set carries only excluded
// ids (they moved together before); any other lane carries only ids outside it.
Group laneGroup(const DiagramModel& model, const std::string& laneId, const IdSet& excluded) {
  // With lanes A and t1 excluded, lane A holding t1 and t2 gives the group A, t1, while lane B
  // holding t1 and t3 gives B, t3.
  Group group{laneId};
  const bool laneExcluded = excluded.contains(laneId);
  for (auto& id : containedElementIds(model, laneId))
    if (excluded.contains(id) == laneExcluded) group.push_back(std::move(id));
  return group;
}

// The groups of several lanes, taken before any of them moves; an element that an earlier lane
// already carries is not carried twice.
std::unordered_map<std::string, Group> laneGroups(const DiagramModel& model,
                                                  const std::vector<std::string>& lanes,
                                                  const IdSet& excluded) {
  std::unordered_map<std::string, Group> groups;
  // Every listed lane counts as taken from the start, so a lane lying inside another listed lane
  // is not carried by it and then moved a second time by its own group. It also drops the lane id
  // that laneGroup puts first, which is why each group is started with that id by hand.
  IdSet taken(lanes.begin(), lanes.end());
  for (const auto& laneId : lanes) {
    Group group{laneId};
    for (auto& id : laneGroup(model, laneId, excluded)) {
      if (taken.contains(id)) continue;
      taken.insert(id);
      group.push_back(std::move(id));
    }
    groups.emplace(laneId, std::move(group));
  }
  return groups;
}

// Lengthens a container whose last lane reaches below it.
void growToHold(ElementRecord& container, const Bounds& lastLane, IdSet& changed) {
  // Only the height grows and the top stays: a container at y 100 with height 300 ends at 400, and
  // a last lane ending at 450 makes it 350 high.
  if (lastLane.bottom() <= container.bounds.bottom() + kLayoutTolerance) return;
  container.bounds.height = lastLane.bottom() - container.bounds.y;
  changed.insert(container.id);
}

void shiftGroup(DiagramModel& model, const Group& group, double dy, IdSet& changed) {
  // The negated test also returns for a dy that is not a number, which would otherwise spoil the
  // coordinates of the whole group.
  if (!(std::abs(dy) >= 0.01)) return;
  shiftElements(model, group, 0, dy, changed);
}

// Closes the gaps of a sorted list of sibling lanes; the first one stays.
void closeGaps(DiagramModel& model, const std::vector<std::string>& sorted, const IdSet& excluded,
               IdSet& changed) {
  // Taken before the loop, because what a lane holds depends on where centres lie: once one lane
  // has moved over another's old place, asking again could give its elements to the wrong lane.
  const auto groups = laneGroups(model, sorted, excluded);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    // Both values are read anew in each round, since the lane above may just have moved. Lanes of
    // height 100 with tops 0, 120 and 260: the second moves by -20 to 100, so the third sees a
    // bottom of 200 and moves by -60.
    const double previousBottom = model.element(sorted[i - 1])->bounds.bottom();
    const double top = model.element(sorted[i])->bounds.y;
    if (differs(top, previousBottom)) shiftGroup(model, groups.at(sorted[i]), previousBottom - top, changed);
  }
}

// The stack layout by model scans: cheapest for one container, and the only one exact for
// models whose id lookup does not lead every element back to itself.
void layoutStack(DiagramModel& model, const std::string& containerId, IdSet& changed, IdSet& active) {
  if (active.contains(containerId)) return;  // a parent chain that loops back on itself
  active.insert(containerId);
  std::vector<std::string> stack = childLanes(model, containerId);
  if (!stack.empty()) {
    sortByTop(model, stack);
    // Nested stacks go first, as laying one out can lengthen the lane that holds it; closeGaps
    // then works with the final heights.
    for (const auto& laneId : stack) layoutStack(model, laneId, changed, active);
    closeGaps(model, stack, {}, changed);

    const std::string lastId = stack.back();
    const ElementRecord& last = *model.element(lastId);
    // Starting from the minimum height gives an empty last lane its room as well.
    double contentBottom = last.bounds.y + kMinLaneHeight;
    std::vector<std::string> inside = containedElementIds(model, lastId);
    // Elements the lane lists count even when their centre lies outside it. An id present in both
    // lists does no harm, as only the largest bottom is kept, and ids that lead to no element are
    // skipped below.
    inside.insert(inside.end(), last.laneRefs.begin(), last.laneRefs.end());
    for (const auto& id : inside) {
      const ElementRecord* e = model.element(id);
      if (e && !isLane(*e)) contentBottom = std::max(contentBottom, e->bounds.bottom() + kLaneContentMarginY);
    }

    ElementRecord& container = *model.element(containerId);
    // The container is never shortened here; only fitLaneParent does that. With a container bottom
    // of 400 and a content bottom of 430, the container ends at 430, and a last lane starting at
    // 300 becomes 130 high.
    const double newBottom = std::max(container.bounds.bottom(), contentBottom);
    if (newBottom > container.bounds.bottom() + kLayoutTolerance) {
      container.bounds.height = newBottom - container.bounds.y;
      changed.insert(containerId);
    }

    ElementRecord& lastLane = *model.element(lastId);
    const double newHeight = std::max(kMinLaneHeight, newBottom - lastLane.bounds.y);
    if (differs(newHeight, lastLane.bounds.height)) {
      lastLane.bounds.height = newHeight;
      changed.insert(lastId);
      // The lane's own last child has to dock to the new bottom. This second call gets through
      // because the first one, made in the loop above, removed the lane from the active set when
      // it ended.
      layoutStack(model, lastId, changed, active);
      // The last lane's own stack may need more room than was left to it: the container grows
      // to hold it.
      growToHold(*model.element(containerId), model.element(lastId)->bounds, changed);
    }
  }
  // The set holds just the containers on the current call path, so that one already finished can
  // be laid out again.
  active.erase(containerId);
}

// The same layout on element positions, asking a containment index instead of scanning the
// model for every lane; for passes over many containers of a model whose every element is
// found under its own id.
class IndexedStackLayout {
 public:
  // The model and index are held by reference and the mark vectors are sized once, so no element
  // may be added or removed while this object is in use.
  IndexedStackLayout(DiagramModel& model, LaneLayoutIndex& index, IdSet& changed)
      : model_(model),
        index_(index),
        changed_(changed),
        active_(model.elements.size(), 0),
        taken_(model.elements.size(), 0) {}

  // Takes the same steps in the same order as layoutStack; a change to the rules of one has to be
  // made in the other, or the result would depend on which of them a pass happens to use.
  void layout(std::size_t containerPosition) {
    if (active_[containerPosition]) return;  // a parent chain that loops back on itself
    active_[containerPosition] = 1;
    std::vector<std::size_t> stack;
    index_.childLanes(containerPosition, stack);
    if (!stack.empty()) {
      std::sort(stack.begin(), stack.end(), [&](std::size_t a, std::size_t b) {
        const ElementRecord& ea = at(a);
        const ElementRecord& eb = at(b);
        // Equal tops are ordered by id, which keeps the result independent of the order of
        // elements in the model.
        if (ea.bounds.y != eb.bounds.y) return ea.bounds.y < eb.bounds.y;
        return ea.id < eb.id;
      });
      for (std::size_t lane : stack) layout(lane);
      closeGaps(stack);

      const std::size_t last = stack.back();
      double contentBottom = at(last).bounds.y + kMinLaneHeight;
      std::vector<std::size_t> inside;
      // Asked after the gaps are closed, so the index first reads again the centres of the
      // elements that were reported as moved.
      index_.laneContents(last, inside);
      const auto consider = [&](const ElementRecord* e) {
        if (e && !isLane(*e))
          contentBottom = std::max(contentBottom, e->bounds.bottom() + kLaneContentMarginY);
      };
      for (std::size_t p : inside) consider(&at(p));
      // These are ids, not positions, so they go through the model's lookup, which may find
      // nothing.
      for (const auto& id : at(last).laneRefs) consider(model_.element(id));

      ElementRecord& container = at(containerPosition);
      const double newBottom = std::max(container.bounds.bottom(), contentBottom);
      if (newBottom > container.bounds.bottom() + kLayoutTolerance) {
        // No report to the index is needed for a new height: container and last lane are pools or
        // lanes, and the index keeps centres of content elements only.
        container.bounds.height = newBottom - container.bounds.y;
        changed_.insert(container.id);
      }

      ElementRecord& lastLane = at(last);
      const double newHeight = std::max(kMinLaneHeight, newBottom - lastLane.bounds.y);
      if (differs(newHeight, lastLane.bounds.height)) {
        lastLane.bounds.height = newHeight;
        changed_.insert(lastLane.id);
        // The active mark of the last lane was cleared when its first layout ended, so this call
        // is not taken for a loop.
        layout(last);
        growToHold(at(containerPosition), at(last).bounds, changed_);
      }
    }
    active_[containerPosition] = 0;
  }

 private:
  ElementRecord& at(std::size_t position) { return model_.elements[position]; }

  // closeGaps with nothing excluded. The groups are taken at the first shift: nothing has
  // moved before it, so they are the groups of the stack as it was.
  void closeGaps(const std::vector<std::size_t>& sorted) {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      const double previousBottom = at(sorted[i - 1]).bounds.bottom();
      const double top = at(sorted[i]).bounds.y;
      if (!differs(top, previousBottom)) continue;
      // An empty list means that the groups were not taken yet. laneGroups returns one group per
      // lane in the given order, so the index i fits both lists.
      if (groups.empty()) groups = laneGroups(sorted);
      shiftGroup(groups[i], previousBottom - top);
    }
  }

  // laneGroups: each lane with what it holds, an element held by several carried by the first.
  std::vector<std::vector<std::size_t>> laneGroups(const std::vector<std::size_t>& lanes) {
    std::vector<std::vector<std::size_t>> groups;
    // Remembers each mark that was set, so that clearing them costs as much as the stack holds and
    // not as much as the model. The next call relies on finding all marks at zero.
    std::vector<std::size_t> marked(lanes);
    for (std::size_t lane : lanes) taken_[lane] = 1;
    std::vector<std::size_t> inside;
    for (std::size_t lane : lanes) {
      std::vector<std::size_t> group{lane};
      index_.laneContents(lane, inside);
      for (std::size_t p : inside) {
        if (taken_[p]) continue;
        taken_[p] = 1;
        marked.push_back(p);
        group.push_back(p);
      }
      groups.push_back(std::move(group));
    }
    for (std::size_t p : marked) taken_[p] = 0;
    return groups;
  }

  // shiftGroup: moves the group down by dy (x gets + 0, which turns a -0 into 0 like
  // shiftElements does).
  void shiftGroup(const std::vector<std::size_t>& group, double dy) {
    if (!(std::abs(dy) >= 0.01)) return;
    for (std::size_t p : group) {
      ElementRecord& e = at(p);
      e.bounds.x += 0.0;
      e.bounds.y += dy;
      changed_.insert(e.id);
      // Without this report, laneContents would go on answering from the old centre, and the
      // height of the last lane would be worked out from the wrong elements.
      index_.moved(p);
    }
  }

  DiagramModel& model_;
  LaneLayoutIndex& index_;
  IdSet& changed_;
  std::vector<char> active_;  // by position: containers being laid out
  std::vector<char> taken_;   // by position: scratch marks of laneGroups
};

}  // namespace

void lane_support::along::layoutLaneStack(DiagramModel& model, std::string_view containerId, IdSet& changed) {
  if (!model.element(containerId)) return;
  // The set starts empty for each outermost call and is shared by the nested ones, which is how a
  // looping parent chain is noticed.
  IdSet active;
  layoutStack(model, std::string(containerId), changed, active);
}

namespace {

// layoutLaneStacks along the axis the model is seen in.
void layoutStacksAlong(DiagramModel& model, const std::vector<std::string>& containerIds, IdSet& changed) {
  if (containerIds.empty()) return;
  LaneLayoutIndex index(model);
  bool indexed = index.usable();
  std::vector<std::size_t> positions;
  // All ids are checked before anything is laid out. A single one whose lookup leads to another
  // element sends the whole list to the scanning version, which therefore starts from an untouched
  // model. Unknown ids are skipped either way.
  for (const std::string& id : containerIds) {
    if (!indexed) break;
    const auto position = index.position(id);
    if (!position) continue;
    indexed = model.elements[*position].id == id;
    positions.push_back(*position);
  }
  if (!indexed) {
    for (const std::string& id : containerIds) lane_support::along::layoutLaneStack(model, id, changed);
    return;
  }
  // One index serves all the containers; the positions stay valid because a layout changes bounds
  // and never the list of elements.
  IndexedStackLayout layout(model, index, changed);
  for (std::size_t position : positions) layout.layout(position);
}

}  // namespace

void lane_support::layoutLaneStacks(DiagramModel& model, const std::vector<std::string>& containerIds,
                                    IdSet& changed) {
  // An id without an element lands in the downward list, where it is ignored later.
  std::vector<std::string> downward;
  std::vector<std::string> sideways;
  for (const std::string& id : containerIds) {
    const ElementRecord* container = model.element(id);
    (container && isVerticalStack(model, *container) ? sideways : downward).push_back(id);
  }
  layoutStacksAlong(model, downward, changed);
  if (sideways.empty()) return;
  // Created only after the downward stacks are done, and before the second call builds its index:
  // that index sorts by centre y, so it has to read the model along the axis it will be used in.
  const StackAxis axis(model, true);
  layoutStacksAlong(model, sideways, changed);
}

void lane_support::along::shiftLane(DiagramModel& model, std::string_view laneId, double dy, IdSet& changed,
                                   const IdSet& excluded) {
  const ElementRecord* lane = model.element(laneId);
  if (!lane || !isLane(*lane)) return;
  // Moves this lane's group and nothing else; closing gaps and refitting the parent are left to
  // the caller.
  shiftGroup(model, laneGroup(model, lane->id, excluded), dy, changed);
}

void lane_support::along::restackSiblingLanes(DiagramModel& model, std::string_view laneId, IdSet& changed,
                                             const IdSet& excluded) {
  const ElementRecord* lane = model.element(laneId);
  if (!lane || !isLane(*lane)) return;
  std::vector<std::string> siblings = siblingLanes(model, laneId);
  sortByTop(model, siblings);
  // Gaps are closed before the parent is refitted, for two reasons: the parent's height comes from
  // the bottoms of the siblings, and the refit lays the stack out again with nothing excluded, so
  // the excluded set has its effect here.
  closeGaps(model, siblings, excluded, changed);
  along::fitLaneParent(model, laneId, changed);
}

void lane_support::along::fitLaneParent(DiagramModel& model, std::string_view laneId, IdSet& changed) {
  std::string current(laneId);
  IdSet visited;
  // Climbs one parent per round, and ends at a lane without a parent, at a parent that is not a
  // lane, or at an id already visited.
  while (visited.insert(current).second) {
    ElementRecord* parent = laneParent(model, current);
    if (!parent) return;
    const std::string parentId = parent->id;

    double stackBottom = parent->bounds.y;
    for (const auto& id : siblingLanes(model, current))
      stackBottom = std::max(stackBottom, model.element(id)->bounds.bottom());
    double contentBottom = stackBottom;
    for (const auto& id : containedElementIds(model, parentId)) {
      const ElementRecord& e = *model.element(id);
      if (!isLane(e)) contentBottom = std::max(contentBottom, e.bounds.bottom() + kLaneContentMarginY);
    }

    ElementRecord& p = *model.element(parentId);
    // Unlike the stack layout, this can also shorten the parent. A parent at y 100 and 400 high,
    // whose lanes end at 380 and whose content needs 420, becomes 320 high, unless its minimum is
    // larger.
    const double height = std::max(minimumSize(p).height, contentBottom - p.bounds.y);
    if (differs(height, p.bounds.height)) {
      p.bounds.height = height;
      changed.insert(parentId);
    }
    // Docks the last lane to the new bottom. This may lengthen the parent once more, so it must
    // come before the next round measures the parent as a sibling in its own stack.
    along::layoutLaneStack(model, parentId, changed);
    if (!isLane(*model.element(parentId))) return;
    current = parentId;
  }
}

void lane_support::along::syncLaneWidths(DiagramModel& model, std::string_view laneId, IdSet& changed) {
  // The values are written in any case, but the element is recorded as changed only if differs
  // says so.
  auto setX = [&](ElementRecord& e, double x, double width) {
    if (differs(e.bounds.x, x) || differs(e.bounds.width, width)) changed.insert(e.id);
    e.bounds.x = x;
    e.bounds.width = width;
  };

  std::string current(laneId);
  IdSet visited;
  while (visited.insert(current).second) {
    ElementRecord* parent = laneParent(model, current);
    if (!parent) return;
    const std::string parentId = parent->id;
    const std::vector<std::string> siblings = siblingLanes(model, current);

    const ElementRecord& p = *model.element(parentId);
    double contentRight = p.bounds.x;
    auto consider = [&](const std::string& id) {
      const ElementRecord* e = model.element(id);
      if (e && isContent(*e)) contentRight = std::max(contentRight, e->bounds.right());
    };
    for (const auto& id : containedElementIds(model, parentId)) consider(id);
    // Content listed by a sibling counts even if its centre lies outside the parent.
    for (const auto& sibling : siblings)
      for (const auto& id : model.element(sibling)->laneRefs) consider(id);

    const ElementRecord& lane = *model.element(current);
    const double left = p.bounds.x;
    const double laneStart = left + effectiveLabelWidth(p);
    // The right edge follows the lane that was passed in, not the widest sibling, so narrowing
    // that lane narrows the whole stack until a minimum width or the content stops it. With a
    // parent at x 40, a label width of 30 and a right edge of 640, the parent becomes 600 wide and
    // its lanes start at 70 with width 570.
    const double right = std::max({lane.bounds.right(), left + minimumSize(p).width,
                                   laneStart + minimumSize(lane).width, contentRight + kLaneContentMarginX});

    ElementRecord& pw = *model.element(parentId);
    setX(pw, left, right - left);
    for (const auto& siblingId : siblings) {
      ElementRecord& sibling = *model.element(siblingId);
      setX(sibling, laneStart, std::max(minimumSize(sibling).width, right - laneStart));
      const double childStart = sibling.bounds.x + effectiveLabelWidth(sibling);
      // Child lanes start after the label of the lane holding them and end at the same right edge,
      // unless their minimum width is larger.
      for (const auto& childId : childLanes(model, siblingId)) {
        ElementRecord& child = *model.element(childId);
        setX(child, childStart, std::max(minimumSize(child).width, right - childStart));
      }
    }
    if (!isLane(*model.element(parentId))) return;
    // The parent now has its new right edge, which becomes the one its own siblings follow in the
    // next round.
    current = parentId;
  }
}

void lane_support::along::applyLaneHeightChange(DiagramModel& model, std::string_view laneId, const Bounds& before,
                                               IdSet& changed, const IdSet& excluded) {
  const ElementRecord* lane = model.element(laneId);
  if (!lane || !isLane(*lane)) return;
  // The lane must already have its new height; the bounds passed in are those from before the
  // change.
  const double delta = lane->bounds.height - before.height;
  if (!(std::abs(delta) >= 0.01)) {
    along::fitLaneParent(model, laneId, changed);
    return;
  }
  std::vector<std::string> below;
  // Lanes below are found by the old bottom, since the new one may already reach past their tops.
  // If a lane at y 0 grows from 100 to 150, the lane at 100 is still found and moves by 50 to 150.
  for (const auto& id : siblingLanes(model, laneId))
    if (id != laneId && model.element(id)->bounds.y >= before.bottom() - kLayoutTolerance)
      below.push_back(id);
  const auto groups = laneGroups(model, below, excluded);
  for (const auto& id : below) shiftGroup(model, groups.at(id), delta, changed);
  // The shift kept the distances between the lower lanes; this closes gaps that were there before
  // and refits the parents.
  along::restackSiblingLanes(model, laneId, changed, excluded);
}

// ---- The same operations along the axis of the stack they change ----

namespace {

bool verticalStackOf(const DiagramModel& model, std::string_view id) {
  const ElementRecord* element = model.element(id);
  // An unknown id counts as a downward stack; the operation called next then finds no element and
  // returns.
  return element && lane_support::isVerticalStack(model, *element);
}

// A lane's bounds before a change, seen along its stack's axis.
Bounds alongAxis(const Bounds& b, bool vertical) {
  // Swaps x with y and width with height: x 10, y 20, width 300, height 100 becomes x 20, y 10,
  // width 100, height 300.
  return vertical ? Bounds{b.y, b.x, b.height, b.width} : b;
}

}  // namespace

void layoutLaneStack(DiagramModel& model, std::string_view containerId, IdSet& changed) {
  // The axis object is a named local so that it lives until the layout has returned; the direction
  // is looked up before it exists.
  const StackAxis axis(model, verticalStackOf(model, containerId));
  lane_support::along::layoutLaneStack(model, containerId, changed);
}

void shiftLane(DiagramModel& model, std::string_view laneId, double dy, IdSet& changed,
               const IdSet& excluded) {
  // The distance runs along the stack, so for a vertical stack dy moves the lane sideways.
  const StackAxis axis(model, verticalStackOf(model, laneId));
  lane_support::along::shiftLane(model, laneId, dy, changed, excluded);
}

void restackSiblingLanes(DiagramModel& model, std::string_view laneId, IdSet& changed,
                         const IdSet& excluded) {
  const StackAxis axis(model, verticalStackOf(model, laneId));
  lane_support::along::restackSiblingLanes(model, laneId, changed, excluded);
}

void fitLaneParent(DiagramModel& model, std::string_view laneId, IdSet& changed) {
  const StackAxis axis(model, verticalStackOf(model, laneId));
  lane_support::along::fitLaneParent(model, laneId, changed);
}

void syncLaneWidths(DiagramModel& model, std::string_view laneId, IdSet& changed) {
  // For a vertical stack the edge being made common is the bottom one, and the widths set are
  // heights in the diagram.
  const StackAxis axis(model, verticalStackOf(model, laneId));
  lane_support::along::syncLaneWidths(model, laneId, changed);
}

void applyLaneHeightChange(DiagramModel& model, std::string_view laneId, const Bounds& before, IdSet& changed,
                           const IdSet& excluded) {
  // Looked up once and used twice: the earlier bounds are a separate value that the axis object is
  // not given, so they have to be turned by hand to be comparable with the lane.
  const bool vertical = verticalStackOf(model, laneId);
  const StackAxis axis(model, vertical);
  lane_support::along::applyLaneHeightChange(model, laneId, alongAxis(before, vertical), changed, excluded);
}

}  // namespace varno
