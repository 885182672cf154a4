/*
 * Drives a document controller through start-up, edits, opening, saving, exporting and
 * destruction, with fakes for the window, host and exporter and a scheduler the test runs by hand.
 * A test first queues the host's answers and the user's decisions, then issues a command, then
 * compares the controller's state, its serialized XML and what the window was last shown. The
 * controller defers its dirty check, so the flag is current only after the scheduler has run;
 * edit() without an argument returns with that done. Tables whose rows need a fresh start build
 * their own ControllerFixture inside the loop.
 */
#include "shell/document_controller.h"

#include <gtest/gtest.h>

#include "editor/model/import_checks.h"
#include "shell/texts.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

namespace text = shell_text;

// GoogleTest builds a new object for each test, so no document, queued answer or recorded call
// carries over. The controller is not initialized until start(), which leaves room to set
// host.initial first.
class DocumentControllerTest : public ::testing::Test, public ControllerFixture {};

TEST_F(DocumentControllerTest, StartsWithANewCleanDocumentFittedInTheCanvas) {
  start();
  EXPECT_EQ(controller.state(), freshDocumentState());
  EXPECT_EQ(ui.shown(), freshDocumentState());
  EXPECT_EQ(windowTitle(ui.shown()), "Chưa đặt tên.bpmn — Varno BPMN");
  EXPECT_FALSE(controller.savedXml().empty());
  // The saved baseline is the editor's own serialization, so a document nobody has touched
  // compares equal to it and counts as clean.
  EXPECT_EQ(controller.savedXml(), controller.modeler().saveXML().xml);
  EXPECT_EQ(controller.modeler().exportFilename(), "varno-bpmn");
  EXPECT_TRUE(controller.modeler().isEditMode());
  EXPECT_TRUE(area.hasClass(kHostAreaClass));
  EXPECT_EQ(host.initialCalls, 1);
  EXPECT_TRUE(controller.handoverReady());
}

TEST_F(DocumentControllerTest, StartUpOpensTheCommandLineDocument) {
  // Must be set before start(), which asks the host for the initial document. The second argument
  // makes the payload read-only.
  host.initial = std::optional(payloadFor("Quy trình", true));
  start();
  EXPECT_EQ(controller.state().displayName, "Quy trình.bpmn");
  EXPECT_EQ(controller.state().path, "/docs/Quy trình.bpmn");
  EXPECT_EQ(controller.state().grantId, "grant-Quy trình");
  EXPECT_TRUE(controller.state().readOnly);
  EXPECT_FALSE(controller.state().dirty);
  EXPECT_EQ(firstTaskName(controller), "Quy trình");
  // The text is read once: the editor shows the model the trial import made.
  ASSERT_NE(controller.trialModel, nullptr);
  // Two null pointers would also compare equal, which is why the assertion above comes first.
  EXPECT_EQ(controller.modeler().model(), controller.trialModel);
  EXPECT_EQ(ui.lastStatus().text, "Đã mở Quy trình.bpmn (chỉ đọc; Lưu sẽ mở Lưu thành)");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Success);
}

TEST_F(DocumentControllerTest, AFailedStartUpReadShowsTheRunnerTextOverTheNewDocument) {
  host.initial = fail("Tệp BPMN không tồn tại.");
  start();
  // A failed start-up read shows a fixed text, not the host's message; a failed Open command does
  // show the host's message.
  EXPECT_EQ(ui.lastStatus().text, text::kOperationFailed);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  EXPECT_EQ(controller.state(), freshDocumentState());
  EXPECT_NE(controller.modeler().model(), nullptr);
}

