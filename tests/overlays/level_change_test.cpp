// The floating controls after the view changes level or document: nothing shown or acted on
// belongs to what the user no longer sees.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/context_pad.h"
#include "editor/overlays/editor_overlays.h"
#include "editor/overlays/inline_editors.h"
#include "editor/overlays/replace_menu.h"
#include "tests/core/editor_test_support.h"
#include "tests/model/two_plane_fixture.h"

namespace varno {
namespace {

using testing::EditorFixture;

// The collapsed subprocess Sub_1: the top level shows Start_1 -> Sub_1 -> End_1 (flows Flow_1,
// Flow_2), the inside InnerStart -> InnerTask (InnerFlow).
struct LevelFixture : EditorFixture {
  // The canvas gets the same 1200 x 800 that sync() passes as the shell, so the editor and the
  // overlays agree on the visible area.
  LevelFixture() {
    editor->setCanvasRect({0, 0, 1200, 800});
    editor->importXML(testing::twoPlaneDocument());
  }
  // Computes a new model from the editor's state at each call; a result taken earlier does not
  // follow later changes, so the tests call it again after each step.
  EditorOverlaysModel sync() { return syncEditorOverlays(*editor, {.width = 1200, .height = 800}); }
  // Every element and flow id, in model order.
  std::vector<std::string> ids() const {
    // The model holds the elements of both levels together, so comparing this list also reveals a
    // removal on the level that is not shown.
    std::vector<std::string> out;
    for (const ElementRecord& e : editor->model()->elements) out.push_back(e.id);
    for (const FlowRecord& f : editor->model()->flows) out.push_back(f.id);
    return out;
  }
};

// Each case selects something, leaves the level by one of several routes, and then tries the pad,
// the keys and the colour action on what was left behind. The last part repeats this with a stale
// selection forced into the model.
TEST(LevelChange, ThePadOfTheLevelLeftGoesAndNeitherItsDeleteNorTheKeysRemoveAnything) {
  struct Case {
    const char* reason;
    std::string level;  // drilled into before selecting
    std::vector<std::string> selected;
    std::function<void(BpmnEditor&)> leave;
  };
  // ASSERT_TRUE returns from the lambda alone, not from the test, so a failed drill is reported
  // and the checks below still run.
  const auto drillDown = [](BpmnEditor& editor) { ASSERT_TRUE(editor.drillDownSubprocess("Sub_1")); };
  const auto drillUp = [](BpmnEditor& editor) { editor.drillUp(); };
  const Case cases[] = {
      {"a task of the top level, drilling down", "", {"Start_1"}, drillDown},
      {"a flow of the top level, drilling down", "", {"Flow_2"}, drillDown},
      {"two shapes of the top level, drilling down", "", {"Start_1", "End_1"}, drillDown},
      {"the subprocess, opened from its pad",
       "",
       {"Sub_1"},
       [](BpmnEditor& editor) { EXPECT_TRUE(handleContextAction(editor, "open-subprocess").performed); }},
      {"a task inside, drilling up", "Sub_1", {"InnerTask"}, drillUp},
      {"a flow inside, drilling up", "Sub_1", {"InnerFlow"}, drillUp},
      {"two shapes inside, through the dock",
       "Sub_1",
       {"InnerStart", "InnerTask"},
       [](BpmnEditor& editor) { EXPECT_TRUE(runCommandDockAction(editor, "drillup")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    LevelFixture f;
    if (!c.level.empty()) {
      ASSERT_TRUE(f.editor->drillDownSubprocess(c.level));
    }
    // One id and several ids go through different calls, and flows as well as shapes must work
    // with the first.
    if (c.selected.size() == 1) {
      f.editor->select(c.selected[0]);
    } else {
      f.editor->setSelection(c.selected);
    }
    const std::optional<ContextPadModel> before = f.sync().contextPad;
    // Without a pad beforehand, its absence after the level change would prove nothing.
    ASSERT_TRUE(before);
    // A pad for several objects lists them in its target, while a pad for one names it in
    // contextFor; both are brought to a list to compare with the selection.
    EXPECT_EQ(before->target.kind == OverlayTarget::Kind::Multi ? before->target.ids
                                                                : std::vector{before->contextFor},
              c.selected);

    c.leave(*f.editor);
    const EditorOverlaysModel after = f.sync();
    EXPECT_FALSE(after.contextPad);
    EXPECT_FALSE(after.replaceMenu);
    EXPECT_FALSE(overlayTargetOf(*f.editor));
    EXPECT_TRUE(f.editor->selectedObjectIds().empty());

    // Taken after the level change, so the comparisons below concern only the attempted removals.
    const std::vector<std::string> all = f.ids();
    EXPECT_FALSE(handleContextAction(*f.editor, "delete").performed);
    // The shortcut reports the key as handled even though nothing is selected; the unchanged id
    // list is what shows that it removed nothing.
    EXPECT_TRUE(f.editor->handleKeyboardShortcut({.key = "Delete"}));
    EXPECT_TRUE(f.editor->handleKeyboardShortcut({.key = "x", .ctrl = true}));
    EXPECT_EQ(f.ids(), all);

    // Nor when the model's selection still names them, as an older call may have left it.
    DiagramModel& model = *f.editor->model();
    // Writing the model's fields directly goes round select() and leaves a selection of hidden
    // objects. Flows have no element record, so for Flow_2 the list stays empty and only
    // selectedId names it.
    model.selectedIds.clear();
    for (const std::string& id : c.selected)
      if (model.element(id)) model.selectedIds.push_back(id);
    model.selectedId = c.selected.back();
    EXPECT_FALSE(f.sync().contextPad);
    EXPECT_FALSE(handleContextAction(*f.editor, "delete").performed);
    // The ids are passed in explicitly here, so the refusal cannot come from an empty selection;
    // it has to depend on what the level shows.
    EXPECT_FALSE(applySelectionColor(*f.editor, c.selected, 3));
    EXPECT_TRUE(f.editor->handleKeyboardShortcut({.key = "Backspace"}));
    EXPECT_EQ(f.ids(), all);
    // Neither changing the level nor the refused actions may leave an undo step.
    EXPECT_TRUE(f.editor->history().empty());
  }
}

TEST(LevelChange, ThePadComesBackForWhatTheNewLevelShows) {
  LevelFixture f;
  f.editor->select("Start_1");
  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  // Start_1 was selected before drilling, so this makes sure the pad seen later comes from the new
  // selection.
  ASSERT_FALSE(f.sync().contextPad);
  f.editor->select("InnerTask");
  const std::optional<ContextPadModel> pad = f.sync().contextPad;
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->contextFor, "InnerTask");
  EXPECT_TRUE(handleContextAction(*f.editor, "delete").performed);
  EXPECT_EQ(f.editor->model()->element("InnerTask"), nullptr);
  // The delete reached only the object on the shown level; the one selected earlier on the top
  // level is still in the model.
  EXPECT_NE(f.editor->model()->element("Start_1"), nullptr);
}

// Opens the replace menu, style popover, create flyout and link editor together, so one drill has
// to close them all at once.
TEST(LevelChange, DrillingClosesTheMenusPopoversAndEditorsOfTheLevelLeft) {
  LevelFixture f;
  f.editor->select("Start_1");
  ASSERT_TRUE(openReplaceMenu(*f.editor, "Start_1"));
  f.editor->setActiveTool("style");
  f.editor->openCreateFlyout("event");
  ASSERT_TRUE(f.editor->openLinkEditor("End_1"));
  // All four are confirmed open first; an overlay that one of the later calls had closed would
  // make its check below meaningless.
  EditorOverlaysModel shown = f.sync();
  ASSERT_TRUE(shown.replaceMenu);
  ASSERT_TRUE(shown.stylePopover);
  ASSERT_TRUE(shown.stylePopover->colors);
  ASSERT_TRUE(shown.createFlyout);
  ASSERT_TRUE(linkEditorModel(*f.editor, 1200, 800));

  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  shown = f.sync();
  EXPECT_FALSE(shown.replaceMenu);
  EXPECT_FALSE(shown.contextPad);
  EXPECT_FALSE(shown.stylePopover);
  EXPECT_FALSE(shown.exportPopover);
  EXPECT_FALSE(shown.createFlyout);
  EXPECT_FALSE(linkEditorModel(*f.editor, 1200, 800));
  // A late row of the closed menu changes nothing.
  EXPECT_EQ(applyReplaceType(*f.editor, "Start_1", "endEvent"), nullptr);
  // Start_1 is still in the model with its old type, so the refusal rests on its not being shown
  // at this level rather than on a missing id.
  EXPECT_EQ(f.editor->model()->element("Start_1")->type, "startEvent");
  EXPECT_FALSE(openReplaceMenu(*f.editor, "Start_1"));
}

TEST(LevelChange, ARenameFieldTypedIntoIsAppliedThenClosedWhenTheLevelChanges) {
  LevelFixture f;
  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  ASSERT_TRUE(f.editor->openRenameEditor("InnerTask"));
  ASSERT_TRUE(renameFieldModel(*f.editor, 1200, 800));
  // Hands over the typed text without committing it. No later call in this test applies it, so the
  // new name can only come from the level change.
  f.editor->noteRenameText("Inspect");
  EXPECT_TRUE(runCommandDockAction(*f.editor, "drillup"));
  EXPECT_FALSE(f.editor->renameEditor());
  EXPECT_FALSE(renameFieldModel(*f.editor, 1200, 800));
  // InnerTask is hidden again by now but remains in the model, where its name can still be read.
  EXPECT_EQ(f.editor->model()->element("InnerTask")->name, "Inspect");
}

TEST(LevelChange, ImportingAnotherDocumentClosesEveryOverlay) {
  struct Case {
    const char* popover;
  };
  // Style and export are both reached by setting the active tool, which holds one value at a time,
  // so each needs a run of its own.
  for (const Case& c : {Case{"style"}, Case{"export"}}) {
    SCOPED_TRACE(c.popover);
    LevelFixture f;
    f.editor->select("Start_1");
    ASSERT_TRUE(openReplaceMenu(*f.editor, "Start_1"));
    f.editor->openCreateFlyout("task");
    f.editor->setActiveTool(c.popover);
    ASSERT_TRUE(f.editor->openLinkEditor("End_1"));
    ASSERT_TRUE(f.editor->openRenameEditor("End_1"));
    f.editor->noteRenameText("Finished");
    EditorOverlaysModel shown = f.sync();
    ASSERT_TRUE(shown.replaceMenu);
    ASSERT_TRUE(shown.createFlyout);
    // Whichever popover this run opened satisfies the check; after the import both must be gone.
    ASSERT_TRUE(shown.stylePopover || shown.exportPopover);

    // The same ids again, in a document of their own.
    f.editor->importXML(testing::twoPlaneDocument());
    // Because the new document has the same ids, an overlay that merely looked its id up in the
    // model would still find it and stay open.
    shown = f.sync();
    EXPECT_FALSE(shown.contextPad);
    EXPECT_FALSE(shown.replaceMenu);
    EXPECT_FALSE(shown.createFlyout);
    EXPECT_FALSE(shown.stylePopover);
    EXPECT_FALSE(shown.exportPopover);
    EXPECT_FALSE(renameFieldModel(*f.editor, 1200, 800));
    EXPECT_FALSE(linkEditorModel(*f.editor, 1200, 800));
    // The docks stay.
    EXPECT_TRUE(shown.palette);
    EXPECT_EQ(shown.dock.buttons.size(), 8u);
  }
}

}  // namespace
}  // namespace varno
