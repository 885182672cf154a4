#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/core/canvas.h"
#include "editor/core/diagram_switch.h"
#include "editor/core/drag_states.h"
#include "editor/core/drawing_surface.h"
#include "editor/core/editor_access.h"
#include "editor/core/element_registry.h"
#include "editor/core/event_bus.h"
#include "editor/core/host_area.h"
#include "editor/core/keyboard.h"
#include "editor/core/navigation.h"
#include "editor/core/tool_options.h"
#include "editor/geometry/routing.h"
#include "editor/history/history.h"
#include "editor/model/diagram_model.h"
#include "editor/render/scene_builder.h"
#include "editor/scene/scene_hit_test.h"

namespace varno {

class Modeling;
class BpmnEditor;

inline constexpr std::string_view kRequiresContainerMessage = "Varno BPMN requires a container.";
inline constexpr std::string_view kNoModelSuppliedWarning = "No model supplied.";
// Reference of the product logo among the editor's own assets.
inline constexpr std::string_view kDefaultLogoSrc = "assets/logo.png";
// Class the host area carries while an editor lives in it.
inline constexpr std::string_view kHostAreaClass = "varno-bpmn-host";
inline constexpr std::string_view kMultiSelectionId = "__multi-selection__";

// "Container not found: {selector}" for the given selector text.
std::string containerNotFoundMessage(std::string_view selector);

// An editor that cannot be made; what() is the reason.
class EditorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Finds the host area a selector text names, or answers null.
using ContainerLookup = std::function<HostArea*(std::string_view selector)>;

// Construction options of an editor; all but `container` are optional.
struct EditorOptions {
  // The host area itself, or a selector text resolved through `findContainer`.
  std::variant<std::monostate, HostArea*, std::string> container;
  ContainerLookup findContainer;
  std::optional<std::string> mode;  // "view" or "edit"
  std::optional<std::string> logoSrc;
  std::optional<std::string> exportFilename;
  std::optional<std::string> source;  // noted in the model as where the text came from
  std::optional<bool> openEndLinks;
};

// What an import reports.
struct ImportResult {
  std::vector<std::string> warnings;
};

// What a save produces.
struct SaveXmlResult {
  std::string xml;
};

struct SelectOptions {
  bool additive = false;  // toggle the element in the multi-selection
};

struct RemoveOptions {
  bool capture = true;                   // record one undo step first
  std::optional<std::string> reason;     // its label; "selection.delete" when absent
  std::optional<std::string> eventName;  // the event fired; "selection.deleted" when absent
};

// The stand-in target of a selection of two or more elements.
struct MultiSelectionContext {
  std::string id = std::string(kMultiSelectionId);
  std::string category = "multi";
  std::string type = "selection";
  Bounds bounds;
  std::vector<std::string> ids;
  friend bool operator==(const MultiSelectionContext&, const MultiSelectionContext&) = default;
};

// The replace menu while it is open: the element and the offered types.
struct ReplaceMenuState {
  std::string id;
  std::vector<std::string> options;
};

// The open rename field: the element or flow whose name it edits, and the point (screen pixels
// relative to the canvas) it is centred on.
struct RenameEditorState {
  std::string id;
  bool isFlow = false;
  Point anchor;
};

// The open link editor: the end event whose address it edits.
struct LinkEditorState {
  std::string id;
};

// What closing the link editor did: `closed` false while it stays open, with `error` holding the
// message shown at the field when the address was refused.
struct LinkEditorClose {
  bool closed = false;
  std::string error;
};

// What a pointer call did, for the platform layer.
struct PointerOutcome {
  bool handled = false;  // the input was the editor's (a pan, a drag, a tool, a click)
  std::string openLink;  // a view-mode click on a linked end event: the address to open
  std::string renameId;  // a double click asks for the rename editor of this element or flow
};

// What a create at the pointer made: the new element (also the node inserted into a flow or the
// lane added), the insertion when the shape was dropped on a flow, or the refusal of the
// insertion (then nothing was made).
struct ShapeCreateResult {
  ElementRecord* element = nullptr;
  std::optional<InsertResult> insert;
  std::optional<InsertDecision> rejected;
};

// A service reached by name: none, or a pointer to the service.
using EditorService =
    std::variant<std::monostate, EventBus*, ElementRegistry*, Canvas*, Modeling*, BpmnEditor*>;

// The editor object: one loaded diagram model drawn into a host area, its services, the active
// tool, the selection, the view and the undo history. Use the variants Viewer, NavigatedViewer
// and Modeler.
class BpmnEditor : public EditorAccess {
 public:
  // Throws EditorError without a container or when a selector finds none.
  explicit BpmnEditor(EditorOptions options);
  ~BpmnEditor() override;
  BpmnEditor(const BpmnEditor&) = delete;
  BpmnEditor& operator=(const BpmnEditor&) = delete;