TEST_F(DocumentControllerTest, EditsMarkTheDocumentDirtyOnceTheBurstHasBeenHandled) {
  start();
  const std::uint64_t before = controller.dirtyCheckRevision();
  // With false the deferred check stays queued, so the state between the edit and the check can be
  // observed.
  edit(false);
  edit(false);
  EXPECT_FALSE(controller.state().dirty) << "the comparison runs after the event";
  // Each change raises the revision at once, two edits giving before + 2, while the comparison
  // itself waits for the scheduler.
  EXPECT_EQ(controller.dirtyCheckRevision(), before + 2);
  // Counted after both edits, so the difference below covers only what the scheduler run shows.
  const std::size_t shownBefore = ui.states.size();
  scheduler.runAll();
  EXPECT_TRUE(controller.state().dirty);
  EXPECT_EQ(ui.states.size(), shownBefore + 1) << "a burst of changes yields one comparison";
  EXPECT_EQ(windowTitle(ui.shown()), "*Chưa đặt tên.bpmn — Varno BPMN");
}

TEST_F(DocumentControllerTest, UndoingBackToTheLoadedDocumentClearsTheDirtyMark) {
  start();
  open(payloadFor("a"));
  edit();
  ASSERT_TRUE(controller.state().dirty);
  ASSERT_TRUE(controller.modeler().undo());
  // The check after undo and redo is deferred as it is for edits, so the flag is read only once
  // the scheduler has run.
  scheduler.runAll();
  EXPECT_FALSE(controller.state().dirty);
  ASSERT_TRUE(controller.modeler().redo());
  scheduler.runAll();
  EXPECT_TRUE(controller.state().dirty);
}

TEST_F(DocumentControllerTest, NewDocumentReplacesACleanDocumentWithoutAsking) {
  start();
  open(payloadFor("a"));
  EXPECT_TRUE(controller.runCommand(DocumentCommand::New));
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(controller.state(), freshDocumentState());
  // The empty name shows that task "a" went away with the replaced document.
  EXPECT_EQ(firstTaskName(controller), "");
  EXPECT_EQ(ui.lastStatus().text, text::kNewDocumentCreated);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Success);
}

TEST_F(DocumentControllerTest, OpenFromDialogOpensCancelsOrShowsTheHostMessage) {
  start();
  // The three Open commands below take these answers in order: a file, an empty optional for a
  // cancelled dialog, and a failure.
  host.opens = {std::optional(payloadFor("b")), std::optional<DocumentPayload>(),
                fail("Tệp BPMN vượt quá   giới hạn\n50 MB.")};
  EXPECT_TRUE(controller.runCommand(DocumentCommand::Open));
  EXPECT_EQ(ui.lastStatus().text, "Đã mở b.bpmn");
  // Cancelling returns false just as failing does; only the status text and tone tell them apart.
  EXPECT_FALSE(controller.runCommand(DocumentCommand::Open));
  EXPECT_EQ(ui.lastStatus().text, text::kOpenCancelled);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Neutral);
  EXPECT_FALSE(controller.runCommand(DocumentCommand::Open));
  // Runs of whitespace, line breaks included, become one space: "quá   giới hạn\n50 MB." is shown
  // as "quá giới hạn 50 MB."
  EXPECT_EQ(ui.lastStatus().text, "Tệp BPMN vượt quá giới hạn 50 MB.");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  // Neither the cancelled nor the failed Open touched the document from the first one.
  EXPECT_EQ(controller.state().displayName, "b.bpmn");
}

