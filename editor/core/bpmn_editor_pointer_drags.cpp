// The drags of the drawing: shapes, pools and lanes, their sizes and bands, flow labels and
// flow ends, the selection box and the space tool. Each records its state at the press, captures
// the history once when the pointer passes the drag threshold (screen pixels from the press),
// recomputes from the press on every movement and fires its end event on release.

#include <algorithm>
#include <cmath>

#include "editor/core/bpmn_editor.h"
#include "editor/geometry/flow_labels.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/routing.h"
#include "editor/geometry/space_tool.h"
#include "editor/model/element_helpers.h"

namespace varno {

namespace {

// One positive side is enough, so a flat element of 80 by 0 still counts. An element with neither
// side positive has no box to work with and is left out of snapping, shape drags and the selection
// box.
bool hasBounds(const ElementRecord& element) { return element.bounds.width > 0 || element.bounds.height > 0; }

// Screen movement since the press in diagram units, with the units per pixel of the press.
Point screenDelta(const PointerInput& input, Point screenPress, Point unitsPerPixel) {
  // The difference is taken in pixels and scaled afterwards, so a view that changes during the
  // drag does not change the scale of the movement. At 0.5 units per pixel, a pointer going from
  // 100 to 130 pixels gives 15 units.
  return {(input.clientX - screenPress.x) * unitsPerPixel.x,
          (input.clientY - screenPress.y) * unitsPerPixel.y};
}

// True when two boxes overlap or touch.
bool touches(const Bounds& a, const Bounds& b) {
  // The comparisons are inclusive: a box that ends at x 100 meets one that starts at x 100, and a
  // box without width or height can still hit.
  return a.x <= b.right() && a.right() >= b.x && a.y <= b.bottom() && a.bottom() >= b.y;
}

// Builds the box with a and b as opposite corners, in whichever order they come. A press at (200,
// 150) and a release at (120, 180) give x 120, y 150, width 80 and height 30, so dragging up or
// left never yields a negative size.
Bounds spanned(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

// Appends the indexes of the edges from value - reach to value + reach, both ends included. The
// edges must be sorted ascending, for the binary search as well as for stopping at the first edge
// beyond the range. The output is not cleared, which lets near() gather four searches in one list.
void collectNear(const std::vector<std::pair<double, std::size_t>>& edges, double value, double reach,
                 std::vector<std::size_t>& out) {
  // Pairs compare by edge first and index second. Index 0 is the lowest possible, so an edge lying
  // exactly at value - reach is found whatever its index.
  auto it = std::lower_bound(edges.begin(), edges.end(), std::pair<double, std::size_t>{value - reach, 0});
  for (; it != edges.end() && it->first <= value + reach; ++it) out.push_back(it->second);
}

}  // namespace

// Built once at the press, so that each movement searches sorted edges instead of going through
// the whole view. The edges are copies: an element that changes place later in the drag keeps its
// old edges here.
SnapCandidateIndex::SnapCandidateIndex(const DiagramModel& /*model*/,
                                       const std::vector<const ElementRecord*>& viewElements,
                                       std::string_view containerId, const Bounds& startBounds) {
  for (const ElementRecord* element : viewElements) {
    // The container must not snap to itself. Elements lying fully inside its box at the press are
    // skipped too, so its own content is not offered as a target.
    if (element->id == containerId || !hasBounds(*element) || startBounds.containsFully(element->bounds))
      continue;
    // The position in ids_ stands for the element in the edge lists, where it appears twice per
    // axis, once for each side.
    const std::size_t k = ids_.size();
    ids_.push_back(element->id);
    const Bounds& b = element->bounds;
    xEdges_.emplace_back(b.x, k);
    xEdges_.emplace_back(b.right(), k);
    yEdges_.emplace_back(b.y, k);
    yEdges_.emplace_back(b.bottom(), k);
  }
  std::sort(xEdges_.begin(), xEdges_.end());
  std::sort(yEdges_.begin(), yEdges_.end());
}

// One edge close on one axis is enough, however far away the element is on the other. Left and
// right edges share a list, so either can match either: with a reach of 5, a proposed x of 103
// searches 98 to 108 and finds an edge at 100.
std::vector<std::string> SnapCandidateIndex::near(const Bounds& proposed, double reach) const {
  std::vector<std::size_t> found;
  collectNear(xEdges_, proposed.x, reach, found);
  collectNear(xEdges_, proposed.right(), reach, found);
  collectNear(yEdges_, proposed.y, reach, found);
  collectNear(yEdges_, proposed.bottom(), reach, found);
  // An element can be found through several edges. Sorting puts its repeats side by side, as
  // unique needs, and returns the results to the order in which the constructor received the
  // elements.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::string> out;
  out.reserve(found.size());
  for (std::size_t k : found) out.push_back(ids_[k]);
  return out;
}

// ---- starting

void BpmnEditor::startShapeDrag(const std::string& id, const PointerInput& input) {
  // A shape that is already selected keeps the selection as it is, so a group can be dragged by
  // one of its members. Calling select() here would reduce the group to this shape or, with a
  // modifier key held, toggle the shape out of it.
  const bool selected = isSelected(id) && !model_->selectedIds.empty();
  if (!selected) {
    select(id, {.additive = input.shift || input.ctrl || input.meta});
    if (clickPress_) clickPress_->selectedOnPress = true;
  }
  ShapeDragState state;
  state.elementId = id;
  state.screenPress = {input.clientX, input.clientY};
  state.press = svgPointFromClient(state.screenPress);
  // This is asked again because select() above may just have added the shape to an existing
  // selection, in which case the whole group moves.
  if (isSelected(id) && model_->selectedIds.size() > 1) {
    state.movedIds = model_->selectedIds;
  } else {
    state.movedIds = {id};
  }
  // Filtering has to come before the corners are recorded: startCorners runs parallel to movedIds,
  // and stepShapeDrag pairs them by index. It also guarantees that the lookup in the loop below
  // finds an element.
  std::erase_if(state.movedIds, [&](const std::string& moved) {
    const ElementRecord* element = model_->element(moved);
    return !element || !hasBounds(*element);
  });
  for (const std::string& moved : state.movedIds) {
    const Bounds& b = model_->element(moved)->bounds;
    state.startCorners.push_back({b.x, b.y});
  }
  dragState_ = std::move(state);
}

void BpmnEditor::startContainerDrag(const std::string& id, const PointerInput& input) {
  const ElementRecord* container = model_->element(id);
  if (!container) return;
  ContainerDragState state;
  state.containerId = id;
  state.screenPress = {input.clientX, input.clientY};
  // The scale is fixed at the press, for screenDelta() to use through the whole drag.
  state.unitsPerPixel = viewUnitsPerPixel();
  state.startCorner = {container->bounds.x, container->bounds.y};
  state.startBounds = container->bounds;
  // The index takes the bounds before anything has moved, which is what makes the test for content
  // inside the container meaningful.
  state.candidates = SnapCandidateIndex(*model_, visibleElements(), id, container->bounds);
  select(id);
  if (clickPress_) clickPress_->selectedOnPress = true;
  containerDragState_ = std::move(state);
}

void BpmnEditor::startContainerResize(const std::string& id, std::string direction,
                                      const PointerInput& input) {
  const ElementRecord* container = model_->element(id);
  if (!container) return;
  containerResizeState_ = ContainerResizeState{
      id,   std::move(direction), {input.clientX, input.clientY}, viewUnitsPerPixel(), container->bounds,
      false};
  select(id);
  if (clickPress_) clickPress_->selectedOnPress = true;
}

void BpmnEditor::startLabelResize(const std::string& id, const PointerInput& input) {
  const ElementRecord* container = model_->element(id);
  if (!container) return;
  // Keeps the width in effect at the press, to which stepLabelResize adds the horizontal movement.
  // Just the x of the press is stored, as vertical movement plays no part.
  labelResizeState_ =
      LabelResizeState{id, input.clientX, viewUnitsPerPixel(), effectiveLabelWidth(*container), false};
  select(id);
  if (clickPress_) clickPress_->selectedOnPress = true;
}

void BpmnEditor::startLabelDrag(const std::string& flowId, const PointerInput& input) {
  const FlowRecord* flow = model_->flow(flowId);
  if (!flow) return;
  model_->selectedId = flowId;
  // A label that has no stored bounds starts from the computed ones, so the first step continues
  // from that position.
  const Bounds label = flow->labelBounds ? *flow->labelBounds : flowLabelBounds(*flow);
  const Point screen{input.clientX, input.clientY};
  labelDragState_ = LabelDragState{
      .flowId = flowId, .press = svgPointFromClient(screen), .screenPress = screen, .startLabel = label};
  if (clickPress_) clickPress_->selectedOnPress = true;
  redrawView();
}

bool BpmnEditor::startConnectionDrag(const std::string& flowId, std::string handle,
                                     const PointerInput& input) {
  const FlowRecord* flow = model_->flow(flowId);
  if (!flow) return false;
  Waypoints points = normalizeWaypoints(flow->waypoints);
  // A route needs two ends. Refusing shorter ones here is what allows stepConnectionDrag to read
  // front() and back() without a check. On false, no drag has started and the selection is
  // unchanged.
  if (points.size() < 2) return false;
  model_->selectedId = flowId;
  const Point screen{input.clientX, input.clientY};
  connectionDragState_ = ConnectionDragState{.flowId = flowId,
                                             .handle = std::move(handle),
                                             .startWaypoints = std::move(points),
                                             .press = svgPointFromClient(screen),
                                             .screenPress = screen};
  if (clickPress_) clickPress_->selectedOnPress = true;
  redrawView();
  return true;
}

// ---- following the pointer

bool BpmnEditor::moveDrags(const PointerInput& input) {
  const Point screen{input.clientX, input.clientY};
  const Point pointer = svgPointFromClient(screen);
  // A drag steps once the pointer has passed the threshold, and from then on at every movement.
  const auto passed = [&](bool moved, Point screenPress) {
    return moved || beyondDragThreshold(screenPress, screen);
  };
  bool moved = false;
  if (dragState_) {
    if (passed(dragState_->moved, dragState_->screenPress)) stepShapeDrag(pointer);
    // The state is tested again because the step redraws and may leave no drag behind. If the step
    // returned early for a missing element, moved is still false and the press is not marked as
    // moved.
    moved = dragState_ && dragState_->moved;
  } else if (containerDragState_) {
    if (passed(containerDragState_->moved, containerDragState_->screenPress)) stepContainerDrag(input);
    moved = containerDragState_ && containerDragState_->moved;
  } else if (containerResizeState_) {
    if (passed(containerResizeState_->moved, containerResizeState_->screenPress)) stepContainerResize(input);
    moved = containerResizeState_ && containerResizeState_->moved;
  } else if (labelResizeState_) {
    // Only the horizontal distance counts, since the band changes in width alone.
    if (labelResizeState_->moved || beyondHorizontalDragThreshold(labelResizeState_->screenX, screen.x))
      stepLabelResize(input);
    moved = labelResizeState_ && labelResizeState_->moved;
  } else if (labelDragState_) {
    if (passed(labelDragState_->moved, labelDragState_->screenPress)) stepLabelDrag(pointer);
    moved = labelDragState_ && labelDragState_->moved;
  } else if (connectionDragState_) {
    if (passed(connectionDragState_->moved, connectionDragState_->screenPress)) stepConnectionDrag(pointer);
    moved = connectionDragState_ && connectionDragState_->moved;
  } else if (selectionDragState_) {
    // The selection box and the space tool leave the model alone while moving. They store the
    // pointer and redraw the tools; the work is done at release by endSelectionBox and
    // endSpaceDrag.
    SelectionDragState& state = *selectionDragState_;
    state.pointer = pointer;
    state.moved = passed(state.moved, state.screenPress);
    if (state.moved) redrawTools();
    moved = state.moved;
  } else if (spaceDragState_) {
    SpaceDragState& state = *spaceDragState_;
    state.pointer = pointer;
    state.moved = state.moved || beyondHorizontalDragThreshold(state.screenPress.x, screen.x);
    if (state.moved) redrawTools();
    moved = state.moved;
  } else {
    return false;
  }
  // Once set, the mark stays for the rest of the press, even if the pointer returns to where it
  // started.
  if (moved && clickPress_) clickPress_->moved = true;
  return true;
}

// The steps below run once the pointer has passed the drag threshold; the first one captures
// the history.

void BpmnEditor::stepShapeDrag(Point pointer) {
  ShapeDragState& state = *dragState_;
  if (!model_->element(state.elementId)) return;
  // The offset is measured from the press and added to the start corners, so steps do not add up:
  // a corner at 40 with the pointer 25 units to the right goes to 65, however many movements led
  // there.
  const double dx = pointer.x - state.press.x;
  const double dy = pointer.y - state.press.y;
  // The history must be captured before the first moveElement call, so that it holds the state
  // from before the drag.
  if (!state.moved) {
    state.moved = true;
    captureHistory("shape.drag");
  }
  ChangedRecords changed;
  for (std::size_t i = 0; i < state.movedIds.size(); ++i) {
    const Point& corner = state.startCorners[i];
    moveElement(*model_, state.movedIds[i], MovePlacement{.x = corner.x + dx, .y = corner.y + dy}, &changed);
  }
  // The hint names the elements and flows that moveElement reported as changed, collected over all
  // the moved shapes.
  const SceneUpdateHint hint{.elementIds = std::move(changed.elementIds),
                             .flowIds = std::move(changed.flowIds)};
  draw(&hint);
}

void BpmnEditor::stepContainerDrag(const PointerInput& input) {
  ContainerDragState& state = *containerDragState_;
  const ElementRecord* container = model_->element(state.containerId);
  if (!container) return;
  const Point delta = screenDelta(input, state.screenPress, state.unitsPerPixel);
  if (!state.moved) {
    state.moved = true;
    captureHistory("container.move");
  }
  // The position comes from the press, without the snapping of earlier steps. Starting from the
  // snapped position instead would make it hard to pull the container away from a guide.
  const Bounds wanted{state.startCorner.x + delta.x, state.startCorner.y + delta.y, container->bounds.width,
                      container->bounds.height};
  // The larger scale of the two axes serves for both, so one snap distance applies horizontally
  // and vertically.
  const double units = std::max(state.unitsPerPixel.x, state.unitsPerPixel.y);
  // Only elements with an edge within the snap distance can attract the container.
  SnapResult snap = snapContainerBounds(*model_, state.containerId, wanted, state.startBounds,
                                        state.candidates.near(wanted, snapThreshold(units)), units);
  // The guides are replaced at each step, so those of an earlier position do not linger.
  snapState_.guides = std::move(snap.guides);
  ChangedRecords changed;
  moveElement(*model_, state.containerId, MovePlacement{.x = snap.bounds.x, .y = snap.bounds.y}, &changed);
  redrawChanged(std::move(changed));
}

void BpmnEditor::stepContainerResize(const PointerInput& input) {
  ContainerResizeState& state = *containerResizeState_;
  if (!model_->element(state.containerId)) return;
  const Point delta = screenDelta(input, state.screenPress, state.unitsPerPixel);
  if (!state.moved) {
    state.moved = true;
    captureHistory("container.resize");
  }
  ResizeRequest size;
  size.width = state.startBounds.width + delta.x;
  // The height is requested for the corner handle alone; with another direction it stays unset. A
  // container 600 wide, pulled 40 pixels to the right at 0.5 units per pixel, is asked to become
  // 620 wide.
  if (state.direction == "corner") size.height = state.startBounds.height + delta.y;
  ChangedRecords changed;
  resizeElement(*model_, state.containerId, size, &changed);
  redrawChanged(std::move(changed));
}

void BpmnEditor::stepLabelResize(const PointerInput& input) {
  LabelResizeState& state = *labelResizeState_;
  if (!model_->element(state.containerId)) return;
  const double dx = (input.clientX - state.screenX) * state.unitsPerPixel.x;
  if (!state.moved) {
    state.moved = true;
    captureHistory("container.label.resize");
  }
  ChangedRecords changed;
  // Redraws only when the call reports a change.
  if (setLabelBandWidth(*model_, state.containerId, state.startWidth + dx, &changed))
    redrawChanged(std::move(changed));
}

void BpmnEditor::stepLabelDrag(Point pointer) {
  LabelDragState& state = *labelDragState_;
  if (!model_->flow(state.flowId)) return;
  const double dx = pointer.x - state.press.x;
  const double dy = pointer.y - state.press.y;
  if (!state.moved) {
    state.moved = true;
    captureHistory("connection.label.drag");
  }
  // The size is passed along unchanged from the press, so the drag alters the position alone.
  moveFlowLabel(*model_, state.flowId,
                LabelPlacement{.x = state.startLabel.x + dx,
                               .y = state.startLabel.y + dy,
                               .width = state.startLabel.width,
                               .height = state.startLabel.height});
  redrawChanged({{}, {state.flowId}});
}

void BpmnEditor::stepConnectionDrag(Point pointer) {
  ConnectionDragState& state = *connectionDragState_;
  if (!model_->flow(state.flowId)) return;
  if (!state.moved) {
    state.moved = true;
    captureHistory("connection.drag");
  }
  const Point first = state.startWaypoints.front();
  const Point last = state.startWaypoints.back();
  RouteOptions options;
  // Any handle other than "source" is treated as the target end. The opposite end is taken from
  // the waypoints of the press and stays fixed, while the route is rebuilt from the two ends,
  // without the bends in between.
  if (state.handle == "source") {
    options.sourceControlPoint = pointer;
    options.fixedTargetPoint = last;
    rerouteFromEndpoints(*model_, state.flowId, {pointer, last}, options);
  } else {
    options.targetControlPoint = pointer;
    options.fixedSourcePoint = first;
    rerouteFromEndpoints(*model_, state.flowId, {first, pointer}, options);
  }
  redrawChanged({{}, {state.flowId}});
}

// ---- release

bool BpmnEditor::endDrags(const PointerInput& input, PointerOutcome& /*outcome*/) {
  if (dragState_) {
    // The state is taken out and reset before the redraw and the event, so listeners find this
    // drag already over. The other branches keep to the same order.
    const ShapeDragState state = std::move(*dragState_);
    dragState_.reset();
    if (state.moved) redrawView();
    eventBus_.fire("shape.move.end",
                   {{"element", static_cast<const ElementRecord*>(model_->element(state.elementId))}});
    return true;
  }
  if (containerDragState_) {
    const std::string id = containerDragState_->containerId;
    containerDragState_.reset();
    // Without this, the last snap guides would still be there for the redraw that follows.
    snapState_.guides.clear();
    redrawView();
    eventBus_.fire("shape.move.end", {{"element", static_cast<const ElementRecord*>(model_->element(id))}});
    return true;
  }
  if (containerResizeState_) {
    const std::string id = containerResizeState_->containerId;
    containerResizeState_.reset();
    redrawView();
    eventBus_.fire("shape.resize.end", {{"element", static_cast<const ElementRecord*>(model_->element(id))}});
    return true;
  }
  if (labelResizeState_) {
    const std::string id = labelResizeState_->containerId;
    labelResizeState_.reset();
    redrawView();
    eventBus_.fire("container.label.resize.end",
                   {{"element", static_cast<const ElementRecord*>(model_->element(id))}});
    return true;
  }
  if (labelDragState_) {
    const std::string id = labelDragState_->flowId;
    labelDragState_.reset();
    redrawView();
    eventBus_.fire("connection.label.changed", {{"flow", static_cast<const FlowRecord*>(model_->flow(id))}});
    return true;
  }
  if (connectionDragState_) {
    const std::string id = connectionDragState_->flowId;
    connectionDragState_.reset();
    redrawView();
    eventBus_.fire("connection.waypoints.changed",
                   {{"flow", static_cast<const FlowRecord*>(model_->flow(id))}});
    return true;
  }
  if (selectionDragState_) {
    endSelectionBox(input);
    return true;
  }
  if (spaceDragState_) {
    endSpaceDrag(input);
    return true;
  }
  return false;
}

void BpmnEditor::endSelectionBox(const PointerInput& input) {
  const SelectionDragState state = *selectionDragState_;
  selectionDragState_.reset();
  const bool lasso = activeTool_ == "lasso";
  // A press without a drag clears the selection, and the lasso is given up as well.
  if (!state.moved) {
    if (lasso) setActiveTool("select");
    clearSelection();
    applyViewBox();
    return;
  }
  const Bounds box = spanned(state.press, svgPointFromClient({input.clientX, input.clientY}));
  std::vector<std::string> ids;
  for (const ElementRecord* element : visibleElements()) {
    // Pools and lanes are left out, since a box drawn around shapes within them would otherwise
    // pick them up too.
    if (!hasBounds(*element) || isContainerCategory(element->category)) continue;
    if (touches(element->bounds, box)) ids.push_back(element->id);
  }
  if (lasso) setActiveTool("select");
  setSelection(ids);
  applyViewBox();
  // setSelection() has already fired this event with the ids. This one adds the box, and reads the
  // ids back from the model because setSelection() may have dropped some.
  eventBus_.fire("selection.changed", {{"ids", model_->selectedIds}, {"bounds", box}});
}

void BpmnEditor::endSpaceDrag(const PointerInput& input) {
  const SpaceDragState state = *spaceDragState_;
  spaceDragState_.reset();
  if (!state.moved) {
    redrawView();
    return;
  }
  // The sign gives the direction: a press at x 300 released at 380 gives 80 and creates space, a
  // release at 250 gives -50 and removes it. Zero counts as created.
  const double amount = svgPointFromClient({input.clientX, input.clientY}).x - state.press.x;
  captureHistory("space.drag");
  const SpaceResult result = applySpace(*model_, "", SpaceRequest{SpaceAxis::X, amount, state.press});
  // The event name follows the amount asked for, while the payload carries the amount that
  // applySpace reports.
  rerender(amount >= 0 ? "space.created" : "space.removed",
           EventPayload{{"moved", result.moved},
                        {"resized", result.resized},
                        {"amount", result.amount},
                        {"axis", std::string(spaceAxisName(result.axis))},
                        {"origin", result.origin}});
}

}  // namespace varno
