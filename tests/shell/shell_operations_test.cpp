/*
 * Drives the document controller and the shell start-up against scripted fakes and checks what the
 * window and host recorded. A typical test sets the host's answers first, makes one call, then
 * compares statuses, questions, busy flags and host calls. Work handed to the scheduler waits
 * until the test calls runAll, so a check placed before that call sees the queue and one placed
 * after sees the result. Code that must happen in the middle of an operation goes in host.during,
 * which the fake host runs once inside a dialog or save call. The key tests at the end need no
 * controller at all.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/document_controller.h"
#include "shell/shell_keys.h"
#include "shell/shell_startup.h"
#include "shell/texts.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

namespace text = shell_text;

// GoogleTest builds a new object for each test, so scripts, records and the controller start fresh
// and nothing carries over between tests.
class ShellOperationsTest : public ::testing::Test, public ControllerFixture {};

// ---- operation runner

TEST_F(ShellOperationsTest, TheRunnerRunsOneOperationAtATimeAndMarksTheWindowBusy) {
  start();
  // start() itself goes through the runner and leaves busy entries behind; clearing them lets the
  // exact comparison below cover this run alone.
  ui.busy.clear();
  bool innerRan = false;
  // Starts as true so that a false afterwards can only come from the refused inner call.
  bool innerResult = true;
  const bool result = controller.runExclusive([&] {
    EXPECT_TRUE(controller.operationActive());
    innerResult = controller.runExclusive([&] { return innerRan = true; });
    return true;
  });
  EXPECT_TRUE(result);
  EXPECT_FALSE(innerRan);
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(ui.statuses.back().text, text::kRunnerBusy);
  EXPECT_EQ(ui.statuses.back().tone, StatusTone::Neutral);
  // One true and one false: the refused inner call must not touch the busy flag, or the window
  // would look idle while the outer operation still runs.
  EXPECT_EQ(ui.busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(controller.operationActive());
}

TEST_F(ShellOperationsTest, AnOperationThatThrowsIsReportedAndTheRunnerIsFreedAgain) {
  start();
  // The return type is spelled out because a lambda that only throws would otherwise be deduced as
  // returning void.
  EXPECT_FALSE(controller.runExclusive([]() -> bool { throw std::runtime_error("boom"); }));
  EXPECT_EQ(ui.lastStatus().text, text::kOperationFailed);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  EXPECT_FALSE(controller.operationActive());
  EXPECT_FALSE(ui.busy.back());
  // A second operation proves the runner was really released, not just that its flag reads false.
  EXPECT_TRUE(controller.runExclusive([] { return true; }));
}

TEST_F(ShellOperationsTest, ACommandStartedDuringAnOperationDoesNothing) {
  start();
  // Runs while the open dialog is up, so Save meets a runner already held by Open.
  host.during = [this] { EXPECT_FALSE(controller.runCommand(DocumentCommand::Save)); };
  // An empty optional inside a successful result stands for a dialog the user cancelled, as
  // opposed to a failed call.
  host.opens = {std::optional<DocumentPayload>()};
  controller.runCommand(DocumentCommand::Open);
  EXPECT_TRUE(host.saves.empty());
  EXPECT_TRUE(host.saveAsCalls.empty());
  // Order matters here: the refusal is written while the dialog is up, and the cancelled text
  // follows once Open carries on, so they are the last two statuses.
  EXPECT_EQ(ui.statuses[ui.statuses.size() - 2].text, text::kRunnerBusy);
  EXPECT_EQ(ui.lastStatus().text, text::kOpenCancelled);
}

// ---- handover

TEST_F(ShellOperationsTest, DocumentsHandedOverBeforeReadinessWaitAndOpenInOrder) {
  // Does the first half of start() only. Calling start() would also mark the shell ready and the
  // document below would not have to wait.
  controller.runExclusive([this] { return controller.initialize(); });
  controller.onOpenFileRequest(payloadFor("late"));
  scheduler.runAll();
  EXPECT_EQ(controller.handoverQueue().size(), 1u) << "nothing opens before the shell is ready";
  // The batch carries two documents and one error message. Its documents open ahead of "late",
  // although "late" reached the controller first.
  host.ready =
      ForwardedBatch{{payloadFor("first"), payloadFor("second")}, {"Không thể mở tệp BPMN được chọn."}};
  ASSERT_TRUE(controller.markFrontendReady());
  EXPECT_TRUE(controller.handoverReady());
  // Checking the front also shows that neither the initial load nor the waiting document wrote a
  // status before this point.
  EXPECT_EQ(ui.statuses.front().text, text::kStartupHandoverFailed);
  EXPECT_EQ(ui.statuses.front().tone, StatusTone::Error);
  scheduler.runAll();
  std::vector<std::string> opened;
  // Searching backwards from position 0 can match only at the start of the text, so this keeps the
  // lines that begin with the opened prefix.
  for (const StatusLine& line : ui.statuses)
    if (line.text.rfind(text::kOpenedPrefix, 0) == 0) opened.push_back(line.text);
  EXPECT_EQ(opened, (std::vector<std::string>{"Đã mở first.bpmn", "Đã mở second.bpmn", "Đã mở late.bpmn"}));
  EXPECT_EQ(controller.state().displayName, "late.bpmn");
  EXPECT_TRUE(controller.handoverQueue().empty());
}

TEST_F(ShellOperationsTest, AFailedReadyCallIsReported) {
  host.ready = fail("Không thể kích hoạt hàng đợi tệp được chuyển tới.");
  EXPECT_FALSE(controller.markFrontendReady());
  EXPECT_FALSE(controller.handoverReady());
}

TEST_F(ShellOperationsTest, TwoFilesHandedOverInARowOpenOneAfterAnother) {
  start();
  // Both arrive while the open dialog is up; they wait for the operation to end.
  host.during = [this] {
    controller.onOpenFileRequest(payloadFor("one"));
    controller.onOpenFileRequest(payloadFor("two"));
    // Still two inside the dialog: a request arriving during an operation is queued and does not
    // interrupt it.
    EXPECT_EQ(controller.handoverQueue().size(), 2u);
  };
  // No open result is scripted, so the dialog counts as cancelled and the documents opened
  // afterwards come from the queue.
  controller.runCommand(DocumentCommand::Open);
  scheduler.runAll();
  EXPECT_TRUE(ui.questions.empty()) << "the second replaces the first without a question";
  EXPECT_EQ(controller.state().displayName, "two.bpmn");
  EXPECT_EQ(firstTaskName(controller), "two");
}

TEST_F(ShellOperationsTest, TheSecondHandedOverFileAsksWhenTheFirstWasEditedMeanwhile) {
  start();
  controller.onOpenFileRequest(payloadFor("one"));
  scheduler.runAll();
  EXPECT_EQ(controller.state().displayName, "one.bpmn");
  // edit() also runs the scheduler, so the dirty check has finished before the second file
  // arrives.
  edit();
  ui.decisions = {DirtyDecision::Cancel};
  controller.onOpenFileRequest(payloadFor("two"));
  scheduler.runAll();
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].name, "one.bpmn");
  EXPECT_EQ(ui.questions[0].action, text::kActionOpenChosen);
  EXPECT_EQ(controller.state().displayName, "one.bpmn");
  EXPECT_TRUE(controller.state().dirty);
  // Cancelling drops the handed-over document; it is not kept for another try.
  EXPECT_TRUE(controller.handoverQueue().empty());
}

TEST_F(ShellOperationsTest, AHandoverErrorShowsTheShellsOwnText) {
  start();
  controller.onOpenFileError("Không thể mở tệp BPMN được chọn.");
  EXPECT_EQ(ui.lastStatus().text, text::kHandedOverFileFailed);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
}

// ---- close guard

TEST_F(ShellOperationsTest, CloseRequests) {
  // An empty decision means no question is expected. In the rows that exit, approval comes from a
  // clean document, a discard or a completed save.
  const struct {
    const char* name;
    bool dirty;
    std::optional<DirtyDecision> decision;
    bool exits;
  } cases[] = {
      {"clean document", false, std::nullopt, true},
      {"dirty, discard", true, DirtyDecision::Discard, true},
      {"dirty, save", true, DirtyDecision::Save, true},
      {"dirty, cancel", true, DirtyDecision::Cancel, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own fixture, because exit calls, questions and the approval would
    // otherwise carry over from the row before.
    ControllerFixture f;
    f.host.initial = std::optional(payloadFor("a"));
    f.start();
    if (c.dirty) f.edit();
    if (c.decision) f.ui.decisions = {*c.decision};
    // Even when quitting is agreed, this request returns false and the exit goes through the
    // host's exit_application. The request that follows approval is the one that returns true.
    EXPECT_FALSE(f.controller.handleCloseRequest()) << "the first request never closes by itself";
    EXPECT_EQ(f.ui.questions.size(), c.dirty ? 1u : 0u);
    if (c.dirty) {
      EXPECT_EQ(f.ui.questions[0].action, text::kActionQuit);
    }
    EXPECT_EQ(f.host.exitCalls, c.exits ? 1 : 0);
    EXPECT_EQ(f.controller.exitApproved(), c.exits);
    // An empty optional compares unequal to Save, so the clean row expects no save.
    EXPECT_EQ(f.host.saves.size(), c.decision == DirtyDecision::Save ? 1u : 0u);
    if (c.exits) {
      const std::size_t questions = f.ui.questions.size();
      EXPECT_TRUE(f.controller.handleCloseRequest());
      EXPECT_EQ(f.ui.questions.size(), questions) << "an approved exit does not ask again";
      EXPECT_EQ(f.host.exitCalls, 1);
    }
  }
}

TEST_F(ShellOperationsTest, ACloseRequestDuringAnOperationShowsTheWaitText) {
  start();
  // The document is dirty on purpose: the absence of a question then shows that the request was
  // turned away before the unsaved-changes check.
  edit();
  bool closed = true;
  host.during = [&] { closed = controller.handleCloseRequest(); };
  controller.runCommand(DocumentCommand::ExportSvg);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(host.exitCalls, 0);
  EXPECT_FALSE(controller.exitApproved());
  // Looks through all statuses because the export continues after the callback and may write its
  // own text last.
  bool sawWait = false;
  for (const StatusLine& line : ui.statuses)
    sawWait |= line.text == text::kWaitBeforeQuit && line.tone == StatusTone::Neutral;
  EXPECT_TRUE(sawWait);
}

TEST_F(ShellOperationsTest, NoHandedOverDocumentOpensOnceQuittingWasAgreed) {
  start();
  // The document is clean, so quitting is approved without a question.
  controller.handleCloseRequest();
  ASSERT_TRUE(controller.exitApproved());
  controller.onOpenFileRequest(payloadFor("late"));
  scheduler.runAll();
  EXPECT_EQ(controller.state().displayName, text::kUntitledName);
}

// ---- link handler

TEST_F(ShellOperationsTest, LinkClicks) {
  const struct {
    const char* name;
    std::vector<LinkElement> chain;
    LinkClick outcome;
    std::optional<std::string> opened;
  } cases[] = {
      {"plain click", std::vector<LinkElement>(2), LinkClick::Ignored, std::nullopt},
      {"about link",
       {LinkElement{}, LinkElement{"https://tools.varno.dev/a", false, std::nullopt}},
       LinkClick::Opened,
       "https://tools.varno.dev/a"},
      {"brand mark",
       {LinkElement{std::nullopt, true, "https://varno.dev"}},
       LinkClick::Opened,
       "https://varno.dev/"},
      {"brand mark without an address",
       {LinkElement{std::nullopt, true, std::nullopt}, LinkElement{"https://varno.dev", false, std::nullopt}},
       LinkClick::Ignored,
       std::nullopt},
      {"other host",
       {LinkElement{"https://example.com/", false, std::nullopt}},
       LinkClick::Refused,
       std::nullopt},
      {"not a URL", {LinkElement{"varno.dev", false, std::nullopt}}, LinkClick::Refused, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture f;
    EXPECT_EQ(f.controller.handleLinkClick(c.chain), c.outcome);
    if (c.opened) {
      ASSERT_EQ(f.host.openedUrls.size(), 1u);
      EXPECT_EQ(f.host.openedUrls[0], *c.opened);
    } else {
      // The fake records an address before deciding whether to refuse it, so an empty list proves
      // the host was not asked.
      EXPECT_TRUE(f.host.openedUrls.empty());
    }
    if (c.outcome == LinkClick::Refused) {
      EXPECT_EQ(f.ui.lastStatus().text, text::kLinkRefused);
      EXPECT_EQ(f.ui.lastStatus().tone, StatusTone::Error);
    } else {
      EXPECT_TRUE(f.ui.statuses.empty());
    }
  }
}

TEST_F(ShellOperationsTest, ALinkTheHostRefusesShowsTheAllowListText) {
  // The host now fails open_url calls, and the user must see the same text as for a refusal in the
  // click table.
  host.refuseUrls = true;
  EXPECT_FALSE(controller.openExternalLink("https://www.varno.dev/"));
  EXPECT_EQ(ui.lastStatus().text, text::kLinkRefused);
}

// ---- start-up

TEST_F(ShellOperationsTest, StartUpBindsListensLoadsMarksReadyAndShowsTheVersion) {
  host.initial = std::optional(payloadFor("cli"));
  host.ready = ForwardedBatch{{payloadFor("handed")}, {}};
  int automaticChecks = 0;
  int manualChecks = 0;
  bool restartRan = false;
  // The hooks are given by position: manual check, restart, automatic check. The restart hook
  // notes whether an operation is active, which shows that the click went through the runner.
  UpdateHooks hooks{[&] { ++manualChecks; },
                    [&](std::function<void()> done) {
                      restartRan = controller.operationActive();
                      done();
                      return true;
                    },
                    [&] { ++automaticChecks; }};
  ASSERT_TRUE(startShell(ui, controller, host, hooks));
  for (const char* id : {"new-button", "open-button", "save-button", "save-as-button", "export-svg-button",
                         "export-png-button", "check-update-button", "restart-update-button",
                         "dismiss-update-button", "about-button"})
    EXPECT_TRUE(ui.handlers.count(id)) << id;
  EXPECT_EQ(ui.version, "0.1.0-beta.1");
  EXPECT_EQ(automaticChecks, 1);
  EXPECT_EQ(host.readyCalls, 1);
  std::vector<std::string> opened;
  for (const StatusLine& line : ui.statuses)
    if (line.text.rfind(text::kOpenedPrefix, 0) == 0) opened.push_back(line.text);
  // The scheduler has not been run yet, so both documents opened within startShell itself, the
  // initial one before the handed-over one.
  EXPECT_EQ(opened, (std::vector<std::string>{"Đã mở cli.bpmn", "Đã mở handed.bpmn"}));
  EXPECT_EQ(controller.state().displayName, "handed.bpmn");

  // Calls the handler that start-up registered through listen, as a host event would. The opening
  // is posted, so it needs runAll.
  host.events.open_file_request(payloadFor("event"));
  scheduler.runAll();
  EXPECT_EQ(controller.state().displayName, "event.bpmn");
  // The host's message is "x", yet the status is the shell's own constant.
  host.events.open_file_error("x");
  EXPECT_EQ(ui.lastStatus().text, text::kHandedOverFileFailed);

  ui.click("save-as-button");
  EXPECT_EQ(host.saveAsCalls.size(), 1u);
  ui.click("about-button");
  EXPECT_EQ(ui.aboutShown, 1);
  ui.click("check-update-button");
  EXPECT_EQ(manualChecks, 1);
  ui.click("restart-update-button");
  EXPECT_TRUE(restartRan) << "the restart goes through the runner";
  ui.click("dismiss-update-button");
  EXPECT_EQ(ui.hiddenBanners, 1);
}

TEST_F(ShellOperationsTest, StartUpFailures) {
  const struct {
    const char* name;
    std::string missing;
    bool listenFails;
    bool readyFails;
  } cases[] = {
      {"missing element", "export-png-button", false, false},
      {"events unavailable", "", true, false},
      {"ready fails", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture f;
    f.ui.missing = c.missing;
    f.host.listenFailure = c.listenFails;
    if (c.readyFails) f.host.ready = fail("Không thể kích hoạt hàng đợi tệp được chuyển tới.");
    EXPECT_FALSE(startShell(f.ui, f.controller, f.host));
    EXPECT_EQ(f.ui.lastStatus().text, text::kStartupFailed);
    EXPECT_EQ(f.ui.lastStatus().tone, StatusTone::Error);
  }
}

TEST_F(ShellOperationsTest, AnUnknownVersionIsShownAsSuch) {
  // An empty version makes the fake's app_version fail; start-up must still succeed and show a
  // placeholder.
  host.version.clear();
  ASSERT_TRUE(startShell(ui, controller, host));
  EXPECT_EQ(ui.version, "không xác định");
}

// ---- keys

TEST(ShellKeys, FileShortcutsAndTheBusyGuard) {
  // Either of the first two flags selects a command, and letter case does not matter. The fourth
  // flag turns Save into SaveAs but leaves "O" without a command. No row has both a command and
  // the busy guard: file commands are refused by the runner, while undo-like and delete keys have
  // to be swallowed.
  const struct {
    KeyChord chord;
    std::optional<DocumentCommand> command;
    bool swallowedWhileBusy;
  } cases[] = {
      {{"n", true}, DocumentCommand::New, false},
      {{"N", false, true}, DocumentCommand::New, false},
      {{"o", true}, DocumentCommand::Open, false},
      {{"O", true, false, false, true}, std::nullopt, false},
      {{"s", true}, DocumentCommand::Save, false},
      {{"S", true, false, false, true}, DocumentCommand::SaveAs, false},
      {{"s", true, false, true}, std::nullopt, false},
      {{"s"}, std::nullopt, false},
      {{"z", true}, std::nullopt, true},
      {{"Y", false, true}, std::nullopt, true},
      {{"x", true, false, false, true}, std::nullopt, true},
      {{"z"}, std::nullopt, false},
      {{"Delete"}, std::nullopt, true},
      {{"Backspace"}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chord.key + (c.chord.ctrl ? " ctrl" : "") + (c.chord.meta ? " meta" : "") +
                 (c.chord.alt ? " alt" : "") + (c.chord.shift ? " shift" : ""));
    EXPECT_EQ(fileShortcut(c.chord), c.command);
    EXPECT_EQ(swallowedWhileBusy(c.chord), c.swallowedWhileBusy);
  }
}

}  // namespace
}  // namespace varno::testing
