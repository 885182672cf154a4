/*
 * Drives a canvas widget with synthetic mouse, wheel and key events and checks the outcome on two
 * sides: the editor's state (view box, selection, history, tool) and the pixels of a grabbed
 * picture. Events take widget pixels; toWidget and centreOf give such points for places in the
 * diagram, and viewUnitsPerPixel turns pixel distances back into the diagram units that the
 * expectations use. The widget follows the editor, so a test that changes the editor directly lets
 * pending events run before it looks at the widget. Every test builds its own canvas, and no state
 * passes from one to the next.
 */
#include "editor/qt/canvas_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "canvas_test_support.h"
#include "editor/core/modeling.h"
#include "editor/qt/command_dock_widget.h"
#include "editor/qt/export_popover_widget.h"
#include "editor/qt/overlay_buttons.h"

namespace varno {
namespace {

using testing::CanvasFixture;
using ::testing::ElementsAre;

// Maps an element's bounds from diagram units to widget pixels through the editor's current view,
// so the result is stale once the view or the element changes. toAlignedRect rounds outward to
// whole pixels, so no part of the bounds is cut off. The id must name an element of the model.
QRect widgetRect(const CanvasFixture& f, const std::string& id) {
  const Bounds b = f.editor->clientRectForSvgBounds(f.editor->model()->element(id)->bounds);
  return QRectF(b.x, b.y, b.width, b.height).toAlignedRect();
}

TEST(CanvasWidget, IsTheNamedDrawingArea) {
  CanvasWidget canvas;
  EXPECT_EQ(canvas.objectName(), "canvas");
  EXPECT_EQ(canvas.accessibleName(), QString::fromUtf8("Trình biên tập sơ đồ BPMN"));
  // Without an editor it paints the empty surface and shows no controls.
  canvas.resize(200, 100);
  const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(testing::inkIn(image, image.rect()), 0);
  EXPECT_FALSE(canvas.commandDock()->isVisible());
}

TEST(CanvasWidget, PaintsTheSceneWhereTheEditorPutsIt) {
  CanvasFixture f;
  // The canvas keeps the editor's idea of its size in its own coordinates.
  EXPECT_EQ(f.editor->canvasRect(), (Bounds{0, 0, 900, 600}));
  QImage image = f.picture();
  const QRect task = widgetRect(f, "TaskA");
  // Outline and label of the task are drawn; the empty space below the diagram is not.
  EXPECT_GT(testing::inkIn(image, task), 200);
  EXPECT_EQ(testing::inkIn(image, task.translated(0, 200)), 0);
  EXPECT_EQ(testing::pixelsNear(image, task, QColor(0x0e, 0xa5, 0xe9)), 0);

  f.editor->select("TaskA");
  QApplication::processEvents();
  image = f.picture();
  // The selection outline in the selected colour.
  EXPECT_GT(testing::pixelsNear(image, task, QColor(0x0e, 0xa5, 0xe9)), 100);
  EXPECT_EQ(testing::pixelsNear(image, widgetRect(f, "TaskB"), QColor(0x0e, 0xa5, 0xe9)), 0);
}

TEST(CanvasWidget, ArrowHeadsEndAtTheTarget) {
  CanvasFixture f;
  const QImage image = f.picture();
  // F2 ends at (360, 118) with a filled arrow head 11 units long; before it the line only.
  const QPointF tip = f.toWidget(358, 118);
  const QPointF line = f.toWidget(320, 118);
  // Both boxes are 8 by 8 pixels before rounding, from 8 px left of the point up to the point and
  // 4 px to either side of the line. The same line crosses both, so a surplus of more than 10 ink
  // pixels has to come from the head.
  const int headInk = testing::inkIn(image, QRectF(tip - QPointF(8, 4), QSizeF(8, 8)).toAlignedRect());
  const int lineInk = testing::inkIn(image, QRectF(line - QPointF(8, 4), QSizeF(8, 8)).toAlignedRect());
  EXPECT_GT(headInk, lineInk + 10);
}

TEST(CanvasWidget, WheelZoomsWithCtrlAndPansOtherwise) {
  CanvasFixture f;
  const QPointF middle(450, 300);
  // Ctrl and Meta both turn the wheel into a zoom, and a notch of 120 is one step of 1.1. The step
  // out undoes the step in up to rounding, hence the tolerance of 1e-12.
  testing::wheel(f.canvas, middle, {0, 120}, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(f.editor->scale(), 1.1);
  testing::wheel(f.canvas, middle, {0, -120}, Qt::MetaModifier);
  EXPECT_NEAR(f.editor->scale(), 1, 1e-12);

  const Bounds before = f.editor->viewBox();
  const double units = f.editor->viewUnitsPerPixel().x;
  f.picture();
  // The picture just taken lets the canvas prepare its drawing, so the count is read after it;
  // read earlier, it could also include that first preparation.
  const std::uint64_t prepared = f.canvas.preparedCount();
  // Turning the wheel toward the user scrolls the view down; pixel deltas win over angles.
  testing::wheel(f.canvas, middle, {0, -120});
  EXPECT_NEAR(f.editor->viewBox().y, before.y + 120 * units, 1e-9);
  // This event carries an angle of -120 down and a pixel delta of -30 across. The pixel delta
  // wins, so the view moves right by 30 * units; before.x is still a valid start because the first
  // scroll changed y alone.
  testing::wheel(f.canvas, middle, {0, -120}, {}, {-30, 0});
  EXPECT_NEAR(f.editor->viewBox().x, before.x + 30 * units, 1e-9);
  f.picture();
  // Panning repaints the prepared drawing; it does not prepare it again.
  EXPECT_EQ(f.canvas.preparedCount(), prepared);
}

TEST(CanvasWidget, MiddleDragPansAnywhereAndLeftDragOnlyWithTheHandTool) {
  CanvasFixture f;
  const Bounds start = f.editor->viewBox();
  const double units = f.editor->viewUnitsPerPixel().x;
  testing::sendMouse(f.canvas, QEvent::MouseButtonPress, f.centreOf("TaskA"), Qt::MiddleButton,
                     Qt::MiddleButton);
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::ClosedHandCursor);
  testing::sendMouse(f.canvas, QEvent::MouseMove, f.centreOf("TaskA") + QPointF(50, 20), Qt::NoButton,
                     Qt::MiddleButton);
  testing::sendMouse(f.canvas, QEvent::MouseButtonRelease, f.centreOf("TaskA") + QPointF(50, 20),
                     Qt::MiddleButton, Qt::NoButton);
  // The diagram follows the pointer.
  EXPECT_NEAR(f.editor->viewBox().x, start.x - 50 * units, 1e-9);
  // The view box moves against the pointer: 50 px right and 20 px down lower x by 50 * units and y
  // by 20 * units.
  EXPECT_NEAR(f.editor->viewBox().y, start.y - 20 * units, 1e-9);
  // The task moved along under the pointer.
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(f.editor->panState());

  const Bounds afterMiddle = f.editor->viewBox();
  // With the select tool a left drag on blank ground draws a selection box, so the view must stay
  // exactly as the middle drag left it.
  testing::drag(f.canvas, {450, 500}, {400, 500}, Qt::LeftButton);
  EXPECT_EQ(f.editor->viewBox(), afterMiddle);

  f.editor->setActiveTool("hand");
  QApplication::processEvents();
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::OpenHandCursor);
  testing::drag(f.canvas, f.centreOf("TaskB"), f.centreOf("TaskB") + QPointF(-40, 0), Qt::LeftButton);
  EXPECT_NEAR(f.editor->viewBox().x, afterMiddle.x + 40 * units, 1e-9);
  EXPECT_EQ(f.editor->model()->selectedId, "");
}

TEST(CanvasWidget, ClicksSelectAddAndClear) {
  CanvasFixture f;
  testing::click(f.canvas, f.centreOf("TaskA"));
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");
  testing::click(f.canvas, f.centreOf("TaskB"), Qt::ShiftModifier);
  EXPECT_THAT(f.editor->model()->selectedIds, ElementsAre("TaskA", "TaskB"));
  testing::click(f.canvas, f.centreOf("End"), Qt::ControlModifier);
  EXPECT_THAT(f.editor->model()->selectedIds, ElementsAre("TaskA", "TaskB", "End"));
  // A flow is hit near its line.
  testing::click(f.canvas, f.toWidget(330, 121));
  EXPECT_EQ(f.editor->model()->selectedId, "F2");
  // A flow is held in selectedId alone. Picking it empties selectedIds, so the three shapes
  // gathered above are dropped.
  EXPECT_TRUE(f.editor->model()->selectedIds.empty());
  testing::click(f.canvas, {450, 560});
  EXPECT_EQ(f.editor->model()->selectedId, "");
}

TEST(CanvasWidget, ViewModeClickOnBlankCanvasDoesNothingAndLinksGoToTheHandler) {
  // Passing false puts the fixture in view mode. There a click on blank canvas keeps the
  // selection, where edit mode clears it.
  CanvasFixture f(false);
  std::vector<std::string> opened;
  f.canvas.setLinkHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  std::vector<std::string> fired;
  f.editor->eventBus().on("endEvent.link.click", [&](const EventPayload& payload) {
    fired.push_back(*payload.get<std::string>("url"));
  });
  testing::click(f.canvas, f.centreOf("TaskA"));
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");
  testing::click(f.canvas, {450, 560});
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");
  testing::click(f.canvas, f.centreOf("End"));
  EXPECT_TRUE(opened.empty());

  f.editor->model()->element("End")->linkUrl = "https://example.com/next";
  f.editor->draw();
  testing::click(f.canvas, f.centreOf("End"));
  EXPECT_EQ(f.editor->model()->selectedId, "End");
  // One click does three things: it selects the event, fires the bus event and calls the handler,
  // the last two once each. The earlier click on the same shape, then without a link, did no more
  // than select.
  EXPECT_THAT(fired, ElementsAre("https://example.com/next"));
  EXPECT_THAT(opened, ElementsAre("https://example.com/next"));

  // The brand link in the corner goes to the same handler.
  testing::click(f.canvas, f.canvas.brandRect().center());
  EXPECT_THAT(opened, ElementsAre("https://example.com/next", "https://varno.dev"));
}

TEST(CanvasWidget, DoubleClickDrillsIntoASubprocessAndTheDockBringsItBack) {
  CanvasFixture f(false);
  // The button pointer is kept for the whole test, since drilling switches the button on and off
  // without replacing it. It is enabled while drilldownParent names a subprocess.
  OverlayIconButton* drillUp = f.canvas.commandDock()->button("drillup");
  ASSERT_NE(drillUp, nullptr);
  EXPECT_FALSE(drillUp->isEnabled());
  // A double click on a task does nothing.
  testing::doubleClick(f.canvas, f.centreOf("TaskA"));
  EXPECT_EQ(f.editor->model()->drilldownParent, "");

  const Bounds& review = f.editor->model()->element("Review")->bounds;
  testing::doubleClick(f.canvas, f.toWidget(review.x + 20, review.y + 100));
  EXPECT_EQ(f.editor->model()->drilldownParent, "Review");
  EXPECT_TRUE(drillUp->isEnabled());
  // Only the subprocess's content is drawn now, fitted: Task C fills the middle.
  const QImage image = f.picture();
  // widgetRect is worked out after the drill, so it uses the newly fitted view, the same one the
  // picture was taken in.
  EXPECT_GT(testing::inkIn(image, widgetRect(f, "TaskC")), 200);

  QTest::mouseClick(drillUp, Qt::LeftButton);
  EXPECT_EQ(f.editor->model()->drilldownParent, "");
  EXPECT_FALSE(drillUp->isEnabled());
}

TEST(CanvasWidget, DockHasTooltipsAndFollowsTheHistory) {
  CanvasFixture f;
  CommandDockWidget* dock = f.canvas.commandDock();
  ASSERT_TRUE(dock->isVisible());
  EXPECT_EQ(dock->accessibleName(), "Diagram commands");
  std::vector<std::string> tips;
  for (OverlayIconButton* button : dock->buttons()) tips.push_back(button->toolTip().toStdString());
  EXPECT_THAT(tips, ElementsAre("Undo", "Redo", "Zoom out", "Zoom in", "Fit diagram", "Export SVG",
                                "Export PNG", "Back from subprocess"));
  // 12 px from the top and right edges.
  EXPECT_EQ(dock->geometry().top(), 12);
  // QRect::right() is the last pixel inside, left + width - 1, so 1 is added to get the true edge:
  // 888 on a canvas 900 px wide.
  EXPECT_EQ(dock->geometry().right() + 1, 900 - 12);
  OverlayIconButton* undo = dock->button("undo");
  OverlayIconButton* redo = dock->button("redo");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());

