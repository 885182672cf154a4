#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/updater.h"
#include "shell/app_ui.h"
#include "shell/key_value_store.h"

namespace varno {

// The update states the controller shows through AppUi::setUpdateState.
namespace update_state {
inline constexpr std::string_view kIdle = "idle";
inline constexpr std::string_view kChecking = "checking";
inline constexpr std::string_view kAvailable = "available";
inline constexpr std::string_view kDownloading = "downloading";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kUpToDate = "up-to-date";
inline constexpr std::string_view kOffline = "offline";
inline constexpr std::string_view kError = "error";
}  // namespace update_state

// When and how often the program looks for a newer release of itself.
inline constexpr int kAutomaticUpdateCheckDelayMs = 1'000;
inline constexpr std::int64_t kMinimumMsBetweenAutomaticChecks = 86'400'000;  // 24 hours
// Where the time of the last check attempt is kept: decimal milliseconds since 1970 (UTC).
inline constexpr std::string_view kLastCheckAttemptKey = "varno-bpmn.update.last-check-attempt";

// Decides when to look for updates and what the window shows about them: checks (by hand, or
// automatically at most once a day), downloads a newer release in the background, and installs
// it and restarts once the user asks and the unsaved changes are dealt with. The host's updater
// does the network work and answers later; only one check, download or install runs at a time.
// Everything runs on the user-interface thread. No failure is thrown: failures only change the
// update status.
class UpdateController {
 public:
  // Milliseconds since 1 January 1970 (UTC).
  using Clock = std::function<std::int64_t()>;
  // Runs the task once after the given number of milliseconds, on the user-interface thread.
  using Timer = std::function<void(int ms, std::function<void()> task)>;
  // The unsaved-changes question before restarting: true to go on.
  using RestartGuard = std::function<bool()>;

  // `ui`, `updater` and `store` must outlive the controller; answers that arrive after it is
  // gone are dropped. Throws std::invalid_argument when `clock`, `timer` or `guardBeforeRestart`
  // is empty.
  UpdateController(AppUi& ui, Updater& updater, KeyValueStore& store, Clock clock, Timer timer,
                   RestartGuard guardBeforeRestart);
  ~UpdateController();
  UpdateController(const UpdateController&) = delete;
  UpdateController& operator=(const UpdateController&) = delete;

  // Schedules one automatic check 1 s later (called once, at the end of the shell's start-up).
  void startAutomaticCheck();
  // One check: `manual` from the check button, else the automatic one, which runs only when
  // isAutomaticCheckDue. With an update waiting it only shows the banner again; while a check,
  // download or install runs it does nothing. A found update is downloaded right away.
  void checkForUpdates(bool manual = true);
  // The restart button (run through the document controller's operation runner): asks the
  // guard, then installs the waiting update and restarts the program. False without a waiting
  // update, while something runs, when the guard refuses, or when the install already failed;
  // true once the install is under way. `finished`, when given, hears the final outcome (false
  // on a failed install or restart, after the state "error" is shown).
  bool installAndRestart(std::function<void(bool restarted)> finished = {});

  // True when the last recorded attempt is missing, unreadable, not a number, or at least
  // 24 hours old.
  bool isAutomaticCheckDue() const;
  // Stores the current time as the last check attempt; a failure to store is ignored.
  void recordCheckAttempt();

  // The downloaded release waiting to be installed, if any.
  const std::optional<UpdateRecord>& pendingUpdate() const { return pendingUpdate_; }
  // True while a check, download or install runs.
  bool active() const { return active_; }

 private:
  using Finish = std::function<void(std::optional<UpdateError> error)>;

  void downloadInBackground(UpdateRecord update, Finish finish);
  void finishCheck(const std::optional<UpdateError>& error);
  void finishInstall(bool restarted, const std::function<void(bool)>& finished);
  void show(std::string_view state, std::optional<std::string> detail = std::nullopt,
            std::optional<double> progress = std::nullopt);
  // Wraps a callback so that it does nothing once this controller is gone.
  template <class F>
  auto whileAlive(F f);

  AppUi& ui_;
  Updater& updater_;
  KeyValueStore& store_;
  Clock clock_;
  Timer timer_;
  RestartGuard guardBeforeRestart_;
  std::optional<UpdateRecord> pendingUpdate_;
  bool active_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace varno
