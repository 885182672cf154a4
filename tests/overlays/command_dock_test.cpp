/*
 * Checks the command dock and the export popover through their models and through the functions
 * that run their actions, without drawing anything. The models are built from the editor's current
 * state on request, so a test changes the editor and then asks for a new model. Exports go through
 * a scripted file chooser that keeps the output in memory, which lets the tests follow a click
 * from the suggested file name to the written data and the events. The expected rectangles of
 * buttons and rows are relative to their own panel, while the panel's rectangle is relative to the
 * shell.
 */
#include "editor/overlays/command_dock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/core/bpmn_editor.h"
#include "editor/render/icons.h"
#include "editor/core/modeling.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::EventRecorder;

// A chosen file that keeps what is written into it.
struct MemoryFile : ExportFile {
  // Points into the chooser that made this file and is not owned, so the chooser must outlive the
  // file.
  std::string* out;
  explicit MemoryFile(std::string* target) : out(target) {}
  std::string name() const override { return "chosen.svg"; }
  // A write replaces what was there and does not append, so the target holds the data of the
  // latest call.
  std::optional<ExportStepFailure> write(std::string_view data) override {
    *out = std::string(data);
    return std::nullopt;
  }
};

// A chooser that answers with a memory file, or a cancellation; it remembers what it offered.
struct ScriptedChooser : SaveFileChooser {
  bool cancel = false;
  std::string written;
  std::string suggested;
  ExportFileType type;
  // The offer is recorded before the cancel check, so a test can also inspect what a cancelled
  // export suggested. The default answer stands for a cancellation, and a chosen file is handed
  // over with its ownership.
  ChooserAnswer chooseFile(std::string_view suggestedName, const ExportFileType& fileType) override {
    suggested = std::string(suggestedName);
    type = fileType;
    if (cancel) return {};
    return {ChooserOutcome::Chosen, std::make_unique<MemoryFile>(&written), {}};
  }
};

// An edit-mode editor showing startEvent_1 -> task_1 -> endEvent_1 and a subprocess.
struct DockFixture : EditorFixture {
  DockFixture() {
    auto model = testing::smallProcess();
    // The subprocess is added, and its id kept, before the model is moved into the editor;
    // afterwards the local pointer is empty.
    subprocess = testing::addElement(*model, "subProcess", {500, 80, 200, 120});
    editor->setCanvasRect({0, 0, 1000, 600});
    editor->importModel(std::move(model));
  }
  // Builds a new dock on each call, so the flags reflect the editor at that moment. They come in
  // button order, which puts undo first and drillup last.
  std::vector<bool> disabled() {
    std::vector<bool> out;
    for (const IconButtonModel& b : commandDockModel(*editor, 1000, 600, 1360).buttons)
      out.push_back(b.disabled);
    return out;
  }
  std::string subprocess;
};

TEST(CommandDock, HasTheEightCommandsInOrder) {
  DockFixture f;
  const CommandDockModel dock = commandDockModel(*f.editor, 1000, 600, 1360);
  EXPECT_EQ(dock.kind, "command-dock");
  EXPECT_EQ(dock.className, "varno-bpmn-command-dock");
  EXPECT_EQ(dock.role, "toolbar");
  EXPECT_EQ(dock.accessibleName, "Diagram commands");
  EXPECT_EQ(dock.groupName, "Diagram commands");
  std::vector<std::string> actions, labels;
  for (const IconButtonModel& b : dock.buttons) {
    actions.push_back(b.action);
    labels.push_back(b.label);
    // The dock only names its icons, so this catches a name that has no icon behind it.
    EXPECT_NE(findIcon(b.icon), nullptr) << b.icon;
    EXPECT_EQ(b.classes, "varno-bpmn-icon-button");
  }
  EXPECT_THAT(actions, ElementsAre("undo", "redo", "zoom-out", "zoom-in", "fit", "export-svg", "export-png",
                                   "drillup"));
  EXPECT_THAT(labels, ElementsAre("Undo", "Redo", "Zoom out", "Zoom in", "Fit diagram", "Export SVG",
                                  "Export PNG", "Back from subprocess"));
}