  f.editor->modeling().setColor("TaskA", ColorPatch{.fill = "#fde68a"});
  QApplication::processEvents();
  EXPECT_TRUE(undo->isEnabled());
  QTest::mouseClick(undo, Qt::LeftButton);
  EXPECT_EQ(f.editor->model()->element("TaskA")->colors.fill, "");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());

  // A zoom click on the dock multiplies by 1.2, a bigger step than the wheel's 1.1. Fit then
  // brings the scale back to exactly 1, so no tolerance is needed.
  QTest::mouseClick(dock->button("zoom-in"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(f.editor->scale(), 1.2);
  QTest::mouseClick(dock->button("fit"), Qt::LeftButton);
  EXPECT_EQ(f.editor->scale(), 1);
  // A press on the dock's own ground does not reach the drawing.
  f.editor->select("TaskA");
  // A click that fell through to the canvas would replace or clear the selection, so TaskA staying
  // selected shows that the dock kept it.
  testing::click(*dock, {2, 2});
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");
}

TEST(CanvasWidget, ExportPopoverEditsTheNameAndClosesOnEscape) {
  CanvasFixture f;
  EXPECT_EQ(f.canvas.exportPopover(), nullptr);
  // The popover opens through the tool state: "export" is made the active tool, and syncWithEditor
  // then lets the canvas build the widget without a turn of the event loop.
  f.editor->setActiveTool("export");
  f.canvas.syncWithEditor();
  ExportPopoverWidget* popover = f.canvas.exportPopover();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->accessibleName(), "Export diagram");
  // Below the dock, 7 px apart.
  EXPECT_EQ(popover->geometry().top(), f.canvas.commandDock()->geometry().bottom() + 1 + 7);
  QLineEdit* field = popover->nameField();
  EXPECT_EQ(field->accessibleName(), "Export file name");
  EXPECT_EQ(field->placeholderText(), "varno-bpmn");
  EXPECT_EQ(field->text(), "varno-bpmn");
  ASSERT_EQ(popover->rows().size(), 2u);
  EXPECT_EQ(popover->rows()[0]->text(), "Save SVG...");
  EXPECT_EQ(popover->rows()[1]->text(), "Save PNG...");

  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "plan: v2");
  EXPECT_EQ(field->text(), "plan: v2");  // the typed text stays as typed
  // The editor's file name may differ from the field: the colon becomes a dash and the space
  // stays, so "plan: v2" gives "plan- v2".
  EXPECT_EQ(f.editor->exportFilename(), "plan- v2");
  // The arrows move the focus among the field and the rows, wrapping around.
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), popover->rows()[0]);
  QTest::keyClick(popover->rows()[0], Qt::Key_Right);
  EXPECT_EQ(QApplication::focusWidget(), popover->rows()[1]);
  QTest::keyClick(popover->rows()[1], Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), field);
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), popover->rows()[1]);

  // Escape goes to the widget holding the focus, here the second row, so closing works from
  // outside the text field too.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(f.editor->commandPopover());
  EXPECT_EQ(f.canvas.exportPopover(), nullptr);
}