  // ---- services and fields
  // The service of that name ("eventBus", "elementRegistry", "canvas", "modeling",
  // "varnoBpmn"), or none for any other name.
  EditorService get(std::string_view name);
  EventBus& eventBus() override { return eventBus_; }
  ElementRegistry& elementRegistry() { return elementRegistry_; }
  Canvas& canvas() { return canvas_; }
  Modeling& modeling() { return *modeling_; }

  const EditorOptions& options() const { return options_; }
  // The resolved host area.
  HostArea& container() { return *container_; }
  // "view" or "edit".
  const std::string& mode() const { return mode_; }
  bool isEditMode() const { return mode_ == "edit"; }
  // The current model, or null while none is loaded.
  DiagramModel* model() { return model_.get(); }
  const DiagramModel* model() const { return model_.get(); }
  DiagramModel* currentModel() override { return model_.get(); }
  // The drawing surface, or null before the first render and after destroy.
  const DrawingSurface* surface() const { return surface_ ? &*surface_ : nullptr; }
  // The drawing built by the last draw, or null before the first render and after destroy.
  const SceneNode* scene() const { return surface_ ? &surface_->scene : nullptr; }
  const std::string& exportFilename() const { return exportFilename_; }
  // Stores the sanitised export base name; answers it.
  const std::string& setExportFilename(std::string_view name);
  const std::string& logoSrc() const { return logoSrc_; }

  // ---- documents
  // Reads BPMN XML into a new model and shows it; throws the reader's ImportError and keeps
  // the current document when the text cannot be read. Answers the rule warnings.
  ImportResult importXML(std::string_view xml);
  // Takes a ready model (no copy) and shows it; without a model answers the warning
  // "No model supplied." and changes nothing.
  ImportResult importModel(std::unique_ptr<DiagramModel> model);
  // The document's BPMN XML (routing flows that have no waypoints yet); empty without a model.
  SaveXmlResult saveXML();
  // Hands the model over to the caller (another editor may show it with importModel); this
  // editor keeps no model and no drawing afterwards.
  std::unique_ptr<DiagramModel> releaseModel();

  // ---- change signal
  // Calls `listener` after anything that changes what is drawn or what the floating controls
  // show: the model, the selection, drill-down, the view, the tools, the history, the command
  // popover. Answers the call that removes it; that call does nothing once the editor is gone.
  std::function<void()> onDrawingChanged(std::function<void()> listener);

  // ---- tools
  // Sets the tool ("add" reads as "create", unknown names as "select"; "style" and "export"
  // open the command popover instead); answers the active tool after the call.
  std::string setActiveTool(std::string_view tool = "select", const ToolOptions& options = {});
  const std::string& getActiveTool() const { return activeTool_; }
  const std::optional<CreateToolDescriptor>& createToolDescriptor() const { return createToolDescriptor_; }
  const std::string& createToolAction() const { return createToolAction_; }
  // "style", "export" or none.
  const std::optional<std::string>& commandPopover() const { return commandPopover_; }
  const std::string& globalConnectSourceId() const { return globalConnectSourceId_; }
  void setGlobalConnectSourceId(std::string id) { globalConnectSourceId_ = std::move(id); }
  const std::optional<ReplaceMenuState>& replaceMenuState() const { return replaceMenuState_; }
  void setReplaceMenuState(std::optional<ReplaceMenuState> state) { replaceMenuState_ = std::move(state); }
  // The create preview: pointer point, insertion decision and the flow under the pointer.
  const std::optional<Point>& createPreviewPoint() const { return createPreviewPoint_; }
  const std::optional<InsertDecision>& createPreviewDecision() const { return createPreviewDecision_; }
  const std::string& createPreviewTargetFlowId() const { return createPreviewTargetFlowId_; }
  void clearCreatePreview();

