/*
 * Runs the update cycle as a chain of callbacks: a check that finds a release goes straight on to
 * its download, and a finished download leaves the release in pendingUpdate_, where it waits for
 * installAndRestart. active_ is set when a check or an install begins and cleared only in
 * finishCheck and finishInstall, so a path that skipped them would block later checks and
 * installs. Callbacks handed to the updater and the timer go through whileAlive, because they may
 * run after the controller is gone. An exception from the updater becomes an ordinary error
 * answer, so both kinds of failure take one path.
 */
#include "shell/update_controller.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "shell/texts.h"

namespace varno {

namespace {

// The stored attempt time as a number: decimal text, optionally with a fraction or an exponent,
// surrounded by nothing but blanks. None for anything else, for infinities and for NaN.
std::optional<double> storedNumber(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  // Both positions count from the start of the untrimmed text, hence the + 1: for two blanks, "42"
  // and one blank, first is 2, the last non-blank is 3, and the length is 3 - 2 + 1 = 2.
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so "12x" is caught only by comparing
  // end; it also accepts "inf" and "nan", which the isfinite test turns away.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

UpdateError thrownError() { return UpdateError{false, "the updater threw"}; }

}  // namespace

UpdateController::UpdateController(AppUi& ui, Updater& updater, KeyValueStore& store, Clock clock,
                                   Timer timer, RestartGuard guardBeforeRestart)
    : ui_(ui),
      updater_(updater),
      store_(store),
      clock_(std::move(clock)),
      timer_(std::move(timer)),
      guardBeforeRestart_(std::move(guardBeforeRestart)) {
  // Calling an empty std::function throws std::bad_function_call, so a missing one is refused here
  // rather than in the middle of an update.
  if (!clock_ || !timer_ || !guardBeforeRestart_) {
    throw std::invalid_argument("UpdateController needs a clock, a timer and a restart guard");
  }
}

// A wrapped callback that is running holds a strong reference to the flag, so the flag can outlive
// the controller for a moment; the stored false then stops any other callback from going in.
UpdateController::~UpdateController() { *alive_ = false; }

// The wrapper holds the flag weakly, so a callback still kept by the updater or the timer doesn't
// prolong its life. Arguments are dropped unread when the controller is gone.
template <class F>
auto UpdateController::whileAlive(F f) {
  return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... args) {
    const std::shared_ptr<bool> live = alive.lock();
    if (!live || !*live) return;
    f(std::forward<decltype(args)>(args)...);
  };
}

void UpdateController::startAutomaticCheck() {
  timer_(kAutomaticUpdateCheckDelayMs, whileAlive([this] { checkForUpdates(false); }));
}

bool UpdateController::isAutomaticCheckDue() const {
  const KeyValueRead stored = store_.read(kLastCheckAttemptKey);
  if (stored.unreadable) return true;
  // A key without a value keeps 0, which is 1970, so a first start counts as due. The limit is
  // inclusive: with 1000 stored, the check is due from clock value 86,401,000 on.
  double last = 0;
  if (stored.value) {
    const std::optional<double> number = storedNumber(*stored.value);
    if (!number) return true;
    last = *number;
  }
  return static_cast<double>(clock_()) - last >= static_cast<double>(kMinimumMsBetweenAutomaticChecks);
}

void UpdateController::recordCheckAttempt() {
  // Not being able to remember the attempt only means the next start checks again.
  (void)store_.write(kLastCheckAttemptKey, std::to_string(clock_()));
}

void UpdateController::checkForUpdates(bool manual) {
  // The waiting update is looked at before active_, so the banner comes back even while its
  // install runs, and no second download can replace it.
  if (pendingUpdate_) {
    ui_.showUpdateReady(pendingUpdate_->version, pendingUpdate_->body);
    return;
  }
  if (active_ || (!manual && !isAutomaticCheckDue())) return;
  active_ = true;
  // Recorded before the answer is known, so a failed or offline check also holds back the
  // automatic one for the next 24 hours.
  recordCheckAttempt();
  show(update_state::kChecking);

  // Shared with the callback so that the catch below can tell whether the updater had answered
  // before it threw; without it one check could finish twice.
  auto answered = std::make_shared<bool>(false);
  auto onChecked = whileAlive([this, answered](std::optional<UpdateRecord> update,
                                               std::optional<UpdateError> error) {
    *answered = true;
    if (error) return finishCheck(error);
    if (!update) {
      show(update_state::kUpToDate);
      return finishCheck(std::nullopt);
    }
    show(update_state::kAvailable, update->version);
    // active_ stays true from the check through the download; the inner callback clears it at the
    // end. It may capture this unwrapped because only onDone calls it, and onDone is itself
    // wrapped.
    downloadInBackground(std::move(*update), [this](std::optional<UpdateError> failure) { finishCheck(failure); });
  });
  try {
    updater_.check(onChecked);
  } catch (...) {
    if (!*answered) onChecked(std::nullopt, thrownError());
  }
}

// Without an error the state already shown, up to date or ready, is left standing.
void UpdateController::finishCheck(const std::optional<UpdateError>& error) {
  if (error) show(error->offline ? update_state::kOffline : update_state::kError);
  active_ = false;
}

void UpdateController::downloadInBackground(UpdateRecord update, Finish finish) {
  struct Counts {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
  };
  // These objects are shared because the callbacks may run long after this function has returned.
  // The updater, the progress events and the final answer all work on the same record.
  auto counts = std::make_shared<Counts>();
  auto record = std::make_shared<UpdateRecord>(std::move(update));
  auto answered = std::make_shared<bool>(false);
  show(update_state::kDownloading, record->version, 0.0);

  // Without a content length the bar stays hidden.
  auto onEvent = whileAlive([this, counts, record](const DownloadEvent& event) {
    // A total of 0 stands for an unknown length and also keeps the division below from running.
    // With a total of 200, chunks of 30 and 20 bytes give 50 / 200 * 100 = 25 percent.
    switch (event.kind) {
      case DownloadEvent::Kind::Started:
        counts->total = event.contentLength.value_or(0);
        show(update_state::kDownloading, record->version,
             counts->total == 0 ? std::nullopt : std::optional<double>(0.0));
        break;
      case DownloadEvent::Kind::Progress:
        counts->received += event.chunkLength;
        show(update_state::kDownloading, record->version,
             counts->total == 0 ? std::nullopt
                                : std::optional<double>(static_cast<double>(counts->received) /
                                                        static_cast<double>(counts->total) * 100.0));
        break;
      case DownloadEvent::Kind::Finished:
        break;
    }
  });
  auto onDone = whileAlive([this, counts, record, answered, finish](std::optional<std::string> package,
                                                                    std::optional<UpdateError> error) {
    *answered = true;
    // An answer with neither error nor package is made an error, so the package can be
    // dereferenced further down.
    if (!error && !package) error = UpdateError{false, "the download answered no package"};
    if (error) {
      try {
        updater_.close(*record);
      } catch (...) {
        // Releasing a failed download is best effort; the download's own error is what counts.
      }
      finish(error);
      return;
    }
    record->downloadedPackage = std::move(*package);
    // Stored before the banner is shown, and finish comes last, so active_ is cleared only once
    // the update can be installed.
    pendingUpdate_ = *record;
    show(update_state::kReady, record->version);
    ui_.showUpdateReady(record->version, record->body);
    finish(std::nullopt);
  });
  try {
    updater_.download(*record, onEvent, onDone);
  } catch (...) {
    if (!*answered) onDone(std::nullopt, thrownError());
  }
}

bool UpdateController::installAndRestart(std::function<void(bool restarted)> finished) {
  // The guard stands last so that the user is asked about unsaved changes only when an install can
  // really begin.
  if (!pendingUpdate_ || active_ || !guardBeforeRestart_()) return false;
  active_ = true;
  show(update_state::kReady, std::string(shell_text::kUpdateInstallingDetail));

  // Empty until the updater has answered, then whether the restart succeeded. This lets the code
  // after install tell an immediate failure from an install still under way.
  auto outcome = std::make_shared<std::optional<bool>>();
  auto onInstalled = whileAlive([this, outcome, finished](std::optional<UpdateError> error) {
    bool restarted = false;
    // The restart is tried only after a successful install; a throw from it counts as a failed
    // restart, so finished still hears an outcome.
    if (!error) {
      try {
        restarted = updater_.restart();
      } catch (...) {
        restarted = false;
      }
    }
    *outcome = restarted;
    finishInstall(restarted, finished);
  });
  try {
    updater_.install(*pendingUpdate_, onInstalled);
  } catch (...) {
    if (!outcome->has_value()) onInstalled(thrownError());
  }
  // An updater that answered at once has the outcome already; otherwise the install is under way.
  return outcome->value_or(true);
}

void UpdateController::finishInstall(bool restarted, const std::function<void(bool)>& finished) {
  // The waiting update stays, so the user can try again.
  if (!restarted) show(update_state::kError, std::string(shell_text::kUpdateInstallFailedDetail));
  // Cleared before finished is called, so that callback may already start another attempt.
  active_ = false;
  if (finished) finished(restarted);
}

void UpdateController::show(std::string_view state, std::optional<std::string> detail,
                            std::optional<double> progress) {
  ui_.setUpdateState(state, detail, progress);
}

}  // namespace varno
