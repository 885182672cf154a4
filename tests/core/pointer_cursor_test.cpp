// The pointer's shape over the drawing, and the create preview following the pointer.

#include <gtest/gtest.h>

#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::clientAt;
using testing::PointerFixture;

// A task, a pool with content (it has a label band) and a standalone pool.
std::unique_ptr<DiagramModel> shapes() {
  auto model = std::make_unique<DiagramModel>();
  addElement(*model, "task", {100, 100, 100, 80});
  addElement(*model, "participant", {100, 300, 500, 150});
  addElement(*model, "task", {300, 330, 100, 80});
  addElement(*model, "participant", {100, 600, 500, 150});
  return model;
}

TEST(PointerCursor, FollowsTheToolAndTheTarget) {
  struct Case {
    std::string tool;
    Point at;
    std::string cursor;
  };
  const std::vector<Case> cases = {
      {"select", {150, 140}, "pointer"},  // a task
      {"select", {900, 100}, "default"},  // nothing
      {"select", {110, 375}, "move"},     // a label band
      {"select", {250, 375}, "default"},  // a pool's body is blank canvas
      {"select", {300, 675}, "move"},     // a standalone pool's body
      {"hand", {150, 140}, "grab"},       {"lasso", {900, 100}, "crosshair"},
      {"space", {150, 140}, "crosshair"}, {"connect", {150, 140}, "crosshair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.cursor);
    PointerFixture f(shapes());
    f.editor->setActiveTool(c.tool);
    EXPECT_EQ(f.editor->cursorAt(clientAt(*f.editor, c.at)), c.cursor);
  }
}

TEST(PointerCursor, ViewModeShowsAPointingHandOverElementsOnly) {
  PointerFixture f(shapes(), false);
  EXPECT_EQ(f.editor->cursorAt(clientAt(*f.editor, {150, 140})), "pointer");
  EXPECT_EQ(f.editor->cursorAt(clientAt(*f.editor, {900, 100})), "default");
}

TEST(PointerCursor, CreatePreviewFollowsThePointerAndGoesWhenItLeaves) {
  PointerFixture f(shapes());
  CreateToolDescriptor descriptor;
  descriptor.type = "task";
  descriptor.label = "Task";
  f.editor->armCreateTool(descriptor);
  f.editor->pointerMove(clientAt(*f.editor, {800, 200}));
  ASSERT_TRUE(f.editor->toolsLayerInput().createPreview);
  EXPECT_EQ(f.editor->toolsLayerInput().createPreview->at, (Point{800, 200}));
  EXPECT_EQ(f.editor->toolsLayerInput().createPreview->label, "Task");
  EXPECT_FALSE(f.editor->toolsLayerInput().createPreview->insertValid);
  f.editor->pointerLeave();
  EXPECT_FALSE(f.editor->createPreviewPoint());
  EXPECT_FALSE(f.editor->toolsLayerInput().createPreview);
  // Outside the canvas the preview is not shown either.
  f.editor->pointerMove(PointerInput{1300, 200});
  EXPECT_FALSE(f.editor->createPreviewPoint());
}

}  // namespace
}  // namespace varno