  // ---- pointer
  // Presses, moves and releases over the drawing in screen pixels relative to the canvas, any
  // button. Moves and the release of a press the editor follows are forwarded from anywhere in
  // the window, also those of a press on a palette or context-pad button (see the drags below).
  PointerOutcome pointerDown(const PointerInput& input);
  PointerOutcome pointerMove(const PointerInput& input);
  PointerOutcome pointerUp(const PointerInput& input);
  PointerOutcome pointerDoubleClick(const PointerInput& input);
  // The pointer left the drawing surface.
  void pointerLeave();
  // CSS cursor name for the pointer at this point: "default", "pointer", "move", "grab",
  // "grabbing", "crosshair", "ew-resize", "nwse-resize".
  std::string cursorAt(const PointerInput& input) const;
  // A press is being followed (a pan, a drag or a pending click).
  bool pointerDragActive() const;
  // The drawing's builder: the revisions of the drawn nodes.
  const SceneBuilder& sceneBuilder() const { return sceneBuilder_; }
  // The id of the element or flow whose drawn node is topmost under the pointer, or empty.
  std::string targetElementIdFromClient(const PointerInput& pointer) const;
  std::string targetFlowIdFromClient(const PointerInput& pointer) const;

  // ---- create, connect and append gestures
  // Arms the create tool with a descriptor that has a type and fires "create.armed".
  void armCreateTool(const CreateToolDescriptor& descriptor);
  // Places the armed shape at the press and returns to the select tool.
  std::optional<ShapeCreateResult> placeArmedShape(const PointerInput& press);
  // Creates at the pointer: inserted into the flow under it, a lane added to the pool or lane
  // under it, or a free shape centred on it. Fires "dockPalette.action".
  std::optional<ShapeCreateResult> createShapeAtClient(const CreateToolDescriptor& descriptor,
                                                       const PointerInput& pointer);
  // Follows the pointer with the create preview while the create tool is armed.
  void updateCreatePreview(const PointerInput& pointer);
  // A press on a palette or flyout create button: a drag past 6 px arms the tool and drops the
  // shape where it is released.
  void startPaletteCreateDrag(const PointerInput& press, const CreateToolDescriptor& descriptor);
  // A press on a context-pad append button ("append-task", …): a drag past 6 px shows the ghost
  // and appends where it is released.
  void startContextAppendDrag(const PointerInput& press, std::string_view action);
  // A press on the context pad's connect button: a drag from the selected element to a target.
  void startContextConnectDrag(const PointerInput& press);
  // A click on an element with the connect tool: chooses the source, cancels it, or connects.
  void handleGlobalConnectElement(std::string_view elementId);
  // Forgets the chosen source and fires "connect.cancel".
  void clearGlobalConnect();
  // The descriptor an append button places, or none for an unknown action.
  static std::optional<CreateToolDescriptor> appendDescriptor(std::string_view action);

