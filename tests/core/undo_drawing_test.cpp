// The drawing after undo and redo: brought up to date from what the step replaced, it must be
// the whole drawing of the restored model, and keep the nodes of everything the step left alone.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "editor/core/modeling.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/scene_builder.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::EventRecorder;
using testing::PointerFixture;

// The drawing the editor shows is a whole drawing of its model with its tools layer.
void expectWholeDrawing(const BpmnEditor& editor) {
  RenderContext context = withViewOf(*editor.model());
  context.editMode = true;
  SceneNode expected = renderDiagram(*editor.model(), context);
  fillToolsLayer(expected.children[SceneBuilder::kToolsLayer], *editor.model(), editor.toolsLayerInput(),
                 contextTheme(context));
  ASSERT_TRUE(editor.scene());
  const SceneNode& shown = *editor.scene();
  ASSERT_EQ(shown.children.size(), expected.children.size());
  for (std::size_t i = 0; i < expected.children.size(); ++i)
    ASSERT_EQ(shown.children[i], expected.children[i]) << "layer " << i;
}

// The revisions of the shapes and edges layers' nodes.
std::set<std::uint64_t> nodeRevisions(const BpmnEditor& editor) {
  std::set<std::uint64_t> out;
  for (std::size_t layer : {SceneBuilder::kEdgesLayer, SceneBuilder::kShapesLayer})
    for (std::uint64_t revision : editor.sceneBuilder().revisions(layer)) out.insert(revision);
  return out;
}

// A chain of 150 tasks joined by flows, in a pool with a process; a pool without process below
// it; with `subprocess`, a boundary event on the second task and an open subprocess holding a
// task beside them.
std::unique_ptr<DiagramModel> chain(bool subprocess) {
  auto model = std::make_unique<DiagramModel>();
  const std::string pool = addElement(*model, "participant", {0, 0, 3200, 1400});
  model->element(pool)->processRef = "Process_1";
  addElement(*model, "participant", {0, 1500, 3200, 300});
  std::string previous;
  for (int i = 0; i < 150; ++i) {
    const std::string task = addElement(*model, i % 7 == 3 ? "userTask" : "task",
                                        {60.0 + (i % 15) * 200, 40.0 + (i / 15) * 130, 100, 80});
    model->element(task)->name = "Bước " + std::to_string(i);
    if (!previous.empty()) addFlow(*model, previous, task);
    previous = task;
  }
  if (subprocess) {
    const std::string boundary = addElement(*model, "boundaryEvent", {330, 102, 36, 36});
    model->element(boundary)->attrs.set("attachedToRef", "task_2");
    const std::string sub = addElement(*model, "subProcess", {3400, 100, 400, 300});
    ElementDescriptor inner;
    inner.type = "task";
    inner.bounds = Bounds{3450, 150, 100, 80};
    inner.parentSubprocessId = sub;
    const std::string child = createElementRecord(*model, inner).id;
    model->element(child)->di = DiShape{.id = child + "_di", .bpmnElement = child};
  }
  return model;
}

struct Edit {
  std::string label;
  std::function<void(BpmnEditor&)> apply;
};

// Ids of the chain's tasks as addElement numbers them.
std::string taskId(int n) { return "task_" + std::to_string(n); }

const std::vector<Edit>& edits() {
  static const std::vector<Edit> list = {
      {"move", [](BpmnEditor& e) { e.modeling().moveShape(taskId(40), MovePlacement{.dx = 30, .dy = 10}); }},
      {"rename",
       [](BpmnEditor& e) {
         ElementProperties rename;
         rename.name = "Đã đổi tên";
         e.modeling().updateProperties(taskId(75), rename);
       }},
      {"create",
       [](BpmnEditor& e) {
         ShapeDescriptor task;
         task.type = "task";
         task.name = "Việc mới";
         e.modeling().createShape(task, Point{500, 1300});
       }},
      {"remove with its flows", [](BpmnEditor& e) { e.modeling().removeShape(taskId(90)); }},
      {"remove the first", [](BpmnEditor& e) { e.modeling().removeShape(taskId(1)); }},
      {"into the pool without process",
       [](BpmnEditor& e) { e.modeling().moveShape(taskId(120), MovePlacement{.dx = 0, .dy = 600}); }},
      {"select, then remove", [](BpmnEditor& e) {
         e.select(taskId(60));
         e.removeSelectedObjects();
       }}};
  return list;
}

TEST(UndoDrawing, EveryUndoAndRedoShowsTheWholeDrawingOfTheRestoredModel) {
  for (bool subprocess : {false, true}) {
    SCOPED_TRACE(subprocess ? "with a boundary event and an open subprocess" : "plain chain");
    PointerFixture f(chain(subprocess));
    for (const Edit& edit : edits()) edit.apply(*f.editor);
    expectWholeDrawing(*f.editor);
    EventRecorder events(f.editor->eventBus(), testing::kEditorEvents);
    // Back through every step, forward again, and back half way.
    std::vector<bool> steps(edits().size(), false);
    steps.insert(steps.end(), edits().size(), true);
    steps.insert(steps.end(), edits().size() / 2, false);
    for (std::size_t n = 0; n < steps.size(); ++n) {
      SCOPED_TRACE(n);
      const std::set<std::uint64_t> before = nodeRevisions(*f.editor);
      events.clear();
      ASSERT_TRUE(steps[n] ? f.editor->redo() : f.editor->undo());
      expectWholeDrawing(*f.editor);
      if (::testing::Test::HasFatalFailure()) return;
      EXPECT_EQ(events.names(),
                (std::vector<std::string>{steps[n] ? "history.redo" : "history.undo", "history.changed"}));
      // Nodes the step left alone keep their revisions: a few at most are new (a shape moved
      // into the pool without process: itself, its two flows and both pools).
      EXPECT_FALSE(f.editor->sceneBuilder().rebuiltAll());
      const std::set<std::uint64_t> after = nodeRevisions(*f.editor);
      std::vector<std::uint64_t> fresh;
      for (std::uint64_t revision : after)
        if (!before.contains(revision)) fresh.push_back(revision);
      EXPECT_LE(fresh.size(), 5u) << ::testing::PrintToString(fresh);
    }
  }
}

TEST(UndoDrawing, ASelectedRecordThatComesBackIsDrawnSelected) {
  PointerFixture f(chain(false));
  f.editor->select(taskId(30));
  f.editor->removeSelectedObjects();
  f.editor->select(taskId(31));
  ASSERT_TRUE(f.editor->undo());
  expectWholeDrawing(*f.editor);
  ASSERT_TRUE(f.editor->redo());
  expectWholeDrawing(*f.editor);
}

}  // namespace
}  // namespace varno
