/*
 * Drives UpdateController through check, download, install and restart, with fakes for the window,
 * the updater, the store, the clock and the timer. FakeUpdater keeps the callbacks and the fixture
 * queues the timers, so a test decides when a step ends and can look at the state in between. The
 * normal path is a check answer with a release, a download answer with a package path, then a
 * pending update that waits for installAndRestart. The last tests join the controller to
 * startShell and a document controller, where a restart also depends on the unsaved-changes
 * question and keeps the window busy.
 */
#include "shell/update_controller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell_startup.h"
#include "shell/texts.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

namespace text = shell_text;
namespace state = update_state;

constexpr std::int64_t kNow = 1'750'000'000'000;  // a time in June 2025
// In milliseconds, like kNow: 24 * 3'600'000.
constexpr std::int64_t kDay = 86'400'000;
const std::string kKey(kLastCheckAttemptKey);

// One setUpdateState call, with the state copied into an owned string because a string_view may
// not outlive the call. An empty progress means no bar, which is different from a bar at 0.0.
struct UpdateShown {
  std::string state;
  std::optional<std::string> detail;
  std::optional<double> progress;
  bool operator==(const UpdateShown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it has to stay
// in the namespace of UpdateShown.
std::ostream& operator<<(std::ostream& out, const UpdateShown& shown) {
  out << shown.state << " / " << shown.detail.value_or("(none)") << " / ";
  if (shown.progress) return out << *shown.progress;
  return out << "(no bar)";
}

struct Banner {
  std::string version;
  std::string notes;
  bool operator==(const Banner&) const = default;
};

// The window, recording what it is told about updates on top of the shell's recorder.
class UpdateUi : public FakeUi {
 public:
  void setUpdateState(std::string_view s, const std::optional<std::string>& detail,
                      std::optional<double> progress) override {
    updates.push_back({std::string(s), detail, progress});
  }
  // Appends on each call, so a banner shown again is a second entry. Tests count entries to tell
  // "shown again" from "still there".
  void showUpdateReady(std::string_view version, std::string_view notes) override {
    banners.push_back({std::string(version), std::string(notes)});
  }
  std::vector<UpdateShown> updates;
  std::vector<Banner> banners;
};

// An updater that keeps every call's answer for the test to give.
class FakeUpdater : public Updater {
 public:
  // The record is a copy, so it keeps what the controller passed at the time of the call, whatever
  // happens to the controller's own record later.
  struct Download {
    UpdateRecord update;
    Progress progress;
    DownloadDone done;
  };
  struct Install {
    UpdateRecord update;
    Done done;
  };

  void check(CheckDone done) override { checks.push_back(std::move(done)); }
  void download(const UpdateRecord& update, Progress progress, DownloadDone done) override {
    downloads.push_back({update, std::move(progress), std::move(done)});
  }
  void install(const UpdateRecord& update, Done done) override { installs.push_back({update, std::move(done)}); }
  void close(const UpdateRecord& update) override { closed.push_back(update.version); }
  // The attempt is counted even when it is set to fail, so a test can tell a restart that did not
  // start from one that was never tried.
  bool restart() override {
    ++restarts;
    return restartStarts;
  }

  std::vector<CheckDone> checks;
  std::vector<Download> downloads;
  std::vector<Install> installs;
  std::vector<std::string> closed;
  int restarts = 0;
  bool restartStarts = true;
};

class FakeStore : public KeyValueStore {
 public:
  // A failed read and a missing key both come back without a value; only the failed read sets the
  // second field. The unreadable flag is looked at first, so a case can store a recent time and
  // still have the read fail.
  KeyValueRead read(std::string_view key) const override {
    if (unreadable) return {std::nullopt, true};
    auto found = values.find(std::string(key));
    if (found == values.end()) return {};
    return {found->second, false};
  }
  bool write(std::string_view key, std::string_view value) override {
    if (refuseWrites) return false;
    values[std::string(key)] = std::string(value);
    return true;
  }
  std::map<std::string, std::string> values;
  bool unreadable = false;
  bool refuseWrites = false;
};

// The first field is the version and the fourth the notes, as the banner expectations show. The
// package path is not known yet; it arrives with the download's answer.
UpdateRecord release() { return {"0.2.0", "0.1.0-beta.1", "2025-06-15", "Sửa lỗi lưu tệp", "", "", ""}; }

UpdateError failure(bool offline) { return {offline, "test"}; }

class UpdateControllerTest : public ::testing::Test {
 protected:
  // Built on first use, so a test can prepare the store before the controller exists. The lambdas
  // read now and guardAnswer when they are called, so a change to either also reaches a controller
  // that is already built.
  UpdateController& controller() {
    if (!controller_) {
      controller_.emplace(
          ui, updater, store, [this] { return now; },
          [this](int ms, std::function<void()> task) { timers.push_back({ms, std::move(task)}); },
          [this] {
            ++guardQuestions;
            return guardAnswer;
          });
    }
    return *controller_;
  }
  // The shell starts again: a new controller over the same store.
  void restartProgram() {
    // The store, the clock, the banners and the updater's recorded calls are kept, so a count such
    // as checks.size() runs on over a restart. Timers are dropped, as a task queued by the old
    // controller belongs to the program that ended.
    controller_.reset();
    ui.updates.clear();
    timers.clear();
  }
  // The queue is moved out before it is walked, so a task that schedules another one does not
  // change the vector under the loop; the new task waits for the next call. Delays are ignored
  // here, so a test that cares about them has to look at timers first.
  void fireTimers() {
    auto due = std::move(timers);
    timers.clear();
    for (auto& timer : due) timer.second();
  }
  // Checks by hand, finds the release and downloads it.
  void reachReady() {
    controller().checkForUpdates();
    ASSERT_EQ(updater.checks.size(), 1u);
    updater.checks.back()(release(), std::nullopt);
    ASSERT_EQ(updater.downloads.size(), 1u);
    updater.downloads.back().done(std::string("/tmp/varno-0.2.0.deb"), std::nullopt);
    ASSERT_TRUE(controller().pendingUpdate());
    // Cleared so that the caller's expectations cover only what happens after the update is ready.
    ui.updates.clear();
    ui.banners.clear();
  }

  UpdateUi ui;
  FakeUpdater updater;
  FakeStore store;
  std::int64_t now = kNow;
  std::vector<std::pair<int, std::function<void()>>> timers;
  bool guardAnswer = true;
  int guardQuestions = 0;

 private:
  // Declared last so that it is destroyed first, while the fakes it works on still exist.
  std::optional<UpdateController> controller_;
};

// ---- when to check

TEST_F(UpdateControllerTest, TheAutomaticCheckRunsOneSecondAfterStartUpOnlyWhenDue) {
  const struct {
    const char* name;
    std::optional<std::string> stored;
    bool unreadable;
    bool checks;
  } cases[] = {
      {"nothing stored", std::nullopt, false, true},
      {"not a number", "hôm qua", false, true},
      {"empty text", "", false, true},
      {"number with trailing text", "1750000000000ms", false, true},
      {"infinity", "inf", false, true},
      {"NaN", "NaN", false, true},
      {"store cannot be read", std::to_string(kNow - 1), true, true},
      {"exactly a day ago", std::to_string(kNow - kDay), false, true},
      {"just under a day ago", std::to_string(kNow - kDay + 1), false, false},
      {"an hour ago", std::to_string(kNow - 3'600'000), false, false},
      {"an hour ago, with blanks", " " + std::to_string(kNow - 3'600'000) + "\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // restartProgram leaves the updater's calls in place, so the list is emptied here to make the
    // count below belong to this row.
    updater.checks.clear();
    restartProgram();
    store.values.clear();
    if (c.stored) store.values[kKey] = *c.stored;
    store.unreadable = c.unreadable;

    controller().startAutomaticCheck();
    EXPECT_TRUE(updater.checks.empty()) << "nothing before the delay";
    // One timer is set in every row, due or not; whether a check follows shows only once it has
    // fired.
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].first, 1'000);
    fireTimers();
    EXPECT_EQ(updater.checks.size(), c.checks ? 1u : 0u);
    if (c.checks) {
      EXPECT_EQ(ui.updates, (std::vector<UpdateShown>{{"checking", {}, {}}}));
    } else {
      EXPECT_TRUE(ui.updates.empty()) << "the status stays \"" << text::kUpdateNotChecked << "\"";
    }
  }
}

// The manual check ignores the stored time but still replaces it with now, which puts the next
// automatic check a full day after the manual one.
TEST_F(UpdateControllerTest, ARecentAttemptSkipsTheAutomaticCheckButNotTheManualOne) {
  store.values[kKey] = std::to_string(kNow - 3'600'000);
  controller().startAutomaticCheck();
  fireTimers();
  EXPECT_TRUE(updater.checks.empty());
  EXPECT_FALSE(controller().active());

  controller().checkForUpdates();
  EXPECT_EQ(updater.checks.size(), 1u);
  EXPECT_EQ(store.values[kKey], std::to_string(kNow));
}

// The attempt time is stored when the check begins, before any answer, so a failure counts as
// well. The second start is 23 hours later and is skipped; the third is exactly 24 hours after the
// first attempt and checks. That works only because the skipped start does not store a new time.
TEST_F(UpdateControllerTest, AFailedCheckIsRecordedSoTheNextStartWithinADayDoesNotCheck) {
  controller().startAutomaticCheck();
  fireTimers();
  ASSERT_EQ(updater.checks.size(), 1u);
  EXPECT_EQ(store.values[kKey], "1750000000000");
  updater.checks[0](std::nullopt, failure(false));
  EXPECT_FALSE(controller().active());

  restartProgram();
  now += 23 * 3'600'000;
  controller().startAutomaticCheck();
  fireTimers();
  EXPECT_EQ(updater.checks.size(), 1u);

  restartProgram();
  now += 3'600'000;
  controller().startAutomaticCheck();
  fireTimers();
  EXPECT_EQ(updater.checks.size(), 2u);
}

// The stored time only limits how often the server is asked, so losing it must not cost the user
// the check itself.
TEST_F(UpdateControllerTest, AStoreThatRefusesToWriteDoesNotStopTheCheck) {
  store.refuseWrites = true;
  controller().checkForUpdates();
  ASSERT_EQ(updater.checks.size(), 1u);
  updater.checks[0](std::nullopt, std::nullopt);
  EXPECT_EQ(ui.updates.back().state, "up-to-date");
}

// ---- check outcomes

TEST_F(UpdateControllerTest, UpToDateAndTheNextCheckAsksAgain) {
  controller().checkForUpdates();
  // Neither a release nor an error is the answer for "nothing newer".
  updater.checks[0](std::nullopt, std::nullopt);
  EXPECT_EQ(ui.updates, (std::vector<UpdateShown>{{"checking", {}, {}}, {"up-to-date", {}, {}}}));
  EXPECT_FALSE(controller().active());
  EXPECT_TRUE(updater.downloads.empty());

  controller().checkForUpdates();
  EXPECT_EQ(updater.checks.size(), 2u);
}

// The offline flag of the error alone picks the state shown, in either phase. A failed download
// also closes the release it was for; a failed check has no release to close.
TEST_F(UpdateControllerTest, FailuresShowOfflineOnlyWithoutNetwork) {
  const struct {
    const char* name;
    bool duringDownload;
    bool offline;
    const char* shown;
  } cases[] = {
      {"check, no network", false, true, "offline"},
      {"check, server error", false, false, "error"},
      {"download, no network", true, true, "offline"},
      {"download, bad signature", true, false, "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigns into the same object, so the controller built next works on a fake with empty lists,
    // and index 0 is again this row's first call.
    updater = FakeUpdater();
    restartProgram();
    controller().checkForUpdates();
    if (c.duringDownload) {
      updater.checks[0](release(), std::nullopt);
      ASSERT_EQ(updater.downloads.size(), 1u);
      EXPECT_EQ(updater.downloads[0].update.version, "0.2.0");
      updater.downloads[0].done(std::nullopt, failure(c.offline));
      EXPECT_EQ(updater.closed, std::vector<std::string>{"0.2.0"}) << "a failed download is released";
    } else {
      updater.checks[0](std::nullopt, failure(c.offline));
      EXPECT_TRUE(updater.closed.empty());
    }
    EXPECT_EQ(ui.updates.back(), (UpdateShown{c.shown, {}, {}}));
    EXPECT_FALSE(controller().pendingUpdate());
    EXPECT_FALSE(controller().active());
    EXPECT_TRUE(ui.banners.empty());

    controller().checkForUpdates();
    EXPECT_EQ(updater.checks.size(), 2u) << "a later check asks again";
  }
}

// The exception comes out of check itself, before any answer could arrive. It has to end in the
// error state with active() false, because a controller that stayed active would ignore later
// checks.
TEST_F(UpdateControllerTest, AnUpdaterThatThrowsEndsAsAnError) {
  class ThrowingUpdater : public FakeUpdater {
   public:
    void check(CheckDone) override { throw std::runtime_error("no network stack"); }
  } throwing;
  UpdateController throwingController(ui, throwing, store, [] { return kNow; }, [](int, std::function<void()>) {},
                                      [] { return true; });
  throwingController.checkForUpdates();
  EXPECT_EQ(ui.updates.back().state, "error");
  EXPECT_FALSE(throwingController.active());
}

// ---- download

TEST_F(UpdateControllerTest, DownloadProgressFollowsTheContentLengthOrHidesTheBar) {
  using Kind = DownloadEvent::Kind;
  const struct {
    const char* name;
    std::optional<std::uint64_t> contentLength;
    std::vector<std::optional<double>> expected;  // after Started and each Progress; Finished shows nothing
  } cases[] = {
      {"with a content length", 200, {0.0, 25.0, 100.0}},
      {"without a content length", std::nullopt, {std::nullopt, std::nullopt, std::nullopt}},
      {"with a zero content length", 0, {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    updater = FakeUpdater();
    restartProgram();
    ui.banners.clear();
    controller().checkForUpdates();
    updater.checks[0](release(), std::nullopt);
    // The bar is shown at 0.0 as soon as the download is requested; Started then either confirms
    // it or hides it when no length is known.
    EXPECT_EQ(ui.updates, (std::vector<UpdateShown>{
                              {"checking", {}, {}}, {"available", "0.2.0", {}}, {"downloading", "0.2.0", 0.0}}));
    ui.updates.clear();

    const auto& progress = updater.downloads.at(0).progress;
    progress({Kind::Started, c.contentLength, 0});
    progress({Kind::Progress, std::nullopt, 50});
    progress({Kind::Progress, std::nullopt, 150});
    progress({Kind::Finished, std::nullopt, 0});
    std::vector<std::optional<double>> shown;
    for (const UpdateShown& u : ui.updates) {
      EXPECT_EQ(u.state, "downloading");
      EXPECT_EQ(u.detail, "0.2.0");
      shown.push_back(u.progress);
    }
    EXPECT_EQ(shown, c.expected);
    // Having all the bytes is not enough: the controller stays active and offers no update until
    // the download's answer brings the package path.
    EXPECT_TRUE(controller().active());
    EXPECT_FALSE(controller().pendingUpdate());

    updater.downloads[0].done(std::string("/tmp/varno-0.2.0.deb"), std::nullopt);
    EXPECT_EQ(ui.updates.back(), (UpdateShown{"ready", "0.2.0", {}}));
    EXPECT_EQ(ui.banners, (std::vector<Banner>{{"0.2.0", "Sửa lỗi lưu tệp"}}));
    ASSERT_TRUE(controller().pendingUpdate());
    EXPECT_EQ(controller().pendingUpdate()->downloadedPackage, "/tmp/varno-0.2.0.deb");
    EXPECT_FALSE(controller().active());
  }
}

TEST_F(UpdateControllerTest, TheCheckButtonDoesNothingWhileADownloadRuns) {
  controller().checkForUpdates();
  updater.checks[0](release(), std::nullopt);
  // Taken after the release was found, so the two checks that follow must add no state at all, not
  // even a repeated "downloading".
  const std::size_t shown = ui.updates.size();
  controller().checkForUpdates();
  controller().checkForUpdates(false);
  EXPECT_EQ(updater.checks.size(), 1u);
  EXPECT_EQ(updater.downloads.size(), 1u);
  EXPECT_EQ(ui.updates.size(), shown);
  EXPECT_TRUE(ui.banners.empty());
}

// Three banners: one from the manual check, one from the direct automatic check and one from the
// timer. The stored attempt is still kNow, so by time alone the timed check would be skipped; the
// waiting update is therefore handled ahead of that limit.
TEST_F(UpdateControllerTest, AWaitingUpdateIsShownAgainWithoutAskingTheServer) {
  reachReady();
  for (bool manual : {true, false}) {
    controller().checkForUpdates(manual);
    if (!manual) {
      controller().startAutomaticCheck();
      fireTimers();
    }
  }
  EXPECT_EQ(ui.banners, (std::vector<Banner>(3, {"0.2.0", "Sửa lỗi lưu tệp"})));
  EXPECT_EQ(updater.checks.size(), 1u);
  EXPECT_TRUE(ui.updates.empty());
}

// ---- install and restart

TEST_F(UpdateControllerTest, InstallAndRestartRefusesWithoutAWaitingUpdateOrWhileBusy) {
  EXPECT_FALSE(controller().installAndRestart());
  controller().checkForUpdates();
  EXPECT_FALSE(controller().installAndRestart());
  EXPECT_EQ(guardQuestions, 0);
  EXPECT_TRUE(updater.installs.empty());
}

TEST_F(UpdateControllerTest, InstallAndRestartAsksThenInstallsTheDownloadedPackageAndRestarts) {
  reachReady();
  // Stays empty until the callback runs, which separates "not answered yet" from "answered false".
  // The return value only says that the install has begun; the callback tells how it ended.
  std::optional<bool> outcome;
  EXPECT_TRUE(controller().installAndRestart([&](bool restarted) { outcome = restarted; }));
  EXPECT_EQ(guardQuestions, 1);
  EXPECT_EQ(ui.updates, (std::vector<UpdateShown>{{"ready", "đang cài đặt", {}}}));
  EXPECT_TRUE(controller().active());
  ASSERT_EQ(updater.installs.size(), 1u);
  EXPECT_EQ(updater.installs[0].update.downloadedPackage, "/tmp/varno-0.2.0.deb");
  EXPECT_EQ(updater.restarts, 0) << "the restart waits for the install";

  controller().checkForUpdates();  // only the banner while installing
  EXPECT_EQ(updater.checks.size(), 1u);
  EXPECT_FALSE(controller().installAndRestart()) << "one install at a time";

  // An empty error means success, and the restart and the callback both follow within this call.
  updater.installs[0].done(std::nullopt);
  EXPECT_EQ(updater.restarts, 1);
  EXPECT_EQ(outcome, true);
  EXPECT_FALSE(controller().active());
}

// Both failures end alike for the user: the same error text, with the release still pending, so
// another try needs no new download. The restart count tells them apart, 0 when the install failed
// and 1 when the new process did not start.
TEST_F(UpdateControllerTest, AFailedInstallOrRestartShowsTheErrorAndKeepsTheUpdate) {
  const struct {
    const char* name;
    bool installFails;
    bool restartStarts;
    int restarts;
  } cases[] = {
      {"install fails", true, true, 0},
      {"new process does not start", false, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake comes first because reachReady expects exactly one check and one download. It
    // also puts restartStarts back to true, so the row's value has to be set after it.
    updater = FakeUpdater();
    updater.restartStarts = c.restartStarts;
    restartProgram();
    reachReady();
    std::optional<bool> outcome;
    ASSERT_TRUE(controller().installAndRestart([&](bool restarted) { outcome = restarted; }));
    // Wrapping the error in std::optional gives both branches of the conditional a common type.
    updater.installs[0].done(c.installFails ? std::optional(failure(false)) : std::nullopt);
    EXPECT_EQ(updater.restarts, c.restarts);
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(ui.updates.back(), (UpdateShown{"error", std::string(text::kUpdateInstallFailedDetail), {}}));
    EXPECT_EQ(ui.updates.back().detail, "không thể cài đặt bản cập nhật");
    ASSERT_TRUE(controller().pendingUpdate());
    EXPECT_EQ(controller().pendingUpdate()->version, "0.2.0");
    EXPECT_FALSE(controller().active());

    EXPECT_TRUE(controller().installAndRestart()) << "the user can try again";
    EXPECT_EQ(updater.installs.size(), 2u);
  }
}

// Here the answer arrives inside install, before that call returns. installAndRestart then already
// knows of the failure and returns false, while an answer that comes later finds true already
// returned.
TEST_F(UpdateControllerTest, AnInstallThatFailsAtOnceAnswersFalse) {
  class FailingUpdater : public FakeUpdater {
   public:
    void install(const UpdateRecord&, Done done) override { done(UpdateError{false, "disk full"}); }
  } failing;
  UpdateController direct(ui, failing, store, [] { return kNow; }, [](int, std::function<void()>) {},
                          [] { return true; });
  direct.checkForUpdates();
  failing.checks.at(0)(release(), std::nullopt);
  failing.downloads.at(0).done(std::string("/tmp/p"), std::nullopt);
  EXPECT_FALSE(direct.installAndRestart());
  EXPECT_EQ(ui.updates.back().state, "error");
  EXPECT_TRUE(direct.pendingUpdate());
}

// The updater still holds a callback made by the destroyed controller. Calling it must neither
// reach that object nor start a download or change the window.
TEST_F(UpdateControllerTest, AnswersAfterTheControllerIsGoneAreDropped) {
  controller().checkForUpdates();
  restartProgram();
  updater.checks[0](release(), std::nullopt);
  EXPECT_TRUE(updater.downloads.empty());
  EXPECT_TRUE(ui.updates.empty());
}

// ---- wired into the shell

// The whole window: the buttons bound by the start-up, the restart guarded by the document's
// unsaved-changes question and run through the operation runner, which stays busy until the
// install fails or the program restarts.
struct ShellWithUpdates {
  // The hooks capture this, so the object must stay where it was built. They are filled in the
  // constructor body, when the members they call already exist.
  ShellWithUpdates() {
    hooks.checkNow = [this] { updates.checkForUpdates(); };
    hooks.installAndRestart = [this](std::function<void()> done) {
      // Passing done on only after a failure is what frees the operation runner; after a
      // successful restart it is not called, so no edit can slip in before the program ends.
      return updates.installAndRestart([done](bool restarted) {
        if (!restarted) done();
      });
    };
    hooks.startAutomaticCheck = [this] { updates.startAutomaticCheck(); };
  }
  HostArea area;
  UpdateUi ui;
  FakeHost host;
  FakeExporter exporter;
  ManualScheduler scheduler;
  TestController documents{area, ui, host, exporter, scheduler};
  FakeUpdater updater;
  FakeStore store;
  std::vector<std::function<void()>> timers;
  // Declared after the window, updater, store, timers and documents that it uses, so it is built
  // after them and destroyed before them.
  UpdateController updates{ui, updater, store, [] { return kNow; },
                           [this](int, std::function<void()> task) { timers.push_back(std::move(task)); },
                           [this] { return documents.guardBefore(text::kActionRestartToUpdate); }};
  UpdateHooks hooks;
};

class UpdateControllerInShell : public ::testing::Test, public ShellWithUpdates {
 protected:
  // Start-up runs here and not in the constructor, because an ASSERT needs a function that returns
  // void. Running the scheduler afterwards finishes the work start-up has queued, so tests begin
  // with a settled window.
  void SetUp() override {
    ASSERT_TRUE(startShell(ui, documents, host, hooks));
    scheduler.runAll();
  }
};

TEST_F(UpdateControllerInShell, DismissKeepsTheUpdateAndRestartWithUnsavedChangesAsksFirst) {
  ASSERT_EQ(timers.size(), 1u) << "the automatic check is scheduled at the end of start-up";
  timers[0]();
  ASSERT_EQ(updater.checks.size(), 1u);
  updater.checks[0](release(), std::nullopt);
  updater.downloads.at(0).done(std::string("/tmp/varno-0.2.0.deb"), std::nullopt);
  ASSERT_EQ(ui.banners.size(), 1u);

  // Dismissing hides the banner only; the pending update survives, which is why the check button
  // can bring it back at once.
  ui.click(std::string(ui_id::kDismissUpdateButton));
  EXPECT_EQ(ui.hiddenBanners, 1);
  ui.click(std::string(ui_id::kCheckUpdateButton));
  EXPECT_EQ(ui.banners.size(), 2u) << "the banner is back";
  EXPECT_EQ(updater.checks.size(), 1u) << "without asking the server";

  // An edit makes the document dirty, and without that the restart would have no reason to ask.
  ShapeDescriptor task;
  task.type = "task";
  documents.modeler().modeling().createShape(task, Point{400, 300});
  scheduler.runAll();
  ASSERT_TRUE(documents.state().dirty);

  const std::size_t shown = ui.updates.size();
  // Cancel has to leave everything as it was: no install, no new state, the banner still up and
  // the document still dirty.
  ui.decisions = {DirtyDecision::Cancel};
  ui.click(std::string(ui_id::kRestartUpdateButton));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].action, "khởi động lại để cập nhật");
  EXPECT_TRUE(updater.installs.empty());
  EXPECT_EQ(ui.updates.size(), shown);
  EXPECT_EQ(ui.hiddenBanners, 1) << "the banner stays";
  EXPECT_TRUE(updates.pendingUpdate());
  EXPECT_TRUE(documents.state().dirty);

  // Discard lets the restart go on, so the install begins and the runner is taken until its
  // answer.
  ui.decisions = {DirtyDecision::Discard};
  ui.click(std::string(ui_id::kRestartUpdateButton));
  EXPECT_EQ(ui.questions.size(), 2u);
  ASSERT_EQ(updater.installs.size(), 1u);
  // Until the restart nothing may be edited that the restart would lose: the runner stays busy.
  EXPECT_TRUE(documents.operationActive());
  EXPECT_EQ(ui.busy.back(), true);
  EXPECT_FALSE(documents.runCommand(DocumentCommand::New));
  EXPECT_EQ(ui.lastStatus().text, "Đang hoàn tất thao tác hiện tại…");
  ui.click(std::string(ui_id::kRestartUpdateButton));
  EXPECT_EQ(updater.installs.size(), 1u) << "one install at a time";
  updater.installs[0].done(std::nullopt);
  EXPECT_EQ(updater.restarts, 1);
  EXPECT_TRUE(documents.operationActive()) << "the program is ending: the window stays busy";
}

TEST_F(UpdateControllerInShell, AFailedInstallFreesTheWindowWithTheDocumentAsItWas) {
  timers.at(0)();
  updater.checks.at(0)(release(), std::nullopt);
  updater.downloads.at(0).done(std::string("/tmp/varno-0.2.0.deb"), std::nullopt);

  ShapeDescriptor task;
  task.type = "task";
  documents.modeler().modeling().createShape(task, Point{400, 300});
  scheduler.runAll();
  // Taken before the question is answered. Discard only permits the restart, so when the install
  // fails the edited document must still be there, unchanged and unsaved.
  const std::string before = documents.modeler().saveXML().xml;
  ui.decisions = {DirtyDecision::Discard};
  ui.click(std::string(ui_id::kRestartUpdateButton));
  ASSERT_EQ(updater.installs.size(), 1u);
  ASSERT_TRUE(documents.operationActive());
  updater.installs[0].done(UpdateError{.offline = false, .message = "install refused"});
  EXPECT_FALSE(documents.operationActive());
  EXPECT_EQ(ui.busy.back(), false);
  EXPECT_TRUE(documents.state().dirty) << "the discarded question did not end the document";
  EXPECT_EQ(documents.modeler().saveXML().xml, before);
  // Either sign is enough: the command was accepted, or the host was asked where to save.
  EXPECT_TRUE(documents.runCommand(DocumentCommand::Save) || !host.saveAsCalls.empty())
      << "the window works again";
}

}  // namespace
}  // namespace varno::testing
