// Creating and connecting with the pointer: the create tool, palette and context-pad drags, the
// global connect tool.

#include <gtest/gtest.h>

#include "editor/core/modeling.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::clickPointer;
using testing::clientAt;
using testing::EventRecorder;
using testing::PointerFixture;

// Without a name the descriptor's name field stays as constructed, so a test that passes none does
// not hand over an explicit empty name.
CreateToolDescriptor descriptorOf(const std::string& type, const std::string& name = {}) {
  CreateToolDescriptor descriptor;
  descriptor.type = type;
  if (!name.empty()) descriptor.name = name;
  return descriptor;
}

// start -> task with a long straight flow, and a pool with a task inside (not standalone).
std::unique_ptr<DiagramModel> flowAndPool() {
  // The start event spans y 122 to 158 and the upper task y 100 to 180, so both centre on y 140
  // and the flow can run level from x 136, the event's right edge, to x 400, the task's left edge.
  // Tests rely on the order of adding: the upper task is elements[1].
  auto model = std::make_unique<DiagramModel>();
  const std::string start = addElement(*model, "startEvent", {100, 122, 36, 36});
  const std::string task = addElement(*model, "task", {400, 100, 100, 80});
  // The course is set by hand, so the tests know exactly where the line lies and can point at it
  // from one unit below, at y 141.
  model->flow(addFlow(*model, start, task))->waypoints = {{136, 140}, {400, 140}};
  addElement(*model, "participant", {100, 300, 600, 200});
  // This task covers x 400 to 500 and y 350 to 430 inside the pool, which leaves points such as
  // (250, 420) as bare pool body.
  addElement(*model, "task", {400, 350, 100, 80});
  return model;
}

// Hovering reuses what it knows of the drawing only while the drawing's nodes stay put: after a
// shape moves, the pointer finds it at its new place and nothing at the old one.
TEST(PointerCreate, TheThingsUnderThePointerFollowEveryChangeOfTheDrawing) {
  PointerFixture f(flowAndPool());
  const std::string task = f.model().elements[1].id;
  f.editor->armCreateTool(descriptorOf("task"));
  // Two points along the flow, then one inside the task: the hovering happens before anything
  // moves, so whatever it remembers could be stale by the time of the later lookups.
  for (double x : {250.0, 300.0, 450.0}) f.editor->pointerMove(clientAt(*f.editor, {x, 141}));
  EXPECT_EQ(f.editor->targetElementIdFromClient(clientAt(*f.editor, {450, 120})), task);
  EXPECT_FALSE(f.editor->targetFlowIdFromClient(clientAt(*f.editor, {250, 141})).empty());

  // The task goes from x 400 to x 800 through modeling and not through the pointer, so hovering
  // has to notice a change it did not make itself.
  f.editor->modeling().moveShape(task, MovePlacement{.x = 800, .y = 100});
  f.editor->pointerMove(clientAt(*f.editor, {300, 141}));
  EXPECT_EQ(f.editor->targetElementIdFromClient(clientAt(*f.editor, {850, 140})), task);
  // The same point gave the task before the move. It lies 20 units above y 140, clear of the flow,
  // which now has to run further right to reach the task.
  EXPECT_EQ(f.editor->targetElementIdFromClient(clientAt(*f.editor, {450, 120})), "");
  // The re-routed flow is found along its new course.
  EXPECT_FALSE(f.editor->targetFlowIdFromClient(clientAt(*f.editor, {700, 140})).empty());
}

