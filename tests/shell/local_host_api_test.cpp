// The controller over the real host library: files on disk, scripted dialogs, the handover of
// a later launch.

#include "shell/local_host_api.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_test_support.h"
#include "host/startup.h"
#include "shell/shell_startup.h"
#include "shell/texts.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

// Member order matters: host is built from store and dialogs, and controller from area, ui, host,
// exporter and scheduler, so each must be declared before its user. The host's callbacks capture
// this, so a Desktop has to stay where it was built.
struct Desktop {
  TempDir dir;
  DocumentStore store;
  ScriptedDialogs dialogs;
  // Stays -1 until the host asks to exit, which tells "never asked" apart from exit code 0.
  int exitCode = -1;
  std::vector<std::string> browsed;
  LocalHostApi host{store, dialogs,
                    LocalHostFacilities{[this](int code) { exitCode = code; },
                                        [this](std::string_view url) {
                                          browsed.emplace_back(url);
                                          return true;
                                        },
                                        "0.1.0-beta.1"}};
  HostArea area;
  FakeUi ui;
  FakeExporter exporter;
  ManualScheduler scheduler;
  DocumentController controller{area, ui, host, exporter, scheduler};

  // Adds a task, then runs the queued work, so state().dirty is up to date when this returns.
  void edit() {
    ShapeDescriptor task;
    task.type = "task";
    controller.modeler().modeling().createShape(task, Point{500, 300});
    scheduler.runAll();
  }
};

TEST(LocalHostApi, TheDocumentLifecycleOnDisk) {
#ifdef _WIN32
  GTEST_SKIP() << "compares with std::filesystem::canonical, whose form differs from the backend's verbatim \\\\?\\ form";
#endif
  Desktop d;
  const std::string original = d.dir.file("Quy trình.bpmn");
  write_file(original, bpmnWithTask("Duyệt"));
  // The file name is relative and is resolved against the folder passed last. The intake has to
  // come before startShell, which picks up the file waiting in the store.
  run_command_line_intake(d.store, {"Quy trình.bpmn"}, d.dir.path().string());

  ASSERT_TRUE(startShell(d.ui, d.controller, d.host));
  d.scheduler.runAll();
  EXPECT_EQ(d.ui.lastStatus().text, "Đã mở Quy trình.bpmn");
  EXPECT_EQ(d.controller.state().path, std::filesystem::canonical(original).string());
  ASSERT_TRUE(d.controller.state().grantId);
  EXPECT_FALSE(d.controller.state().dirty);
  EXPECT_EQ(d.ui.version, "0.1.0-beta.1");

  d.edit();
  ASSERT_TRUE(d.controller.state().dirty);
  EXPECT_EQ(windowTitle(d.ui.shown()), "*Quy trình.bpmn — Varno BPMN");
  d.ui.click("save-button");
  // The file must hold exactly what the editor writes now, so the new task is in it and not just
  // the text first read from disk.
  EXPECT_EQ(read_file(original), d.controller.modeler().saveXML().xml);
  EXPECT_FALSE(d.controller.state().dirty);
  EXPECT_EQ(windowTitle(d.ui.shown()), "Quy trình.bpmn — Varno BPMN");
  EXPECT_FALSE(d.dir.has_temporary_file());

  // Save As to a name typed without extension; Save then writes the new file.
  d.dialogs.answers = {ScriptedDialogs::local(d.dir.file("Bản sao"))};
  // The scripted answer "Bản sao" has no extension, and the host completes it to "Bản sao.bpmn",
  // which then becomes the document's path.
  d.ui.click("save-as-button");
  EXPECT_EQ(d.dialogs.offered_names.back(), "Quy trình.bpmn");
  const std::string copy = d.dir.file("Bản sao.bpmn");
  EXPECT_EQ(d.ui.lastStatus().text, "Đã lưu Bản sao.bpmn");
  EXPECT_EQ(d.controller.state().path, std::filesystem::canonical(copy).string());
  d.edit();
  // Taken after another edit, so the editor's text now differs from the original file. If Save
  // still wrote to the old path, the comparison below would show it.
  const std::string beforeSecondSave = read_file(original);
  d.ui.click("save-button");
  EXPECT_EQ(read_file(copy), d.controller.modeler().saveXML().xml);
  EXPECT_EQ(read_file(original), beforeSecondSave);

  // Exports through the save dialog.
  d.dialogs.answers = {ScriptedDialogs::local(d.dir.file("hinh.svg")),
                       ScriptedDialogs::local(d.dir.file("hinh"))};
  // The two scripted answers are used in order: this click takes "hinh.svg" and the PNG click
  // takes "hinh", which gains ".png".
  d.ui.click("export-svg-button");
  EXPECT_EQ(d.dialogs.offered_names.back(), "Bản sao.svg");
  EXPECT_EQ(read_file(d.dir.file("hinh.svg")), *d.exporter.svg);
  d.ui.click("export-png-button");
  EXPECT_EQ(d.ui.lastStatus().text, "Đã xuất hinh.png");
  // The expected bytes are the eight-byte PNG signature. It contains no zero byte, so building the
  // string from a literal keeps its full length.
  EXPECT_EQ(read_file(d.dir.file("hinh.png")), std::string("\x89PNG\r\n\x1a\n"));

  // A failing save leaves the document unsaved with the host's message.
  d.edit();
  // With its folder gone the document's path can no longer be written, which forces the save to
  // fail.
  std::filesystem::remove_all(d.dir.path());
  d.ui.click("save-button");
  EXPECT_TRUE(d.controller.state().dirty);
  EXPECT_EQ(d.ui.lastStatus().tone, StatusTone::Error);
  EXPECT_NE(d.ui.lastStatus().text, shell_text::kSaveFailed) << "the host says what went wrong";
}