TEST_F(DocumentControllerTest, ADocumentThatFailsTheChecksOrTheTrialImportKeepsEverything) {
  const struct {
    const char* name;
    std::string xml;
    // With nullopt the trial import is left to run normally; a string makes it fail with that
    // message.
    std::optional<std::string> trialFailure;
    // The message is tidied before it is shown: "Trial\n  import failed" loses its line break, and
    // " " leaves nothing, so the general kOpenFailed text takes its place.
    std::string status;
  } cases[] = {
      {"not XML", "<bpmn:definitions", std::nullopt, std::string(kInvalidXmlMessage)},
      {"doctype", "<!DOCTYPE x><x/>", std::nullopt, std::string(kDoctypeMessage)},
      {"blank", "   ", std::nullopt, std::string(kNoXmlMessage)},
      {"trial fails", bpmnWithTask("z"), std::string("Trial\n  import failed"), "Trial import failed"},
      {"trial fails without a message", bpmnWithTask("z"), std::string(" "), std::string(text::kOpenFailed)},
  };
  start();
  open(payloadFor("kept"));
  edit();
  const DocumentState kept = controller.state();
  // The kept document is edited, so its saved text and current text differ. Both are recorded,
  // because putting one in place of the other would lose either the edits or the dirty mark.
  const std::string keptSaved = controller.savedXml();
  const std::string keptForm = controller.modeler().saveXML().xml;
  ASSERT_TRUE(kept.dirty);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller.trialFailure = c.trialFailure;
    DocumentPayload payload = payloadFor("other");
    payload.xml = c.xml;
    // The kept document stays dirty through the loop, so each pass supplies an answer. Even after
    // Discard, a document that cannot be opened must not cost the user the unsaved edits.
    ui.decisions = {DirtyDecision::Discard};
    EXPECT_FALSE(controller.runExclusive([&] { return controller.openForwarded(payload); }));
    // Runs any check still queued, so a late change to the state would show in the comparisons
    // below.
    scheduler.runAll();
    EXPECT_EQ(ui.lastStatus().text, c.status);
    EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
    EXPECT_EQ(controller.state(), kept);
    EXPECT_EQ(controller.savedXml(), keptSaved);
    EXPECT_EQ(controller.modeler().saveXML().xml, keptForm);
    EXPECT_EQ(ui.shown(), kept);
  }
}

TEST_F(DocumentControllerTest, AFailureWhileShowingTheNewDocumentRestoresThePreviousOne) {
  start();
  open(payloadFor("kept"));
  edit();
  const DocumentState kept = controller.state();
  const std::string keptSaved = controller.savedXml();
  const std::string keptForm = controller.modeler().saveXML().xml;
  // Makes one state update to the window fail. It hits the update for the new document, after the
  // checks have passed, so the controller has to put the old document back.
  ui.failStates = 1;
  ui.decisions = {DirtyDecision::Discard};
  EXPECT_FALSE(controller.runExclusive([&] { return controller.openForwarded(payloadFor("new")); }));
  scheduler.runAll();
  EXPECT_EQ(ui.lastStatus().text, "window gone");
  EXPECT_EQ(controller.state(), kept);
  EXPECT_EQ(ui.shown(), kept);
  EXPECT_EQ(controller.savedXml(), keptSaved);
  EXPECT_EQ(controller.modeler().saveXML().xml, keptForm);
  EXPECT_EQ(firstTaskName(controller), "kept");
  // Restoring must bring back the old baseline as well as the old content; taking the restored
  // content as the baseline would make unsaved edits look saved.
  EXPECT_TRUE(controller.state().dirty) << "the restored document is still unsaved";
}

TEST_F(DocumentControllerTest, SaveWritesBackThroughTheGrant) {
  start();
  open(payloadFor("a"));
  edit();
  EXPECT_TRUE(controller.runCommand(DocumentCommand::Save));
  ASSERT_EQ(host.saves.size(), 1u);
  // The host is told which file to write by its grant, not by a path.
  EXPECT_EQ(host.saves[0].first, "grant-a");
  EXPECT_EQ(host.saves[0].second, controller.modeler().saveXML().xml);
  EXPECT_TRUE(host.saveAsCalls.empty());
  EXPECT_FALSE(controller.state().dirty);
  EXPECT_EQ(controller.savedXml(), host.saves[0].second);
  // The document was opened as a.bpmn, so this different name can only come from the host's
  // answer; the window title follows it too.
  EXPECT_EQ(ui.lastStatus().text, "Đã lưu grant-a.bpmn") << "the name the host returned";
  EXPECT_EQ(windowTitle(ui.shown()), "grant-a.bpmn — Varno BPMN");
}