TEST(PointerCreate, CreateOverAFlowInsertsWhenAllowedAndIsRefusedOtherwise) {
  struct Case {
    std::string type;
    bool inserts;
  };
  // One type that may split a flow and one that may not. Both run the same steps on a fresh model,
  // so the counts below start from one flow each time.
  for (const Case& c : {Case{"task", true}, Case{"startEvent", false}}) {
    SCOPED_TRACE(c.type);
    PointerFixture f(flowAndPool());
    const std::size_t elements = f.model().elements.size();
    EventRecorder events(f.editor->eventBus(),
                         {"connection.inserted", "connection.insert.rejected", "dockPalette.action"});
    f.editor->armCreateTool(descriptorOf(c.type));
    // x 260 is well between the flow's ends at 136 and 400. The verdict must be there while
    // hovering, before any press, because the preview is drawn from it.
    f.editor->pointerMove(clientAt(*f.editor, {260, 141}));
    ASSERT_TRUE(f.editor->createPreviewDecision());
    EXPECT_EQ(f.editor->createPreviewDecision()->valid, c.inserts);
    ASSERT_TRUE(f.editor->toolsLayerInput().createPreview);
    // The tools layer has to repeat the decision, otherwise the drawn preview would promise
    // something other than what the click does.
    EXPECT_EQ(f.editor->toolsLayerInput().createPreview->insertValid, c.inserts);
    f.editor->pointerDown(clientAt(*f.editor, {260, 141}));
    f.editor->pointerUp(clientAt(*f.editor, {260, 141}));
    if (c.inserts) {
      // The insert is announced before the palette action. One new element splits the flow in two,
      // so flows go from 1 to 2.
      EXPECT_EQ(events.names(), (std::vector<std::string>{"connection.inserted", "dockPalette.action"}));
      EXPECT_EQ(f.model().elements.size(), elements + 1);
      EXPECT_EQ(f.model().flows.size(), 2u);
    } else {
      EXPECT_EQ(events.names(),
                (std::vector<std::string>{"connection.insert.rejected", "dockPalette.action"}));
      EXPECT_EQ(f.model().elements.size(), elements);
      EXPECT_EQ(f.model().flows.size(), 1u);
      // A refusal must leave no undo step, or the user's next undo would appear to do nothing.
      EXPECT_TRUE(f.editor->history().empty());
    }
    // In both branches the palette action is the last event, so back() carries the result. Exactly
    // one of insert and rejected is set.
    const auto* result = events.entries.back().payload.get<ShapeCreateResult>("result");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->insert.has_value(), c.inserts);
    EXPECT_EQ(result->rejected.has_value(), !c.inserts);
    // The tool is put away after a refusal as well as after an insert, and the preview point goes
    // with it.
    EXPECT_EQ(f.editor->getActiveTool(), "select");
    EXPECT_FALSE(f.editor->createPreviewPoint());
  }
}

TEST(PointerCreate, ArmedToolIgnoresTasksAndPlacesOnPoolBodies) {
  PointerFixture f(flowAndPool());
  const std::size_t elements = f.model().elements.size();
  f.editor->armCreateTool(descriptorOf("exclusiveGateway"));
  // This point is inside the upper task, which takes no new shape. Nothing is made and the tool
  // stays armed, so the next click can still place the gateway without arming again.
  clickPointer(*f.editor, {450, 140});
  EXPECT_EQ(f.model().elements.size(), elements);
  EXPECT_EQ(f.editor->getActiveTool(), "create");
  // Bare pool body, left of the task that starts at x 400.
  clickPointer(*f.editor, {250, 420});
  // The gateway, and the process its pool gets once a flow node is placed in it.
  ASSERT_EQ(f.model().elements.size(), elements + 2);
  // New records are appended, so the old count is the index of the gateway and the process comes
  // after it.
  const ElementRecord& made = f.model().elements[elements];
  EXPECT_EQ(made.type, "exclusiveGateway");
  EXPECT_EQ(f.model().elements.back().type, "process");
  EXPECT_EQ(made.bounds.center(), (Point{250, 420}));
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  // The gateway and the process share one undo step; two steps would let an undo leave a process
  // behind that nobody asked for.
  EXPECT_EQ(f.editor->history().size(), 1u);
}

TEST(PointerCreate, LaneDroppedOnAPoolAddsALaneBelow) {
  PointerFixture f(flowAndPool());
  EventRecorder events(f.editor->eventBus(), {"lane.added", "dockPalette.action"});
  // The shape is created directly at a client point, with no tool armed and no click. The point is
  // the same bare pool body used for the gateway.
  const auto result =
      f.editor->createShapeAtClient(descriptorOf("lane", "Sales"), clientAt(*f.editor, {250, 420}));
  // Two checks in one: that there is a result at all, and that it holds an element rather than a
  // refusal.
  ASSERT_TRUE(result && result->element);
  EXPECT_EQ(result->element->category, Category::Lane);
  EXPECT_EQ(result->element->name, "Sales");
  EXPECT_EQ(events.names(), (std::vector<std::string>{"lane.added", "dockPalette.action"}));
  EXPECT_EQ(*events.entries.back().payload.get<std::string>("action"), "create-lane");
}

