#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/bpmn_editor.h"
#include "host/read_document.h"
#include "host/records.h"
#include "shell/app_ui.h"
#include "shell/document_exporter.h"
#include "shell/document_state.h"
#include "shell/host_api.h"
#include "shell/link_policy.h"
#include "shell/recovery_keeper.h"
#include "shell/scheduler.h"

namespace varno {

// The user's document commands, as the command-bar buttons and the file shortcuts start them.
enum class DocumentCommand { New, Open, Save, SaveAs, ExportSvg, ExportPng };

// What the link handler did with a click.
enum class LinkClick {
  Ignored,  // not a link click: the click goes on as usual
  Opened,   // the host opened the address; the click does nothing else
  Refused,  // not allowed or refused by the host; the status says so and the click does nothing else
};

// The export base name the editor starts with.
inline constexpr std::string_view kControllerExportFilename = "varno-bpmn";

// The current document and the shell around it: new, open, save, save as and export through
// the host; the unsaved-changes question; the operation runner that lets one document
// operation run at a time; the queue of documents handed over by later launches; the close
// guard; and the link handler. Everything runs on the user-interface thread.
class DocumentController {
 public:
  // Creates the edit-mode editor in `canvas` and follows its history. Throws EditorError when
  // the editor cannot be created. `ui`, `host`, `exporter` and `scheduler` must outlive it.
  DocumentController(HostArea& canvas, AppUi& ui, HostApi& host, DocumentExporter& exporter,
                     Scheduler& scheduler, std::string logoSrc = std::string(kDefaultLogoSrc));
  virtual ~DocumentController();
  DocumentController(const DocumentController&) = delete;
  DocumentController& operator=(const DocumentController&) = delete;

  // ---- document operations
  // Each answers true when it did its work and reports in the status line. They throw only
  // when the editor itself fails or the host cannot hand over the start-up document; the
  // window runs them through runExclusive, which reports that.

  // Loads a new document, then the command-line document when the host has one.
  bool initialize();
  // Replaces the document by a new one after the unsaved-changes question.
  bool newDocument();
  // Opens the document chosen in the host's open dialog after the unsaved-changes question.
  bool openFromDialog();
  // Opens a handed-over document after the unsaved-changes question.
  bool openForwarded(const DocumentPayload& payload);
  // Writes the document back through its grant; Save As when it has none or is read-only.
  bool save();
  // Writes the document to a file chosen in the host's save dialog.
  bool saveAs();
  // Exports the editor's view as SVG / PNG through the host's save dialog.
  bool exportSvg();
  bool exportPng();
  // The command dock's and the export popover's export of `type` ("svg" or "png"): the same
  // host dialog, target rules and status line as the command bar's, offering `baseName` (the
  // popover's field; empty: the editor's export name), and firing the editor's export events.
  bool exportFromEditor(std::string_view type, std::string_view baseName = {});

  // Applies what is typed into the open inline editors (rename field, link editor) through
  // `apply`, which answers false when a field refuses its text and stays open with its message.
  // Every document command, the unsaved-changes question and the close guard apply them first.
  void setOpenEditorsHandler(std::function<bool()> apply);

  // The unsaved-changes question before `action`: true to go on (clean, discarded, or saved).
  bool guardBefore(std::string_view action);
  // The operation's result when guardBefore(action) lets it run; false otherwise.
  bool runGuarded(std::string_view action, const std::function<bool()>& operation);

  // ---- crash recovery
  // Keeps the document's recovery file in `folder` while it has unsaved changes: written in the
  // background within seconds of a change, removed once the document is saved, replaced or
  // discarded on the way out. `after` runs work later on this thread, `now` tells the time;
  // `folder` must outlive the controller.
  void keepRecoveryIn(RecoveryFolder& folder, RecoveryKeeper::After after, RecoveryKeeper::Clock now);
  // Tells the recovery keeper when the user pressed a key or moved the pointer a moment ago: a
  // due write then waits for a pause (a few seconds at most), so that its snapshot holds up no
  // key press.
  void setUserActiveProbe(std::function<bool()> active);
  // Removes the recovery file: the program ends with the user's agreement.
  void forgetRecovery();
  // Opens a recovered document, after the unsaved-changes question, as an unsaved document under
  // its original name and without a grant, so that Save asks where to write.
  bool openRecovered(const RecoveryDocument& document);

