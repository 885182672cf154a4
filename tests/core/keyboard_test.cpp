// The editor's keyboard shortcuts and cutting the selection.

#include <gtest/gtest.h>

#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::EventRecorder;
using testing::PointerFixture;

// Meta and fromTextField are not parameters, so a test that needs them sets them on the returned
// value.
KeyInput key(std::string name, bool ctrl = false, bool shift = false) {
  KeyInput input;
  input.key = std::move(name);
  input.ctrl = ctrl;
  input.shift = shift;
  return input;
}

// Two tasks joined by a flow.
std::unique_ptr<DiagramModel> twoTasks() {
  auto model = std::make_unique<DiagramModel>();
  // The tasks span x 100 to 200 and 400 to 500, so the flow crosses a 200 wide gap. The tests
  // below count on this order: elements[0] is the source task and flows[0] is the only flow.
  const std::string a = addElement(*model, "task", {100, 100, 100, 80});
  const std::string b = addElement(*model, "task", {400, 100, 100, 80});
  addFlow(*model, a, b);
  return model;
}

TEST(Keyboard, ShortcutsAreReadWithoutRegardToCaseAndWithCtrlOrMeta) {
  struct Case {
    KeyInput key;
    KeyShortcut shortcut;
  };
  KeyInput metaZ = key("z");
  metaZ.meta = true;
  // Ctrl or meta turns a letter into a command, and shift turns Ctrl+Z from undo into redo. The
  // last three rows are the negatives: a bare "z" or "x" must stay ordinary typing, and Ctrl with
  // an unbound letter gives None.
  const Case cases[] = {
      {key("Escape"), KeyShortcut::Escape},      {key("Delete"), KeyShortcut::Delete},
      {key("Backspace"), KeyShortcut::Delete},   {key("z", true), KeyShortcut::Undo},
      {key("Z", true), KeyShortcut::Undo},       {metaZ, KeyShortcut::Undo},
      {key("Z", true, true), KeyShortcut::Redo}, {key("y", true), KeyShortcut::Redo},
      {key("X", true), KeyShortcut::Cut},        {key("z"), KeyShortcut::None},
      {key("x"), KeyShortcut::None},             {key("a", true), KeyShortcut::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.key);
    EXPECT_EQ(keyShortcutOf(c.key), c.shortcut);
  }
}

TEST(Keyboard, DeleteUndoAndRedoInEditModeOnly) {
  PointerFixture f(twoTasks());
  // The id is copied out because the record it comes from goes away when the task is deleted.
  const std::string task = f.model().elements[0].id;
  f.editor->select(task);
  EventRecorder events(f.editor->eventBus(), {"selection.deleted", "selection.delete"});

  // Typed into a text field, the key is not the editor's.
  KeyInput typed = key("Delete");
  // The task is already selected here, so the refusal can only come from this flag and not from an
  // empty selection.
  typed.fromTextField = true;
  EXPECT_FALSE(f.editor->handleKeyboardShortcut(typed));
  EXPECT_TRUE(f.model().element(task));

  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("Backspace")));
  EXPECT_FALSE(f.model().element(task));
  EXPECT_TRUE(f.model().flows.empty());  // the task's flow goes with it
  // One deletion fires both names, in this order, yet leaves a single history entry.
  EXPECT_EQ(events.names(), (std::vector<std::string>{"selection.deleted", "selection.delete"}));
  ASSERT_EQ(f.editor->history().size(), 1u);

  // Nothing selected: the key is still the editor's, and nothing happens.
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("Delete")));
  EXPECT_EQ(f.editor->history().size(), 1u);

  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("z", true)));
  EXPECT_TRUE(f.model().element(task));
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("y", true)));
  EXPECT_FALSE(f.model().element(task));
  // This second undo is needed so that Ctrl+Shift+Z has something to redo; the Ctrl+Y above
  // already used up the first undone step.
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("z", true)));
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("Z", true, true)));
  EXPECT_FALSE(f.model().element(task));

  // The same key with a task selected, but with the fixture's second argument false: the key is
  // refused and both tasks stay.
  PointerFixture viewer(twoTasks(), false);
  viewer.editor->select(viewer.model().elements[0].id);
  EXPECT_FALSE(viewer.editor->handleKeyboardShortcut(key("Delete")));
  EXPECT_EQ(viewer.model().elements.size(), 2u);
}

TEST(Keyboard, CtrlXOnAFlowCutsOnlyThatFlowAsOneUndoStep) {
  PointerFixture f(twoTasks());
  const std::string flow = f.model().flows[0].id;
  f.editor->select(flow);
  EventRecorder events(f.editor->eventBus(), {"selection.deleted", "selection.cut"});
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("x", true)));
  EXPECT_TRUE(f.model().flows.empty());
  // Both end tasks must survive, since cutting a flow does not reach the elements it joins.
  EXPECT_EQ(f.model().elements.size(), 2u);
  EXPECT_EQ(events.names(), (std::vector<std::string>{"selection.deleted", "selection.cut"}));
  ASSERT_EQ(f.editor->history().size(), 1u);
  f.editor->undo();
  EXPECT_TRUE(f.model().flow(flow));
  // With nothing selected a cut request is left to the platform.
  f.editor->clearSelection();
  // An empty selection gives false here, unlike the Delete key, which still returns true when
  // there is nothing to delete.
  EXPECT_FALSE(f.editor->handleCutEvent());
  EXPECT_FALSE(f.editor->cutSelection());
}

TEST(Keyboard, EscapeReturnsToSelectAndForgetsTheConnectSourceAndTheArmedShape) {
  PointerFixture f(twoTasks());
  f.editor->setActiveTool("connect");
  f.editor->handleGlobalConnectElement(f.model().elements[0].id);
  // Asserted first, as the empty source id after Escape would prove nothing if no source had been
  // set.
  ASSERT_FALSE(f.editor->globalConnectSourceId().empty());
  f.editor->setActiveTool("style");
  // Choosing the style tool has opened the popover, so one Escape has three things to undo: the
  // tool, the connect source and the popover.
  ASSERT_TRUE(f.editor->commandPopover());
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("Escape")));
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_TRUE(f.editor->globalConnectSourceId().empty());
  EXPECT_FALSE(f.editor->commandPopover());

  CreateToolDescriptor task;
  task.type = "task";
  // An armed shape is a separate state from the connect source, so it gets its own Escape.
  f.editor->armCreateTool(task);
  EXPECT_TRUE(f.editor->handleKeyboardShortcut(key("Escape")));
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_FALSE(f.editor->createToolDescriptor());
}

}  // namespace
}  // namespace varno
