// The canvas after drilling into or out of a subprocess: the controls of the level left are gone
// and no key or button acts on what the user no longer sees.

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "canvas_test_support.h"
#include "editor/qt/command_dock_widget.h"
#include "editor/qt/context_pad_widget.h"
#include "editor/qt/overlay_buttons.h"

namespace varno {
namespace {

using testing::CanvasFixture;

// The centre is in the button's own coordinates. The release names the left button as changed but
// none as held, as the state after a release has it.
void clickButton(QAbstractButton* button) {
  const QPointF centre(button->rect().center());
  testing::sendMouse(*button, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  testing::sendMouse(*button, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// Lists elements first, then flows, in model order. Comparing two lists shows anything added,
// removed or reordered, but not a rename.
std::vector<std::string> idsOf(const BpmnEditor& editor) {
  std::vector<std::string> ids;
  for (const ElementRecord& e : editor.model()->elements) ids.push_back(e.id);
  for (const FlowRecord& f : editor.model()->flows) ids.push_back(f.id);
  return ids;
}

TEST(CanvasLevelChange, AfterOpeningASubprocessNoPadIsShownAndDeleteRemovesNothing) {
  CanvasFixture f;
  f.editor->select("Review");
  QApplication::processEvents();
  ContextPadWidget* pad = f.canvas.contextPad();
  ASSERT_NE(pad, nullptr);
  OverlayIconButton* open = pad->button("open-subprocess");
  ASSERT_NE(open, nullptr);

  clickButton(open);
  // The pad goes away with the level, so neither `pad` nor `open` may be used from here on.
  QApplication::processEvents();
  ASSERT_EQ(f.editor->model()->drilldownParent, "Review");
  EXPECT_EQ(f.canvas.contextPad(), nullptr);
  EXPECT_EQ(f.canvas.replaceMenu(), nullptr);

  // Taken after the subprocess is open, so a difference can come only from the keys below.
  const std::vector<std::string> before = idsOf(*f.editor);
  for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) QTest::keyClick(&f.canvas, key);
  QTest::keyClick(&f.canvas, Qt::Key_X, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_EQ(idsOf(*f.editor), before);
  // Opening the subprocess makes no history entry either, or this would fail.
  EXPECT_TRUE(f.editor->history().empty());

  // What the inside shows gets its pad as usual.
  testing::click(f.canvas, f.centreOf("TaskC"));
  QApplication::processEvents();
  ASSERT_NE(f.canvas.contextPad(), nullptr);
  EXPECT_EQ(f.canvas.contextPad()->target(), "TaskC");
}

TEST(CanvasLevelChange, ARenameFieldTypedIntoIsAppliedWhenTheViewLeavesTheSubprocess) {
  const auto typeKeys = [](QLineEdit* field) { QTest::keyClicks(field, "Checked"); };
  const auto compose = [](QLineEdit* field) {
    QInputMethodEvent event({}, {});
    // A commit without preedit, so the text arrives with no key press at all.
    event.setCommitString(QStringLiteral("Duyệt"));
    QApplication::sendEvent(field, &event);
  };
  // A click on the dock gives the canvas the focus, which the field loses; a call of the window
  // leaves the focus in the field.
  const auto clickDock = [](CanvasFixture& f) {
    OverlayIconButton* drillUp = f.canvas.commandDock()->button("drillup");
    // ASSERT returns from this lambda only; the case that called it carries on to its own checks.
    ASSERT_NE(drillUp, nullptr);
    QTest::mouseClick(drillUp, Qt::LeftButton);
  };
  const auto callEditor = [](CanvasFixture& f) { f.editor->drillUp(); };
  struct Case {
    const char* reason;
    // The lambdas have different types, so std::function lets one table hold them all.
    std::function<void(QLineEdit*)> type;
    std::function<void(CanvasFixture&)> leave;
    const char* name;
  };
  const Case cases[] = {
      {"typed keys, the dock's button", typeKeys, clickDock, "Checked"},
      {"typed keys, a call that keeps the focus", typeKeys, callEditor, "Checked"},
      {"text composed by an input method, a call that keeps the focus", compose, callEditor, "Duyệt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new fixture for each case, so the history count at the end covers one rename.
    CanvasFixture f;
    ASSERT_TRUE(f.editor->drillDownSubprocess("Review"));
    QApplication::processEvents();
    testing::doubleClick(f.canvas, f.centreOf("TaskC"));
    QApplication::processEvents();
    QLineEdit* field = f.canvas.renameField();
    ASSERT_NE(field, nullptr);
    // The two ways of leaving differ in what happens to the focus, so the field must hold it
    // first.
    ASSERT_TRUE(field->hasFocus());
    c.type(field);

    c.leave(f);
    QApplication::processEvents();
    // An empty parent means the view is back at the outermost level. TaskC is no longer shown
    // there, but it is still found in the model by its id.
    EXPECT_EQ(f.editor->model()->drilldownParent, "");
    EXPECT_EQ(f.editor->model()->element("TaskC")->name, c.name);
    EXPECT_FALSE(f.editor->renameEditor());
    EXPECT_EQ(f.canvas.renameField(), nullptr);
    // Exactly one entry: with the dock's button the field loses the focus and the level changes
    // too, yet the name is applied once.
    EXPECT_EQ(f.editor->history().size(), 1u);
  }
}

}  // namespace
}  // namespace varno
