// Creating and connecting with the pointer: the create tool and its preview, drags from the
// palette and the context pad, and the global connect tool.

#include <cmath>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"

namespace varno {

namespace {

// Reported by endConnectDrag when a release never reaches validation: nothing under the pointer,
// the source itself under it, or a source id that no longer resolves.
constexpr std::string_view kDropOnObjectReason = "Drop on a BPMN object to connect.";

// Measured in client pixels rather than drawing units, so the drag threshold feels the same at
// every zoom. A pointer 3 across and 4 down from the press is 5 away.
double screenDistance(const PointerInput& input, Point screenPress) {
  return std::hypot(input.clientX - screenPress.x, input.clientY - screenPress.y);
}

// Turns the lookup result into a pointer to const, so event payloads carry the same pointer type
// as the const locals used in endConnectDrag.
const ElementRecord* constElement(const ElementRecord* element) { return element; }

CreateToolDescriptor appendOf(std::string type, std::string name, std::string icon) {
  CreateToolDescriptor descriptor;
  descriptor.type = std::move(type);
  descriptor.name = std::move(name);
  descriptor.icon = std::move(icon);
  return descriptor;
}

}  // namespace

// Maps a context pad action to the shape it appends. An unknown action gives nullopt, which
// startContextAppendDrag takes as a reason not to begin a drag.
std::optional<CreateToolDescriptor> BpmnEditor::appendDescriptor(std::string_view action) {
  if (action == "append-task") return appendOf("task", "New Task", "task");
  if (action == "append-gateway") return appendOf("exclusiveGateway", "Decision?", "exclusiveGateway");
  if (action == "append-intermediate")
    return appendOf("intermediateThrowEvent", "Event", "intermediateThrowEvent");
  if (action == "append-end") return appendOf("endEvent", "End", "endEvent");
  if (action == "append-note") {
    CreateToolDescriptor note = appendOf("textAnnotation", "Note", "textAnnotation");
    // Only the note names its connection type; the other descriptors leave the connection options
    // as they are by default.
    note.connection = ConnectOptions{.type = "association"};
    return note;
  }
  return std::nullopt;
}

// ---- the tools layer

void BpmnEditor::fillToolsInput(ToolsLayerInput& tools) const {
  // Scale and view box are filled in even without a model; everything after the check below needs
  // one or is left at its default.
  tools.unitsPerPixel = viewUnitsPerPixel().x;
  tools.displayViewBox = currentDisplayViewBox();
  if (!model_) return;
  // The source is looked up by id at each fill, so the line follows the element's current centre
  // and is simply left out if the element has gone.
  if (connectDragState_) {
    if (const ElementRecord* source = model_->element(connectDragState_->sourceId))
      tools.connectPreview = ToolsLayerInput::Line{source->bounds.center(), connectDragState_->pointer};
  }
  if (selectionDragState_ && selectionDragState_->moved)
    tools.selectionBox = ToolsLayerInput::Line{selectionDragState_->press, selectionDragState_->pointer};
  if (spaceDragState_ && spaceDragState_->moved)
    tools.spacePreview = ToolsLayerInput::Line{spaceDragState_->press, spaceDragState_->pointer};
  if (activeTool_ == "create" && createPreviewPoint_ && createToolDescriptor_ &&
      createToolDescriptor_->type) {
    ToolsLayerInput::CreatePreview preview;
    preview.descriptor = *createToolDescriptor_;
    preview.label = createToolDescriptor_->label;
    preview.at = *createPreviewPoint_;
    // insertValid is set only while the pointer is over a flow and a decision exists. Elsewhere it
    // keeps its default, which lets the preview tell "no flow here" from "this flow refuses the
    // shape".
    if (!createPreviewTargetFlowId_.empty() && createPreviewDecision_)
      preview.insertValid = createPreviewDecision_->valid;
    tools.createPreview = std::move(preview);
  }
  tools.guides = snapState_.guides;
  // The selected id is tried as a flow first, then as an element. Of the elements, only pools and
  // lanes are passed on; any other selection leaves both ids unset.
  if (model_->flow(model_->selectedId)) {
    tools.selectedFlowId = model_->selectedId;
  } else if (const ElementRecord* selected = model_->element(model_->selectedId)) {
    if (selected->category == Category::Pool || selected->category == Category::Lane)
      tools.selectedContainerId = selected->id;
  }
}

// ---- the create tool

void BpmnEditor::armCreateTool(const CreateToolDescriptor& descriptor) {
  if (!descriptor.type) return;
  setActiveTool("create", ToolOptions{descriptor});
  eventBus_.fire("create.armed", {{"descriptor", descriptor}});
}

// Places the armed shape once and goes back to the select tool, whether or not a shape came out of
// it. Returns nullopt, with the tool untouched, when no typed descriptor is armed.
std::optional<ShapeCreateResult> BpmnEditor::placeArmedShape(const PointerInput& press) {
  if (!createToolDescriptor_ || !createToolDescriptor_->type) return std::nullopt;
  // A copy, because createShapeAtClient fires events while it holds a reference, and a listener
  // may change the armed tool.
  const CreateToolDescriptor descriptor = *createToolDescriptor_;
  std::optional<ShapeCreateResult> result = createShapeAtClient(descriptor, press);
  setActiveTool("select");
  return result;
}

// Decides by what lies under the pointer. A flow wins and the shape is inserted into it; failing
// that, a lane over a pool or lane is added to that container; anything else becomes a free shape.
// A flow that refuses the shape does not fall back to a free one: the result then carries only the
// rejection.
std::optional<ShapeCreateResult> BpmnEditor::createShapeAtClient(const CreateToolDescriptor& descriptor,
                                                                 const PointerInput& pointer) {
  if (!model_ || !descriptor.type) return std::nullopt;
  const std::string type = *descriptor.type;
  const Point at = svgPointFromClient({pointer.clientX, pointer.clientY});
  const ShapeSize size = defaultShapeSize(type);
  const std::string flowId = targetFlowIdFromClient(pointer);
  const std::string elementId = targetElementIdFromClient(pointer);
  ShapeCreateResult result;
  if (!flowId.empty()) {
    const InsertDecision decision = modeling_->validateConnectionInsertion(flowId, descriptor);
    if (decision.valid) {
      ShapeDescriptor inserted = descriptor;
      inserted.position = at;
      inserted.width = descriptor.width.value_or(size.width);
      inserted.height = descriptor.height.value_or(size.height);
      result.insert = modeling_->insertShapeOnConnection(flowId, inserted);
      if (result.insert) {
        result.element = result.insert->element;
      } else {
        // Validation passed but the insertion still gave nothing, so the reason comes from the
        // decision the model recorded last.
        result.rejected = model_->lastInsertDecision;
      }
    } else {
      eventBus_.fire("connection.insert.rejected",
                     {{"flow", static_cast<const FlowRecord*>(model_->flow(flowId))},
                      {"descriptor", static_cast<const ShapeDescriptor&>(descriptor)},
                      {"decision", decision}});
      result.rejected = decision;
    }
  } else if (const ElementRecord* target = model_->element(elementId);
             type == "lane" && target &&
             (target->category == Category::Pool || target->category == Category::Lane)) {
    // Reached only for a lane dropped on a pool or lane. A lane dropped elsewhere goes through
    // createShape like any other type.
    result.element = modeling_->addLane(elementId, descriptor.name.value_or(std::string()), "below");
  } else {
    ShapeDescriptor shape;
    shape.type = descriptor.type;
    shape.name = descriptor.name;
    shape.eventDefinitions = descriptor.eventDefinitions;
    // The pointer marks the shape's centre, so half the default size is taken off. With a 100 by
    // 80 default, a drop at (300, 200) passes (250, 160).
    result.element = modeling_->createShape(shape, Point{at.x - size.width / 2, at.y - size.height / 2});
  }
  // Without an action of its own, a descriptor of type "task" reports "create-task". The event is
  // fired after rejections too, so listeners must look at the result before assuming an element
  // exists.
  const std::string action = descriptor.action.empty() ? "create-" + type : descriptor.action;
  eventBus_.fire("dockPalette.action", {{"action", action}, {"descriptor", descriptor}, {"result", result}});
  return result;
}

void BpmnEditor::updateCreatePreview(const PointerInput& pointer) {
  if (!model_ || !insideCanvas(pointer) || activeTool_ != "create" || !createToolDescriptor_ ||
      !createToolDescriptor_->type) {
    // Must be read before clearCreatePreview wipes these fields. It limits the redraw to the move
    // on which a preview disappears, not every move outside the canvas.
    const bool shown = createPreviewPoint_ || createPreviewDecision_ || !createPreviewTargetFlowId_.empty();
    clearCreatePreview();
    if (shown) redrawTools();
    return;
  }
  createPreviewPoint_ = svgPointFromClient({pointer.clientX, pointer.clientY});
  createPreviewTargetFlowId_ = targetFlowIdFromClient(pointer);
  if (createPreviewTargetFlowId_.empty()) {
    // Drops the verdict on a flow the pointer has just left.
    createPreviewDecision_.reset();
  } else {
    createPreviewDecision_ =
        modeling_->validateConnectionInsertion(createPreviewTargetFlowId_, *createToolDescriptor_);
  }
  redrawTools();
}

// ---- drags from the palette and the context pad

void BpmnEditor::startPaletteCreateDrag(const PointerInput& press, const CreateToolDescriptor& descriptor) {
  // Only records the press. The create tool is not armed until moveCreateDrags sees the pointer
  // pass the threshold, so a plain click leaves the active tool alone.
  if (!model_ || !descriptor.type) return;
  paletteDragState_ = PaletteCreateDragState{descriptor, {press.clientX, press.clientY}, false};
}

void BpmnEditor::startContextAppendDrag(const PointerInput& press, std::string_view action) {
  if (!model_) return;
  std::optional<CreateToolDescriptor> descriptor = appendDescriptor(action);
  // The selected element becomes the source of the append, so an unresolved selection starts no
  // drag. Its id is stored rather than a pointer, and is looked up again at the drop.
  if (!descriptor || !model_->element(model_->selectedId)) return;
  appendDragState_ = AppendDragState{std::string(action),
                                     model_->selectedId,
                                     std::move(*descriptor),
                                     {press.clientX, press.clientY},
                                     {press.clientX, press.clientY},
                                     false};
}

void BpmnEditor::startContextConnectDrag(const PointerInput& press) {
  if (!model_) return;
  const ElementRecord* source = model_->element(model_->selectedId);
  // Container categories cannot be the source of a dragged connection.
  if (!source || isContainerCategory(source->category)) return;
  const Point screen{press.clientX, press.clientY};
  const Point at = svgPointFromClient(screen);
  // The press is kept in both coordinate systems: drawing units for the preview line, client
  // pixels for the threshold test.
  connectDragState_ =
      ConnectDragState{.sourceId = source->id, .pointer = at, .press = at, .screenPress = screen};
  redrawView();
}

// Feeds a pointer move to the one drag in progress, trying palette, append and connect in that
// order. True means the move was used up, even if the threshold has not been passed yet.
bool BpmnEditor::moveCreateDrags(const PointerInput& input) {
  if (paletteDragState_) {
    PaletteCreateDragState& state = *paletteDragState_;
    // The distance must exceed the threshold, not just equal it. Once started is set it stays set,
    // so moving back to the press point does not undo the drag.
    if (!state.started && screenDistance(input, state.screenPress) > kCreateDragThresholdPixels) {
      state.started = true;
      setActiveTool("create", ToolOptions{state.descriptor});
    }
    // Has to come after setActiveTool, since updateCreatePreview clears the preview unless the
    // create tool is active.
    if (state.started) updateCreatePreview(input);
    return true;
  }
  if (appendDragState_) {
    AppendDragState& state = *appendDragState_;
    state.screenPointer = {input.clientX, input.clientY};
    if (!state.started && screenDistance(input, state.screenPress) > kCreateDragThresholdPixels)
      state.started = true;
    if (state.started) notifyDrawingChanged();
    return true;
  }
  if (connectDragState_) {
    ConnectDragState& state = *connectDragState_;
    state.pointer = svgPointFromClient({input.clientX, input.clientY});
    // Like started, moved is never taken back during the drag.
    if (beyondDragThreshold(state.screenPress, {input.clientX, input.clientY})) state.moved = true;
    redrawTools();
    return true;
  }
  return false;
}

bool BpmnEditor::endCreateDrags(const PointerInput& input) {
  if (paletteDragState_) {
    // The state is moved out and reset before anything is created, so listeners called during
    // creation no longer find a drag in progress.
    const PaletteCreateDragState state = std::move(*paletteDragState_);
    paletteDragState_.reset();
    if (state.started) {
      // Releasing outside the canvas creates nothing, but a started drag still returns to the
      // select tool.
      if (insideCanvas(input)) createShapeAtClient(state.descriptor, input);
      setActiveTool("select");
    }
    notifyDrawingChanged();
    return true;
  }
  if (appendDragState_) {
    const AppendDragState state = std::move(*appendDragState_);
    appendDragState_.reset();
    notifyDrawingChanged();  // the ghost goes
    // The release still counts as handled when the drag never started or ended off the canvas; it
    // just appends nothing.
    if (!state.started || !insideCanvas(input) || !model_) return true;
    const Point at = svgPointFromClient({input.clientX, input.clientY});
    ShapeDescriptor descriptor = state.descriptor;
    descriptor.position = at;
    const std::optional<AppendResult> result = modeling_->appendShape(state.sourceId, descriptor);
    // Fired whether or not the append succeeded; an empty result tells listeners it did not. The
    // source is looked up afresh because the model may have changed in appendShape.
    eventBus_.fire("contextPad.append.drop", {{"action", state.action},
                                              {"source", constElement(model_->element(state.sourceId))},
                                              {"result", result},
                                              {"position", at}});
    return true;
  }
  if (connectDragState_) {
    endConnectDrag(input);
    return true;
  }
  return false;
}

// Needs connectDragState_ to be set, as endCreateDrags ensures. The source id is copied out first
// because the state is reset before the hit test.
void BpmnEditor::endConnectDrag(const PointerInput& input) {
  const std::string sourceId = connectDragState_->sourceId;
  connectDragState_.reset();
  // The preview line ends under the pointer: take it away before asking what lies there.
  draw();
  const std::string targetId = targetElementIdFromClient(input);
  // Stands as the outcome unless validation runs and replaces it.
  ConnectionDecision decision{false, "", std::string(kDropOnObjectReason)};
  FlowRecord* flow = nullptr;
  if (!targetId.empty() && targetId != sourceId && model_->element(sourceId)) {
    decision = modeling_->validateConnection(sourceId, targetId);
    if (decision.valid) {
      ConnectOptions options;
      // Message flows get a starting name; other connection types are made with default options.
      if (decision.type == "messageFlow") options.name = "message";
      flow = modeling_->connect(sourceId, targetId, options);
    }
  }
  redrawView();
  // Both ends are looked up after the connection is made, so the events describe the model as it
  // now stands.
  const ElementRecord* source = model_->element(sourceId);
  const ElementRecord* target = model_->element(targetId);
  const FlowRecord* made = flow;
  eventBus_.fire(made ? "connection.drag.created" : "connection.drag.failed",
                 {{"source", source}, {"target", target}, {"flow", made}, {"decision", decision}});
  // A second event follows for the context pad. Its result holds the new flow on success and the
  // decision on failure, so listeners must handle both types.
  EventPayload pad{{"action", std::string("connect")}, {"element", source}};
  if (made) {
    pad.set("result", made);
  } else {
    pad.set("result", decision);
  }
  eventBus_.fire("contextPad.action", pad);
}

// ---- the global connect tool

void BpmnEditor::handleGlobalConnectElement(std::string_view elementId) {
  // Works in two picks. The first stores and selects the source; the second validates and
  // connects. Picking the source again cancels. Ids that resolve to no element are ignored and
  // leave a pending source in place.
  if (!model_ || !model_->element(elementId)) return;
  const std::string id(elementId);
  if (globalConnectSourceId_.empty()) {
    globalConnectSourceId_ = id;
    model_->selectedId = id;
    model_->selectedIds = {id};
    redrawView();
    eventBus_.fire("connect.source.selected", {{"element", constElement(model_->element(id))}});
    return;
  }
  if (globalConnectSourceId_ == id) {
    clearGlobalConnect();
    return;
  }
  // Copied because the member is cleared below, while the closing event still needs the source.
  const std::string sourceId = globalConnectSourceId_;
  const ConnectionDecision decision = modeling_->validateConnection(sourceId, id);
  FlowRecord* flow = decision.valid ? modeling_->connect(sourceId, id) : nullptr;
  // A refused connection ends the tool just as a made one does, so another attempt starts again
  // from choosing a source.
  globalConnectSourceId_.clear();
  setActiveTool("select");
  redrawView();
  const FlowRecord* made = flow;
  eventBus_.fire(made ? "connect.completed" : "connect.rejected",
                 {{"source", constElement(model_->element(sourceId))},
                  {"target", constElement(model_->element(id))},
                  {"flow", made},
                  {"decision", decision}});
}

// Forgets the pending source and redraws before announcing the cancel. The active tool is not
// changed here, so the next pick can be a new source.
void BpmnEditor::clearGlobalConnect() {
  globalConnectSourceId_.clear();
  redrawView();
  eventBus_.fire("connect.cancel");
}

}  // namespace varno