  // ---- drag slots, empty while their drag is not running
  const std::optional<ShapeDragState>& dragState() const { return dragState_; }
  const std::optional<ContainerDragState>& containerDragState() const { return containerDragState_; }
  const std::optional<ContainerResizeState>& containerResizeState() const { return containerResizeState_; }
  const std::optional<LabelResizeState>& labelResizeState() const { return labelResizeState_; }
  const std::optional<LabelDragState>& labelDragState() const { return labelDragState_; }
  const std::optional<ConnectionDragState>& connectionDragState() const { return connectionDragState_; }
  const std::optional<ConnectDragState>& connectDragState() const { return connectDragState_; }
  const std::optional<SelectionDragState>& selectionDragState() const { return selectionDragState_; }
  const std::optional<SpaceDragState>& spaceDragState() const { return spaceDragState_; }
  const SnapState& snapState() const { return snapState_; }
  const std::optional<PaletteCreateDragState>& paletteCreateDragState() const { return paletteDragState_; }
  // The append drag with its ghost (visible once started, centred on `screenPointer`).
  const std::optional<AppendDragState>& appendDragState() const { return appendDragState_; }
  // The tools layer as the last draw filled it.
  const ToolsLayerInput& toolsLayerInput() const { return toolsInput_; }

  // ---- history
  // Records an undo step before a change; answers whether one was stored (none while a step
  // is restored, without a model, or when nothing changed since the newest step).
  bool captureHistory(std::string_view reason = "edit") override;
  // Go back or forward one step; answer whether a step was taken.
  bool undo();
  bool redo();
  // Empties both stacks.
  void resetHistory();
  // Makes the model hold the snapshot's content (the same model object, only what differs
  // changed), keeping zoom and view box, and fires `eventName` {model} then "history.changed".
  void restoreHistorySnapshot(const HistorySnapshot& snapshot, std::string_view eventName);
  // The snapshot of the current model, or none without a model.
  std::optional<HistorySnapshot> currentSnapshot();
  // Undo steps, oldest first; redo steps, newest last.
  const std::deque<HistorySnapshot>& history() const { return history_.undoStack(); }
  const std::vector<HistorySnapshot>& redoStack() const { return history_.redoStack(); }
  // Which content the model holds as the history knows it (History::currentState): the same
  // value again means the same content, at no cost.
  std::uint64_t historyState() const { return history_.currentState(); }
  // True only while a snapshot is being restored.
  bool historyLocked() const { return historyLocked_; }

  // ---- drawing
  // Redraws, applies the view and fires the event; nothing without a model.
  void rerender(std::string_view eventName, const EventPayload& payload = {}) override;
  // Builds the whole surface inside the host area, draws and fits the view.
  void render();
  // Brings the drawing up to date with the model; nothing without surface or model. A drag step
  // passes a hint naming the records it changed (see SceneUpdateHint); everything else passes
  // none, so that a drawing at rest is always compared whole with the model.
  void draw(const SceneUpdateHint* hint = nullptr);

  // ---- selection
  void select(std::string_view id, const SelectOptions& options = {});
  // Selects the elements among `ids` that the view shows.
  void setSelection(const std::vector<std::string>& ids);
  void clearSelection();
  // True when the id is the primary selection or in the multi-selection.
  bool isSelected(std::string_view id) const;
  // The multi-selection, else the primary selection, limited to records the current view shows,
  // each once.
  std::vector<std::string> selectedObjectIds() const;
  // The stand-in target of two or more selected elements the view shows, or none.
  std::optional<MultiSelectionContext> multiSelectionContext() const;
  // Removes the ids (default: the selected objects) with one undo step; answers the removed ids.
  std::vector<std::string> removeSelectedObjects(std::optional<std::vector<std::string>> ids = std::nullopt,
                                                 const RemoveOptions& options = {});

  // ---- keyboard
  // The editor's shortcuts (Escape, Delete and Backspace, Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z,
  // Ctrl+X) in "edit" mode, for presses that do not come from a text field. Answers whether the
  // key is one of them: its default action is then suppressed, also when there was nothing to
  // delete or cut.
  bool handleKeyboardShortcut(const KeyInput& key);
  // A cut request the platform raises: in "edit" mode, not from a text field and with something
  // selected, cuts the selection. Answers whether it took the request (its default suppressed).
  bool handleCutEvent(bool fromTextField = false);
  // Removes the selected objects as one undo step "selection.cut" and fires "selection.cut" with
  // their ids; answers false when nothing is selected. Nothing goes to a clipboard.
  bool cutSelection();

