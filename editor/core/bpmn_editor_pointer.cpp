// Pointer input over the drawing: what a press lands on, which drag it starts, what its release
// clicks, double clicks and the pointer's shape.

#include "editor/core/bpmn_editor.h"
#include "editor/core/pointer_handles.h"
#include "editor/model/diagram_planes.h"

namespace varno {

namespace {

// Turns presses, moves and releases over the drawing into drags, clicks and selection.
// pressTargetAt finds what lies under a point, using an index that is rebuilt only when the drawn
// nodes change; pointerDown passes the result to startPress, which records a possible click in
// clickPress_ and often a drag beside it. pointerMove feeds the pan first, then the other drags,
// and only then the click. pointerUp ends them in the same order and performs the click if the
// press has not been marked as moved. Double clicks and the pointer's shape use the same target
// search.
bool additiveModifier(const PointerInput& input) { return input.shift || input.ctrl || input.meta; }

bool isPoolOrLane(const ElementRecord& element) {
  return element.category == Category::Pool || element.category == Category::Lane;
}

}  // namespace

// What a press at a screen point lands on.
struct BpmnEditor::PressTarget {
  // When this is not None, kind is Tools, blank is false and id names the selected flow or
  // container that the handle belongs to.
  HandleKind handle = HandleKind::None;
  SceneTargetKind kind = SceneTargetKind::None;
  std::string id;              // the element or flow, else empty
  // Starts as true, so a target returned before the search, without a surface or model, counts as
  // blank.
  bool blank = true;           // blank canvas (over nothing, or a pool's or lane's body)
  bool flowLabel = false;      // the label of a named flow
  bool containerGrip = false;  // a pool's or lane's label band, or a standalone pool's body
};

const SceneHitIndex* BpmnEditor::hitIndex() const {
  if (!surface_) return nullptr;
  // Several questions are asked about one drawing, such as the cursor and then the press, so an
  // unchanged draw count answers at once with the same index.
  if (hitIndex_ && hitIndexDraw_ == surface_->drawCount) return hitIndex_.get();
  // A drawing that kept every node of the diagram's layers in place (only the tools layer or
  // nothing changed) leaves the index over them valid.
  if (!hitIndex_ || hitIndexNodes_ != sceneBuilder_.diagramNodesRevision()) {
    // The tools layer is left out: its handles are found by their own boxes and its previews
    // take no pointer.
    hitIndex_ = std::make_unique<SceneHitIndex>(surface_->scene, "varno-bpmn-tools");
    hitIndexNodes_ = sceneBuilder_.diagramNodesRevision();
  }
  // Stamped even when the old index was kept, so that the next call returns at the first check.
  hitIndexDraw_ = surface_->drawCount;
  return hitIndex_.get();
}

// In edit mode the handles of the selected flow, pool or lane are tried before the scene, so a
// handle wins over a shape lying under it. The grab distance is judged with the units per pixel of
// the current zoom.
BpmnEditor::PressTarget BpmnEditor::pressTargetAt(Point client) const {
  PressTarget target;
  const SceneHitIndex* index = hitIndex();
  if (!index || !model_) return target;
  const Point at = svgPointFromClient(client);
  const double units = viewUnitsPerPixel().x;
  if (isEditMode()) {
    const ElementRecord* selected = model_->element(model_->selectedId);
    // The two ids tell handleAt whose handles to look for; both stay empty unless the primary
    // selection is of that kind.
    const std::string containerId = selected && isPoolOrLane(*selected) ? selected->id : std::string();
    const std::string flowId = model_->flow(model_->selectedId) ? model_->selectedId : std::string();
    target.handle = handleAt(*model_, flowId, containerId, at, units);
    if (target.handle != HandleKind::None) {
      target.kind = SceneTargetKind::Tools;
      target.blank = false;
      target.id = target.handle == HandleKind::FlowSource || target.handle == HandleKind::FlowTarget
                      ? flowId
                      : containerId;
      return target;
    }
  }
  const auto hit = index->hitTest(at, units);
  const SceneTarget scene = index->targetAt(at, units);
  target.kind = scene.kind;
  target.id = scene.id;
  target.blank = scene.blankCanvas;
  if (scene.kind == SceneTargetKind::Flow) {
    const FlowRecord* flow = model_->flow(scene.id);
    // The scene reports a label as part of its flow, so the class of the hit node tells the two
    // apart. The label of an unnamed flow does not count and the press is treated as one on the
    // flow.
    target.flowLabel = hit && hit->closestWithClass("varno-bpmn-flow-label") && flow && !flow->name.empty();
  } else if (scene.kind == SceneTargetKind::Element && !scene.blankCanvas) {
    const ElementRecord* element = model_->element(scene.id);
    target.containerGrip = element && isPoolOrLane(*element);
  }
  return target;
}

std::string BpmnEditor::targetElementIdFromClient(const PointerInput& pointer) const {
  const SceneHitIndex* index = hitIndex();
  if (!index) return {};
  return index->targetElementIdAt(svgPointFromClient({pointer.clientX, pointer.clientY}),
                                  viewUnitsPerPixel().x);
}

std::string BpmnEditor::targetFlowIdFromClient(const PointerInput& pointer) const {
  const SceneHitIndex* index = hitIndex();
  if (!index) return {};
  return index->targetFlowIdAt(svgPointFromClient({pointer.clientX, pointer.clientY}), viewUnitsPerPixel().x);
}

bool BpmnEditor::insideCanvas(const PointerInput& input) const {
  return canvasRect_.contains({input.clientX, input.clientY});
}

void BpmnEditor::redrawView(const SceneUpdateHint* hint) {
  draw(hint);
  applyViewBox();
}

// Passes a hint that names no record, which tells draw that no element or flow has changed.
void BpmnEditor::redrawTools() {
  const SceneUpdateHint none;
  redrawView(&none);
}

void BpmnEditor::redrawChanged(ChangedRecords changed) {
  const SceneUpdateHint hint{.elementIds = std::move(changed.elementIds),
                             .flowIds = std::move(changed.flowIds)};
  redrawView(&hint);
}

// A plain press counts too, through clickPress_, so a second button is swallowed even when no drag
// has begun.
bool BpmnEditor::pointerDragActive() const {
  return panState_ || dragState_ || containerDragState_ || containerResizeState_ || labelResizeState_ ||
         labelDragState_ || connectionDragState_ || connectDragState_ || selectionDragState_ ||
         spaceDragState_ || paletteDragState_ || appendDragState_ || clickPress_;
}

// ---- press

PointerOutcome BpmnEditor::pointerDown(const PointerInput& input) {
  PointerOutcome outcome;
  if (!surface_ || !model_) return outcome;
  if (pointerDragActive()) {
    // A second button while a press is followed belongs to that press.
    outcome.handled = true;
    return outcome;
  }
  if (input.button == PointerButton::Middle) {
    outcome.handled = startPan(input);
    return outcome;
  }
  if (input.button != PointerButton::Left) return outcome;
  const PressTarget target = pressTargetAt({input.clientX, input.clientY});
  if (!isEditMode()) {
    // Elements and flows can be clicked in view mode; blank canvas does nothing.
    if (target.kind != SceneTargetKind::Element && target.kind != SceneTargetKind::Flow) return outcome;
    // View mode follows only a click and starts no drag, whatever the active tool.
    clickPress_ = ClickPressState{{input.clientX, input.clientY}, target.id, target.blank, false, false};
    outcome.handled = true;
    return outcome;
  }
  outcome.handled = true;
  startPress(input, target);
  return outcome;
}

// Decides what a left press in edit mode begins. The order matters: handles first, then a flow's
// label, then the hand and create tools, then flows, shapes and blank canvas. So the ends of a
// selected flow can be dragged even while the hand tool is active.
void BpmnEditor::startPress(const PointerInput& input, const PressTarget& target) {
  const auto followClick = [&] {
    // The id is kept only for an element or flow. A press on a handle is recorded with an empty
    // id, and performClick then does nothing on release.
    clickPress_ = ClickPressState{
        {input.clientX, input.clientY},
        target.kind == SceneTargetKind::Element || target.kind == SceneTargetKind::Flow ? target.id
                                                                                        : std::string(),
        target.blank,
        false,
        false};
  };
  switch (target.handle) {
    case HandleKind::FlowSource:
    case HandleKind::FlowTarget:
      followClick();
      startConnectionDrag(target.id, target.handle == HandleKind::FlowSource ? "source" : "target", input);
      return;
    case HandleKind::ContainerMove:
      followClick();
      startContainerDrag(target.id, input);
      return;
    case HandleKind::ContainerEast:
    case HandleKind::ContainerCorner:
      followClick();
      startContainerResize(target.id, target.handle == HandleKind::ContainerEast ? "east" : "corner", input);
      return;
    case HandleKind::LabelBand:
      followClick();
      startLabelResize(target.id, input);
      return;
    case HandleKind::None:
      break;
  }
  if (target.kind == SceneTargetKind::Tools) return;  // previews take no press
  if (target.flowLabel) {
    followClick();
    startLabelDrag(target.id, input);
    return;
  }
  if (activeTool_ == "hand") {
    startPan(input);
    return;
  }
  // An element that is not blank is left out, so no shape is placed on it. Such a press goes on as
  // a click, which performClick ignores for this tool. A pool's or lane's body is blank and does
  // take the shape.
  if (activeTool_ == "create" && (target.kind == SceneTargetKind::Flow || target.blank)) {
    placeArmedShape(input);
    return;
  }
  followClick();
  if (target.kind == SceneTargetKind::Flow) {
    if (activeTool_ == "select" && model_->selectedId != target.id) {
      select(target.id);
      // Tells performClick that the selection is already done. clickPress_ was filled by
      // followClick just before.
      clickPress_->selectedOnPress = true;
    }
    return;
  }
  if (!target.blank) {
    // Shapes are dragged with the select tool alone. With the connect tool the release picks the
    // element through handleGlobalConnectElement.
    if (activeTool_ != "select") return;  // the click decides
    if (target.containerGrip) {
      startContainerDrag(target.id, input);
    } else {
      startShapeDrag(target.id, input);
    }
    return;
  }
  const Point screen{input.clientX, input.clientY};
  const Point at = svgPointFromClient(screen);
  if (activeTool_ == "space") {
    spaceDragState_ = SpaceDragState{.press = at, .screenPress = screen, .pointer = at};
  } else if (activeTool_ == "connect") {
    // Over nothing the chosen source is given up; a pool's or lane's body is clicked instead.
    if (target.id.empty() && !globalConnectSourceId_.empty()) clearGlobalConnect();
  } else {
    // Runs beside the recorded click: a press on a pool's body that never moves still selects the
    // pool on release, because the body is blank but has an id.
    selectionDragState_ = SelectionDragState{.press = at, .screenPress = screen, .pointer = at};
  }
}

// ---- move

PointerOutcome BpmnEditor::pointerMove(const PointerInput& input) {
  PointerOutcome outcome;
  if (panState_) {
    outcome.handled = pan(input);
    return outcome;
  }
  if (moveCreateDrags(input)) {
    outcome.handled = true;
    return outcome;
  }
  if (moveDrags(input)) {
    outcome.handled = true;
    return outcome;
  }
  // Reached only when no drag took the move.
  if (clickPress_) {
    // A press without a drag of its own stays a click within the drag threshold.
    if (beyondDragThreshold(clickPress_->screenPress, {input.clientX, input.clientY}))
      clickPress_->moved = true;
    outcome.handled = true;
    return outcome;
  }
  // No button is held here, so the preview follows a hovering pointer. The outcome stays
  // unhandled.
  if (activeTool_ == "create" && isEditMode()) updateCreatePreview(input);
  return outcome;
}

// A palette drag keeps its preview when the pointer leaves. Otherwise a redraw happens only if
// there was a preview to remove.
void BpmnEditor::pointerLeave() {
  if (paletteDragState_ ||
      !(createPreviewPoint_ || createPreviewDecision_ || !createPreviewTargetFlowId_.empty()))
    return;
  clearCreatePreview();
  redrawView();
}

// ---- release

PointerOutcome BpmnEditor::pointerUp(const PointerInput& input) {
  PointerOutcome outcome;
  if (panState_) {
    // Another button released during a pan is swallowed and the pan goes on.
    if (input.button == PointerButton::Left || input.button == PointerButton::Middle) {
      endPan(input);
      clickPress_.reset();
    }
    outcome.handled = true;
    return outcome;
  }
  if (endCreateDrags(input)) {
    outcome.handled = true;
    return outcome;
  }
  if (input.button != PointerButton::Left) return outcome;
  std::optional<ClickPressState> press = std::move(clickPress_);
  // Needed after the move: a moved-from optional still holds a value, and pointerDragActive would
  // then block the next press.
  clickPress_.reset();
  // Drags end before the click is performed, so the click acts on the model as the drag left it.
  const bool dragged = endDrags(input, outcome);
  if (press && !press->moved) performClick(*press, input, outcome);
  outcome.handled = dragged || press.has_value();
  return outcome;
}

void BpmnEditor::performClick(const ClickPressState& press, const PointerInput& input,
                              PointerOutcome& outcome) {
  if (!model_ || press.targetId.empty()) return;
  const std::string id = press.targetId;
  const ElementRecord* element = model_->element(id);
  const FlowRecord* flow = model_->flow(id);
  if (!element && !flow) return;
  if (!isEditMode()) {
    select(id, {.additive = additiveModifier(input)});
    // Looked up again, because the selection change may have run listeners that altered the model.
    element = model_->element(id);
    if (element && element->type == "endEvent" && element->linkUrl && !element->linkUrl->empty()) {
      // Copied before the event, so that a listener changing the element cannot affect the address
      // handed out in openLink.
      const std::string url = *element->linkUrl;
      eventBus_.fire("endEvent.link.click", {{"element", element}, {"url", url}});
      if (options_.openEndLinks != false) outcome.openLink = url;
    }
    return;
  }
  if (flow) {
    // A flow is selected on its own, without regard to the modifier keys, and not again if the
    // press did it.
    if (activeTool_ == "select" && !press.selectedOnPress && model_->selectedId != id) select(id);
    return;
  }
  if (activeTool_ == "connect") {
    handleGlobalConnectElement(id);
    return;
  }
  if (activeTool_ == "create" || press.selectedOnPress) return;
  select(id, {.additive = additiveModifier(input)});
}

// ---- double click

PointerOutcome BpmnEditor::pointerDoubleClick(const PointerInput& input) {
  PointerOutcome outcome;
  if (!surface_ || !model_ || input.button != PointerButton::Left) return outcome;
  const PressTarget target = pressTargetAt({input.clientX, input.clientY});
  if (isEditMode()) {
    // The handles at a flow's ends lie over the flow, so a double click on them renames it.
    // Container handles have the kind Tools and fall through.
    if (target.handle == HandleKind::FlowSource || target.handle == HandleKind::FlowTarget ||
        target.kind == SceneTargetKind::Element || target.kind == SceneTargetKind::Flow) {
      outcome.handled = true;
      outcome.renameId = target.id;
      openRenameEditor(target.id, Point{input.clientX, input.clientY});
    }
    return outcome;
  }
  if (target.kind != SceneTargetKind::Element) return outcome;
  const ElementRecord* element = model_->element(target.id);
  // A subprocess opens; so does a call activity whose called process has a diagram of its own.
  if (element && (element->category == Category::Subprocess || PlaneLookup(*model_).contentPlane(*element))) {
    drillDownSubprocess(target.id);
    outcome.handled = true;
  }
  return outcome;
}

// ---- pointer shape

std::string BpmnEditor::cursorAt(const PointerInput& input) const {
  // A running drag decides the shape alone, so it does not flicker as the pointer passes over
  // other things. After that the order follows startPress: handles before tools, and tools before
  // what lies underneath.
  if (panState_) return "grabbing";
  if (dragState_ || containerDragState_ || labelDragState_ || connectionDragState_) return "move";
  if (containerResizeState_)
    return containerResizeState_->direction == "corner" ? "nwse-resize" : "ew-resize";
  if (labelResizeState_) return "ew-resize";
  if (connectDragState_ || selectionDragState_ || spaceDragState_) return "crosshair";
  if (!surface_ || !model_) return "default";
  const PressTarget target = pressTargetAt({input.clientX, input.clientY});
  if (!isEditMode())
    return target.kind == SceneTargetKind::Element || target.kind == SceneTargetKind::Flow ? "pointer"
                                                                                           : "default";
  switch (target.handle) {
    case HandleKind::FlowSource:
    case HandleKind::FlowTarget:
    case HandleKind::ContainerMove:
      return "move";
    case HandleKind::ContainerEast:
    case HandleKind::LabelBand:
      return "ew-resize";
    case HandleKind::ContainerCorner:
      return "nwse-resize";
    case HandleKind::None:
      break;
  }
  if (activeTool_ == "hand") return "grab";
  if (activeTool_ == "lasso" || activeTool_ == "space" || activeTool_ == "connect" || activeTool_ == "create")
    return "crosshair";
  if (target.flowLabel || target.containerGrip) return "move";
  // A pool's or lane's body has the kind Element but is blank, so it keeps the default shape.
  if (target.kind == SceneTargetKind::Flow || (target.kind == SceneTargetKind::Element && !target.blank))
    return "pointer";
  return "default";
}

}  // namespace varno
