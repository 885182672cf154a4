#include "editor/qt/dock_palette_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QTest>

#include "canvas_test_support.h"
#include "editor/qt/menu_popover_widget.h"
#include "editor/qt/overlay_buttons.h"

namespace varno {
namespace {

using testing::CanvasFixture;
using ::testing::ElementsAre;

std::vector<std::string> textsOf(const DockPaletteWidget& palette, QString (QWidget::*text)() const) {
  std::vector<std::string> out;
  for (OverlayIconButton* button : palette.buttons()) out.push_back((button->*text)().toStdString());
  return out;
}

// Sends a mouse event to a palette button at a point given in canvas pixels.
void sendToButton(CanvasFixture& f, OverlayIconButton* button, QEvent::Type type, QPointF canvasAt,
                  Qt::MouseButton changed, Qt::MouseButtons held) {
  testing::sendMouse(*button, type, button->mapFrom(&f.canvas, canvasAt), changed, held);
}

// A left press on a palette button, moves through the canvas points and the release at the last.
void dragFromButton(CanvasFixture& f, OverlayIconButton* button, std::vector<QPointF> path) {
  const QPointF press = button->mapTo(&f.canvas, QPointF(button->rect().center()));
  sendToButton(f, button, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
  for (QPointF at : path) sendToButton(f, button, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  sendToButton(f, button, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
}

std::vector<std::string> idsOfType(const BpmnEditor& editor, std::string_view type) {
  std::vector<std::string> out;
  for (const ElementRecord& element : editor.model()->elements)
    if (element.type == type) out.push_back(element.id);
  return out;
}

TEST(DockPaletteWidget, ShowsTheNamedToolbarAtTheTopLeftInEditModeOnly) {
  CanvasFixture f;
  DockPaletteWidget* palette = f.canvas.dockPalette();
  ASSERT_TRUE(palette->isVisible());
  EXPECT_EQ(palette->objectName(), "dock-palette");
  EXPECT_EQ(palette->accessibleName(), "BPMN tools and objects");
  EXPECT_EQ(palette->property("role").toString(), "toolbar");
  EXPECT_EQ(palette->geometry(), QRect(12, 12, 96, 365));
  // Its ground is the controls' white, also between the buttons.
  EXPECT_EQ(testing::pixelsNear(f.picture(), QRect(12 + 47, 12 + 95, 3, 30), Qt::white, 6), 90);

  ASSERT_EQ(palette->groups().size(), 2u);
  EXPECT_EQ(palette->groups()[0]->accessibleName(), "Tools");
  EXPECT_EQ(palette->groups()[1]->accessibleName(), "Create BPMN object");
  EXPECT_EQ(palette->groups()[1]->property("role").toString(), "group");
  EXPECT_THAT(
      textsOf(*palette, &QWidget::toolTip),
      ElementsAre("Select", "Hand tool", "Select area", "Create or remove space", "Global connect",
                  "Create event", "Create task", "Create gateway", "Create subprocess", "Create data object",
                  "Create data store", "Create note", "Create pool", "Create lane"));
  EXPECT_EQ(textsOf(*palette, &QWidget::accessibleName), textsOf(*palette, &QWidget::toolTip));
  OverlayIconButton* lane = palette->button("create-lane");
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->property("classes").toString(), "varno-bpmn-icon-button varno-bpmn-dock-create-lane");
  // Buttons sit 8 px inside the frame, two 38 px columns 5 px apart.
  EXPECT_EQ(QRect(palette->button("hand")->mapTo(palette, QPoint(0, 0)), palette->button("hand")->size()),
            QRect(51, 8, 38, 38));

  CanvasFixture viewer(false);
  EXPECT_FALSE(viewer.canvas.dockPalette()->isVisible());
}

TEST(DockPaletteWidget, GrowsInANarrowWindowAndScrollsInALowOne) {
  CanvasFixture f;
  f.canvas.resize(600, 300);
  QApplication::processEvents();
  DockPaletteWidget* palette = f.canvas.dockPalette();
  EXPECT_EQ(palette->geometry(), QRect(12, 12, 104, 276));
  EXPECT_EQ(palette->button("select")->size(), QSize(42, 42));
  // The lane button lies below the visible part until the palette is scrolled.
  OverlayIconButton* lane = palette->button("create-lane");
  EXPECT_GT(lane->mapTo(palette, QPoint(0, 0)).y(), 276);
}

TEST(DockPaletteWidget, ToolButtonsSetTheToolAndCreateButtonsArmIt) {
  CanvasFixture f;
  DockPaletteWidget* palette = f.canvas.dockPalette();
  QTest::mouseClick(palette->button("lasso"), Qt::LeftButton);
  EXPECT_EQ(f.editor->getActiveTool(), "lasso");
  EXPECT_TRUE(palette->button("lasso")->isLatched());
  EXPECT_FALSE(palette->button("select")->isLatched());
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::ArrowCursor);

  // "Create task" opens its type choice; the first row arms a plain task.
  QTest::mouseClick(palette->button("create-task"), Qt::LeftButton);
  EXPECT_EQ(f.editor->getActiveTool(), "lasso");
  ASSERT_NE(f.canvas.createFlyout(), nullptr);
  QTest::mouseClick(f.canvas.createFlyout()->rows().front(), Qt::LeftButton);
  EXPECT_EQ(f.canvas.createFlyout(), nullptr);
  EXPECT_EQ(f.editor->getActiveTool(), "create");
  EXPECT_EQ(f.editor->createToolAction(), "create-task");
  EXPECT_TRUE(palette->button("create-task")->isLatched());
  EXPECT_TRUE(palette->button("create-task")->hasArmedRing());
  EXPECT_FALSE(palette->button("lasso")->isLatched());
  // The other create buttons fade; the tools do not.
  EXPECT_EQ(palette->button("create-pool")->fadeOpacity(), kFadedCreateOpacity);
  EXPECT_EQ(palette->button("create-task")->fadeOpacity(), 1);
  EXPECT_EQ(palette->button("hand")->fadeOpacity(), 1);

  // The armed task is placed where the canvas is pressed next, and the tool is "select" again.
  const std::size_t before = idsOfType(*f.editor, "task").size();
  testing::click(f.canvas, f.toWidget(300, 350));
  const std::vector<std::string> tasks = idsOfType(*f.editor, "task");
  ASSERT_EQ(tasks.size(), before + 1);
  const ElementRecord* made = f.editor->model()->element(tasks.back());
  EXPECT_EQ(made->name, "Task");
  EXPECT_NEAR(made->bounds.center().x, 300, 0.01);
  EXPECT_NEAR(made->bounds.center().y, 350, 0.01);
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_TRUE(palette->button("select")->isLatched());
  EXPECT_FALSE(palette->button("create-task")->hasArmedRing());
  EXPECT_EQ(palette->button("create-pool")->fadeOpacity(), 1);
}

TEST(DockPaletteWidget, ADragFromACreateButtonDropsTheShapeOnTheCanvas) {
  CanvasFixture f;
  OverlayIconButton* store = f.canvas.dockPalette()->button("create-data-store");
  const std::size_t steps = f.editor->history().size();
  const QPointF drop = f.toWidget(420, 320);
  dragFromButton(f, store, {drop - QPointF(100, 60), drop});
  const std::vector<std::string> stores = idsOfType(*f.editor, "dataStoreReference");
  ASSERT_EQ(stores.size(), 1u);
  const ElementRecord* made = f.editor->model()->element(stores[0]);
  EXPECT_EQ(made->name, "Database");
  EXPECT_NEAR(made->bounds.center().x, 420, 0.01);
  EXPECT_NEAR(made->bounds.center().y, 320, 0.01);
  EXPECT_EQ(f.editor->history().size(), steps + 1);
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_FALSE(f.editor->pointerDragActive());
}

TEST(DockPaletteWidget, TheClickEndingADragIsSwallowedAndAShortPressArms) {
  CanvasFixture f;
  OverlayIconButton* note = f.canvas.dockPalette()->button("create-note");
  const QPointF centre = note->mapTo(&f.canvas, QPointF(note->rect().center()));
  // Out past the threshold and back: the release on the button is no click.
  dragFromButton(f, note, {centre + QPointF(30, 0), centre});
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_FALSE(f.editor->createToolDescriptor());
  // A press that stays within 6 px is a click: it arms the note.
  dragFromButton(f, note, {centre + QPointF(3, 2)});
  EXPECT_EQ(f.editor->getActiveTool(), "create");
  EXPECT_EQ(f.editor->createToolAction(), "create-note");
  EXPECT_TRUE(idsOfType(*f.editor, "textAnnotation").empty());
}

TEST(DockPaletteWidget, PressesAndMovesOverThePaletteStayOffTheDrawing) {
  CanvasFixture f;
  DockPaletteWidget* palette = f.canvas.dockPalette();
  f.editor->select("TaskA");
  // The palette's own ground between its groups.
  testing::click(*palette, {48, 139});
  EXPECT_EQ(f.editor->model()->selectedId, "TaskA");

  QTest::mouseClick(palette->button("create-note"), Qt::LeftButton);
  testing::hover(f.canvas, {450, 500});
  EXPECT_TRUE(f.editor->createPreviewPoint());
  EXPECT_EQ(f.canvas.cursor().shape(), Qt::CrossCursor);
  // Entering the palette leaves the drawing: the preview goes.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), palette->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(palette, &enter);
  EXPECT_FALSE(f.editor->createPreviewPoint());
  EXPECT_EQ(f.editor->getActiveTool(), "create");
}

}  // namespace
}  // namespace varno