  // ---- inline editors (the platform layer shows the fields these states describe)
  // Opens the rename field for an element or flow in "edit" mode, centred on `pointer` when
  // given, else on clientPointForTarget, else on the middle of the canvas; closes an open one
  // without applying first. Fires "rename.start". None outside "edit" mode or without target.
  std::optional<RenameEditorState> openRenameEditor(std::string_view id,
                                                    std::optional<Point> pointer = std::nullopt);
  // Closes the rename field; with `apply`, stores `text` (trimmed) as the name in one undo step
  // unless the target is gone or already has that name.
  void closeRenameEditor(bool apply, std::string_view text = {});
  const std::optional<RenameEditorState>& renameEditor() const { return renameEditor_; }
  // Notes what the open rename field holds after the user typed into it: a close the user did not
  // ask for (leaving the shown level) applies that text. Nothing while no field is open.
  void noteRenameText(std::string_view text);
  // The screen point (relative to the canvas) a rename field for the target is centred on:
  // a flow's middle point; for an element a point near the top left of its drawn rectangle.
  std::optional<Point> clientPointForTarget(std::string_view id) const;
  // Opens the link editor for an end event in "edit" mode (closing an open one without
  // applying); answers false for anything else.
  bool openLinkEditor(std::string_view id);
  // Closes the link editor; with `apply`, an http or https address (trimmed) is stored
  // normalised as the event's link and an empty text removes it, anything else is refused and
  // leaves the editor open with the error "Use a valid HTTP or HTTPS URL.".
  LinkEditorClose closeLinkEditor(bool apply, std::string_view text = {});
  const std::optional<LinkEditorState>& linkEditor() const { return linkEditor_; }

  // ---- create flyouts of the dock palette
  // The kind of the open create flyout ("event", "task" or "gateway"), empty while none is open.
  const std::string& createFlyout() const { return createFlyout_; }
  // Opens the flyout of a kind (closing any other); unknown kinds only close. Tells the change
  // signal's listeners.
  void openCreateFlyout(std::string_view kind);
  void closeCreateFlyout();

  // ---- navigation
  // The stored view box and the zoom factor.
  const Bounds& viewBox() const { return viewBox_; }
  double scale() const { return scale_; }
  // The canvas's screen rectangle, set by the platform as it lays the canvas out.
  const Bounds& canvasRect() const { return canvasRect_; }
  void setCanvasRect(const Bounds& rect) { canvasRect_ = rect; }
  // Writes the displayed view box to the surface; nothing before the surface exists.
  void applyViewBox();
  Bounds currentDisplayViewBox() const;
  // Diagram units per screen pixel on both axes.
  Point viewUnitsPerPixel() const;
  Point svgPointFromClient(Point client) const;
  Bounds clientRectForSvgBounds(const Bounds& bounds) const;
  // The box around the visible elements, (0, 0, 1200, 800) when there is none.
  Bounds contentBounds() const;
  // Scale 1 and the view box around the content; redraws and applies.
  void fit();
  void zoomIn();
  void zoomOut();
  // Zooms with Ctrl or Meta held, pans otherwise; answers true (the wheel is always consumed).
  bool handleWheel(const WheelInput& wheel);
  // A press on the canvas that navigation takes: the middle button anywhere, or the left
  // button with the hand tool in edit mode. Answers whether a pan started.
  bool navigationPointerDown(const PointerInput& pointer);
  // Starts a pointer pan; answers false without a drawing surface.
  bool startPan(const PointerInput& pointer);
  // Moves the view with the pointer while a pan is under way; answers whether it did.
  bool pan(const PointerInput& pointer);
  // Ends the pan on release and fires "canvas.pan.end"; answers whether one was under way.
  bool endPan(const PointerInput& pointer);
  const std::optional<PanState>& panState() const { return panState_; }
  std::vector<const ElementRecord*> visibleElements() const;
  std::vector<const FlowRecord*> visibleFlows() const;
  // Views the subprocess's content and fits; answers false when no element has that id.
  bool drillDownSubprocess(std::string_view id);
  // Back to the top level, fitted; nothing without a model.
  void drillUp();
  // The diagrams of the document the user can switch between, in file order, the shown one
  // marked; none without a model.
  std::vector<DiagramChoice> diagrams() const;
  // Shows the diagram of that plane: the main one or another at the top level, or a subprocess's
  // inside drilled into from the diagram its shape stands on. Closes the level's controls (a
  // typed rename is applied first), keeps the selection in view, fits, redraws and fires
  // "diagram.shown" {plane}. A view change only: no undo step. False when no plane has that id.
  bool showDiagram(std::string_view planeId);
  // True when the id names an element or flow the current view shows.
  bool isInView(std::string_view id) const;
  // The ids among `ids` that name an element or flow the current view shows, each once, in order.
  std::vector<std::string> idsInView(const std::vector<std::string>& ids) const;