TEST(CanvasWidget, ADisabledCanvasTakesNoInput) {
  CanvasFixture f;
  f.canvas.setEnabled(false);
  const Bounds view = f.editor->viewBox();
  // Each input would change a value checked below if it got through: the first the scale, the
  // click the selection, the plain wheel and the middle drag the view box.
  testing::wheel(f.canvas, {450, 300}, {0, 120}, Qt::ControlModifier);
  testing::wheel(f.canvas, {450, 300}, {0, -120});
  testing::click(f.canvas, f.centreOf("TaskA"));
  testing::drag(f.canvas, {450, 300}, {400, 250}, Qt::MiddleButton);
  EXPECT_EQ(f.editor->scale(), 1);
  EXPECT_EQ(f.editor->viewBox(), view);
  EXPECT_EQ(f.editor->model()->selectedId, "");
  EXPECT_FALSE(f.canvas.commandDock()->button("fit")->isEnabled());
}

TEST(CanvasWidget, DisablingMidPanEndsThePan) {
  CanvasFixture f;
  testing::sendMouse(f.canvas, QEvent::MouseButtonPress, {450, 300}, Qt::MiddleButton, Qt::MiddleButton);
  ASSERT_TRUE(f.editor->panState());
  f.canvas.setEnabled(false);
  // No release is sent. Disabling has to end the pan itself, since a disabled widget would not act
  // on the release and the view would stay stuck to the pointer.
  EXPECT_FALSE(f.editor->panState());
  EXPECT_FALSE(f.editor->surface()->panning);
}

