#pragma once

#include <functional>

#include "shell/app_ui.h"
#include "shell/document_controller.h"
#include "shell/host_api.h"

namespace varno {

// What the update controller lends the start-up; an empty function leaves its button idle.
struct UpdateHooks {
  std::function<void()> checkNow;             // the manual check of `check-update-button`
  // `restart-update-button`, run through the runner, which stays busy until the install calls
  // `done` (a failed install) or the program restarts.
  std::function<bool(std::function<void()> done)> installAndRestart;
  std::function<void()> startAutomaticCheck;  // started once the shell is up
};

// The shell's start-up, after the window has installed its keyboard guard and shortcuts: binds
// the buttons, listens to the host events, loads the first document through the runner, marks
// the shell ready (taking the documents handed over meanwhile), shows the version and starts
// the automatic update check. The window routes its close requests to the controller itself.
// Answers false, with the start-up failure in the status line, when binding, listening or
// marking ready fails.
bool startShell(AppUi& ui, DocumentController& controller, HostApi& host, const UpdateHooks& updates = {});

}  // namespace varno