TEST(LocalHostApi, ALaterLaunchHandsItsFileToTheRunningWindow) {
  Desktop d;
  write_file(d.dir.file("early.bpmn"), bpmnWithTask("early"));
  write_file(d.dir.file("late.bpmn"), bpmnWithTask("late"));
  int broughtToFront = 0;
  const auto bringToFront = [&] { ++broughtToFront; };
  // Both launches arrive before startShell, so their outcomes must be kept until the window is
  // ready: one file to open and one failure to report.
  handle_second_instance(d.store, d.host.events(), {"early.bpmn"}, d.dir.path().string(), bringToFront);
  handle_second_instance(d.store, d.host.events(), {"missing.bpmn"}, d.dir.path().string(), bringToFront);
  ASSERT_TRUE(startShell(d.ui, d.controller, d.host));
  d.scheduler.runAll();
  EXPECT_EQ(d.controller.state().displayName, "early.bpmn");
  bool reported = false;
  // Looks through every status line, because the message about opening early.bpmn may come after
  // the failure and be the last one.
  for (const StatusLine& line : d.ui.statuses) reported |= line.text == shell_text::kStartupHandoverFailed;
  EXPECT_TRUE(reported);

  handle_second_instance(d.store, d.host.events(), {"late.bpmn"}, d.dir.path().string(), bringToFront);
  d.scheduler.runAll();
  EXPECT_EQ(d.controller.state().displayName, "late.bpmn");
  EXPECT_EQ(firstTaskName(d.controller), "late");
  // The window is already running, so the failure is reported at once, without running the
  // scheduler, and with a different message from the one used at startup.
  handle_second_instance(d.store, d.host.events(), {"missing.bpmn"}, d.dir.path().string(), bringToFront);
  EXPECT_EQ(d.ui.lastStatus().text, shell_text::kHandedOverFileFailed);
  // Two launches before the start and two after it; the two naming a missing file bring the window
  // forward as well.
  EXPECT_EQ(broughtToFront, 4);
}

TEST(LocalHostApi, QuittingAndLinksGoThroughTheHostFacilities) {
  Desktop d;
  ASSERT_TRUE(startShell(d.ui, d.controller, d.host));
  EXPECT_EQ(
      d.controller.handleLinkClick({LinkElement{"https://tools.varno.dev:8443/x", false, std::nullopt}}),
      LinkClick::Opened);
  EXPECT_EQ(d.browsed, (std::vector<std::string>{"https://tools.varno.dev:8443/x"}));
  // Calls the host directly, past the controller's own link handling, to show that a plain http
  // address is refused there too.
  EXPECT_FALSE(d.host.open_url("http://varno.dev/")) << "the host keeps its own allow-list";
  // The first request is answered false while the host is asked to exit with code 0; the request
  // that follows is let through. The document has no unsaved changes, so no question comes in
  // between.
  EXPECT_FALSE(d.controller.handleCloseRequest());
  EXPECT_EQ(d.exitCode, 0);
  EXPECT_TRUE(d.controller.handleCloseRequest());
}

// Opening a real file is clean right away, even where the editor writes it differently.
TEST(LocalHostApi, RealFilesOpenWithoutTheUnsavedMark) {
#ifdef _WIN32
  GTEST_SKIP() << "the shared fixtures folder is a POSIX path, which the Windows path rules refuse as not absolute";
#endif
  const std::filesystem::path folder =
      std::filesystem::path(VARNO_SHARED_DIR) / "fixtures" / "miwg" / "reference";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "shared fixtures not found at " << folder;
  Desktop d;
  ASSERT_TRUE(startShell(d.ui, d.controller, d.host));
  int opened = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".bpmn") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // Replaced for each file, so an answer left unused by one round cannot be taken by the next.
    d.dialogs.answers = {ScriptedDialogs::local(entry.path().string())};
    EXPECT_TRUE(d.controller.runCommand(DocumentCommand::Open)) << d.ui.lastStatus().text;
    // The queued check must run before dirty is read, or a mark set late would go unnoticed.
    d.scheduler.runAll();
    EXPECT_FALSE(d.controller.state().dirty);
    EXPECT_EQ(d.ui.lastStatus().text,
              shell_text::openedStatus(entry.path().filename().string(), d.controller.state().readOnly));
    ++opened;
  }
  // Without this, a folder holding no .bpmn files would pass without testing anything.
  EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace varno::testing
