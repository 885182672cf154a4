// Drags of the drawing followed through pointer presses, moves and releases.

#include <gtest/gtest.h>

#include <functional>

#include "editor/core/modeling.h"
#include "editor/model/element_helpers.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/scene_builder.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::clickPointer;
using testing::dragPointer;
using testing::EventRecorder;
using testing::PointerFixture;

// Three tasks in a row and a fourth below.
std::unique_ptr<DiagramModel> fourTasks() {
  // The row leaves gaps of 100 units, at x 200 to 300 and 400 to 500, where a press hits no task.
  // The ids follow the order of adding, and the tests refer to the tasks by them.
  auto model = std::make_unique<DiagramModel>();
  addElement(*model, "task", {100, 100, 100, 80});  // task_1
  addElement(*model, "task", {300, 100, 100, 80});  // task_2
  addElement(*model, "task", {500, 100, 100, 80});  // task_3
  addElement(*model, "task", {100, 400, 100, 80});  // task_4
  return model;
}

TEST(PointerDrag, PressBelowThresholdSelectsAndRecordsNothing) {
  PointerFixture f(fourTasks());
  EventRecorder events(f.editor->eventBus(), {"shape.move.end", "element.click"});
  // One unit across and half a unit down is too little to count as a move, so the press acts as a
  // click.
  dragPointer(*f.editor, {150, 140}, {151, 140.5});
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_EQ(f.bounds("task_1"), (Bounds{100, 100, 100, 80}));
  EXPECT_EQ(f.model().selectedId, "task_1");
  // The end of the move is announced even though nothing moved, after the click. Listeners cannot
  // take this event as proof of a changed position.
  EXPECT_EQ(events.names(), (std::vector<std::string>{"element.click", "shape.move.end"}));
  EXPECT_FALSE(f.editor->pointerDragActive());
}

TEST(PointerDrag, MovingOneOfThreeSelectedMovesAllByTheSameDelta) {
  PointerFixture f(fourTasks());
  f.editor->setSelection({"task_1", "task_2", "task_3"});
  EventRecorder events(f.editor->eventBus(), {"shape.move.end", "history.changed"});
  // The press lands on task_2, the middle one of the three. The delta is (40, 20), so task_1 goes
  // from (100, 100) to (140, 120), and the unselected task_4 stays.
  dragPointer(*f.editor, {350, 140}, {390, 160}, 6);
  EXPECT_EQ(f.bounds("task_1"), (Bounds{140, 120, 100, 80}));
  EXPECT_EQ(f.bounds("task_2"), (Bounds{340, 120, 100, 80}));
  EXPECT_EQ(f.bounds("task_3"), (Bounds{540, 120, 100, 80}));
  EXPECT_EQ(f.bounds("task_4"), (Bounds{100, 400, 100, 80}));
  // However many moves the drag is made of, it is recorded as a single undo step.
  ASSERT_EQ(f.editor->history().size(), 1u);
  EXPECT_EQ(events.names(), (std::vector<std::string>{"history.changed", "shape.move.end"}));
  // The payload holds a pointer, so get returns a pointer to a pointer and both have to be
  // checked. The event names the shape that was pressed, not the whole selection.
  const auto* pressed = events.entries.back().payload.get<const ElementRecord*>("element");
  ASSERT_TRUE(pressed && *pressed);
  EXPECT_EQ((*pressed)->id, "task_2");
  // Pressing a shape that is already selected keeps the whole selection; reducing it to one would
  // break dragging a group.
  EXPECT_EQ(f.model().selectedIds, (std::vector<std::string>{"task_1", "task_2", "task_3"}));
  // One undo brings all three back.
  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.bounds("task_3"), (Bounds{500, 100, 100, 80}));
}

TEST(PointerDrag, MovingAnUnselectedShapeSelectsItAlone) {
  PointerFixture f(fourTasks());
  f.editor->setSelection({"task_1", "task_2"});
  // The press is on task_4, which is not selected. The press replaces the selection before the
  // move, so the delta (20, 10) applies to task_4 alone and task_1 stays.
  dragPointer(*f.editor, {150, 440}, {170, 450});
  EXPECT_EQ(f.bounds("task_4"), (Bounds{120, 410, 100, 80}));
  EXPECT_EQ(f.bounds("task_1"), (Bounds{100, 100, 100, 80}));
  EXPECT_EQ(f.model().selectedIds, (std::vector<std::string>{"task_4"}));
}

