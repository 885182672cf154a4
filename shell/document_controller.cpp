#include "shell/document_controller.h"

#include <stdexcept>
#include <utility>

#include "base/scope_exit.h"
#include "editor/export/export_command.h"
#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/model/import_checks.h"
#include "editor/model/new_document.h"
#include "editor/overlays/command_dock.h"
#include "shell/error_text.h"
#include "shell/texts.h"

namespace varno {

namespace {

std::optional<std::string> presentText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Hands the editor's export data to the host's export dialog, which checks the target and writes
// the file; remembers what the host answered for the status line.
class HostExportTarget : public DownloadFacility {
 public:
  explicit HostExportTarget(HostApi& host) : host_(host) {}

  std::optional<ExportStepFailure> download(std::string_view fileName, std::string_view mediaType,
                                            std::string_view data) override {
    if (mediaType == "image/png") {
      answer = host_.export_png_dialog(std::vector<std::uint8_t>(data.begin(), data.end()), fileName);
    } else {
      answer = host_.export_svg_dialog(data, fileName);
    }
    if (!*answer) return ExportStepFailure{.error = answer->error()};
    if (!**answer) return ExportStepFailure{.cancelled = true};
    return std::nullopt;
  }

  // The host's answer; none when the export failed before reaching it.
  std::optional<Result<std::optional<ExportedFile>>> answer;