TEST(CommandDock, SitsTopRightInOneRowOrBottomRightWrappedWhenNarrow) {
  DockFixture f;
  // The buttons shrink or grow by window width, while the position and the wrapping follow from
  // the shell's size.
  struct Case {
    const char* reason;
    double shellWidth, shellHeight, windowWidth;
    Bounds rect;
    Bounds lastButton;
  };
  // 8 buttons of 34 with 4 px gaps, 5 px padding and a 1 px border: 312 x 46.
  const Case cases[] = {
      {"wide window: 12 px from the top and right", 1000, 600, 1360, {676, 12, 312, 46}, {272, 6, 34, 34}},
      {"narrow window: 42 px buttons, 10 from the right, 60 from the bottom",
       600,
       500,
       600,
       {214, 386, 376, 54},
       {328, 6, 42, 42}},
      {"narrow shell: the buttons wrap into rows", 300, 500, 300, {52, 340, 238, 100}, {98, 52, 42, 42}},
      {"639 px is narrow", 1000, 600, 639, {614, 486, 376, 54}, {328, 6, 42, 42}},
      {"640 px is not", 1000, 600, 640, {676, 12, 312, 46}, {272, 6, 34, 34}},
  };
  // Wide: x is 1000 - 12 - 312 = 676, and the last button starts at 6 + 7 * (34 + 4) = 272.
  // Narrow: the width is 8 * 42 + 7 * 4 + 12 = 376, so x is 600 - 10 - 376 = 214 and y is 500 - 60
  // - 54 = 386. In the 300 px shell five buttons fit a row, 5 * 42 + 4 * 4 + 12 = 238, and the
  // eighth is the third of the second row, at 6 + 2 * 46 = 98.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const CommandDockModel dock = commandDockModel(*f.editor, c.shellWidth, c.shellHeight, c.windowWidth);
    EXPECT_EQ(dock.rect, c.rect);
    EXPECT_EQ(dock.buttons.front().rect.x, 6);
    EXPECT_EQ(dock.buttons.back().rect, c.lastButton);
  }
}

TEST(CommandDock, DisablesUndoRedoAndDrillUpWhenTheyHaveNothingToDo) {
  DockFixture f;
  // undo, redo, zoom-out, zoom-in, fit, export-svg, export-png, drillup
  EXPECT_THAT(f.disabled(), ElementsAre(true, true, false, false, false, false, false, true));
  // A command whose button is disabled reports false instead of acting, so callers can run it
  // without checking first.
  EXPECT_FALSE(runCommandDockAction(*f.editor, "undo"));
  EXPECT_FALSE(runCommandDockAction(*f.editor, "redo"));

  f.editor->modeling().setColor("task_1", ColorPatch{.fill = "#ff0000"});
  EXPECT_THAT(f.disabled(), ElementsAre(false, true, false, false, false, false, false, true));
  EXPECT_TRUE(runCommandDockAction(*f.editor, "undo"));
  EXPECT_EQ(f.editor->model()->element("task_1")->colors.fill, "");
  // Undo empties its own side and fills the other: undo is disabled again and redo becomes
  // available.
  EXPECT_THAT(f.disabled(), ElementsAre(true, false, false, false, false, false, false, true));
  EXPECT_TRUE(runCommandDockAction(*f.editor, "redo"));
  EXPECT_EQ(f.editor->model()->element("task_1")->colors.fill, "#ff0000");
}