TEST(PointerDrag, ShiftClickAddsToTheSelectionOnce) {
  PointerFixture f(fourTasks());
  clickPointer(*f.editor, {150, 140});
  // The last argument holds shift for this click, so task_2 joins the selection instead of
  // replacing task_1.
  clickPointer(*f.editor, {350, 140}, true);
  EXPECT_EQ(f.model().selectedIds, (std::vector<std::string>{"task_1", "task_2"}));
}

TEST(PointerDrag, SelectionBoxTakesTouchedShapesButNeverPools) {
  auto model = fourTasks();
  addElement(*model, "participant", {50, 350, 600, 200});
  PointerFixture f(std::move(model));
  EventRecorder events(f.editor->eventBus(), {"selection.changed"});
  // From blank canvas to exactly the left edge of task_2, across the pool.
  dragPointer(*f.editor, {20, 60}, {300, 420});
  // Touching is enough: the box ends at x 300, exactly where task_2 begins, and at y 420, part of
  // the way into task_4. task_3 starts at x 500 and is out of reach. The pool is crossed too but
  // left out.
  EXPECT_EQ(f.model().selectedIds, (std::vector<std::string>{"task_1", "task_2", "task_4"}));
  // The second event is the one that carries the box. The count is a fatal check because the next
  // line indexes into the entries.
  ASSERT_EQ(events.entries.size(), 2u);
  const Bounds* box = events.entries[1].payload.get<Bounds>("bounds");
  ASSERT_TRUE(box);
  // The box is reported as corner and size: 300 - 20 = 280 wide and 420 - 60 = 360 high.
  EXPECT_EQ(*box, (Bounds{20, 60, 280, 360}));
  // Selecting is not a change of the model, so there is nothing to undo.
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_FALSE(f.editor->selectionDragState());
}

TEST(PointerDrag, LassoClickOnBlankClearsAndReturnsToSelect) {
  PointerFixture f(fourTasks());
  f.editor->setSelection({"task_1"});
  f.editor->setActiveTool("lasso");
  // A lasso press with no travel, on blank canvas right of and below all tasks. It counts as
  // choosing nothing, and the tool is given up afterwards.
  clickPointer(*f.editor, {800, 700});
  EXPECT_TRUE(f.model().selectedIds.empty());
  EXPECT_EQ(f.editor->getActiveTool(), "select");
}

// A pool with a task inside and a task outside it.
struct SnapCase {
  std::string name;
  Point to;                // where the band is dragged from (110, 175)
  double expectedX;        // the pool's x after the drag
  std::size_t guideCount;  // vertical guides shown during the drag
};