TEST(CanvasWidget, ResizingFitsAgainAndKeepsTheCanvasRect) {
  CanvasFixture f;
  // Zooming first moves the scale away from 1. Without it the later check of the scale would hold
  // even if the resize fitted nothing.
  f.editor->zoomIn();
  f.canvas.resize(700, 500);
  QApplication::processEvents();
  EXPECT_EQ(f.editor->canvasRect(), (Bounds{0, 0, 700, 500}));
  EXPECT_EQ(f.editor->scale(), 1);
  EXPECT_EQ(f.canvas.commandDock()->geometry().right() + 1, 700 - 12);
}

}  // namespace
}  // namespace varno

namespace varno {
namespace {

// One task far to the right, where the small diagram has nothing.
constexpr const char* kOtherDiagram = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC"
    id="Definitions_2" targetNamespace="http://example.com/bpmn">
  <bpmn:process id="Process_2" isExecutable="false"><bpmn:task id="Lonely" name="Lonely"/></bpmn:process>
  <bpmndi:BPMNDiagram id="Diagram_2"><bpmndi:BPMNPlane id="Plane_2" bpmnElement="Process_2">
    <bpmndi:BPMNShape id="Lonely_di" bpmnElement="Lonely"><dc:Bounds x="2000" y="900" width="300" height="200"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

// Opening one document after another shows each at once, without a click in between.
TEST(CanvasWidget, EachOpenedDocumentIsShownAtOnce) {
  CanvasFixture f;
  const QImage first = f.picture();
  // The small diagram stands between two runs of the other one, so the change of document is tried
  // in both directions.
  for (const char* xml : {kOtherDiagram, testing::kSmallDiagram, kOtherDiagram}) {
    f.editor->importXML(xml);
    QApplication::processEvents();
    const QImage shown = f.picture();
    // A canvas made for this document alone paints the same picture.
    CanvasFixture fresh(true, xml);
    // QImage equality compares the pixels, so besides a stale drawing, a zoom or offset carried
    // over from the previous document would also show as a difference.
    EXPECT_EQ(shown, fresh.picture());
  }
  EXPECT_FALSE(first.isNull());
}

}  // namespace
}  // namespace varno

