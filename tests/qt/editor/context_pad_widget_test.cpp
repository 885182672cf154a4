/*
 * Checks the controls that float over the canvas: the pad beside a selected element, its colour
 * swatches, the menu for changing a type and the palette's flyout. Events are sent straight to the
 * buttons, and the effect is read from the editor's model, selection, tool and history. The canvas
 * owns the choice of what is shown: its accessors return null while a control is closed, and the
 * pad and the type menu take turns. Pointers to these controls are therefore looked up again after
 * an action that may close or replace them.
 */
#include "editor/qt/context_pad_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>

#include "canvas_test_support.h"
#include "editor/qt/color_panel_widget.h"
#include "editor/qt/dock_palette_widget.h"
#include "editor/qt/menu_popover_widget.h"
#include "editor/qt/overlay_buttons.h"

namespace varno {
namespace {

using testing::CanvasFixture;
using ::testing::ElementsAre;

std::vector<std::string> actionsOf(const ContextPadWidget& pad) {
  std::vector<std::string> out;
  for (OverlayIconButton* button : pad.buttons()) out.push_back(button->action());
  return out;
}

// Returns copies of the ids in model order, so the list stays usable after later edits.
std::vector<std::string> idsOfType(const BpmnEditor& editor, std::string_view type) {
  std::vector<std::string> out;
  for (const ElementRecord& element : editor.model()->elements)
    if (element.type == type) out.push_back(element.id);
  return out;
}

// Selects and lets the canvas catch up with the editor.
void select(CanvasFixture& f, const std::string& id) {
  f.editor->select(id);
  QApplication::processEvents();
}

// Sends press and release to the button itself, at its own centre. Callers look the button up anew
// for each click, because a click may take its pad or menu away.
void clickButton(QAbstractButton* button) {
  const QPointF centre(button->rect().center());
  testing::sendMouse(*button, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  testing::sendMouse(*button, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// Sends the press without a release, so the target is not touched again after a key that closes
// the menu or pad it belongs to.
void pressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

// The result is in the canvas's own pixels, not those of the screen. The pad's geometry() is
// compared in the same system, so the two can be tested for overlap.
QRect screenRectOf(CanvasFixture& f, const std::string& id) {
  const Bounds& b = f.editor->model()->element(id)->bounds;
  return f.canvas.viewTransform().mapRect(QRectF(b.x, b.y, b.width, b.height)).toAlignedRect();
}

TEST(ContextPadWidget, ASelectedTaskGetsItsGroupsAndColoursBesideIt) {
  CanvasFixture f;
  EXPECT_EQ(f.canvas.contextPad(), nullptr);
  select(f, "TaskA");
  ContextPadWidget* pad = f.canvas.contextPad();
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->accessibleName(), "BPMN object actions");
  EXPECT_EQ(pad->property("contextFor").toString(), "TaskA");
  EXPECT_THAT(actionsOf(*pad), ElementsAre("connect", "create-space", "remove-space", "append-task", "append-gateway",
                                           "append-intermediate", "append-end", "append-note", "replace", "delete"));
  ASSERT_EQ(pad->groups().size(), 3u);
  EXPECT_EQ(pad->groups()[2]->accessibleName(), "Actions 3");
  EXPECT_EQ(pad->button("append-gateway")->toolTip(), "Append exclusive gateway");
  ASSERT_NE(pad->colorPanel(), nullptr);
  ASSERT_EQ(pad->colorPanel()->swatches().size(), 6u);
  EXPECT_EQ(pad->colorPanel()->swatches()[0]->accessibleName(), "Apply color 1");
  EXPECT_FALSE(pad->geometry().intersects(screenRectOf(f, "TaskA")));
  EXPECT_TRUE(f.canvas.rect().contains(pad->geometry()));

  // A flow gets its own actions and no colours; the pad goes with the selection.
  select(f, "F2");
  // The pad is fetched again because the former pointer may belong to one that the new selection
  // has replaced.
  pad = f.canvas.contextPad();
  ASSERT_NE(pad, nullptr);
  EXPECT_THAT(actionsOf(*pad), ElementsAre("insert-task", "insert-gateway", "insert-event", "set-default-flow", "delete"));
  EXPECT_EQ(pad->colorPanel(), nullptr);
  f.editor->clearSelection();
  QApplication::processEvents();
  EXPECT_EQ(f.canvas.contextPad(), nullptr);
}

TEST(ContextPadWidget, ButtonsAppendRecolourAndReplaceEachAsOneStep) {
  CanvasFixture f;
  select(f, "TaskB");
  // The expected length is raised by ++steps with each edit, so an action recorded as two steps,
  // or as none, fails at its own check.
  std::size_t steps = f.editor->history().size();
  const std::size_t elements = f.editor->model()->elements.size();
  clickButton(f.canvas.contextPad()->button("append-note"));
  EXPECT_EQ(f.editor->model()->elements.size(), elements + 1);
  ASSERT_EQ(idsOfType(*f.editor, "textAnnotation").size(), 1u);
  EXPECT_EQ(f.editor->history().size(), ++steps);

  // TaskB is selected again, because the append may have moved the selection to the new note.
  select(f, "TaskB");
  clickButton(f.canvas.contextPad()->colorPanel()->swatches()[1]);
  EXPECT_EQ(f.editor->model()->element("TaskB")->colors.stroke, "#0f8f6f");
  EXPECT_EQ(f.editor->history().size(), ++steps);

  // "Change type" shows the menu instead of the pad; a row changes the type and brings the pad back.
  clickButton(f.canvas.contextPad()->button("replace"));
  MenuPopoverWidget* menu = f.canvas.replaceMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(f.canvas.contextPad(), nullptr);
  EXPECT_EQ(menu->accessibleName(), "Change BPMN type");
  EXPECT_EQ(menu->title()->text(), "Change type");
  ASSERT_NE(menu->row("serviceTask"), nullptr);
  EXPECT_EQ(menu->row("task"), nullptr);
  clickButton(menu->row("serviceTask"));
  EXPECT_EQ(f.editor->model()->element("TaskB")->type, "serviceTask");
  EXPECT_EQ(f.editor->history().size(), ++steps);
  EXPECT_EQ(f.canvas.replaceMenu(), nullptr);
  EXPECT_NE(f.canvas.contextPad(), nullptr);

  // Escape in the menu closes it and the pad comes back.
  clickButton(f.canvas.contextPad()->button("replace"));
  ASSERT_NE(f.canvas.replaceMenu(), nullptr);
  pressKey(f.canvas.replaceMenu()->rows().front(), Qt::Key_Escape);
  EXPECT_EQ(f.canvas.replaceMenu(), nullptr);
  EXPECT_NE(f.canvas.contextPad(), nullptr);
  // There is no ++ here: opening the menu and leaving it with Escape edits nothing.
  EXPECT_EQ(f.editor->history().size(), steps);
}

TEST(ContextPadWidget, AnAppendDragDropsWhereReleasedWithoutThePlainAppend) {
  CanvasFixture f;
  select(f, "TaskA");
  OverlayIconButton* append = f.canvas.contextPad()->button("append-end");
  const QPointF press(append->rect().center());
  const QPointF drop = f.toWidget(330, 380);
  testing::sendMouse(*append, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  // Moves and release go to the button that took the press, even far outside it, so canvas points
  // are mapped into the button's coordinates. The first move stops 40 px short on both axes, which
  // gets the drag under way before the drop point.
  testing::sendMouse(*append, QEvent::MouseMove, append->mapFrom(&f.canvas, drop - QPointF(40, 40)), Qt::NoButton,
                     Qt::LeftButton);
  testing::sendMouse(*append, QEvent::MouseMove, append->mapFrom(&f.canvas, drop), Qt::NoButton, Qt::LeftButton);
  // The ghost is drawn at the pointer while dragging.
  EXPECT_GT(testing::pixelsNear(f.picture(), QRect(drop.toPoint() - QPoint(21, 21), QSize(42, 42)),
                                QColor(0x0e, 0xa5, 0xe9), 60),
            0);
  testing::sendMouse(*append, QEvent::MouseButtonRelease, append->mapFrom(&f.canvas, drop), Qt::LeftButton,
                     Qt::NoButton);
  const std::vector<std::string> ends = idsOfType(*f.editor, "endEvent");
  // Two means End plus the dropped one. A third would come from the plain append if the release
  // also counted as a click on the button. The line after picks the id that is not "End", in
  // whichever order the two are listed.
  ASSERT_EQ(ends.size(), 2u) << "only the dropped end event is added";
  const ElementRecord* made = f.editor->model()->element(ends[0] == "End" ? ends[1] : ends[0]);
  EXPECT_NEAR(made->bounds.center().x, 330, 1);
  EXPECT_NEAR(made->bounds.center().y, 380, 1);
  EXPECT_FALSE(f.editor->pointerDragActive());
}

TEST(ContextPadWidget, EscapeClearsTheSelectionAndArrowsWrapAround) {
  CanvasFixture f;
  select(f, "TaskA");
  ContextPadWidget* pad = f.canvas.contextPad();
  OverlayIconButton* first = pad->buttons().front();
  first->setFocus(Qt::TabFocusReason);
  pressKey(first, Qt::Key_Up);
  // The focus runs in one ring through the buttons and then the swatches: Up from the first button
  // reaches the last swatch, and Right from there leads back.
  EXPECT_EQ(QApplication::focusWidget(), pad->colorPanel()->swatches().back());
  pressKey(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), first);
  pressKey(first, Qt::Key_Escape);
  EXPECT_TRUE(f.editor->selectedObjectIds().empty());
  EXPECT_EQ(f.canvas.contextPad(), nullptr);
}

TEST(ContextPadWidget, APaletteTypeChoiceArmsTheChosenType) {
  CanvasFixture f;
  clickButton(f.canvas.dockPalette()->button("create-task"));
  MenuPopoverWidget* flyout = f.canvas.createFlyout();
  ASSERT_NE(flyout, nullptr);
  EXPECT_EQ(flyout->title()->text(), "Choose task type");
  EXPECT_EQ(flyout->rows().size(), 9u);
  ASSERT_NE(flyout->row("create-userTask"), nullptr);
  // The choice closes the flyout and arms the create tool. The descriptor carries the chosen type,
  // while the action stays "create-task", the palette button it came from.
  clickButton(flyout->row("create-userTask"));
  EXPECT_EQ(f.canvas.createFlyout(), nullptr);
  EXPECT_EQ(f.editor->getActiveTool(), "create");
  ASSERT_TRUE(f.editor->createToolDescriptor());
  EXPECT_EQ(f.editor->createToolDescriptor()->type, "userTask");
  EXPECT_EQ(f.editor->createToolAction(), "create-task");

  // Another choice, then a tool click closes it.
  clickButton(f.canvas.dockPalette()->button("create-gateway"));
  ASSERT_NE(f.canvas.createFlyout(), nullptr);
  EXPECT_EQ(f.canvas.createFlyout()->title()->text(), "Choose gateway type");
  clickButton(f.canvas.dockPalette()->button("hand"));
  EXPECT_EQ(f.canvas.createFlyout(), nullptr);
}

}  // namespace
}  // namespace varno