  // ---- shell operations
  // Runs one operation at a time: answers its result, or false when another one is running
  // (status "busy") or it threw (status "did not complete"). Marks the window busy meanwhile
  // and opens the next handed-over document after the current event.
  bool runExclusive(const std::function<bool()>& operation);
  // The same for an operation that goes on after it returns (an update install): the runner
  // stays busy until the operation calls the `done` it is given, or returns false.
  bool runExclusiveUntilDone(const std::function<bool(std::function<void()> done)>& operation);
  // Runs a document command through the runner; answers its result.
  bool runCommand(DocumentCommand command);
  // Opens the next handed-over document when the shell is ready and idle.
  void drainHandoverQueue();
  // Host event "open-file-request": queues the document and opens it when possible.
  void onOpenFileRequest(const DocumentPayload& payload);
  // Host event "open-file-error": reports that a handed-over file could not be opened.
  void onOpenFileError(const std::string& message);
  // Tells the host that the shell is ready and takes the documents handed over meanwhile;
  // false when the host fails.
  bool markFrontendReady();
  // Puts the batch's documents at the front of the queue, marks the queue ready, reports
  // handover errors and opens the next document.
  void acceptForwardedBatch(const ForwardedBatch& batch);
  // The window's close request: true lets the window close (only once exit was approved);
  // otherwise it stays open, after asking about unsaved changes and, when agreed, asking the
  // host to end the application.
  bool handleCloseRequest();
  // A click in the window, described from the clicked element outwards.
  LinkClick handleLinkClick(const std::vector<LinkElement>& fromClickedOutwards);
  // Opens an address through the host when the allow-list admits it; false (and the refusal
  // status) otherwise.
  bool openExternalLink(std::string_view address);

  // ---- state
  const DocumentState& state() const { return state_; }
  // The editor's saved form of the document as last loaded or saved.
  const std::string& savedXml() const { return savedXml_; }
  Modeler& modeler() { return *modeler_; }
  bool operationActive() const { return operationActive_; }
  bool handoverReady() const { return handoverReady_; }
  bool exitApproved() const { return exitApproved_; }
  const std::deque<DocumentPayload>& handoverQueue() const { return handoverQueue_; }
  // The recovery keeper, none until keepRecoveryIn.
  RecoveryKeeper* recoveryKeeper() { return recovery_.get(); }
  std::uint64_t dirtyCheckRevision() const { return dirtyCheckRevision_; }

 protected:
  // Reads `xml` with the strict checks and writes the model, apart from the editor; throws the
  // failure. Answers the model read, so that the document is not read a second time.
  virtual std::unique_ptr<DiagramModel> validateImportWithoutReplacing(std::string_view xml);
  // The longest saved form of a document that opens: the host's save limit, so that whatever
  // opens can be saved.
  virtual std::size_t savedFormLimit() const { return kMaxDocumentBytes; }

 private:
  bool openPayload(const DocumentPayload& payload);
  // Imports `xml` as the document with `next` as its state; throws the import's error and
  // leaves the previous document, saved form and state in place.
  void replaceDocument(std::string_view xml, DocumentState next);
  void scheduleDirtyCheck();
  void runDirtyCheck(std::uint64_t revision);
  // Sets the unsaved-changes mark from the document as it is now: clean when the history says
  // its content is that of the last load or save (a comparison of two numbers). Where the
  // history cannot tell (a recorded change that changed nothing), the unsaved-changes question
  // compares the written form before it asks.
  void refreshDirty();
  // Notes the document's current content as what was last loaded or saved.
  void rememberSavedContent();
  // Applies the open inline editors; false when one refuses its text.
  bool applyOpenEditors();
  // Ends the runner's operation: not busy any more, and the next handed-over document opens.
  void finishOperation();
  // Tells the recovery keeper whether the document has unsaved changes now.
  void noteRecovery();
  void applySavedSnapshot(const SavedDocument& result, const std::string& savedText);
  void updateState(const std::function<void(DocumentState&)>& change);
  bool saveFailed(std::string_view message);
  bool reportExport(const Result<std::optional<ExportedFile>>& result, std::string_view cancelled,
                    std::string_view failed);
  void status(std::string_view text, StatusTone tone);
  // Posts `task` to run after the current event, unless this controller is gone by then.
  void post(std::function<void()> task);

  AppUi& ui_;
  HostApi& host_;
  DocumentExporter& exporter_;
  Scheduler& scheduler_;
  std::string logoSrc_;
  std::unique_ptr<Modeler> modeler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  DocumentState state_ = freshDocumentState();
  std::string savedXml_;
  // The history's state of the document as last loaded or saved; none when it was never saved.
  std::optional<std::uint64_t> savedState_;
  std::function<bool()> applyOpenEditors_;
  bool suppressDirtyTracking_ = false;
  std::uint64_t dirtyCheckRevision_ = 0;

  bool operationActive_ = false;
  std::deque<DocumentPayload> handoverQueue_;
  bool handoverReady_ = false;
  bool exitApproved_ = false;

  std::unique_ptr<RecoveryKeeper> recovery_;
  std::function<bool()> userActive_;
};

}  // namespace varno