TEST(PointerCreate, PaletteDragCreatesOnlyInsideTheCanvas) {
  // Both runs share the press and the small move, and differ only in where the pointer is
  // released.
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside);
    PointerFixture f(flowAndPool());
    const std::size_t elements = f.model().elements.size();
    PointerInput press = clientAt(*f.editor, {50, 50});
    f.editor->startPaletteCreateDrag(press, descriptorOf("task"));
    PointerInput small = press;
    // Five pixels are too few to turn the press into a drag, so the active tool must not change
    // yet.
    small.clientX += 5;
    f.editor->pointerMove(small);
    EXPECT_EQ(f.editor->getActiveTool(), "select");
    // (800, 600) is blank canvas beyond the pool, which ends at (700, 500). The other point is
    // given in raw client coordinates, since it is meant to miss the canvas altogether.
    PointerInput drop = inside ? clientAt(*f.editor, {800, 600}) : PointerInput{1500, 300};
    f.editor->pointerMove(drop);
    // The long move arms the create tool even when it ends outside the canvas; where the pointer
    // is matters only at the release.
    EXPECT_EQ(f.editor->getActiveTool(), "create");
    f.editor->pointerUp(drop);
    EXPECT_EQ(f.model().elements.size(), elements + (inside ? 1 : 0));
    // A drop outside creates nothing but has to clean up just the same, or the editor would be
    // left with an armed tool and a drag nobody is holding.
    EXPECT_EQ(f.editor->getActiveTool(), "select");
    EXPECT_FALSE(f.editor->paletteCreateDragState());
  }
}

// Two pools, each with a task; the tasks are far apart.
std::unique_ptr<DiagramModel> twoPools() {
  auto model = std::make_unique<DiagramModel>();
  // The pools cover y 100 to 250 and y 400 to 550, leaving a strip of 150 units between them that
  // belongs to neither.
  addElement(*model, "participant", {100, 100, 500, 150});  // standalone pools
  addElement(*model, "participant", {100, 400, 500, 150});
  return model;
}

TEST(PointerCreate, GlobalConnectBetweenTwoPoolsMakesAnUnnamedMessageFlow) {
  PointerFixture f(twoPools());
  EventRecorder events(f.editor->eventBus(),
                       {"connect.source.selected", "connect.completed", "connect.cancel"});
  f.editor->setActiveTool("connect");
  // The first click only chooses the source, here by the pool's body, and keeps the tool active
  // for the second click.
  clickPointer(*f.editor, {300, 175});
  EXPECT_EQ(f.editor->globalConnectSourceId(), "participant_1");
  EXPECT_EQ(f.editor->getActiveTool(), "connect");
  clickPointer(*f.editor, {300, 475});
  ASSERT_EQ(f.model().flows.size(), 1u);
  EXPECT_EQ(f.model().flows[0].type, "messageFlow");
  // The name stays empty here, while the context-pad drag further down names its message flow
  // "message".
  EXPECT_EQ(f.model().flows[0].name, "");
  EXPECT_EQ(events.names(), (std::vector<std::string>{"connect.source.selected", "connect.completed"}));
  // Completing a connection ends the tool. A cancelled one keeps it, as the next test shows.
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_TRUE(f.editor->globalConnectSourceId().empty());
}

TEST(PointerCreate, GlobalConnectSourceIsCancelledOnItselfAndOnBlankCanvas) {
  // The first point is the source pool again, the second is blank canvas past both pools, which
  // end at (600, 550).
  for (const Point cancelAt : {Point{300, 175}, Point{900, 700}}) {
    PointerFixture f(twoPools());
    EventRecorder events(f.editor->eventBus(), {"connect.cancel"});
    f.editor->setActiveTool("connect");
    clickPointer(*f.editor, {300, 175});
    clickPointer(*f.editor, cancelAt);
    EXPECT_EQ(events.names(), (std::vector<std::string>{"connect.cancel"}));
    EXPECT_TRUE(f.editor->globalConnectSourceId().empty());
    // Cancelling drops the source but not the tool, so another source can be picked at once.
    EXPECT_EQ(f.editor->getActiveTool(), "connect");
    EXPECT_TRUE(f.model().flows.empty());
  }
}