  // Lets go of the host area: empties it and removes its class.
  void destroy();

 protected:
  // Builds an editor whose mode is `forcedMode` whatever the options say (when given).
  BpmnEditor(EditorOptions options, std::optional<std::string> forcedMode);

 private:
  friend class Canvas;

  ImportResult showImported(std::unique_ptr<DiagramModel> model);
  // Closes what belongs to the level being left (or the document being replaced): the replace
  // menu, the command popover, the create flyout, the create preview, the link editor (without
  // applying) and the rename field (applying what was typed into it when `applyTypedRename`).
  void closeLevelOverlays(bool applyTypedRename);
  // Keeps only the selected ids the view shows and forgets a connect source it does not show;
  // fires "selection.changed" when the selection changed.
  void keepSelectionInView();
  // The shown level or diagram changed behind the navigation calls (an undo, the removal of the
  // subprocess drilled into): closes its overlays without applying and keeps the selection in
  // view.
  void shownLevelChanged();
  void setScaleAndRedraw(double scale);
  void fireHistoryChanged();
  // Draws the model a history step has just restored (`restored`: the stretches of records it
  // replaced) and tells the listeners.
  void showRestoredModel(std::string_view eventName, const RestoredRecords& restored);

  EditorOptions options_;
  HostArea* container_ = nullptr;
  std::string mode_ = "view";
  EventBus eventBus_;
  std::unique_ptr<DiagramModel> model_;
  ElementRegistry elementRegistry_{model_};
  Canvas canvas_{*this};
  std::unique_ptr<Modeling> modeling_;

  double scale_ = 1;
  Bounds viewBox_ = kInitialViewBox;
  Bounds canvasRect_;
  std::optional<DrawingSurface> surface_;
  std::uint64_t drawSerial_ = 0;  // drawings made so far, over every surface
  // Listeners of the change signal by registration number; shared so that a removal call
  // outliving the editor finds nothing.
  using ChangeListeners = std::vector<std::pair<std::uint64_t, std::function<void()>>>;
  std::shared_ptr<ChangeListeners> changeListeners_ = std::make_shared<ChangeListeners>();
  std::uint64_t nextChangeListener_ = 0;
  // Tells the change signal's listeners.
  void notifyDrawingChanged();
  std::optional<PanState> panState_;