TEST(CommandDock, ZoomAndFitButtonsChangeTheView) {
  DockFixture f;
  // Taken right after the import, as the view that "fit" has to bring back.
  const Bounds fitted = f.editor->viewBox();
  EXPECT_TRUE(runCommandDockAction(*f.editor, "zoom-in"));
  EXPECT_DOUBLE_EQ(f.editor->scale(), 1.2);
  EXPECT_TRUE(runCommandDockAction(*f.editor, "zoom-out"));
  EXPECT_TRUE(runCommandDockAction(*f.editor, "zoom-out"));
  // From 1.2 one step out gives 1 and the next gives 1 / 1.2, about 0.833. Repeated multiplying
  // and dividing can leave a rounding error, hence the tolerance.
  EXPECT_NEAR(f.editor->scale(), 1 / 1.2, 1e-12);
  // The wheel shifts the view while the scale is already off, so "fit" must restore both position
  // and scale.
  f.editor->handleWheel({.deltaX = 40, .deltaY = 30});
  EXPECT_NE(f.editor->viewBox(), fitted);
  EXPECT_TRUE(runCommandDockAction(*f.editor, "fit"));
  EXPECT_EQ(f.editor->scale(), 1);
  EXPECT_EQ(f.editor->viewBox(), fitted);
  EXPECT_FALSE(runCommandDockAction(*f.editor, "no-such-action"));
}

TEST(CommandDock, DrillUpReturnsToTheTopLevelOnlyWhenDrilledDown) {
  DockFixture f;
  EventRecorder events(f.editor->eventBus(), {"subprocess.drillup"});
  // At the top level there is nothing to return to: the action reports false and emits no event.
  EXPECT_FALSE(runCommandDockAction(*f.editor, "drillup"));
  EXPECT_TRUE(events.entries.empty());
  ASSERT_TRUE(f.editor->drillDownSubprocess(f.subprocess));
  EXPECT_FALSE(f.disabled().back());
  EXPECT_TRUE(runCommandDockAction(*f.editor, "drillup"));
  // An empty parent id means the top level is shown.
  EXPECT_EQ(f.editor->model()->drilldownParent, "");
  EXPECT_THAT(events.names(), ElementsAre("subprocess.drillup"));
  EXPECT_TRUE(f.disabled().back());
}

TEST(CommandDock, ExportButtonsSaveThroughTheChooser) {
  DockFixture f;
  ScriptedChooser chooser;
  EventRecorder events(f.editor->eventBus(), {"export.done", "export.cancelled"});
  EXPECT_TRUE(runCommandDockAction(*f.editor, "export-svg", {.chooser = &chooser}));
  EXPECT_EQ(chooser.suggested, "varno-bpmn.svg");
  EXPECT_EQ(chooser.type.extension, ".svg");
  EXPECT_THAT(chooser.written, ::testing::StartsWith("<svg"));
  EXPECT_THAT(chooser.written, ::testing::HasSubstr("task_1"));

  chooser.cancel = true;
  // A cancelled export counts as not performed, but it still sends its own event. The suggested
  // name takes its extension from the action, .png here.
  EXPECT_FALSE(runCommandDockAction(*f.editor, "export-png", {.chooser = &chooser}));
  EXPECT_EQ(chooser.suggested, "varno-bpmn.png");
  EXPECT_THAT(events.names(), ElementsAre("export.done", "export.cancelled"));
}

TEST(ExportPopover, ShowsWhileTheCommandPopoverIsExport) {
  DockFixture f;
  // The popover is anchored to the dock, so it needs the dock's rectangle for the same shell size.
  const Bounds dock = commandDockModel(*f.editor, 1000, 600, 1360).rect;
  EXPECT_FALSE(exportPopoverModel(*f.editor, 1000, 600, dock));
  // "export" passed as a tool opens the popover; without it the model is empty.
  f.editor->setActiveTool("export");
  const std::optional<ExportPopoverModel> popover = exportPopoverModel(*f.editor, 1000, 600, dock);
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->kind, "command-popover");
  EXPECT_EQ(popover->classes,
            "varno-bpmn-popover varno-bpmn-create-flyout varno-bpmn-command-popover is-export");
  EXPECT_EQ(popover->role, "dialog");
  EXPECT_EQ(popover->accessibleName, "Export diagram");
  EXPECT_EQ(popover->title, "Export diagram");
  EXPECT_EQ(popover->fieldLabel, "File name");
  EXPECT_EQ(popover->fieldAccessibleName, "Export file name");
  EXPECT_EQ(popover->fieldClass, "varno-bpmn-export-name-field");
  EXPECT_EQ(popover->placeholder, "varno-bpmn");
  EXPECT_EQ(popover->fieldValue, "varno-bpmn");
  ASSERT_EQ(popover->rows.size(), 2u);
  EXPECT_EQ(popover->rows[0].value, "export-svg");
  EXPECT_EQ(popover->rows[0].label, "Save SVG...");
  EXPECT_EQ(popover->rows[1].value, "export-png");
  EXPECT_EQ(popover->rows[1].label, "Save PNG...");
  // 300 px wide, below the top-right dock (its sides leave no room), 7 px under it.
  EXPECT_EQ(popover->rect.width, 300);
  // With the dock at {676, 12, 312, 46} this gives y = 12 + 46 + 7 = 65, and x = 832 - 150 = 682
  // centres the popover under it.
  EXPECT_EQ(popover->rect.y, dock.bottom() + 7);
  EXPECT_EQ(popover->rect.x, dock.centerX() - 150);
  // Row rectangles are measured from the popover's corner, so they are compared with its height
  // and not with its bottom edge.
  EXPECT_LE(popover->rows[1].rect.bottom(), popover->rect.height);
  // The right edge, 682 + 300 = 982, stays within the 8 px margin that ends at 992.
  EXPECT_FALSE(exportPopoverModel(*f.editor, 1000, 600, dock)->rect.right() > 1000 - 8);
}