 private:
  HostApi& host_;
};

}  // namespace

DocumentController::DocumentController(HostArea& canvas, AppUi& ui, HostApi& host, DocumentExporter& exporter,
                                       Scheduler& scheduler, std::string logoSrc)
    : ui_(ui), host_(host), exporter_(exporter), scheduler_(scheduler), logoSrc_(std::move(logoSrc)) {
  EditorOptions options;
  options.container = &canvas;
  options.logoSrc = logoSrc_;
  options.exportFilename = std::string(kControllerExportFilename);
  modeler_ = std::make_unique<Modeler>(std::move(options));
  modeler_->eventBus().on("history.changed", [this](const EventPayload&) { scheduleDirtyCheck(); });
}

DocumentController::~DocumentController() {
  recovery_.reset();  // its worker ends before the editor goes
  *alive_ = false;
  modeler_->destroy();
}

// ---- document operations

bool DocumentController::initialize() {
  replaceDocument(newDocumentXml(), freshDocumentState());
  Result<std::optional<DocumentPayload>> initial = host_.take_initial_document();
  if (!initial) throw std::runtime_error(initial.error());
  if (!*initial) return true;
  return openPayload(**initial);
}

bool DocumentController::newDocument() {
  return runGuarded(shell_text::kActionNewDocument, [this] {
    replaceDocument(newDocumentXml(), freshDocumentState());
    status(shell_text::kNewDocumentCreated, StatusTone::Success);
    return true;
  });
}

bool DocumentController::openFromDialog() {
  return runGuarded(shell_text::kActionOpenOther, [this] {
    Result<std::optional<DocumentPayload>> chosen = host_.open_document_dialog();
    if (!chosen) {
      // The host's own message says why the chosen file cannot be opened.
      status(errorText(chosen.error(), shell_text::kOpenFailed), StatusTone::Error);
      return false;
    }
    if (!*chosen) {
      status(shell_text::kOpenCancelled, StatusTone::Neutral);
      return false;
    }
    return openPayload(**chosen);
  });
}

bool DocumentController::openForwarded(const DocumentPayload& payload) {
  return runGuarded(shell_text::kActionOpenChosen, [this, &payload] { return openPayload(payload); });
}

bool DocumentController::openPayload(const DocumentPayload& payload) {
  DocumentState next;
  next.path = payload.path;
  next.displayName = payload.displayName;
  next.readOnly = payload.readOnly;
  next.grantId = presentText(payload.grantId);
  try {
    replaceDocument(payload.xml, std::move(next));
  } catch (const std::exception& error) {
    status(errorText(error, shell_text::kOpenFailed), StatusTone::Error);
    return false;
  }
  status(shell_text::openedStatus(payload.displayName, payload.readOnly), StatusTone::Success);
  return true;
}

void DocumentController::replaceDocument(std::string_view xml, DocumentState next) {
  std::unique_ptr<DiagramModel> model = validateImportWithoutReplacing(xml);
  const std::string keptForm = modeler_->saveXML().xml;
  const std::string keptSavedXml = savedXml_;
  const DocumentState keptState = state_;
  const std::optional<std::uint64_t> keptSavedState = savedState_;

  suppressDirtyTracking_ = true;
  const ScopeExit clearSuppression([this] { suppressDirtyTracking_ = false; });
  try {
    // The trial's model, read once: the editor shows it instead of reading the text again.
    if (model) {
      modeler_->importModel(std::move(model));
    } else {
      modeler_->importXML(xml);
    }
    modeler_->canvas().zoom(kFitViewport);
    savedXml_ = modeler_->saveXML().xml;
    rememberSavedContent();
    next.dirty = false;
    state_ = std::move(next);
    ui_.setDocumentState(state_);
    noteRecovery();
  } catch (...) {
    if (!keptForm.empty()) {
      try {
        modeler_->importXML(keptForm);
      } catch (...) {
        // The form the editor wrote itself reads back; should it not, the failure reported is
        // still the new document's.
      }
    }
    savedXml_ = keptSavedXml;
    savedState_ = keptSavedState;
    // The document read again from its own form is the saved one when it was clean.
    if (!keptForm.empty() && !keptState.dirty) rememberSavedContent();
    state_ = keptState;
    ui_.setDocumentState(state_);
    noteRecovery();
    throw;
  }
}

std::unique_ptr<DiagramModel> DocumentController::validateImportWithoutReplacing(std::string_view xml) {
  // The strict checks and the reading share one pass over the text, and writing the model
  // proves it saves. Nothing is drawn here: the editor draws the model once, when it adopts it.
  ReadBpmnOptions read;
  read.checked = true;
  auto model = std::make_unique<DiagramModel>(readBpmn(xml, read));
  // The written form can be longer than the text read (markup characters written as references,
  // indentation, written defaults): a document the host would refuse to save is not opened, so
  // that whatever opens can be saved.
  if (routeAndWriteBpmn(*model).size() > savedFormLimit()) {
    throw std::runtime_error(std::string(shell_text::kOpenWouldPassSaveLimit));
  }
  return model;
}

bool DocumentController::save() {
  if (!applyOpenEditors()) return false;
  if (!state_.grantId || state_.readOnly) return saveAs();
  try {
    const std::string text = modeler_->saveXML().xml;
    const std::uint64_t content = modeler_->historyState();
    Result<SavedDocument> saved = host_.save_document(*state_.grantId, text);
    if (!saved) return saveFailed(saved.error());
    savedState_ = content;
    applySavedSnapshot(*saved, text);
    status(shell_text::savedStatus(saved->displayName), StatusTone::Success);
    return true;
  } catch (const std::exception& error) {
    return saveFailed(error.what());
  }
}

bool DocumentController::saveAs() {
  if (!applyOpenEditors()) return false;
  try {
    const std::string text = modeler_->saveXML().xml;
    const std::uint64_t content = modeler_->historyState();
    const std::string suggestedName = suggestedFileStem(state_.displayName) + ".bpmn";
    Result<std::optional<SavedDocument>> saved = host_.save_document_as_dialog(text, suggestedName);
    if (!saved) return saveFailed(saved.error());
    if (!*saved) {
      status(shell_text::kSaveAsCancelled, StatusTone::Neutral);
      return false;
    }
    savedState_ = content;
    applySavedSnapshot(**saved, text);
    status(shell_text::savedStatus((*saved)->displayName), StatusTone::Success);
    return true;
  } catch (const std::exception& error) {
    return saveFailed(error.what());
  }
}

bool DocumentController::saveFailed(std::string_view message) {
  updateState([](DocumentState& state) { state.dirty = true; });
  status(errorText(message, shell_text::kSaveFailed), StatusTone::Error);
  return false;
}

void DocumentController::applySavedSnapshot(const SavedDocument& result, const std::string& savedText) {
  savedXml_ = savedText;
  // Changes made while the host was writing stay unsaved.
  const bool changedMeanwhile = savedState_ != modeler_->historyState();
  updateState([&](DocumentState& state) {
    state.path = result.path;
    state.displayName = result.displayName;
    state.grantId = presentText(result.grantId);
    state.readOnly = false;
    state.dirty = changedMeanwhile;
  });
}

bool DocumentController::exportSvg() {
  if (!applyOpenEditors()) return false;
  const std::string suggestedName = suggestedFileStem(state_.displayName) + ".svg";
  try {
    Result<std::string> svg = exporter_.saveSVG(*modeler_);
    if (!svg)
      return reportExport(Failure{svg.error()}, shell_text::kSvgExportCancelled,
                          shell_text::kSvgExportFailed);
    return reportExport(host_.export_svg_dialog(*svg, suggestedName), shell_text::kSvgExportCancelled,
                        shell_text::kSvgExportFailed);
  } catch (const std::exception& error) {
    return reportExport(Failure{error.what()}, shell_text::kSvgExportCancelled, shell_text::kSvgExportFailed);
  }
}

bool DocumentController::exportPng() {
  if (!applyOpenEditors()) return false;
  const std::string suggestedName = suggestedFileStem(state_.displayName) + ".png";
  try {
    Result<std::string> svg = exporter_.saveSVG(*modeler_);
    if (!svg)
      return reportExport(Failure{svg.error()}, shell_text::kPngExportCancelled,
                          shell_text::kPngExportFailed);
    Result<std::vector<std::uint8_t>> png = exporter_.renderPngBytes(*svg);
    if (!png)
      return reportExport(Failure{png.error()}, shell_text::kPngExportCancelled,
                          shell_text::kPngExportFailed);
    return reportExport(host_.export_png_dialog(*png, suggestedName), shell_text::kPngExportCancelled,
                        shell_text::kPngExportFailed);
  } catch (const std::exception& error) {
    return reportExport(Failure{error.what()}, shell_text::kPngExportCancelled, shell_text::kPngExportFailed);
  }
}

bool DocumentController::exportFromEditor(std::string_view type, std::string_view baseName) {
  if (!applyOpenEditors()) return false;
  const bool png = type == "png";
  const std::string_view cancelled = png ? shell_text::kPngExportCancelled : shell_text::kSvgExportCancelled;
  const std::string_view failed = png ? shell_text::kPngExportFailed : shell_text::kSvgExportFailed;
  HostExportTarget target(host_);
  std::optional<std::string> producerError;
  const auto svgText = [this, &producerError] {
    Result<std::string> svg = exporter_.saveSVG(*modeler_);
    if (!svg) {
      producerError = svg.error();
      throw std::runtime_error(svg.error());
    }
    return *svg;
  };
  ExportCommandContext context;
  context.eventBus = &modeler_->eventBus();
  context.exportFilename = modeler_->exportFilename();
  context.storeExportFilename = [this](const std::string& name) { modeler_->setExportFilename(name); };
  context.produceSvg = svgText;
  context.producePng = [this, &producerError, svgText] {
    Result<std::vector<std::uint8_t>> bytes = exporter_.renderPngBytes(svgText());
    if (!bytes) {
      producerError = bytes.error();
      throw std::runtime_error(bytes.error());
    }
    return *bytes;
  };
  context.closeCommandPopover = [this] { closeCommandPopover(*modeler_); };
  context.download = &target;
  const bool done = runExport(context, png ? "png" : "svg", {.filename = std::string(baseName)});
  if (target.answer) return reportExport(*target.answer, cancelled, failed) && done;
  status(errorText(producerError.value_or(std::string()), failed), StatusTone::Error);
  return false;
}

bool DocumentController::reportExport(const Result<std::optional<ExportedFile>>& result,
                                      std::string_view cancelled, std::string_view failed) {
  if (!result) {
    status(errorText(result.error(), failed), StatusTone::Error);
    return false;
  }
  if (!*result) {
    status(cancelled, StatusTone::Neutral);
    return false;
  }
  status(shell_text::exportedStatus((*result)->displayName), StatusTone::Success);
  return true;
}

// ---- unsaved changes

bool DocumentController::guardBefore(std::string_view action) {
  // Decided on the document as it is now: with what was just typed, and not on a mark that a
  // queued check has yet to bring up to date.
  if (!applyOpenEditors()) return false;
  refreshDirty();
  if (state_.dirty) {
    // Content that differs may still save as the same text (a move smaller than the written
    // precision): the written form decides.
    try {
      if (!savedXml_.empty() && modeler_->saveXML().xml == savedXml_) {
        rememberSavedContent();
        updateState([](DocumentState& state) { state.dirty = false; });
      }
    } catch (...) {
      // A form that cannot be taken leaves the document unsaved.
    }
  }
  if (!state_.dirty) return true;
  switch (ui_.requestDirtyDecision(state_.displayName, action)) {
    case DirtyDecision::Discard:
      return true;
    case DirtyDecision::Save:
      return save();
    case DirtyDecision::Cancel:
      break;
  }
  return false;
}

bool DocumentController::runGuarded(std::string_view action, const std::function<bool()>& operation) {
  return guardBefore(action) && operation();
}

void DocumentController::scheduleDirtyCheck() {
  if (suppressDirtyTracking_) return;
  const std::uint64_t revision = ++dirtyCheckRevision_;
  post([this, revision] { runDirtyCheck(revision); });
}

void DocumentController::runDirtyCheck(std::uint64_t revision) {
  if (revision != dirtyCheckRevision_ || suppressDirtyTracking_) return;
  refreshDirty();
}

void DocumentController::refreshDirty() {
  if (suppressDirtyTracking_) return;
  const bool dirty = savedState_ != modeler_->historyState();
  if (dirty != state_.dirty) {
    updateState([dirty](DocumentState& state) { state.dirty = dirty; });
  } else {
    noteRecovery();  // a further change of an unsaved document is written again
  }
}

void DocumentController::rememberSavedContent() { savedState_ = modeler_->historyState(); }

void DocumentController::setOpenEditorsHandler(std::function<bool()> apply) { applyOpenEditors_ = std::move(apply); }

bool DocumentController::applyOpenEditors() { return !applyOpenEditors_ || applyOpenEditors_(); }

void DocumentController::updateState(const std::function<void(DocumentState&)>& change) {
  change(state_);
  ui_.setDocumentState(state_);
  noteRecovery();
}

// ---- crash recovery

void DocumentController::keepRecoveryIn(RecoveryFolder& folder, RecoveryKeeper::After after,
                                        RecoveryKeeper::Clock now) {
  recovery_.reset();
  // Taken when a write is due: a snapshot shares everything the last one holds, so this costs
  // little on this thread; the worker writes the text.
  auto capture = [this]() -> std::optional<RecoveryCapture> {
    if (!state_.dirty) return std::nullopt;
    std::optional<HistorySnapshot> content = modeler_->currentSnapshot();
    if (!content) return std::nullopt;
    return RecoveryCapture{std::move(*content), state_.displayName, state_.path};
  };
  recovery_ = std::make_unique<RecoveryKeeper>(folder, std::move(capture), std::move(after), std::move(now));
  // No step of a drag waits for a snapshot: the write waits for the release.
  recovery_->setBusy([this] { return modeler_->pointerDragActive(); });
  if (userActive_) recovery_->setUserActive(userActive_);
  noteRecovery();
}

void DocumentController::setUserActiveProbe(std::function<bool()> active) {
  userActive_ = std::move(active);
  if (recovery_) recovery_->setUserActive(userActive_);
}

void DocumentController::forgetRecovery() {
  if (recovery_) recovery_->clean();
}

void DocumentController::noteRecovery() {
  if (!recovery_) return;
  if (state_.dirty) {
    recovery_->changed();
  } else {
    recovery_->clean();
  }
}

bool DocumentController::openRecovered(const RecoveryDocument& document) {
  return runGuarded(shell_text::kActionRecover, [this, &document] {
    DocumentState next;
    next.path = document.path;
    next.displayName = document.displayName;
    try {
      replaceDocument(document.xml, std::move(next));
    } catch (const std::exception& error) {
      status(errorText(error, shell_text::kOpenFailed), StatusTone::Error);
      return false;
    }
    // Nothing of it is saved anywhere yet: it stays unsaved until the user saves it.
    savedState_.reset();
    savedXml_.clear();
    updateState([](DocumentState& state) { state.dirty = true; });
    status(shell_text::recoveredStatus(state_.displayName), StatusTone::Success);
    return true;
  });
}

void DocumentController::status(std::string_view text, StatusTone tone) { ui_.setDocumentStatus(text, tone); }

void DocumentController::post(std::function<void()> task) {
  scheduler_.post([alive = std::weak_ptr<bool>(alive_), task = std::move(task)] {
    const std::shared_ptr<bool> living = alive.lock();
    if (living && *living) task();
  });
}

}  // namespace varno