// The pool starts at x 100, so a drag of 595 would put its left edge at 695 and snapping pulls it
// on to 700. A drag of 591 leaves it at 691. Edges of the pool's own content cannot serve as
// targets, because they travel along with it.
TEST(PointerDrag, PoolsSnapToOtherEdgesButNotToTheirContent) {
  const std::vector<SnapCase> cases = {
      // Left edge 5 units short of the outside task's left edge (700): snaps to it.
      {"snaps", {110 + 595, 175}, 700, 1},
      // Left edge 5 units short of the inside task's start (200): stays where dragged.
      {"own content", {110 + 95, 175}, 195, 0},
      // 9 units away is beyond the 8 pixel reach.
      {"too far", {110 + 591, 175}, 691, 0},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = std::make_unique<DiagramModel>();
    addElement(*model, "participant", {100, 100, 400, 150});  // participant_1
    addElement(*model, "task", {200, 150, 100, 80});          // inside
    addElement(*model, "task", {700, 600, 100, 80});          // outside
    PointerFixture f(std::move(model));
    const std::string pool = f.model().elements.front().id;
    // (110, 175) is in the label band at the pool's left end. With a task inside, the pool's body
    // would not pick it up.
    f.editor->pointerDown(testing::clientAt(*f.editor, {110, 175}));
    ASSERT_TRUE(f.editor->containerDragState());
    // The halfway point comes first, so the final snap is worked out in the middle of a running
    // drag and not on its first move.
    f.editor->pointerMove(testing::clientAt(*f.editor, {(110 + c.to.x) / 2, 175}));
    f.editor->pointerMove(testing::clientAt(*f.editor, c.to));
    // Read before the release: the model already holds the snapped position while the button is
    // down.
    EXPECT_DOUBLE_EQ(f.bounds(pool).x, c.expectedX);
    std::size_t vertical = 0;
    for (const SnapGuide& guide : f.editor->snapState().guides) {
      // Guides for the other axis may turn up as well; only those that fix an x are counted here.
      if (guide.axis != "x") continue;
      ++vertical;
      EXPECT_DOUBLE_EQ(guide.value, 700);
      // A guide reaches 16 units past both shapes it lines up: from the pool's top at 100 to the
      // outside task's bottom at 600 + 80 = 680.
      EXPECT_DOUBLE_EQ(guide.from, 100 - 16);
      EXPECT_DOUBLE_EQ(guide.to, 680 + 16);
    }
    EXPECT_EQ(vertical, c.guideCount);
    // The guides that are drawn must be the ones the snapping found.
    EXPECT_EQ(f.editor->toolsLayerInput().guides, f.editor->snapState().guides);
    // The recorder starts listening just before the release, so it sees only what the release
    // sends.
    EventRecorder events(f.editor->eventBus(), {"shape.move.end"});
    f.editor->pointerUp(testing::clientAt(*f.editor, c.to));
    // Guides belong to the running drag; left behind, they would stay drawn over the finished
    // result.
    EXPECT_TRUE(f.editor->snapState().guides.empty());
    EXPECT_EQ(events.names(), (std::vector<std::string>{"shape.move.end"}));
    EXPECT_EQ(f.editor->history().size(), 1u);
    // The task inside moved with the pool.
    EXPECT_DOUBLE_EQ(f.model().elements[1].bounds.x, 200 + c.expectedX - 100);
  }
}

TEST(PointerDrag, SpaceDragLeftRemovesSpaceAndStaysInTheTool) {
  PointerFixture f(fourTasks());
  f.editor->setActiveTool("space");
  EventRecorder events(f.editor->eventBus(), {"space.created", "space.removed"});
  // x 250 is in the gap between task_1 and task_2, so the press decides that everything from
  // task_2 on moves and task_1 does not.
  f.editor->pointerDown(testing::clientAt(*f.editor, {250, 300}));
  f.editor->pointerMove(testing::clientAt(*f.editor, {200, 310}));
  f.editor->pointerMove(testing::clientAt(*f.editor, {150, 320}));
  ASSERT_TRUE(f.editor->spaceDragState());
  const auto& preview = f.editor->toolsLayerInput().spacePreview;
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->from, (Point{250, 300}));
  EXPECT_EQ(preview->to, (Point{150, 320}));
  // Unlike a shape drag, the space tool shows only a preview until the release. The model is still
  // untouched and nothing is recorded.
  EXPECT_TRUE(f.editor->history().empty());
  f.editor->pointerUp(testing::clientAt(*f.editor, {150, 320}));
  EXPECT_EQ(events.names(), (std::vector<std::string>{"space.removed"}));
  // The amount is signed: 150 - 250 = -100. The 20 units of downward travel play no part.
  EXPECT_EQ(*events.entries[0].payload.get<double>("amount"), -100);
  // task_2 goes from x 300 to x 200 and now touches the right edge of task_1.
  EXPECT_EQ(f.bounds("task_2"), (Bounds{200, 100, 100, 80}));
  EXPECT_EQ(f.bounds("task_1"), (Bounds{100, 100, 100, 80}));
  EXPECT_EQ(f.editor->history().size(), 1u);
  // The space tool stays active after a drag, unlike the lasso, so several gaps can be adjusted in
  // a row.
  EXPECT_EQ(f.editor->getActiveTool(), "space");
  EXPECT_FALSE(f.editor->toolsLayerInput().spacePreview);
}

TEST(PointerDrag, ShortSpaceDragChangesNothing) {
  PointerFixture f(fourTasks());
  f.editor->setActiveTool("space");
  EventRecorder events(f.editor->eventBus(), {"space.created", "space.removed"});
  // Only 3 units across, and the 40 units down do not make up for it, so the release neither opens
  // nor closes space.
  dragPointer(*f.editor, {250, 300}, {253, 340});
  EXPECT_TRUE(events.entries.empty());
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_EQ(f.bounds("task_2"), (Bounds{300, 100, 100, 80}));
}