TEST(ExportPopover, FieldEditsStoreTheCleanedName) {
  DockFixture f;
  struct Case {
    std::string_view typed, stored;
  };
  // A colon becomes a dash, the .svg ending is dropped, accented letters and inner spaces stay,
  // and a blank name falls back to the default.
  const Case cases[] = {
      {"Quy trình: bán hàng.svg", "Quy trình- bán hàng"}, {"   ", "varno-bpmn"}, {"plan", "plan"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(storeExportFieldText(*f.editor, c.typed), c.stored);
    EXPECT_EQ(f.editor->exportFilename(), c.stored);
  }
}

TEST(ExportPopover, RowsExportWithTheFieldTextAndCloseThePopoverOnSuccess) {
  DockFixture f;
  ScriptedChooser chooser;
  // Chosen first so that there is a tool to find again once the popover has closed.
  f.editor->setActiveTool("hand");
  f.editor->setActiveTool("export");
  chooser.cancel = true;
  EXPECT_FALSE(runExportPopoverRow(*f.editor, "export-svg", "plan.svg", {.chooser = &chooser}));
  // The typed name already ends in .svg, and the extension is not added twice.
  EXPECT_EQ(chooser.suggested, "plan.svg");
  EXPECT_EQ(f.editor->commandPopover(), "export");  // a cancelled export keeps it open

  chooser.cancel = false;
  EXPECT_TRUE(runExportPopoverRow(*f.editor, "export-svg", "plan", {.chooser = &chooser}));
  EXPECT_FALSE(f.editor->commandPopover());
  EXPECT_EQ(f.editor->getActiveTool(), "hand");
  // The typed name is kept for the next export, without its extension.
  EXPECT_EQ(f.editor->exportFilename(), "plan");
  // An unknown row is refused, even with a chooser that would answer.
  EXPECT_FALSE(runExportPopoverRow(*f.editor, "export-pdf", "plan", {.chooser = &chooser}));
}

TEST(ExportPopover, ClosingKeepsTheToolAndTheArmedShape) {
  DockFixture f;
  ToolOptions options;
  // The descriptor has to exist before its type can be set through the optional.
  options.descriptor = CreateToolDescriptor{};
  options.descriptor->type = "userTask";
  f.editor->setActiveTool("create", options);
  f.editor->setActiveTool("export");
  closeCommandPopover(*f.editor);
  EXPECT_FALSE(f.editor->commandPopover());
  EXPECT_EQ(f.editor->getActiveTool(), "create");
  // Opening and closing the popover must not disarm the create tool: the user can place the
  // userTask chosen before.
  ASSERT_TRUE(f.editor->createToolDescriptor());
  EXPECT_EQ(f.editor->createToolDescriptor()->type, "userTask");
}

}  // namespace
}  // namespace varno
