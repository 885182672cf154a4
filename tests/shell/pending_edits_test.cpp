// What the user typed or changed last always counts: open text fields are applied before any
// document command or question, the unsaved-changes mark is decided on the document as it is at
// that moment, and the dock's exports report like the command bar's.
#include <gtest/gtest.h>

#include "shell/document_controller.h"
#include "shell/texts.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

struct PendingEditsWindow : ControllerFixture {
  // Opens the rename field on the task and lets the window "type" `typed` into it: applying
  // the open fields hands that text to the editor, as the real window does.
  void typeIntoRenameField(const std::string& typed) {
    ASSERT_TRUE(controller.modeler().openRenameEditor("Task_1"));
    controller.setOpenEditorsHandler([this, typed] {
      if (controller.modeler().renameEditor()) controller.modeler().closeRenameEditor(true, typed);
      return true;
    });
  }
};

class PendingEditsTest : public ::testing::Test, public PendingEditsWindow {};

// Every action that ends the document asks about the name that was typed just before it,
// though the queued check has not run yet.
TEST_F(PendingEditsTest, ANameTypedJustBeforeAnActionIsAskedAbout) {
  struct Case {
    const char* action;
    std::function<void(PendingEditsWindow&)> run;
    const char* question;
  };
  const Case cases[] = {
      {"close", [](PendingEditsWindow& t) { EXPECT_FALSE(t.controller.handleCloseRequest()); }, "thoát ứng dụng"},
      {"new", [](PendingEditsWindow& t) { EXPECT_FALSE(t.controller.runCommand(DocumentCommand::New)); },
       "tạo tài liệu mới"},
      {"handed-over file", [](PendingEditsWindow& t) { t.controller.onOpenFileRequest(payloadFor("b")); },
       "mở tệp được chọn"},
      {"open", [](PendingEditsWindow& t) { EXPECT_FALSE(t.controller.runCommand(DocumentCommand::Open)); },
       "mở tệp khác"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    PendingEditsWindow t;
    t.start();
    t.open(payloadFor("a"));
    t.typeIntoRenameField("Typed name");
    ASSERT_FALSE(t.controller.state().dirty);
    t.ui.decisions = {DirtyDecision::Cancel};
    c.run(t);
    ASSERT_EQ(t.ui.questions.size(), 1u) << "the question comes";
    EXPECT_EQ(t.ui.questions[0].action, c.question);
    EXPECT_EQ(firstTaskName(t.controller), "Typed name") << "the typed name is kept";
    EXPECT_TRUE(t.controller.state().dirty);
    EXPECT_EQ(t.host.exitCalls, 0);
    EXPECT_EQ(t.controller.state().displayName, "a.bpmn");
  }
}

TEST_F(PendingEditsTest, SaveWritesTheNameStillInTheField) {
  start();
  open(payloadFor("a"));
  typeIntoRenameField("Typed & saved");
  ASSERT_TRUE(controller.runCommand(DocumentCommand::Save));
  ASSERT_EQ(host.saves.size(), 1u);
  EXPECT_NE(host.saves[0].second.find("name=\"Typed &amp; saved\""), std::string::npos);
  EXPECT_FALSE(controller.state().dirty);
  scheduler.runAll();
  EXPECT_FALSE(controller.state().dirty) << "the queued check agrees with the save";
}

TEST_F(PendingEditsTest, AFieldThatRefusesItsTextStopsTheCommand) {
  start();
  open(payloadFor("a"));
  int applied = 0;
  controller.setOpenEditorsHandler([&] {
    ++applied;
    return false;  // the link editor refused the address and stays open
  });
  EXPECT_FALSE(controller.runCommand(DocumentCommand::Save));
  EXPECT_FALSE(controller.runCommand(DocumentCommand::SaveAs));
  EXPECT_FALSE(controller.runCommand(DocumentCommand::ExportSvg));
  edit();
  ui.decisions = {DirtyDecision::Discard};
  EXPECT_FALSE(controller.runCommand(DocumentCommand::New));
  EXPECT_FALSE(controller.handleCloseRequest());
  EXPECT_EQ(applied, 5);
  EXPECT_TRUE(host.saves.empty());
  EXPECT_TRUE(host.saveAsCalls.empty());
  EXPECT_TRUE(host.svgExports.empty());
  EXPECT_TRUE(ui.questions.empty()) << "nothing is asked while the field holds a refused text";
  EXPECT_EQ(host.exitCalls, 0);
  EXPECT_EQ(controller.state().displayName, "a.bpmn");
}

// The mark follows the document's content, not a comparison of written texts after each edit.
TEST_F(PendingEditsTest, TheUnsavedMarkFollowsTheContent) {
  start();
  open(payloadFor("a"));
  ASSERT_TRUE(controller.modeler().openRenameEditor("Task_1"));
  controller.modeler().closeRenameEditor(true, "a");  // the same name: no change
  scheduler.runAll();
  EXPECT_FALSE(controller.state().dirty) << "an edit that changes nothing leaves it clear";

  ASSERT_TRUE(controller.modeler().modeling().moveShape("Task_1", {.dx = 0.001}));
  scheduler.runAll();
  EXPECT_TRUE(controller.state().dirty) << "the content changed";
  ui.decisions = {DirtyDecision::Cancel};
  EXPECT_TRUE(controller.runCommand(DocumentCommand::New))
      << "a change below the written precision saves as the same text: no question";
  EXPECT_TRUE(ui.questions.empty());

  edit();
  EXPECT_TRUE(controller.state().dirty);
  ASSERT_TRUE(controller.modeler().undo());
  scheduler.runAll();
  EXPECT_FALSE(controller.state().dirty) << "undoing back to the new document clears it";
}

TEST_F(PendingEditsTest, DockExportsReportThroughTheStatusLine) {
  start();
  open(payloadFor("a"));
  std::vector<std::string> events;
  for (const char* name : {"export.done", "export.cancelled", "export.error"})
    controller.modeler().eventBus().on(name, [&events, name](const EventPayload&) { events.push_back(name); });

  host.exportResult = fail("Không thể ghi tệp đích.");
  EXPECT_FALSE(controller.runExclusive([&] { return controller.exportFromEditor("svg", "Quy trình"); }));
  EXPECT_EQ(ui.lastStatus().text, "Không thể ghi tệp đích.");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  ASSERT_EQ(host.svgExports.size(), 1u);
  EXPECT_EQ(host.svgExports[0].first, "Quy trình.svg") << "the popover's name is offered";

  host.exportResult = std::optional<ExportedFile>();
  EXPECT_FALSE(controller.runExclusive([&] { return controller.exportFromEditor("png"); }));
  EXPECT_EQ(ui.lastStatus().text, "Đã hủy xuất PNG");
  ASSERT_EQ(host.pngExports.size(), 1u);
  EXPECT_EQ(host.pngExports[0].first, "Quy trình.png") << "the name used last is the editor's export name";

  host.exportResult = std::optional<ExportedFile>(ExportedFile{"/out/Quy trình.svg", "Quy trình.svg"});
  EXPECT_TRUE(controller.runExclusive([&] { return controller.exportFromEditor("svg"); }));
  EXPECT_EQ(ui.lastStatus().text, "Đã xuất Quy trình.svg");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Success);

  exporter.svg = fail("Không có gì để xuất.");
  EXPECT_FALSE(controller.runExclusive([&] { return controller.exportFromEditor("svg"); }));
  EXPECT_EQ(ui.lastStatus().text, "Không có gì để xuất.");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  EXPECT_EQ(host.svgExports.size(), 2u) << "nothing reached the host";

  EXPECT_EQ(events, (std::vector<std::string>{"export.error", "export.cancelled", "export.done", "export.error"}));
}

}  // namespace
}  // namespace varno::testing