// A pool with a lane stack and a task, selected so that its handles show.
struct HandleCase {
  // Each case gives a handle by its press point, the pool and band width expected after the drag,
  // and the event that ends that kind of drag.
  std::string name;
  Point press;
  Point to;
  Bounds expectedPool;
  double expectedBand;
  std::string endEvent;
  std::string cursor;
};

TEST(PointerDrag, ContainerHandlesResizeAndMove) {
  // The pool starts as (100, 100, 600, 150) with a band of 34. Its right edge is at 700, so 60
  // more gives a width of 660. The corner adds 50 and 40, giving 650 by 190. The band's edge is at
  // 100 + 34 = 134, and 20 more makes it 54. The move handle shifts the pool by (20, 10) and keeps
  // its size.
  const std::vector<HandleCase> cases = {
      {"east", {700, 175}, {760, 175}, {100, 100, 660, 150}, 34, "shape.resize.end", "ew-resize"},
      {"corner", {700, 250}, {750, 290}, {100, 100, 650, 190}, 34, "shape.resize.end", "nwse-resize"},
      {"band", {134, 175}, {154, 175}, {100, 100, 600, 150}, 54, "container.label.resize.end", "ew-resize"},
      {"move", {116, 116}, {136, 126}, {120, 110, 600, 150}, 34, "shape.move.end", "move"},
  };
  for (const HandleCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = std::make_unique<DiagramModel>();
    addElement(*model, "participant", {100, 100, 600, 150});
    addElement(*model, "task", {300, 130, 100, 80});
    PointerFixture f(std::move(model));
    const std::string pool = f.model().elements.front().id;
    f.editor->select(pool);
    EXPECT_EQ(f.editor->toolsLayerInput().selectedContainerId, pool);
    // The cursor is asked for before the press, so it must announce the handle from hovering
    // alone. It also shows that the press point really hits the handle meant.
    EXPECT_EQ(f.editor->cursorAt(testing::clientAt(*f.editor, c.press)), c.cursor);
    EventRecorder events(f.editor->eventBus(), {c.endEvent});
    dragPointer(*f.editor, c.press, c.to);
    EXPECT_EQ(f.bounds(pool), c.expectedPool);
    // The width is asked for through the helper, so cases that never set a band width are compared
    // by the one in effect.
    EXPECT_DOUBLE_EQ(effectiveLabelWidth(*f.model().element(pool)), c.expectedBand);
    EXPECT_EQ(events.names(), (std::vector<std::string>{c.endEvent}));
    EXPECT_EQ(f.editor->history().size(), 1u);
  }
}

TEST(PointerDrag, EndpointAndLabelDragsChangeTheFlow) {
  auto model = std::make_unique<DiagramModel>();
  const std::string a = addElement(*model, "task", {100, 100, 100, 80});
  const std::string b = addElement(*model, "task", {400, 100, 100, 80});
  const std::string flowId = addFlow(*model, a, b);
  model->flow(flowId)->name = "yes";
  // The course is fixed by hand, so the target end is known to be at (400, 140), where the first
  // drag has to grab it.
  model->flow(flowId)->waypoints = {{200, 140}, {400, 140}};
  PointerFixture f(std::move(model));
  f.editor->select(flowId);
  EXPECT_EQ(f.editor->toolsLayerInput().selectedFlowId, flowId);

  // The target end dragged below its task docks on the task's bottom.
  EventRecorder events(f.editor->eventBus(), {"connection.waypoints.changed", "connection.label.changed"});
  // The pointer ends 120 units below the task, whose bottom edge is at y 180. The end does not
  // stay there but returns to the task's border at (450, 180), while the source end keeps its x of
  // 200.
  dragPointer(*f.editor, {400, 140}, {450, 300});
  const FlowRecord& flow = *f.model().flow(flowId);
  ASSERT_GE(flow.waypoints.size(), 2u);
  EXPECT_EQ(flow.waypoints.back(), (Point{450, 180}));
  EXPECT_EQ(flow.waypoints.front().x, 200);
  EXPECT_EQ(f.editor->history().size(), 1u);

  // Its label moved by the drag's delta, keeping its size.
  const Bounds label = flowLabelBounds(flow);
  const Point grip = label.center();
  dragPointer(*f.editor, grip, {grip.x + 30, grip.y - 20});
  // The dragged position has to be stored on the flow itself. The record is fetched again because
  // the drag has changed it.
  ASSERT_TRUE(f.model().flow(flowId)->labelBounds);
  EXPECT_EQ(*f.model().flow(flowId)->labelBounds,
            (Bounds{label.x + 30, label.y - 20, label.width, label.height}));
  EXPECT_EQ(events.names(),
            (std::vector<std::string>{"connection.waypoints.changed", "connection.label.changed"}));
  // Each of the two drags is its own undo step.
  EXPECT_EQ(f.editor->history().size(), 2u);
}