TEST_F(DocumentControllerTest, SaveOfANewOrReadOnlyDocumentGoesToSaveAsAndThenWritesTheNewFile) {
  const struct {
    const char* name;
    // With nullopt the case starts from a new document, which has no grant to save through.
    std::optional<DocumentPayload> payload;
    // The suggested name replaces a character unfit for file names: "Quy trình: A" becomes "Quy
    // trình- A.bpmn".
    std::string suggested;
  } cases[] = {
      {"new document", std::nullopt, "Chưa đặt tên.bpmn"},
      {"read-only file", payloadFor("Quy trình: A", true), "Quy trình- A.bpmn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fixture for each row, so the call counts below start at zero.
    ControllerFixture f;
    f.host.initial = c.payload;
    f.start();
    f.edit();
    f.host.saveAsResults = {std::optional(SavedDocument{"/docs/saved.bpmn", "saved.bpmn", "grant-saved"})};
    EXPECT_TRUE(f.controller.runCommand(DocumentCommand::Save));
    EXPECT_TRUE(f.host.saves.empty());
    ASSERT_EQ(f.host.saveAsCalls.size(), 1u);
    EXPECT_EQ(f.host.saveAsCalls[0].first, c.suggested);
    // Save As takes path, name and grant from the host's answer and clears both flags, so a
    // read-only document becomes writable under its new file.
    const DocumentState expected{"/docs/saved.bpmn", "saved.bpmn", false, false, "grant-saved"};
    EXPECT_EQ(f.controller.state(), expected);
    EXPECT_EQ(f.ui.shown(), expected);
    EXPECT_EQ(f.ui.lastStatus().text, "Đã lưu saved.bpmn");

    // The second Save goes straight to the new grant; the Save As count stays at one.
    f.edit();
    EXPECT_TRUE(f.controller.runCommand(DocumentCommand::Save));
    ASSERT_EQ(f.host.saves.size(), 1u);
    EXPECT_EQ(f.host.saves[0].first, "grant-saved");
    EXPECT_EQ(f.host.saveAsCalls.size(), 1u);
  }
}

TEST_F(DocumentControllerTest, CancellingSaveAsChangesNothing) {
  start();
  edit();
  const DocumentState before = controller.state();
  // No Save As answer is queued, which the fake host treats as a cancelled dialog.
  EXPECT_FALSE(controller.runCommand(DocumentCommand::SaveAs));
  EXPECT_EQ(ui.lastStatus().text, text::kSaveAsCancelled);
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Neutral);
  EXPECT_EQ(controller.state(), before);
}

