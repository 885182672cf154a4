/*
 * Brings the shell up in a fixed order: buttons, host events, first document, handover queue,
 * version, update check. The button and event callbacks keep references to the interface and the
 * controller, so both must outlive them. A failed listen or ready step is thrown as an exception
 * and ends in one catch, which shows the failure text and answers false; the steps already done
 * are not undone.
 */
#include "shell/shell_startup.h"

#include <exception>
#include <string>

#include "shell/texts.h"

namespace varno {

namespace {

void bindCommandButtons(AppUi& ui, DocumentController& controller) {
  const struct {
    std::string_view id;
    DocumentCommand command;
  } buttons[] = {
      {ui_id::kNewButton, DocumentCommand::New},
      {ui_id::kOpenButton, DocumentCommand::Open},
      {ui_id::kSaveButton, DocumentCommand::Save},
      {ui_id::kSaveAsButton, DocumentCommand::SaveAs},
      {ui_id::kExportSvgButton, DocumentCommand::ExportSvg},
      {ui_id::kExportPngButton, DocumentCommand::ExportPng},
  };
  for (const auto& button : buttons) {
    // Copied into the callback by value, because the button table is gone once this function
    // returns.
    const DocumentCommand command = button.command;
    ui.bind(button.id, [&controller, command] { controller.runCommand(command); });
  }
}

void bindUpdateButtons(AppUi& ui, DocumentController& controller, const UpdateHooks& updates) {
  // The hooks are copied into the callbacks since `updates` may be the temporary default argument
  // of startShell.
  ui.bind(ui_id::kCheckUpdateButton, [check = updates.checkNow] {
    if (check) check();
  });
  ui.bind(ui_id::kRestartUpdateButton, [&controller, install = updates.installAndRestart] {
    if (install) controller.runExclusiveUntilDone(install);
  });
  ui.bind(ui_id::kDismissUpdateButton, [&ui] { ui.hideUpdateReady(); });
}

}  // namespace

bool startShell(AppUi& ui, DocumentController& controller, HostApi& host, const UpdateHooks& updates) {
  try {
    bindCommandButtons(ui, controller);
    bindUpdateButtons(ui, controller, updates);
    ui.bind(ui_id::kAboutButton, [&ui] { ui.showAbout(); });

    HostEvents events;
    events.open_file_request = [&controller](const DocumentPayload& payload) {
      controller.onOpenFileRequest(payload);
    };
    events.open_file_error = [&controller](const std::string& message) {
      controller.onOpenFileError(message);
    };
    // Listening starts before the first document loads, so a request arriving meanwhile is queued
    // until markFrontendReady lets the queue drain.
    if (!host.listen(std::move(events))) throw std::runtime_error("host events unavailable");

    // The answer is not checked: a first document that fails to load does not stop the start-up.
    controller.runExclusive([&controller] { return controller.initialize(); });
    if (!controller.markFrontendReady()) throw std::runtime_error("handover queue unavailable");

    Result<std::string> version = host.app_version();
    // A version that cannot be read only changes the label; the start-up goes on.
    ui.setVersion(version ? *version : std::string(shell_text::kUnknownVersion));
    if (updates.startAutomaticCheck) updates.startAutomaticCheck();
    return true;
  } catch (const std::exception&) {
    ui.setDocumentStatus(shell_text::kStartupFailed, StatusTone::Error);
    return false;
  }
}

}  // namespace varno