// ---- the drawing during a drag

// The drawing the editor shows is a whole drawing of its model with its tools layer.
void expectWholeDrawing(const BpmnEditor& editor) {
  // Draws the model from scratch and compares the result, layer by layer, with the scene the
  // editor keeps. A part that was not redrawn after a change shows up as a difference in its
  // layer. The context is put in edit mode to match an editor that edits.
  RenderContext context = withViewOf(*editor.model());
  context.editMode = true;
  SceneNode expected = renderDiagram(*editor.model(), context);
  // The tools layer depends on the state of the drag and not on the model, so it is filled from
  // the editor's own input before comparing.
  fillToolsLayer(expected.children[SceneBuilder::kToolsLayer], *editor.model(), editor.toolsLayerInput(),
                 contextTheme(context));
  ASSERT_TRUE(editor.scene());
  const SceneNode& shown = *editor.scene();
  // The layer counts must agree first, since the loop indexes both lists together.
  ASSERT_EQ(shown.children.size(), expected.children.size());
  for (std::size_t i = 0; i < expected.children.size(); ++i)
    ASSERT_EQ(shown.children[i], expected.children[i]) << "layer " << i;
}

// A pool with a process and two lanes (a task with a boundary event and an open subprocess with
// a drawn child in them, a flow between the task and the subprocess, named), and a pool with
// neither process nor content beside a task.
struct DragScene {
  // The model is created by its initializer, before the constructor body fills it. The ids are
  // plain strings, so they stay usable after a test has moved the model out.
  std::unique_ptr<DiagramModel> model = std::make_unique<DiagramModel>();
  std::string pool, laneA, laneB, blackBox, task, boundary, sub, child, loose, flow;
  DragScene() {
    DiagramModel& m = *model;
    pool = addElement(m, "participant", {100, 100, 800, 400});
    // The process reference is what sets this pool apart from the second one, which gets none.
    m.element(pool)->processRef = "Process_1";
    laneA = addElement(m, "lane", {130, 100, 770, 200});
    laneB = addElement(m, "lane", {130, 300, 770, 200});
    task = addElement(m, "task", {200, 150, 100, 80});
    // Its centre is at (288, 230), on the bottom edge of the task, which spans y 150 to 230. The
    // attachment itself is the attribute set next, not the position.
    boundary = addElement(m, "boundaryEvent", {270, 212, 36, 36});
    m.element(boundary)->attrs.set("attachedToRef", task);
    sub = addElement(m, "subProcess", {450, 320, 300, 150});
    // The child needs a parent subprocess, so it is built from a descriptor instead of through
    // addElement.
    ElementDescriptor inner;
    inner.type = "task";
    inner.bounds = Bounds{500, 350, 100, 80};
    inner.parentSubprocessId = sub;
    child = createElementRecord(m, inner).id;
    // The shape entry is what makes the child a drawn one inside the open subprocess.
    m.element(child)->di = DiShape{.id = child + "_di", .bpmnElement = child};
    blackBox = addElement(m, "participant", {100, 600, 600, 150});
    loose = addElement(m, "task", {1000, 200, 100, 80});
    flow = addFlow(m, task, sub);
    m.flow(flow)->name = "go";
  }
};

// Ids exist only once a scene has been built, so a case holds functions that pick an id from a
// scene instead of the id itself.
struct DrawnDrag {
  std::string label;
  std::function<std::string(const DragScene&)> select;  // selected before the press, or empty
  Point from;
  Point to;
  std::function<std::string(const DragScene&)> moved;  // the record the drag moves, or empty
};