  // Pointer gestures (bpmn_editor_pointer*.cpp, bpmn_editor_create.cpp).
  struct PressTarget;
  PressTarget pressTargetAt(Point client) const;
  const SceneHitIndex* hitIndex() const;
  void startPress(const PointerInput& input, const PressTarget& target);
  void performClick(const ClickPressState& press, const PointerInput& input, PointerOutcome& outcome);
  void startShapeDrag(const std::string& id, const PointerInput& input);
  void startContainerDrag(const std::string& id, const PointerInput& input);
  void startContainerResize(const std::string& id, std::string direction, const PointerInput& input);
  void startLabelResize(const std::string& id, const PointerInput& input);
  void startLabelDrag(const std::string& flowId, const PointerInput& input);
  bool startConnectionDrag(const std::string& flowId, std::string handle, const PointerInput& input);
  bool moveDrags(const PointerInput& input);
  bool endDrags(const PointerInput& input, PointerOutcome& outcome);
  void stepShapeDrag(Point pointer);
  void stepContainerDrag(const PointerInput& input);
  void stepContainerResize(const PointerInput& input);
  void stepLabelResize(const PointerInput& input);
  void stepLabelDrag(Point pointer);
  void stepConnectionDrag(Point pointer);
  void endSelectionBox(const PointerInput& input);
  void endSpaceDrag(const PointerInput& input);
  void endConnectDrag(const PointerInput& input);
  bool moveCreateDrags(const PointerInput& input);
  bool endCreateDrags(const PointerInput& input);
  bool insideCanvas(const PointerInput& input) const;
  // Redraws and applies the view: what a drag step shows.
  void redrawView(const SceneUpdateHint* hint = nullptr);
  // redrawView after a step that changed no element or flow record, only the view or the tools
  // layer (a selection box, a preview).
  void redrawTools();
  // redrawView after a drag step that changed the records named in `changed`.
  void redrawChanged(ChangedRecords changed);
  void fillToolsInput(ToolsLayerInput& tools) const;

  std::optional<ShapeDragState> dragState_;
  std::optional<ContainerDragState> containerDragState_;
  std::optional<ContainerResizeState> containerResizeState_;
  std::optional<LabelResizeState> labelResizeState_;
  std::optional<LabelDragState> labelDragState_;
  std::optional<ConnectionDragState> connectionDragState_;
  std::optional<ConnectDragState> connectDragState_;
  std::optional<SelectionDragState> selectionDragState_;
  std::optional<SpaceDragState> spaceDragState_;
  SnapState snapState_;
  std::optional<PaletteCreateDragState> paletteDragState_;
  std::optional<AppendDragState> appendDragState_;
  std::optional<ClickPressState> clickPress_;
  SceneBuilder sceneBuilder_;
  ToolsLayerInput toolsInput_;
  // The hit index of the current drawing, built on the first question after a draw.
  mutable std::unique_ptr<SceneHitIndex> hitIndex_;
  mutable std::uint64_t hitIndexDraw_ = 0;
  // The builder's diagramNodesRevision when the hit index was built over the drawn nodes.
  mutable std::uint64_t hitIndexNodes_ = 0;

  std::string activeTool_ = "select";
  std::optional<CreateToolDescriptor> createToolDescriptor_;
  std::string createToolAction_;
  std::optional<Point> createPreviewPoint_;
  std::optional<InsertDecision> createPreviewDecision_;
  std::string createPreviewTargetFlowId_;
  std::string globalConnectSourceId_;
  std::optional<ReplaceMenuState> replaceMenuState_;
  std::optional<std::string> commandPopover_;
  std::optional<RenameEditorState> renameEditor_;
  std::optional<std::string> renameTyped_;  // what the user typed into the open rename field
  std::string shownLevel_;                  // the drilldownParent the last draw showed
  std::string shownPlane_;                  // the viewedPlane the last draw showed
  std::optional<LinkEditorState> linkEditor_;
  std::string createFlyout_;

  std::string exportFilename_;
  std::string logoSrc_;

  History history_;
  bool historyLocked_ = false;
};

// The viewer: mode from the options, else "view".
class Viewer : public BpmnEditor {
 public:
  explicit Viewer(EditorOptions options) : BpmnEditor(std::move(options), std::nullopt) {}
};

// The viewer with navigation; the same as Viewer.
class NavigatedViewer : public BpmnEditor {
 public:
  explicit NavigatedViewer(EditorOptions options) : BpmnEditor(std::move(options), std::nullopt) {}
};

// The editing variant: always in "edit" mode.
class Modeler : public BpmnEditor {
 public:
  explicit Modeler(EditorOptions options) : BpmnEditor(std::move(options), std::string("edit")) {}
};

}  // namespace varno