TEST(PointerCreate, PadConnectDragBetweenPoolsNamesTheMessageFlow) {
  auto model = twoPools();
  const std::string a = addElement(*model, "task", {300, 130, 100, 80});
  const std::string b = addElement(*model, "task", {300, 430, 100, 80});
  PointerFixture f(std::move(model));
  // The drag call below is given only a pointer position, so the source task is selected first.
  f.editor->select(a);
  EventRecorder events(f.editor->eventBus(),
                       {"connection.drag.created", "connection.drag.failed", "contextPad.action"});
  // The press is 20 units right of the task's edge at x 400, so it is not on the task itself.
  f.editor->startContextConnectDrag(clientAt(*f.editor, {420, 170}));
  // y 300 lies in the strip between the pools. The preview is shown even though nothing there can
  // be connected.
  f.editor->pointerMove(clientAt(*f.editor, {380, 300}));
  ASSERT_TRUE(f.editor->toolsLayerInput().connectPreview);
  // The line starts at the centre of the source task, 300 + 50 and 130 + 40, and not at the press
  // point (420, 170).
  EXPECT_EQ(f.editor->toolsLayerInput().connectPreview->from, (Point{350, 170}));
  f.editor->pointerMove(clientAt(*f.editor, {350, 470}));
  f.editor->pointerUp(clientAt(*f.editor, {350, 470}));
  ASSERT_EQ(f.model().flows.size(), 1u);
  EXPECT_EQ(f.model().flows[0].type, "messageFlow");
  EXPECT_EQ(f.model().flows[0].name, "message");
  // The drop point is inside both the second pool and its task; the task must win as the target.
  EXPECT_EQ(f.model().flows[0].targetRef, b);
  EXPECT_EQ(events.names(), (std::vector<std::string>{"connection.drag.created", "contextPad.action"}));
  EXPECT_FALSE(f.editor->connectDragState());
}

TEST(PointerCreate, PadConnectDragOnNothingFails) {
  auto model = std::make_unique<DiagramModel>();
  const std::string a = addElement(*model, "task", {100, 100, 100, 80});
  PointerFixture f(std::move(model));
  f.editor->select(a);
  EventRecorder events(f.editor->eventBus(), {"connection.drag.failed"});
  f.editor->startContextConnectDrag(clientAt(*f.editor, {150, 140}));
  // Blank canvas, far from the only task, so the release finds no target.
  f.editor->pointerMove(clientAt(*f.editor, {600, 500}));
  f.editor->pointerUp(clientAt(*f.editor, {600, 500}));
  // A fatal check, because the next line reads the first entry and its decision without testing
  // either.
  ASSERT_EQ(events.entries.size(), 1u);
  EXPECT_EQ(events.entries[0].payload.get<ConnectionDecision>("decision")->reason,
            "Drop on a BPMN object to connect.");
  EXPECT_TRUE(f.model().flows.empty());
  // A failed connection leaves neither a flow nor an undo step.
  EXPECT_TRUE(f.editor->history().empty());
}

TEST(PointerCreate, AppendDragShowsItsGhostAndDropsAtThePointer) {
  auto model = std::make_unique<DiagramModel>();
  const std::string a = addElement(*model, "task", {100, 100, 100, 80});
  PointerFixture f(std::move(model));
  f.editor->select(a);
  EventRecorder events(f.editor->eventBus(), {"contextPad.append.drop"});
  const PointerInput press = clientAt(*f.editor, {220, 100});
  f.editor->startContextAppendDrag(press, "append-gateway");
  ASSERT_TRUE(f.editor->appendDragState());
  // The ghost waits for real movement, so a plain click on the button does not flash one.
  EXPECT_FALSE(f.editor->appendDragState()->ghostVisible());
  f.editor->pointerMove(clientAt(*f.editor, {500, 300}));
  EXPECT_TRUE(f.editor->appendDragState()->ghostVisible());
  // The action "append-gateway" has been turned into a descriptor for an exclusive gateway.
  EXPECT_EQ(f.editor->appendDragState()->descriptor.icon, "exclusiveGateway");
  f.editor->pointerUp(clientAt(*f.editor, {500, 300}));
  EXPECT_FALSE(f.editor->appendDragState());
  ASSERT_EQ(f.model().elements.size(), 2u);
  EXPECT_EQ(f.model().elements[1].type, "exclusiveGateway");
  EXPECT_EQ(f.model().elements[1].name, "Decision?");
  // The drop point becomes the centre of the new shape, not its top left corner.
  EXPECT_EQ(f.model().elements[1].bounds.center(), (Point{500, 300}));
  EXPECT_EQ(events.names(), (std::vector<std::string>{"contextPad.append.drop"}));
  // A press that never becomes a drag leaves the plain click to the button.
  f.editor->select(a);
  f.editor->startContextAppendDrag(press, "append-task");
  // Released where it was pressed, with no move between, so the element count stays at the two
  // from the first drop.
  f.editor->pointerUp(press);
  EXPECT_EQ(f.model().elements.size(), 2u);
}

}  // namespace
}  // namespace varno
