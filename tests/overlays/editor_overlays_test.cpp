/*
 * Checks how the separate overlays are put together into one model for a shell size. The tests
 * change the selection, tool or mode of the editor, sync, and look at which optional parts are
 * present. A model shows the state at the time of its sync, so a later change needs a new sync
 * before it can be seen. The same model also feeds the list of rectangles to avoid, which is
 * compared with the handles, the docks and the brand.
 */
#include "editor/overlays/editor_overlays.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/core/bpmn_editor.h"
#include "editor/render/tools_layer.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::PointerFixture;
using ::testing::Contains;

bool containsRect(const std::vector<Bounds>& list, const Bounds& rect) {
  return std::find(list.begin(), list.end(), rect) != list.end();
}

TEST(EditorOverlays, BuildsTheDocksAndThePadInEditMode) {
  PointerFixture f(testing::smallProcess());
  const std::string task = f.model().elements[1].id;
  const OverlayShell shell{.width = 1200, .height = 800};
  EditorOverlaysModel overlays = syncEditorOverlays(*f.editor, shell);
  ASSERT_TRUE(overlays.palette);
  EXPECT_EQ(overlays.palette->rect.x, 12);
  EXPECT_EQ(overlays.dock.rect.right(), 1200 - 12);
  EXPECT_FALSE(overlays.contextPad);  // nothing selected
  EXPECT_FALSE(overlays.replaceMenu);
  EXPECT_FALSE(overlays.exportPopover);
  EXPECT_FALSE(overlays.stylePopover);
  EXPECT_FALSE(overlays.createFlyout);

  f.editor->select(task);
  overlays = syncEditorOverlays(*f.editor, shell);
  ASSERT_TRUE(overlays.contextPad);
  EXPECT_EQ(overlays.contextPad->contextFor, task);

  // The viewer shows the command dock alone.
  PointerFixture viewer(testing::smallProcess(), false);
  // An element is selected here too, so the missing pad comes from the mode and not from an empty
  // selection.
  viewer.editor->select(viewer.model().elements[1].id);
  overlays = syncEditorOverlays(*viewer.editor, shell);
  EXPECT_FALSE(overlays.palette);
  EXPECT_FALSE(overlays.contextPad);
  EXPECT_EQ(overlays.dock.buttons.size(), 8u);
}

TEST(EditorOverlays, NarrowWindowsUseTheCompactDocks) {
  PointerFixture f(testing::smallProcess());
  // The window width wins over the shell width of 1200, which would not be compact by itself.
  const EditorOverlaysModel narrow = syncEditorOverlays(*f.editor, {.width = 1200, .height = 800, .windowWidth = 600});
  EXPECT_TRUE(narrow.palette->compact);
  EXPECT_TRUE(narrow.dock.compact);
  const EditorOverlaysModel byShell = syncEditorOverlays(*f.editor, {.width = 600, .height = 800});
  EXPECT_TRUE(byShell.dock.compact);
  const EditorOverlaysModel wide = syncEditorOverlays(*f.editor, {.width = 1200, .height = 800, .windowWidth = 1200});
  EXPECT_FALSE(wide.palette->compact);
}

TEST(EditorOverlays, AvoidsHandlesDocksAndTheBrand) {
  auto model = testing::smallProcess();
  // The pool goes in, and its id is kept, before the move hands the model to the fixture.
  const std::string pool = addElement(*model, "participant", {100, 300, 600, 250});
  PointerFixture f(std::move(model));
  const std::string flow = f.model().flows[0].id;
  const Bounds brand{1100, 760, 90, 30};
  const OverlayShell shell{.width = 1200, .height = 800, .brandRect = brand};

  for (const std::string& id : {flow, pool}) {
    SCOPED_TRACE(id);
    f.editor->select(id);
    const EditorOverlaysModel overlays = syncEditorOverlays(*f.editor, shell);
    const std::vector<Bounds> avoid = overlayAvoidRects(*f.editor, overlays, shell);
    const std::vector<ToolsHandleBox> handles = toolsHandleBoxes(f.model(), f.editor->toolsLayerInput());
    // Without handles the loop below would pass without checking anything.
    ASSERT_FALSE(handles.empty());
    // Handle boxes are in diagram coordinates and the avoid list is in shell coordinates, so each
    // box is converted before the comparison.
    for (const ToolsHandleBox& handle : handles)
      EXPECT_TRUE(containsRect(avoid, shellRectForDiagramBounds(*f.editor, handle.box))) << handle.handle;
    EXPECT_TRUE(containsRect(avoid, overlays.palette->rect));
    EXPECT_TRUE(containsRect(avoid, overlays.dock.rect));
    EXPECT_TRUE(containsRect(avoid, brand));
    // The three are palette, dock and brand. The exact count rejects a further rectangle that the
    // membership checks cannot notice: five handles, for example, must give eight entries.
    EXPECT_EQ(avoid.size(), handles.size() + 3);
  }
}

TEST(EditorOverlays, StylePopoverHoldsTheColoursOfTheSelection) {
  PointerFixture f(testing::smallProcess());
  const OverlayShell shell{.width = 1200, .height = 800};
  f.editor->setActiveTool("style");
  EditorOverlaysModel overlays = syncEditorOverlays(*f.editor, shell);
  ASSERT_TRUE(overlays.stylePopover);
  // The popover opens even with an empty selection, only without its colours.
  EXPECT_FALSE(overlays.stylePopover->colors);  // nothing selected
  EXPECT_FALSE(overlays.exportPopover);

  const std::string start = f.model().elements[0].id;
  const std::string task = f.model().elements[1].id;
  f.editor->setSelection({start, task});
  f.editor->setActiveTool("style");
  overlays = syncEditorOverlays(*f.editor, shell);
  ASSERT_TRUE(overlays.stylePopover);
  // Refers into overlays, so it is of use only until overlays is assigned again further down.
  const StylePopoverModel& style = *overlays.stylePopover;
  EXPECT_EQ(style.kind, "command-popover");
  EXPECT_EQ(style.accessibleName, "Object style");
  EXPECT_EQ(style.role, "dialog");
  EXPECT_EQ(style.ids, (std::vector<std::string>{start, task}));
  ASSERT_TRUE(style.colors);
  EXPECT_EQ(style.colors->swatches.size(), 6u);
  EXPECT_EQ(style.colors->rect, (Bounds{8, 34, 53, 82}));
  // The colours start at 34 and are 82 high, and 8 closes the box, which makes 124.
  EXPECT_EQ(style.rect.height, 34 + 82 + 8);
  // Below the command dock at the top right, 7 px away.
  EXPECT_EQ(style.rect.y, overlays.dock.rect.bottom() + 7);
  // The popover keeps at least 8 px to the right edge of the shell, so it may reach 1192 at most.
  EXPECT_LE(style.rect.right(), 1200 - 8);
  // The pad stays with the select tool while the popover is open.
  EXPECT_TRUE(overlays.contextPad);

  f.editor->select(task);
  f.editor->setActiveTool("style");
  EXPECT_EQ(syncEditorOverlays(*f.editor, shell).stylePopover->ids, (std::vector<std::string>{task}));
  f.editor->setActiveTool("export");
  overlays = syncEditorOverlays(*f.editor, shell);
  // The two command popovers exclude each other: choosing export closes the style popover.
  EXPECT_FALSE(overlays.stylePopover);
  EXPECT_TRUE(overlays.exportPopover);
}

}  // namespace
}  // namespace varno