TEST(PointerDrag, EveryStepOfEveryDragShowsTheWholeDrawing) {
  const auto none = [](const DragScene&) { return std::string(); };
  // Turns a member of the scene, such as its pool id, into a function that reads that member from
  // whichever scene it is given.
  const auto id = [](std::string DragScene::*member) {
    return [member](const DragScene& s) { return s.*member; };
  };
  // The moved column often names a record other than the one pressed: the boundary event for its
  // task, a lane for its pool. That checks that dependents follow during the drag and not only
  // after it.
  const std::vector<DrawnDrag> drags = {
      {"a task into the pool without process", none, {1050, 240}, {400, 680}, id(&DragScene::loose)},
      {"a task out of it", none, {1050, 240}, {1050, 240}, id(&DragScene::loose)},
      {"a task with its boundary event", none, {250, 190}, {330, 420}, id(&DragScene::boundary)},
      {"the child out of its open subprocess", none, {550, 390}, {820, 560}, id(&DragScene::child)},
      {"an open subprocess with its child", none, {700, 450}, {760, 300}, id(&DragScene::sub)},
      // A lane keeps its place in its stack: the drag runs, nothing moves.
      {"a lane by its band", id(&DragScene::laneB), {145, 400}, {145, 440}, none},
      {"a pool by its band", id(&DragScene::pool), {115, 300}, {165, 340}, id(&DragScene::task)},
      {"a pool resized", id(&DragScene::pool), {900, 300}, {980, 300}, id(&DragScene::laneB)},
      {"a label band resized", id(&DragScene::pool), {134, 300}, {170, 300}, id(&DragScene::laneA)},
      {"a flow's end", id(&DragScene::flow), {0, 0}, {600, 250}, id(&DragScene::flow)},
      {"a flow's label", id(&DragScene::flow), {0, 0}, {60, -40}, id(&DragScene::flow)},
      {"a selection box", none, {1000, 50}, {1150, 500}, none},
  };
  for (const DrawnDrag& drag : drags) {
    SCOPED_TRACE(drag.label);
    DragScene scene;
    PointerFixture f(std::move(scene.model));
    Point from = drag.from;
    Point to = drag.to;
    // This case starts at the task's place outside the pool only on paper; the real start is found
    // after the preparing drag.
    if (drag.label == "a task out of it") {
      // Into the pool first, then back out from where it lies.
      dragPointer(*f.editor, {1050, 240}, {400, 680});
      from = f.bounds(scene.loose).center();
    }
    // Selecting comes before the press, because the handles of pools, lanes and flows are offered
    // for the selected one.
    if (const std::string id = drag.select(scene); !id.empty()) f.editor->select(id);
    // Flow drags start at the flow's end and at its label (`to` is then an offset).
    const FlowRecord& flow = *f.model().flow(scene.flow);
    if (drag.label == "a flow's end") from = flow.waypoints.back();
    if (drag.label == "a flow's label") {
      from = flowLabelBounds(flow).center();
      to = {from.x + to.x, from.y + to.y};
    }
    // A full copy of the model, since the drag changes the live records in place and there would
    // be nothing left to compare with.
    const DiagramModel before = f.model();
    // Counted here because the preparing drag into the pool has already added an undo step.
    const std::size_t undoBefore = f.editor->history().size();
    const std::string moved = drag.moved(scene);
    // Whether the record the drag is for differed from the press at some step.
    bool movedOnTheWay = false;
    // An element counts as changed when its bounds differ, a flow when anything in it differs. An
    // empty id finds neither, which gives false for the cases that expect no movement.
    const auto differs = [&] {
      if (const ElementRecord* element = f.model().element(moved))
        return element->bounds != before.element(moved)->bounds;
      const FlowRecord* flow = f.model().flow(moved);
      return flow && *flow != *before.flow(moved);
    };
    f.editor->pointerDown(testing::clientAt(*f.editor, from));
    for (int i = 1; i <= 5; ++i) {
      // t runs 0.2, 0.4 and so on to 1, so the fifth move reaches the end point exactly. The pool
      // dragged by its band from x 115 to 165 advances 10 units a step.
      const double t = static_cast<double>(i) / 5;
      f.editor->pointerMove(
          testing::clientAt(*f.editor, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
      SCOPED_TRACE(i);
      // Remembered over all steps, so one change at any step is enough, wherever the record ends
      // up.
      movedOnTheWay = movedOnTheWay || differs();
      expectWholeDrawing(*f.editor);
      // A fatal check inside the helper leaves only the helper, so the test has to stop itself.
      // The leading colons are needed because varno has a testing namespace of its own.
      if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_TRUE(f.editor->pointerDragActive());
    f.editor->pointerUp(testing::clientAt(*f.editor, to));
    // Checked once more, because the release clears the drag's state and the tools layer has to
    // follow.
    expectWholeDrawing(*f.editor);
    // The drag did what it is named for.
    EXPECT_EQ(f.editor->history().size(), undoBefore + (drag.label == "a selection box" ? 0 : 1));
    EXPECT_EQ(movedOnTheWay, !moved.empty()) << moved;
  }
}

TEST(PointerDrag, MiddleButtonPansInViewMode) {
  PointerFixture f(fourTasks(), false);
  const Bounds before = f.editor->viewBox();
  // The press is right on task_1, to show that the middle button pans instead of touching the
  // shape under it.
  const PointerOutcome down =
      f.editor->pointerDown(testing::clientAt(*f.editor, {150, 140}, PointerButton::Middle));
  EXPECT_TRUE(down.handled);
  EXPECT_EQ(f.editor->cursorAt(testing::clientAt(*f.editor, {150, 140})), "grabbing");
  f.editor->pointerMove(testing::clientAt(*f.editor, {100, 140}, PointerButton::Middle));
  f.editor->pointerUp(testing::clientAt(*f.editor, {100, 140}, PointerButton::Middle));
  // The pointer goes 50 to the left and the drawing follows it, so the left edge of the view moves
  // 50 to the right.
  EXPECT_DOUBLE_EQ(f.editor->viewBox().x, before.x + 50);
  EXPECT_EQ(f.bounds("task_1"), (Bounds{100, 100, 100, 80}));
  // The left button drags nothing in view mode.
  dragPointer(*f.editor, {150, 140}, {250, 140});
  EXPECT_EQ(f.bounds("task_1"), (Bounds{100, 100, 100, 80}));
}

TEST(PointerDrag, ViewModeClickOnALinkedEndEventOpensItsLink) {
  // The event is expected either way; the option decides only whether the link is also handed back
  // for opening.
  for (const bool open : {true, false}) {
    auto model = std::make_unique<DiagramModel>();
    const std::string end = addElement(*model, "endEvent", {100, 100, 36, 36});
    model->element(end)->linkUrl = "https://example.org/next";
    // The options keep a pointer to this area, so it is declared before the viewer and destroyed
    // after it.
    HostArea area;
    EditorOptions options;
    options.container = &area;
    options.openEndLinks = open;
    Viewer viewer(std::move(options));
    viewer.setCanvasRect({0, 0, 1200, 800});
    viewer.importModel(std::move(model));
    // The view gets the same size as the canvas, so one unit of the drawing is one pixel.
    viewer.canvas().viewbox({0, 0, 1200, 800});
    EventRecorder events(viewer.eventBus(), {"endEvent.link.click"});
    const PointerOutcome outcome = clickPointer(viewer, {118, 118});
    EXPECT_EQ(events.names(), (std::vector<std::string>{"endEvent.link.click"}));
    // The link comes back in the outcome of the click, and is empty when the option is off.
    EXPECT_EQ(outcome.openLink, open ? "https://example.org/next" : "");
    // The click also selects the event, whether or not its link is to be opened.
    EXPECT_EQ(viewer.model()->selectedId, end);
  }
}

TEST(PointerDrag, DoubleClickAsksForTheRenameEditor) {
  PointerFixture f(fourTasks());
  EXPECT_EQ(f.editor->pointerDoubleClick(testing::clientAt(*f.editor, {150, 140})).renameId, "task_1");
  // Blank canvas gives an empty id, so a caller can tell that there is nothing to rename.
  EXPECT_EQ(f.editor->pointerDoubleClick(testing::clientAt(*f.editor, {900, 700})).renameId, "");
}

}  // namespace
}  // namespace varno