namespace varno {
namespace {

using testing::CanvasFixture;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Press, moves and release are sent one by one so that the state can be checked between them. The
// model follows each move live, while the history gains a single entry for the whole drag.
TEST(CanvasWidget, DraggingATaskMovesItAsOneUndoStep) {
  CanvasFixture f;
  const Bounds before = f.editor->model()->element("TaskA")->bounds;
  const double units = f.editor->viewUnitsPerPixel().x;
  const std::size_t steps = f.editor->history().size();
  const QPointF from = f.centreOf("TaskA");
  testing::sendMouse(f.canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  testing::sendMouse(f.canvas, QEvent::MouseMove, from + QPointF(20, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::SizeAllCursor);
  // Offsets count from the press and not from the previous move, so the task ends 40 px right and
  // 60 px down, not 60 and 70. widgetRect reads the live bounds and so gives the task's place in
  // mid-drag.
  testing::sendMouse(f.canvas, QEvent::MouseMove, from + QPointF(40, 60), Qt::NoButton, Qt::LeftButton);
  // Every step is shown as it happens.
  EXPECT_GT(testing::inkIn(f.picture(), widgetRect(f, "TaskA")), 200);
  testing::sendMouse(f.canvas, QEvent::MouseButtonRelease, from + QPointF(40, 60), Qt::LeftButton,
                     Qt::NoButton);
  const Bounds& after = f.editor->model()->element("TaskA")->bounds;
  EXPECT_NEAR(after.x, before.x + 40 * units, 0.01);
  EXPECT_NEAR(after.y, before.y + 60 * units, 0.01);
  EXPECT_EQ(f.editor->history().size(), steps + 1);
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");
  EXPECT_FALSE(f.editor->pointerDragActive());
  // The top right of the old place is empty now.
  EXPECT_EQ(testing::inkIn(f.picture(), QRectF(f.toWidget(before.x + 60, before.y + 4),
                                               f.toWidget(before.x + 95, before.y + 20))
                                            .toAlignedRect()),
            0);
}

TEST(CanvasWidget, DeleteUndoRedoAndEscapeFromTheKeyboard) {
  CanvasFixture f;
  testing::click(f.canvas, f.centreOf("TaskA"));
  ASSERT_EQ(f.editor->model()->selectedId, "TaskA");
  QTest::keyClick(&f.canvas, Qt::Key_Delete);
  EXPECT_FALSE(f.editor->model()->element("TaskA"));
  QTest::keyClick(&f.canvas, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(f.editor->model()->element("TaskA"));
  QTest::keyClick(&f.canvas, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_FALSE(f.editor->model()->element("TaskA"));
  // Ctrl+Shift+Z counts as redo. If Shift were ignored, this would undo the deletion and bring
  // TaskA back, so its absence tells the two apart.
  QTest::keyClick(&f.canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f.editor->model()->element("TaskA"));  // nothing left to redo
  f.editor->setActiveTool("lasso");
  QTest::keyClick(&f.canvas, Qt::Key_Escape);
  EXPECT_EQ(f.editor->getActiveTool(), "select");
}

TEST(CanvasWidget, ADragReleasedOutsideTheCanvasEndsThere) {
  CanvasFixture f;
  const double x = f.editor->model()->element("TaskB")->bounds.x;
  const QPointF from = f.centreOf("TaskB");
  // Negative x lies 30 px left of the canvas. Qt keeps sending moves to the widget that took the
  // press while the button is down, so such positions do occur.
  const QPointF outside(-30, from.y());
  testing::sendMouse(f.canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  testing::sendMouse(f.canvas, QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
  testing::sendMouse(f.canvas, QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(f.editor->pointerDragActive());
  const double moved = f.editor->model()->element("TaskB")->bounds.x;
  // The pointer went from from.x() to -30, which is from.x() + 30 pixels to the left. Starting at
  // 400, say, the task shifts by 430 px worth of units, with no stop at the canvas edge.
  EXPECT_NEAR(moved, x - (from.x() + 30) * f.editor->viewUnitsPerPixel().x, 0.01);
  // Later moves without a button leave it where it was dropped.
  testing::hover(f.canvas, {450, 500});
  EXPECT_EQ(f.editor->model()->element("TaskB")->bounds.x, moved);
}

TEST(CanvasWidget, ADragOnBlankCanvasSelectsTheBoxedShapes) {
  CanvasFixture f;
  // End is selected beforehand to show that the box replaces the selection instead of adding to
  // it.
  f.editor->select("End");
  const std::size_t steps = f.editor->history().size();
  testing::drag(f.canvas, f.toWidget(80, 60), f.toWidget(310, 170), Qt::LeftButton);
  EXPECT_THAT(f.editor->model()->selectedIds, UnorderedElementsAre("Start", "TaskA"));
  EXPECT_EQ(f.editor->history().size(), steps);
  EXPECT_EQ(f.editor->getActiveTool(), "select");
}

TEST(CanvasWidget, ThePointerShapeFollowsWhatIsUnderIt) {
  CanvasFixture f;
  testing::hover(f.canvas, f.centreOf("TaskA"));
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::PointingHandCursor);
  testing::hover(f.canvas, {450, 560});
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::ArrowCursor);
  // The pointer rests while the tool changes, so the new shape comes from the canvas following the
  // editor and not from a mouse move.
  f.editor->setActiveTool("lasso");
  QApplication::processEvents();
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::CrossCursor);
  f.editor->setActiveTool("hand");
  QApplication::processEvents();
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::OpenHandCursor);
}

TEST(CanvasWidget, ADoubleClickInEditModeAsksToRename) {
  CanvasFixture f;
  std::vector<std::string> asked;
  QObject::connect(&f.canvas, &CanvasWidget::renameRequested,
                   [&](const QString& id) { asked.push_back(id.toStdString()); });
  testing::doubleClick(f.canvas, f.centreOf("TaskB"));
  // A blank spot has nothing to rename and sends no signal, while a flow is asked about like a
  // shape, so three double clicks give two requests.
  testing::doubleClick(f.canvas, {450, 560});
  testing::doubleClick(f.canvas, f.toWidget(330, 118));
  EXPECT_THAT(asked, ElementsAre("TaskB", "F2"));
  EXPECT_EQ(f.editor->model()->drilldownParent, "");
}

// A drag cut short by the canvas going busy or losing the focus ends where the pointer is.
TEST(CanvasWidget, DisablingOrLosingFocusMidDragEndsTheDrag) {
  const std::pair<const char*, std::function<void(QWidget&)>> interruptions[] = {
      {"disabled", [](QWidget& w) { w.setEnabled(false); }},
      {"focus lost",
       [](QWidget& w) {
         // The event is sent by hand, so the test does not depend on the window system moving the
         // focus; the reason is the one Qt gives when a window is deactivated.
         QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
         QApplication::sendEvent(&w, &out);
       }},
  };
  for (const auto& [name, interrupt] : interruptions) {
    SCOPED_TRACE(name);
    // Each pass needs a new fixture, because the first one leaves the canvas disabled and TaskA
    // moved.
    CanvasFixture f;
    const Bounds before = f.editor->model()->element("TaskA")->bounds;
    const std::size_t steps = f.editor->history().size();
    const QPointF from = f.centreOf("TaskA");
    testing::sendMouse(f.canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    testing::sendMouse(f.canvas, QEvent::MouseMove, from + QPointF(0, 50), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(f.editor->dragState());
    // No release follows. The task stays 50 px below its start and the history grows by one step,
    // so an interruption commits the move and does not roll it back.
    interrupt(f.canvas);
    EXPECT_FALSE(f.editor->pointerDragActive());
    EXPECT_NEAR(f.editor->model()->element("TaskA")->bounds.y,
                before.y + 50 * f.editor->viewUnitsPerPixel().y, 0.01);
    EXPECT_EQ(f.editor->history().size(), steps + 1);
  }
}

// Zoomed out, a diagram unit is less than a pixel: a hand trembling by two pixels still clicks.
TEST(CanvasWidget, ATwoPixelTrembleZoomedOutClicksAndLeavesTheTaskInPlace) {
  CanvasFixture f;
  f.editor->canvas().zoom(0.6);
  QApplication::processEvents();
  // With more than 1.5 units to the pixel, a shift of 2 px is more than 3 units. A drag threshold
  // counted in units would be passed far sooner here than at normal scale.
  ASSERT_GT(f.editor->viewUnitsPerPixel().x, 1.5);
  const Bounds before = f.editor->model()->element("TaskA")->bounds;
  const std::size_t steps = f.editor->history().size();
  const QPointF at = f.centreOf("TaskA");
  testing::sendMouse(f.canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  // Each point is 2 px from the press, though the path between them adds up to more than 7 px.
  // What counts is the distance from the press, not the distance travelled.
  testing::sendMouse(f.canvas, QEvent::MouseMove, at + QPointF(2, 0), Qt::NoButton, Qt::LeftButton);
  testing::sendMouse(f.canvas, QEvent::MouseMove, at + QPointF(0, -2), Qt::NoButton, Qt::LeftButton);
  testing::sendMouse(f.canvas, QEvent::MouseMove, at + QPointF(-2, 0), Qt::NoButton, Qt::LeftButton);
  testing::sendMouse(f.canvas, QEvent::MouseButtonRelease, at + QPointF(-2, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(f.editor->model()->element("TaskA")->bounds, before);
  EXPECT_EQ(f.editor->history().size(), steps);
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");
  EXPECT_FALSE(f.editor->pointerDragActive());
}

}  // namespace
}  // namespace varno