TEST_F(DocumentControllerTest, AFailedSaveMarksTheDocumentUnsavedEvenWhenItWasClean) {
  const struct {
    const char* name;
    bool saveAs;
    std::string message;
    std::string status;
  } cases[] = {
      {"save", false, "Quyền truy cập tài liệu không còn hợp lệ.",
       "Quyền truy cập tài liệu không còn hợp lệ."},
      {"save with a blank message", false, " \n\t ", std::string(text::kSaveFailed)},
      {"save as", true, "Phần mở rộng tệp không được hỗ trợ.", "Phần mở rộng tệp không được hỗ trợ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture f;
    f.start();
    f.open(payloadFor("a"));
    // Nothing has been edited, so the dirty flag checked below can only come from the failed
    // write.
    ASSERT_FALSE(f.controller.state().dirty);
    if (c.saveAs)
      f.host.saveAsResults = {fail(c.message)};
    else
      f.host.saveFailure = c.message;
    EXPECT_FALSE(f.controller.runCommand(c.saveAs ? DocumentCommand::SaveAs : DocumentCommand::Save));
    EXPECT_TRUE(f.controller.state().dirty);
    EXPECT_TRUE(f.ui.shown().dirty);
    // The grant survives the failure, so a later Save can still target the same file.
    EXPECT_EQ(f.controller.state().grantId, "grant-a");
    EXPECT_EQ(f.ui.lastStatus().text, c.status);
    EXPECT_EQ(f.ui.lastStatus().tone, StatusTone::Error);
  }
}

TEST_F(DocumentControllerTest, EditingWhileTheHostWritesLeavesTheDocumentDirty) {
  start();
  open(payloadFor("a"));
  edit();
  // Runs while the host is writing, after the text to save was taken and before the result is
  // handled.
  host.during = [this] { edit(); };
  EXPECT_TRUE(controller.runCommand(DocumentCommand::Save));
  EXPECT_TRUE(controller.state().dirty);
  EXPECT_EQ(ui.lastStatus().text, "Đã lưu grant-a.bpmn");
  EXPECT_EQ(controller.savedXml(), host.saves[0].second) << "what was written counts as saved";
  // The baseline becomes the text that was handed over, not the text present when the write ended;
  // otherwise the edit made meanwhile would count as saved.
  EXPECT_NE(controller.modeler().saveXML().xml, controller.savedXml());
  scheduler.runAll();
  EXPECT_TRUE(controller.state().dirty);
}

TEST_F(DocumentControllerTest, ExportsHandTheirDataToTheHostAndReport) {
  const struct {
    const char* name;
    DocumentCommand command;
    // Either an exported file, an empty optional for a cancelled dialog, or a failure.
    Result<std::optional<ExportedFile>> hostAnswer;
    // An empty failure message falls back to a text for that format: fail("") on SVG export gives
    // "Không thể xuất SVG."
    std::string status;
    StatusTone tone;
    bool result;
  } cases[] = {
      {"svg exported", DocumentCommand::ExportSvg, std::optional(ExportedFile{"/x/a.svg", "a.svg"}),
       "Đã xuất a.svg", StatusTone::Success, true},
      {"svg cancelled", DocumentCommand::ExportSvg, std::optional<ExportedFile>(), "Đã hủy xuất SVG",
       StatusTone::Neutral, false},
      {"svg failed", DocumentCommand::ExportSvg, fail(""), "Không thể xuất SVG.", StatusTone::Error, false},
      {"png exported", DocumentCommand::ExportPng, std::optional(ExportedFile{"/x/a.png", "a.png"}),
       "Đã xuất a.png", StatusTone::Success, true},
      {"png cancelled", DocumentCommand::ExportPng, std::optional<ExportedFile>(), "Đã hủy xuất PNG",
       StatusTone::Neutral, false},
      {"png failed", DocumentCommand::ExportPng, fail("Dữ liệu PNG không hợp lệ hoặc quá lớn."),
       "Dữ liệu PNG không hợp lệ hoặc quá lớn.", StatusTone::Error, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture f;
    f.host.initial = std::optional(payloadFor("Sơ đồ"));
    f.start();
    // Makes the document dirty, so the checks below mean something: no question is asked and the
    // flag is not cleared.
    f.edit();
    const DocumentState before = f.controller.state();
    f.host.exportResult = c.hostAnswer;
    EXPECT_EQ(f.controller.runCommand(c.command), c.result);
    EXPECT_EQ(f.ui.lastStatus().text, c.status);
    EXPECT_EQ(f.ui.lastStatus().tone, c.tone);
    EXPECT_EQ(f.controller.state(), before) << "exports change no document state";
    EXPECT_TRUE(f.ui.questions.empty()) << "exports do not ask about unsaved changes";
    if (c.command == DocumentCommand::ExportSvg) {
      ASSERT_EQ(f.host.svgExports.size(), 1u);
      // The suggested name is the display name with its extension swapped: "Sơ đồ.bpmn" gives "Sơ
      // đồ.svg". The host receives name and data in the cancelled and failed rows too.
      EXPECT_EQ(f.host.svgExports[0].first, "Sơ đồ.svg");
      EXPECT_EQ(f.host.svgExports[0].second, *f.exporter.svg);
    } else {
      ASSERT_EQ(f.host.pngExports.size(), 1u);
      EXPECT_EQ(f.host.pngExports[0].first, "Sơ đồ.png");
      EXPECT_EQ(f.host.pngExports[0].second, std::string("\x89PNG\r\n\x1a\n"));
      // The PNG is rendered from the same SVG that the SVG export would hand over.
      EXPECT_EQ(f.exporter.renderedSvg, *f.exporter.svg);
    }
  }
}

TEST_F(DocumentControllerTest, ExportsReportTheExportersOwnFailureWithoutADialog) {
  start();
  exporter.svg = fail("Không thể dựng   SVG.");
  EXPECT_FALSE(controller.runCommand(DocumentCommand::ExportSvg));
  EXPECT_EQ(ui.lastStatus().text, "Không thể dựng SVG.");
  // PNG export starts from the SVG, so the SVG must succeed again for the PNG failure to be the
  // one reported.
  exporter.svg = std::string("<svg/>");
  exporter.png = fail("Kích thước sơ đồ không hợp lệ để xuất PNG.");
  EXPECT_FALSE(controller.runCommand(DocumentCommand::ExportPng));
  EXPECT_EQ(ui.lastStatus().text, "Kích thước sơ đồ không hợp lệ để xuất PNG.");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  EXPECT_TRUE(host.svgExports.empty());
  EXPECT_TRUE(host.pngExports.empty());
}

// The unsaved-changes question before New, Open and a handed-over file, with each answer.
TEST_F(DocumentControllerTest, TheUnsavedChangesQuestionDecidesWhetherTheActionGoesOn) {
  enum class Action { New, Open, Forwarded };
  const struct {
    const char* name;
    Action action;
    DirtyDecision decision;
    bool hasGrant;       // the document has a file to save to
    bool saveAsCancels;  // for a document without one: the Save As dialog is cancelled
    // False for Cancel and for a Save whose Save As dialog is cancelled; true in the other rows.
    bool goesOn;
    std::string question;
  } cases[] = {
      {"new, cancel", Action::New, DirtyDecision::Cancel, true, false, false, "tạo tài liệu mới"},
      {"open, cancel", Action::Open, DirtyDecision::Cancel, true, false, false, "mở tệp khác"},
      {"handed over, cancel", Action::Forwarded, DirtyDecision::Cancel, true, false, false,
       "mở tệp được chọn"},
      {"new, discard", Action::New, DirtyDecision::Discard, true, false, true, "tạo tài liệu mới"},
      {"open, discard", Action::Open, DirtyDecision::Discard, true, false, true, "mở tệp khác"},
      {"handed over, save", Action::Forwarded, DirtyDecision::Save, true, false, true, "mở tệp được chọn"},
      {"new, save to a new file", Action::New, DirtyDecision::Save, false, false, true, "tạo tài liệu mới"},
      {"open, save as cancelled", Action::Open, DirtyDecision::Save, false, true, false, "mở tệp khác"},
      {"handed over, save as cancelled", Action::Forwarded, DirtyDecision::Save, false, true, false,
       "mở tệp được chọn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerFixture f;
    if (c.hasGrant) f.host.initial = std::optional(payloadFor("Đơn hàng"));
    f.start();
    f.edit();
    const DocumentState before = f.controller.state();
    const std::string formBefore = f.controller.modeler().saveXML().xml;
    f.ui.decisions = {c.decision};
    // Leaving the queue empty is what makes the Save As dialog come back cancelled.
    if (!c.hasGrant && !c.saveAsCancels)
      f.host.saveAsResults = {std::optional(SavedDocument{"/docs/s.bpmn", "s.bpmn", "grant-s"})};
    // Queued for every row, but only Open asks for it; in the refused rows it must stay unused.
    f.host.opens = {std::optional(payloadFor("next"))};

    bool result = false;
    if (c.action == Action::New) result = f.controller.runCommand(DocumentCommand::New);
    if (c.action == Action::Open) result = f.controller.runCommand(DocumentCommand::Open);
    // A handed-over file is queued and gives no result, so the scheduler run below carries it out
    // and the result check skips it.
    if (c.action == Action::Forwarded) f.controller.onOpenFileRequest(payloadFor("next"));
    f.scheduler.runAll();

    ASSERT_EQ(f.ui.questions.size(), 1u);
    EXPECT_EQ(f.ui.questions[0].name, before.displayName);
    EXPECT_EQ(f.ui.questions[0].action, c.question);
    if (c.action != Action::Forwarded) {
      EXPECT_EQ(result, c.goesOn);
    }
    const bool saved = c.decision == DirtyDecision::Save && !c.saveAsCancels;
    // Counts the writes asked for: with a grant, Save gives 1 + 0; without one, 0 + 1 even if the
    // dialog is cancelled. Cancel and Discard give 0.
    EXPECT_EQ(f.host.saves.size() + (c.hasGrant ? 0 : f.host.saveAsCalls.size()),
              c.decision == DirtyDecision::Save ? 1u : 0u);
    if (c.goesOn) {
      EXPECT_FALSE(f.controller.state().dirty);
      EXPECT_NE(f.controller.modeler().saveXML().xml, formBefore);
      if (saved) {
        // By now the next document is in place, so this checks its baseline, not that of the
        // document just saved.
        EXPECT_EQ(f.controller.savedXml(), f.controller.modeler().saveXML().xml);
      }
    } else {
      EXPECT_EQ(f.controller.state(), before);
      EXPECT_EQ(f.controller.modeler().saveXML().xml, formBefore);
      EXPECT_EQ(f.host.openCalls, 0) << "the dialog is not shown after a refusal";
    }
    EXPECT_TRUE(f.controller.handoverQueue().empty()) << "a refused handover is dropped, not re-queued";
  }
}

TEST_F(DocumentControllerTest, AFailedSaveInTheQuestionStopsTheAction) {
  start();
  open(payloadFor("a"));
  edit();
  host.saveFailure = "Không thể thay thế tệp đích một cách nguyên tử.";
  ui.decisions = {DirtyDecision::Save};
  EXPECT_FALSE(controller.runCommand(DocumentCommand::New));
  EXPECT_EQ(controller.state().displayName, "a.bpmn");
  EXPECT_TRUE(controller.state().dirty);
  // The save error stays as the last status; stopping New does not cover it with a message of its
  // own.
  EXPECT_EQ(ui.lastStatus().text, "Không thể thay thế tệp đích một cách nguyên tử.");
}

TEST_F(DocumentControllerTest, ADestroyedControllerIgnoresItsPendingWork) {
  // These locals hide the fixture's members, because the controller has to be destroyed while its
  // scheduler, window and area live on.
  ManualScheduler scheduler;
  FakeUi ui;
  FakeHost host;
  FakeExporter exporter;
  HostArea area;
  {
    DocumentController controller(area, ui, host, exporter, scheduler);
    controller.runExclusive([&] { return controller.initialize(); });
    ShapeDescriptor task;
    task.type = "task";
    // A change just before destruction leaves a dirty check waiting in the scheduler.
    controller.modeler().modeling().createShape(task);
  }
  EXPECT_FALSE(area.hasClass(kHostAreaClass)) << "the editor lets go of its area";
  const std::size_t shown = ui.states.size();
  // The queued work now runs with its controller gone; it must notice that and show no state.
  scheduler.runAll();
  EXPECT_EQ(ui.states.size(), shown);
}

}  // namespace
}  // namespace varno::testing
