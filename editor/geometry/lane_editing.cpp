// Moving and resizing elements (pools and lanes with their content and stacks), and the width
// of the label band.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/number_format.h"
#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/routing.h"
#include "editor/model/element_helpers.h"

namespace varno {

using lane_support::differs;
using lane_support::isLane;
using lane_support::isPool;
using lane_support::shiftElements;
using lane_support::StackAxis;
namespace along = lane_support::along;

namespace {

std::optional<double> finite(std::optional<double> value) {
  return value && std::isfinite(*value) ? value : std::nullopt;
}

// Forced re-route of the flows touching changed elements, docks carried over from `previous`
// (the bounds the elements that moved had before). `report` receives the element itself, every
// element whose bounds changed or that was counted as changed, and the re-routed flows.
void rerouteChanged(DiagramModel& model, const std::string& elementId, const IdSet& changed,
                    const BoundsById& previous, ChangedRecords* report) {
  if (report) report->elementIds.push_back(elementId);
  if (changed.empty()) return;
  if (report) {
    for (const auto& [id, bounds] : previous) report->elementIds.push_back(id);
    report->elementIds.insert(report->elementIds.end(), changed.begin(), changed.end());
  }
  RouteFlowsOptions options;
  options.force = true;
  options.elementIds = changed;
  options.previousBoundsById = &previous;
  options.report = report;
  routeFlows(model, options);
}

// The lanes, pools and processes that follow where the changed elements now lie; answers the
// bounds they had before, for the re-route. Taken before anything is added to or removed from the
// model, whose elements `boundsBefore` knows by position.
BoundsById settleChanged(DiagramModel& model, const IdSet& changed, const BoundsBefore& boundsBefore,
                         ChangedRecords* report) {
  BoundsById previous = boundsBefore.changedSince(model);
  std::vector<std::string> ids(changed.begin(), changed.end());
  for (const auto& [id, bounds] : previous)
    if (!changed.contains(id)) ids.push_back(id);
  std::sort(ids.begin(), ids.end());  // the same result whatever the sets' order
  settlePlacement(model, ids, previous, report);
  return previous;
}

// Puts every lane that names the container as parent, or lies fully inside `area`, at the
// container's band edge, as wide as the container's body (at least 80).
void realignInnerLanes(DiagramModel& model, const std::string& containerId, const Bounds& area,
                       IdSet& changed) {
  const ElementRecord& container = *model.element(containerId);
  const double band = effectiveLabelWidth(container);
  const double x = container.bounds.x + band;
  const double width = std::max(kRealignedLaneMinWidth, container.bounds.width - band);
  for (ElementRecord& e : model.elements) {
    if (!isLane(e) || e.id == containerId) continue;
    const bool inner = (e.parentLaneId && *e.parentLaneId == containerId) || area.containsFully(e.bounds);
    if (!inner) continue;
    if (differs(e.bounds.x, x) || differs(e.bounds.width, width)) changed.insert(e.id);
    e.bounds.x = x;
    e.bounds.width = width;
  }
}

// Boundary events travel with the activity they are attached to.
void addAttachedBoundaryEvents(const DiagramModel& model, std::vector<std::string>& moved, IdSet& movedSet) {
  std::unordered_multimap<std::string_view, std::string_view> byHost;
  for (const ElementRecord& e : model.elements)
    if (e.type == "boundaryEvent")
      if (const std::string* host = e.attrs.find("attachedToRef")) byHost.emplace(*host, e.id);
  if (byHost.empty()) return;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const auto [first, last] = byHost.equal_range(moved[i]);
    for (auto it = first; it != last; ++it)
      if (movedSet.insert(std::string(it->second)).second) moved.emplace_back(it->second);
  }
}

// The request mirrored about the diagonal, as a vertical container's stack sees it.
ResizeRequest acrossDiagonal(const ResizeRequest& size) { return {size.y, size.x, size.height, size.width}; }

// resizeElement on the model as it is seen now (lanes stacked downward): the new bounds, then
// the lanes inside and around the element kept in shape.
void resizeAlongStack(DiagramModel& model, const std::string& elementId, const ResizeRequest& size,
                      IdSet& changed) {
  ElementRecord* element = model.element(elementId);
  const Bounds old = element->bounds;
  const ShapeSize minimum = minimumSize(*element);
  Bounds bounds = old;
  if (const auto x = finite(size.x)) bounds.x = *x;
  if (const auto y = finite(size.y)) bounds.y = *y;
  bounds.width = std::max(minimum.width, finite(size.width).value_or(old.width));
  bounds.height = std::max(minimum.height, finite(size.height).value_or(old.height));
  element->bounds = bounds;

  const bool lane = isLane(*element);
  const bool container = lane || isPool(*element);
  if (lane && differs(bounds.width, old.width)) along::syncLaneWidths(model, elementId, changed);
  if (container) realignInnerLanes(model, elementId, old, changed);
  if (container && differs(bounds.height, old.height)) along::layoutLaneStack(model, elementId, changed);
  if (lane) along::applyLaneHeightChange(model, elementId, old, changed, {});
}

}  // namespace

