/*
 * Binds one editor to a host area and carries its model from import through tools, history and
 * drawing to release. Each new model passes through showImported, which empties the history,
 * gathers the warnings and has render build a fresh surface. Later changes reach the screen
 * through draw, which routes flows without a route, updates the scene and calls the change
 * listeners. Undo, redo and snapshot restore change the model in place and meet in
 * showRestoredModel. Events on the bus say what happened, while the listeners of onDrawingChanged
 * are only told that something did.
 */
#include "editor/core/bpmn_editor.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/scope_exit.h"
#include "editor/core/export_name.h"
#include "editor/core/modeling.h"
#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/routing.h"
#include "editor/model/rules.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/scene_builder.h"

namespace varno {

namespace {

// The drawing's hint after a history step: the stretches of records the step replaced.
SceneUpdateHint hintOf(const RestoredRecords& restored) {
  SceneUpdateHint hint;
  hint.spliced = true;
  for (const RecordSplice& s : restored.elements)
    hint.elementSplices.push_back({s.at, s.oldCount, s.newCount});
  for (const RecordSplice& s : restored.flows) hint.flowSplices.push_back({s.at, s.oldCount, s.newCount});
  return hint;
}

// An absent container, a null pointer and a selector that finds nothing all throw, so the
// constructor never continues without a host area. A selector given without `findContainer` counts
// as not found.
HostArea* resolveContainer(const EditorOptions& options) {
  if (const auto* area = std::get_if<HostArea*>(&options.container)) {
    if (!*area) throw EditorError(std::string(kRequiresContainerMessage));
    return *area;
  }
  if (const auto* selector = std::get_if<std::string>(&options.container)) {
    HostArea* area = options.findContainer ? options.findContainer(*selector) : nullptr;
    if (!area) throw EditorError(containerNotFoundMessage(*selector));
    return area;
  }
  throw EditorError(std::string(kRequiresContainerMessage));
}

}  // namespace

std::string containerNotFoundMessage(std::string_view selector) {
  return "Container not found: " + std::string(selector);
}

BpmnEditor::BpmnEditor(EditorOptions options) : BpmnEditor(std::move(options), std::nullopt) {}

// The container is resolved from the stored options_, not from the moved-from parameter. This
// relies on options_ being declared before container_ in the class, since members are built in
// declaration order. A refused container throws before any host area is touched.
BpmnEditor::BpmnEditor(EditorOptions options, std::optional<std::string> forcedMode)
    : options_(std::move(options)), container_(resolveContainer(options_)) {
  const std::string& requested = forcedMode ? *forcedMode : options_.mode.value_or("view");
  // Every value other than "edit" becomes "view", also a misspelt one.
  mode_ = requested == "edit" ? "edit" : "view";
  modeling_ = std::make_unique<Modeling>(static_cast<EditorAccess&>(*this));
  exportFilename_ = sanitizeExportName(options_.exportFilename.value_or(std::string(kDefaultExportName)));
  logoSrc_ = options_.logoSrc.value_or(std::string(kDefaultLogoSrc));
  container_->addClass(kHostAreaClass);
  container_->empty();
}

// Defined here because the header only declares Modeling, and destroying its unique_ptr needs the
// complete type.
BpmnEditor::~BpmnEditor() = default;

// The answered pointers belong to the editor and are valid only as long as it lives.
EditorService BpmnEditor::get(std::string_view name) {
  if (name == "eventBus") return &eventBus_;
  if (name == "elementRegistry") return &elementRegistry_;
  if (name == "canvas") return &canvas_;
  if (name == "modeling") return modeling_.get();
  if (name == "varnoBpmn") return this;
  return std::monostate{};
}

const std::string& BpmnEditor::setExportFilename(std::string_view name) {
  exportFilename_ = sanitizeExportName(name);
  return exportFilename_;
}

// ---- documents

ImportResult BpmnEditor::importXML(std::string_view xml) {
  ReadBpmnOptions readOptions;
  readOptions.source = options_.source.value_or(std::string());
  // The text is read into a separate model first, so an ImportError leaves the editor before
  // anything in it has changed.
  auto model = std::make_unique<DiagramModel>(readBpmn(xml, readOptions));
  return showImported(std::move(model));
}

ImportResult BpmnEditor::importModel(std::unique_ptr<DiagramModel> model) {
  if (!model) return {{std::string(kNoModelSuppliedWarning)}};
  return showImported(std::move(model));
}

ImportResult BpmnEditor::showImported(std::unique_ptr<DiagramModel> model) {
  // Nothing open over the old document acts on the new one.
  closeLevelOverlays(false);
  model_ = std::move(model);
  model_->viewedPlane.clear();  // a document opens on its main diagram
  // The old steps describe the previous document and must not be applied to this one. Listeners
  // called from here already see the new model, but still the old drawing.
  resetHistory();
  // Gathered before render, whose draw gives routes to flows that have none, so the warnings
  // describe the document as it was handed in.
  ImportResult result{validateModel(*model_).warnings};
  render();
  // Fired last, so that handlers find the drawing built and fitted. The model pointer is lent, not
  // handed over.
  eventBus_.fire("import.done",
                 {{"warnings", result.warnings}, {"model", static_cast<const DiagramModel*>(model_.get())}});
  return result;
}

// The drawing is dropped before the history reset calls the listeners, which then see a model but
// no surface. Moving out of model_ leaves it null, so later calls to draw, undo or saveXML do
// nothing.
std::unique_ptr<DiagramModel> BpmnEditor::releaseModel() {
  surface_.reset();
  sceneBuilder_ = SceneBuilder();
  hitIndex_.reset();
  resetHistory();
  return std::move(model_);
}

SaveXmlResult BpmnEditor::saveXML() {
  if (!model_) return {};
  return {routeAndWriteBpmn(*model_)};
}

// ---- tools

std::string BpmnEditor::setActiveTool(std::string_view tool, const ToolOptions& options) {
  std::string name(tool == "add" ? "create" : tool);
  static constexpr std::string_view kTools[] = {"select",  "hand",   "lasso", "space",
                                                "connect", "create", "style", "export"};
  if (std::find(std::begin(kTools), std::end(kTools), name) == std::end(kTools)) name = "select";
  // These two only open the popover and leave the tool as it is: with "connect" active, asking for
  // "export" answers "connect" and keeps the chosen source.
  if (name == "style" || name == "export") {
    commandPopover_ = name;
    notifyDrawingChanged();
    return activeTool_;
  }
  clearCreatePreview();
  activeTool_ = name;
  commandPopover_.reset();
  // A tool click or an armed create closes the palette's type choice.
  createFlyout_.clear();
  if (name == "create") {
    createToolDescriptor_ = options.descriptor.value_or(CreateToolDescriptor{});
    createToolAction_ = createToolActionFor(*createToolDescriptor_);
  } else {
    createToolDescriptor_.reset();
    createToolAction_.clear();
  }
  // A chosen source survives only when "connect" is set again.
  if (name != "connect") globalConnectSourceId_.clear();
  eventBus_.fire("tool.changed", {{"tool", activeTool_}, {"options", options}});
  // The tools layer and the connect source's glow follow the tool.
  draw();
  // draw returns early without a surface or model, so the listeners are told here as well. With a
  // drawing present they are called twice.
  notifyDrawingChanged();
  return activeTool_;
}

void BpmnEditor::openCreateFlyout(std::string_view kind) {
  createFlyout_ =
      (kind == "event" || kind == "task" || kind == "gateway") ? std::string(kind) : std::string();
  notifyDrawingChanged();
}

void BpmnEditor::closeCreateFlyout() {
  if (createFlyout_.empty()) return;
  createFlyout_.clear();
  notifyDrawingChanged();
}

std::function<void()> BpmnEditor::onDrawingChanged(std::function<void()> listener) {
  // Numbers are never reused, so running a removal call twice cannot remove a later listener. The
  // call holds only a weak pointer to the list, not `this`, and so finds nothing once the editor
  // is gone.
  const std::uint64_t number = ++nextChangeListener_;
  changeListeners_->emplace_back(number, std::move(listener));
  std::weak_ptr<ChangeListeners> listeners = changeListeners_;
  return [listeners, number] {
    if (auto list = listeners.lock())
      std::erase_if(*list, [number](const auto& entry) { return entry.first == number; });
  };
}

void BpmnEditor::notifyDrawingChanged() {
  // A listener may add or remove listeners: call the ones registered now.
  const ChangeListeners current = *changeListeners_;
  // This walks the copy: a listener removed during the round is still called in it, and one added
  // is first called in the next.
  for (const auto& [number, listener] : current) listener();
}

void BpmnEditor::clearCreatePreview() {
  createPreviewPoint_.reset();
  createPreviewDecision_.reset();
  createPreviewTargetFlowId_.clear();
}

// ---- history

void BpmnEditor::fireHistoryChanged() {
  eventBus_.fire("history.changed", {{"canUndo", history_.canUndo()}, {"canRedo", history_.canRedo()}});
  notifyDrawingChanged();
}

// Must run before the model is changed, since it stores the content as it is now. While a step is
// being restored it refuses, so handlers reacting to an undo cannot add steps.
bool BpmnEditor::captureHistory(std::string_view reason) {
  if (historyLocked_ || !model_) return false;
  if (!history_.record(history_.snapshotOf(*model_))) return false;
  eventBus_.fire("history.changed", {{"canUndo", true}, {"canRedo", false}, {"reason", std::string(reason)}});
  notifyDrawingChanged();
  return true;
}

bool BpmnEditor::undo() {
  if (!model_ || !history_.canUndo()) return false;
  historyLocked_ = true;  // listeners of what follows record no steps of their own
  // Unlocks on every way out, also when a handler throws; a lock left behind would stop all later
  // recording.
  const ScopeExit unlock([this] { historyLocked_ = false; });
  RestoredRecords restored;
  history_.undo(*model_, &restored);  // changes only the records that differ
  showRestoredModel("history.undo", restored);
  return true;
}

bool BpmnEditor::redo() {
  if (!model_ || !history_.canRedo()) return false;
  historyLocked_ = true;  // listeners of what follows record no steps of their own
  const ScopeExit unlock([this] { historyLocked_ = false; });
  RestoredRecords restored;
  history_.redo(*model_, &restored);
  showRestoredModel("history.redo", restored);
  return true;
}

void BpmnEditor::resetHistory() {
  history_.reset();
  fireHistoryChanged();
}

void BpmnEditor::restoreHistorySnapshot(const HistorySnapshot& snapshot, std::string_view eventName) {
  if (!model_) return;
  historyLocked_ = true;
  const ScopeExit unlock([this] { historyLocked_ = false; });
  RestoredRecords restored;
  history_.restore(snapshot, *model_, &restored);
  showRestoredModel(eventName, restored);
}

void BpmnEditor::showRestoredModel(std::string_view eventName, const RestoredRecords& restored) {
  // Only what the step replaced is compared with the drawing.
  const SceneUpdateHint hint = hintOf(restored);
  // Draws and applies the view before firing, so that handlers find the restored model already on
  // screen. "history.changed" follows last.
  draw(&hint);
  applyViewBox();
  eventBus_.fire(eventName, {{"model", static_cast<const DiagramModel*>(model_.get())}});
  fireHistoryChanged();
}

std::optional<HistorySnapshot> BpmnEditor::currentSnapshot() {
  if (!model_) return std::nullopt;
  return history_.snapshotOf(*model_);
}

// ---- drawing

void BpmnEditor::rerender(std::string_view eventName, const EventPayload& payload) {
  if (!model_) return;
  // The drawing is current before the event goes out. Without a model the event is not fired
  // either.
  draw();
  applyViewBox();
  eventBus_.fire(eventName, payload);
}

void BpmnEditor::render() {
  container_->empty();
  surface_.emplace();
  // The new surface starts with an empty scene, so the builder must forget the previous one before
  // draw updates it.
  sceneBuilder_.reset();
  surface_->brand = brandOverlay(logoSrc_);
  container_->childCount = 1;  // the shell holding the drawing and the overlay layer
  draw();
  fit();
}

void BpmnEditor::draw(const SceneUpdateHint* hint) {
  if (!surface_ || !model_) return;
  if (model_->drilldownParent != shownLevel_ || model_->viewedPlane != shownPlane_) shownLevelChanged();
  // Flows that have no route yet get one; routed flows are left alone. Those it routes join the
  // hint.
  ChangedRecords routed;
  // The routed flows are collected only when there is a hint. Without one the whole drawing is
  // compared, which finds them anyway.
  routeFlows(*model_, {.report = hint ? &routed : nullptr});
  SceneUpdateHint widened;
  // The caller's hint is const, so it is copied and extended: a hint naming flow A, with B routed
  // just now, becomes one naming A and B. The copy is declared outside this block because `hint`
  // points to it until the update below.
  if (hint && !routed.flowIds.empty()) {
    widened = *hint;
    widened.flowIds.insert(widened.flowIds.end(), routed.flowIds.begin(), routed.flowIds.end());
    hint = &widened;
  }
  surface_->markers.clear();
  RenderContext context = withViewOf(*model_);
  context.editMode = isEditMode();
  context.connectSourceId = globalConnectSourceId_;
  context.createTargetFlowId = createPreviewTargetFlowId_;
  if (!createPreviewTargetFlowId_.empty() && createPreviewDecision_) {
    context.createTargetState =
        createPreviewDecision_->valid ? CreateTargetState::Valid : CreateTargetState::Invalid;
  }
  // Refilled from scratch at each draw, so nothing stays from an ended gesture. It is a member
  // because toolsLayerInput() hands it out between draws.
  toolsInput_ = ToolsLayerInput{};
  if (context.editMode) fillToolsInput(toolsInput_);
  sceneBuilder_.update(surface_->scene, *model_, context, context.editMode ? &toolsInput_ : nullptr, hint);
  // Counted over the editor's whole life, so that a new document's first drawing never looks
  // like one already shown.
  surface_->drawCount = ++drawSerial_;
  // Every completed draw calls the listeners, so a listener that always calls draw itself would
  // recurse without end.
  notifyDrawingChanged();
}

// Open fields are closed without applying their text. The model stays, so saveXML still works,
// while draw does nothing for lack of a surface. The destructor does not empty the host area; that
// happens only here.
void BpmnEditor::destroy() {
  closeRenameEditor(false);
  closeLinkEditor(false);
  panState_.reset();
  container_->empty();
  surface_.reset();
  container_->removeClass(kHostAreaClass);
  notifyDrawingChanged();
}

}  // namespace varno
