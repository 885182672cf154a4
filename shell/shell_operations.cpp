// The shell around the document controller: the operation runner, the handover queue, the
// close guard and the link handler.

#include <memory>
#include <utility>

#include "shell/document_controller.h"
#include "shell/texts.h"

namespace varno {

// Lets one document operation run at a time: operationActive_ is set before an operation starts,
// and a second one is turned away with a status text instead of being queued. Commands, forwarded
// documents and the quit question go through runExclusive; work that ends later uses
// runExclusiveUntilDone. Both end in finishOperation, which frees the runner and posts a drain of
// the handover queue. A drain opens one document, whose own finish posts the next drain. An
// exception from an operation becomes a status text and a false result, and the runner is still
// freed.
bool DocumentController::runExclusive(const std::function<bool()>& operation) {
  if (operationActive_) {
    status(shell_text::kRunnerBusy, StatusTone::Neutral);
    return false;
  }
  operationActive_ = true;
  ui_.setDocumentBusy(true);
  bool result = false;
  try {
    result = operation();
  } catch (...) {
    status(shell_text::kOperationFailed, StatusTone::Error);
    result = false;
  }
  finishOperation();
  return result;
}

bool DocumentController::runExclusiveUntilDone(const std::function<bool(std::function<void()> done)>& operation) {
  if (operationActive_) {
    status(shell_text::kRunnerBusy, StatusTone::Neutral);
    return false;
  }
  operationActive_ = true;
  ui_.setDocumentBusy(true);
  // `done` may come at once, later, or never (the program ends first); it counts once.
  auto pending = std::make_shared<bool>(true);
  // The copies of `done` share one `pending` flag, so a second call cannot free the runner while a
  // later operation holds it. The weak pointer lets a late call find the controller gone and
  // return before touching it.
  auto done = [this, pending, alive = std::weak_ptr<bool>(alive_)] {
    const std::shared_ptr<bool> living = alive.lock();
    if (!living || !*living || !*pending) return;
    *pending = false;
    finishOperation();
  };
  bool result = false;
  try {
    result = operation(done);
  } catch (...) {
    status(shell_text::kOperationFailed, StatusTone::Error);
    result = false;
  }
  // A false answer or an exception means nobody is left to wait for, so the runner is freed here;
  // if the operation already called `done`, this does nothing. After true it stays busy until
  // `done` comes.
  if (!result) done();
  return result;
}

void DocumentController::finishOperation() {
  operationActive_ = false;
  ui_.setDocumentBusy(false);
  // Posted, not called directly: handleCloseRequest sets exitApproved_ only after runExclusive
  // returns, and a direct drain would open a forwarded document before that.
  post([this] { drainHandoverQueue(); });
}

bool DocumentController::runCommand(DocumentCommand command) {
  switch (command) {
    case DocumentCommand::New:
      return runExclusive([this] { return newDocument(); });
    case DocumentCommand::Open:
      return runExclusive([this] { return openFromDialog(); });
    case DocumentCommand::Save:
      return runExclusive([this] { return save(); });
    case DocumentCommand::SaveAs:
      return runExclusive([this] { return saveAs(); });
    case DocumentCommand::ExportSvg:
      return runExclusive([this] { return exportSvg(); });
    case DocumentCommand::ExportPng:
      return runExclusive([this] { return exportPng(); });
  }
  return false;
}

void DocumentController::drainHandoverQueue() {
  // Once quitting was agreed, no further document is opened.
  if (!handoverReady_ || operationActive_ || exitApproved_ || handoverQueue_.empty()) return;
  // Taken off the queue before it is opened, so a document that fails to open is not tried again.
  // Capturing `next` by reference works because runExclusive calls the operation before it
  // returns.
  DocumentPayload next = std::move(handoverQueue_.front());
  handoverQueue_.pop_front();
  runExclusive([this, &next] { return openForwarded(next); });
}

void DocumentController::onOpenFileRequest(const DocumentPayload& payload) {
  handoverQueue_.push_back(payload);
  drainHandoverQueue();
}

void DocumentController::onOpenFileError(const std::string& /*message*/) {
  // The host's text names no file; the shell's own text says what happened.
  status(shell_text::kHandedOverFileFailed, StatusTone::Error);
}

bool DocumentController::markFrontendReady() {
  Result<ForwardedBatch> batch = host_.mark_frontend_ready();
  if (!batch) return false;
  acceptForwardedBatch(*batch);
  return true;
}

void DocumentController::acceptForwardedBatch(const ForwardedBatch& batch) {
  // Documents of the batch go ahead of those that arrived by event: with C queued and a batch of
  // A, B, the order becomes A, B, C. handoverReady_ must be set before the drain, which otherwise
  // returns at once.
  handoverQueue_.insert(handoverQueue_.begin(), batch.documents.begin(), batch.documents.end());
  handoverReady_ = true;
  if (!batch.errors.empty()) status(shell_text::kStartupHandoverFailed, StatusTone::Error);
  drainHandoverQueue();
}

bool DocumentController::handleCloseRequest() {
  if (exitApproved_) return true;
  if (operationActive_) {
    status(shell_text::kWaitBeforeQuit, StatusTone::Neutral);
    return false;
  }
  // The approving request itself still answers false, since the exit is asked of the host; a close
  // request arriving after that finds exitApproved_ set and gets true without a second question.
  if (runExclusive([this] { return guardBefore(shell_text::kActionQuit); })) {
    exitApproved_ = true;
    forgetRecovery();  // a normal end: saved, or discarded by the user's choice
    host_.exit_application();
  }
  return false;
}

LinkClick DocumentController::handleLinkClick(const std::vector<LinkElement>& fromClickedOutwards) {
  const std::optional<std::string> address = linkAddressOf(fromClickedOutwards);
  if (!address) return LinkClick::Ignored;
  return openExternalLink(*address) ? LinkClick::Opened : LinkClick::Refused;
}

bool DocumentController::openExternalLink(std::string_view address) {
  const std::optional<std::string> url = allowedExternalUrl(address);
  // The host receives the address that allowedExternalUrl returned, not the raw one. A refused
  // address and a host that fails to open it end in the same status text.
  if (url && host_.open_url(*url)) return true;
  status(shell_text::kLinkRefused, StatusTone::Error);
  return false;
}

}  // namespace varno