ElementRecord* moveElement(DiagramModel& model, std::string_view id, const MovePlacement& placement,
                           ChangedRecords* report) {
  ElementRecord* element = model.element(id);
  if (!element) return nullptr;
  const std::string elementId = element->id;

  double dx = 0;
  double dy = 0;
  const auto pdx = finite(placement.dx);
  const auto pdy = finite(placement.dy);
  if (pdx || pdy) {
    dx = pdx.value_or(0);
    dy = pdy.value_or(0);
  } else {
    if (const auto x = finite(placement.x)) dx = *x - element->bounds.x;
    if (const auto y = finite(placement.y)) dy = *y - element->bounds.y;
  }
  if (dx == 0 && dy == 0) return element;

  const BoundsBefore boundsBefore(model);
  std::vector<std::string> moved{elementId};
  if (isPool(*element) || isLane(*element)) {
    const auto inside = containedElementIds(model, elementId);
    moved.insert(moved.end(), inside.begin(), inside.end());
  }
  IdSet movedSet(moved.begin(), moved.end());
  addAttachedBoundaryEvents(model, moved, movedSet);
  IdSet changed;
  shiftElements(model, moved, dx, dy, changed);

  const ElementRecord& shifted = *model.element(elementId);
  if (isLane(shifted)) {
    const StackAxis axis(model, lane_support::isVerticalStack(model, shifted));
    along::restackSiblingLanes(model, elementId, changed, movedSet);
  }
  // The lanes listing a moved node before and after, and the pools it left and entered.
  const BoundsById previous = settleChanged(model, changed, boundsBefore, report);
  rerouteChanged(model, elementId, changed, previous, report);
  return model.element(elementId);
}

ElementRecord* resizeElement(DiagramModel& model, std::string_view id, const ResizeRequest& size,
                             ChangedRecords* report) {
  ElementRecord* element = model.element(id);
  if (!element) return nullptr;
  const std::string elementId = element->id;
  const BoundsBefore boundsBefore(model);
  IdSet changed{elementId};
  {
    const bool vertical = lane_support::isVerticalStack(model, *element);
    const StackAxis axis(model, vertical);
    resizeAlongStack(model, elementId, vertical ? acrossDiagonal(size) : size, changed);
  }
  const BoundsById previous = settleChanged(model, changed, boundsBefore, report);
  rerouteChanged(model, elementId, changed, previous, report);
  return model.element(elementId);
}

ElementRecord* setLabelBandWidth(DiagramModel& model, std::string_view id, double width,
                                 ChangedRecords* report) {
  ElementRecord* element = model.element(id);
  if (!element || (!isPool(*element) && !isLane(*element))) return nullptr;
  const std::string elementId = element->id;
  const BoundsBefore boundsBefore(model);

  IdSet changed;
  {
    // Seen along its stack, a vertical container's band is clamped against its height.
    const StackAxis axis(model, isVerticalContainer(*element));
    const double band = effectiveLabelWidth(*element, width);
    element->labelWidth = band;
    element->attrs.set("varno:labelWidth", formatCoordinate(band));
    realignInnerLanes(model, elementId, element->bounds, changed);
  }
  const BoundsById previous = settleChanged(model, changed, boundsBefore, report);
  rerouteChanged(model, elementId, changed, previous, report);
  return model.element(elementId);
}

}  // namespace varno
