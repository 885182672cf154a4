/*
 * Checks that a scene kept up to date by a SceneBuilder equals one drawn from nothing. Drawing
 * holds the model, view, tools input, builder and scene, and its update runs the builder and then
 * compares the result with a whole drawing, node by node. Fixture fills it with one diagram, which
 * the tables of changes and drags alter in different ways. The revision helpers take a copy of the
 * nodes before and after, to tell rebuilt nodes from kept ones. The builder and its scene belong
 * together: a test that hands one to another drawing hands over both.
 */
#include "editor/render/scene_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/flow_labels.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/modeling_ops.h"
#include "editor/geometry/routing.h"
#include "editor/model/construction.h"
#include "editor/render/activity_look.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;

// What a whole drawing gives for the same input.
SceneNode wholeDrawing(const DiagramModel& model, const RenderContext& context,
                       const ToolsLayerInput* tools) {
  SceneNode scene = renderDiagram(model, context);
  // The tools layer is filled only in edit mode and when there is input for it. Otherwise it stays
  // as renderDiagram left it, and the builder has to match that too.
  if (tools && context.editMode)
    fillToolsLayer(scene.children[SceneBuilder::kToolsLayer], model, *tools, contextTheme(context));
  return scene;
}

// A drawing kept up to date by a builder, with the view beside the model.
struct Drawing {
  DiagramModel model;
  // The part of the context that tests set by hand, such as the edit mode or the connect source.
  // What depends on the model's own view state is added in context().
  RenderContext base;
  ToolsLayerInput tools;
  SceneBuilder builder;
  // The builder changes this scene in place, so the same object must go into each update.
  SceneNode scene;

  // Edit mode is on from the start because the tools layer is otherwise not filled for the
  // comparison.
  Drawing() { base.editMode = true; }

  // Built afresh at every call, so a changed selection on the model or a changed base reaches the
  // next update.
  RenderContext context() const { return withViewOf(model, base); }

  // Updates (with the hint, when given) and checks the result against a whole drawing.
  void update(const SceneUpdateHint* hint = nullptr) {
    // One context serves both drawings, so a difference between them can only come from the
    // builder.
    const RenderContext view = context();
    builder.update(scene, model, view, &tools, hint);
    const SceneNode expected = wholeDrawing(model, view, &tools);
    // Sizes are asserted before the loops index both lists. A failed ASSERT leaves only this
    // method, so tests that go on after it ask HasFatalFailure themselves.
    ASSERT_EQ(scene.children.size(), expected.children.size());
    for (std::size_t i = 0; i < expected.children.size(); ++i) {
      SCOPED_TRACE(expected.children[i].classes);
      ASSERT_EQ(scene.children[i].children.size(), expected.children[i].children.size());
      for (std::size_t j = 0; j < expected.children[i].children.size(); ++j)
        ASSERT_EQ(scene.children[i].children[j], expected.children[i].children[j])
            << "node " << j << " " << expected.children[i].children[j].elementId();
    }
    // The loops above name the first differing node. This last comparison also covers what lies
    // outside the layers' children, such as the attributes of the layers and the root.
    ASSERT_EQ(scene, expected);
    // Revisions run parallel to a layer's children, one for each node at the same index. The tools
    // layer is the exception, with a single revision for the whole layer.
    for (std::size_t layer = SceneBuilder::kPoolsLayer; layer < SceneBuilder::kToolsLayer; ++layer)
      ASSERT_EQ(builder.revisions(layer).size(), scene.children[layer].children.size());
    ASSERT_EQ(builder.revisions(SceneBuilder::kToolsLayer).size(), 1u);
  }
};

// Each drawn node with its revision, by layer and id (the tools layer as "tools").
using NodeRevisions = std::map<std::string, std::pair<SceneNode, std::uint64_t>>;

// The key is the layer's number and the id, so a node that changes layers, as a subprocess does
// when it opens or closes, counts as a new one. Nodes are copied, since the next update changes
// the scene in place.
NodeRevisions nodeRevisions(const Drawing& d) {
  NodeRevisions out;
  for (std::size_t layer = SceneBuilder::kPoolsLayer; layer < SceneBuilder::kToolsLayer; ++layer) {
    const auto& children = d.scene.children[layer].children;
    for (std::size_t i = 0; i < children.size(); ++i)
      out[std::to_string(layer) + ":" + std::string(children[i].elementId())] = {
          children[i], d.builder.revisions(layer)[i]};
  }
  out["tools"] = {d.scene.children[SceneBuilder::kToolsLayer],
                  d.builder.revisions(SceneBuilder::kToolsLayer)[0]};
  return out;
}

// Gathers the revisions without their nodes, so that a new revision can be checked against every
// one in use before.
std::set<std::uint64_t> allRevisions(const NodeRevisions& nodes) {
  std::set<std::uint64_t> out;
  for (const auto& [id, entry] : nodes) out.insert(entry.second);
  return out;
}

// Nodes that stayed the same keep their revision (unless everything was built again); changed and
// new nodes get one never seen.
void expectRevisionsFollowChanges(const NodeRevisions& before, const NodeRevisions& after, bool rebuiltAll) {
  // Nodes that disappeared are not looked at: the loop goes through the later state only.
  const std::set<std::uint64_t> seen = allRevisions(before);
  for (const auto& [id, entry] : after) {
    SCOPED_TRACE(id);
    const auto old = before.find(id);
    // After a full rebuild even an equal node must have a new revision, hence the test of
    // `rebuiltAll` here.
    if (old != before.end() && old->second.first == entry.first && !rebuiltAll) {
      EXPECT_EQ(entry.second, old->second.second) << "an unchanged node was rebuilt";
    } else {
      // The search covers the revisions of all earlier nodes, so taking over another node's number
      // fails as well.
      EXPECT_FALSE(seen.contains(entry.second)) << "a changed node kept or reused a revision";
    }
  }
}

// A pool with a process and two lanes holding a start event, a task with a boundary event, a
// gateway with a default flow, an open subprocess with a drawn child, a data object and an annotation;
// a standalone pool; flows between them, one named.
struct Fixture : Drawing {
  std::string pool, laneA, laneB, blackBox, start, task, boundary, gateway, sub, child, data, object, note,
      end;
  std::string f1, f2, f3, f4, f5, assoc;

  Fixture() {
    pool = addElement(model, "participant", {0, 0, 1200, 400});
    // The process reference sets this pool apart from `blackBox`, which has none and serves as the
    // standalone pool.
    model.element(pool)->processRef = "Process_1";
    // The lanes start right of the pool's label band: 34 + 1166 = 1200, the pool's width. Their
    // heights of 200 add up to its 400.
    laneA = addElement(model, "lane", {34, 0, 1166, 200});
    laneB = addElement(model, "lane", {34, 200, 1166, 200});
    blackBox = addElement(model, "participant", {0, 500, 800, 120});
    start = addElement(model, "startEvent", {80, 80, 36, 36});
    task = addElement(model, "task", {160, 60, 100, 80});
    // The event's middle is (230 + 18, 122 + 18) = (248, 140), on the task's bottom edge at 60 +
    // 80 = 140.
    boundary = addElement(model, "boundaryEvent", {230, 122, 36, 36});
    model.element(boundary)->attrs.set("attachedToRef", task);
    gateway = addElement(model, "exclusiveGateway", {320, 75, 50, 50});
    sub = addElement(model, "subProcess", {420, 230, 300, 150});
    ElementDescriptor inner;
    inner.type = "task";
    inner.bounds = Bounds{460, 270, 100, 80};
    // The child is made from a descriptor so that it has its parent from the start. Its bounds lie
    // inside the subprocess, which spans (420, 230) to (720, 380).
    inner.parentSubprocessId = sub;
    child = createElementRecord(model, inner).id;
    // A drawn child inside it: the subprocess is drawn open.
    model.element(child)->di = DiShape{.id = child + "_di", .bpmnElement = child};
    data = addElement(model, "dataObjectReference", {800, 60, 36, 50});
    object = addElement(model, "dataObject", {0, 0, 36, 50});
    model.element(object)->isDeclaration = true;
    // The reference's look depends on another record: when the object becomes a collection, the
    // reference must be redrawn although its own record is unchanged.
    model.element(data)->attrs.set("dataObjectRef", object);
    note = addElement(model, "textAnnotation", {900, 250, 170, 72});
    end = addElement(model, "endEvent", {1000, 80, 36, 36});
    f1 = addFlow(model, start, task);
    f2 = addFlow(model, task, gateway);
    f3 = addFlow(model, gateway, sub);
    f4 = addFlow(model, gateway, end);
    f5 = addFlow(model, sub, end);
    model.flow(f4)->name = "yes";
    // The route is given in full, from the middle of the task's bottom edge, (210, 140), to the
    // left edge of the annotation.
    assoc = createFlowRecord(model, task, note, "association", {}, {{210, 140}, {900, 280}})->id;
    // With f3 as the gateway's default flow, toggling f3 again turns the default off and toggling
    // f4 passes it on. Two of the changes below rely on this.
    toggleDefaultFlow(model, f3);
  }
};

ShapeDescriptor shapeOf(std::string type) {
  ShapeDescriptor descriptor;
  descriptor.type = std::move(type);
  return descriptor;
}

struct Change {
  std::string_view label;
  // Takes the whole fixture, because a change may touch the model, the base context or the tools
  // input.
  std::function<void(Fixture&)> apply;
};

// The order matters to the test that applies these one after another to the same fixture: later
// entries meet a diagram without the shapes and flows removed before. The labels matter too, as
// another test picks entries by them.
const Change kChanges[] = {
    {"move a task with its boundary event",
     [](Fixture& f) { moveElement(f.model, f.task, {.dx = 40, .dy = 10}); }},
    {"move a boundary event", [](Fixture& f) { moveElement(f.model, f.boundary, {.dx = 10}); }},
    {"move a task into the other lane", [](Fixture& f) { moveElement(f.model, f.task, {.dy = 200}); }},
    {"move the child of an open subprocess", [](Fixture& f) { moveElement(f.model, f.child, {.dx = 20}); }},
    {"move the child out of its subprocess",
     [](Fixture& f) { moveElement(f.model, f.child, {.x = 900, .y = 420}); }},
    {"move an open subprocess", [](Fixture& f) { moveElement(f.model, f.sub, {.dx = -30, .dy = 5}); }},
    {"move a pool", [](Fixture& f) { moveElement(f.model, f.pool, {.dx = 25, .dy = 30}); }},
    {"move a shape into the standalone pool",
     [](Fixture& f) { moveElement(f.model, f.end, {.x = 300, .y = 540}); }},
    {"resize a task", [](Fixture& f) { resizeElement(f.model, f.task, {.width = 160, .height = 100}); }},
    {"resize a lane", [](Fixture& f) { resizeElement(f.model, f.laneA, {.height = 260}); }},
    {"rename a task", [](Fixture& f) { f.model.element(f.task)->name = "Check the order"; }},
    {"rename a lane", [](Fixture& f) { f.model.element(f.laneB)->name = "Back office"; }},
    {"recolour",
     [](Fixture& f) {
       setColor(f.model, {f.task, f.gateway}, {.fill = "#fde68a", .stroke = "#b45309"});
     }},
    {"change type", [](Fixture& f) { f.model.element(f.task)->setType("userTask"); }},
    {"add an event definition",
     [](Fixture& f) { f.model.element(f.end)->eventDefinitions.push_back({"messageEventDefinition"}); }},
    {"add a shape",
     [](Fixture& f) {
       createShape(f.model, shapeOf("task"), Point{600, 100});
     }},
    {"add a flow", [](Fixture& f) { connect(f.model, f.start, f.end); }},
    {"remove a shape with its flows", [](Fixture& f) { removeShape(f.model, f.gateway); }},
    {"remove a flow", [](Fixture& f) { removeConnection(f.model, f.f1); }},
    {"reroute a flow",
     [](Fixture& f) {
       // In the cumulative test f2 is already gone by now, removed together with the gateway, so
       // the flow may be null.
       if (FlowRecord* flow = f.model.flow(f.f2))
         flow->waypoints = {{260, 100}, {290, 100}, {290, 60}, {320, 100}};
     }},
    {"toggle the default flow off", [](Fixture& f) { toggleDefaultFlow(f.model, f.f3); }},
    {"make another flow the default", [](Fixture& f) { toggleDefaultFlow(f.model, f.f4); }},
    {"move a flow label", [](Fixture& f) { moveFlowLabel(f.model, f.f4, {.dx = 15, .dy = -10}); }},
    {"rename a flow",
     [](Fixture& f) {
       // f1 has been removed earlier in the cumulative run, hence the check.
       if (FlowRecord* flow = f.model.flow(f.f1)) flow->name = "go";
     }},
    {"select an element", [](Fixture& f) { f.model.selectedId = f.task; }},
    {"select a flow", [](Fixture& f) { f.model.selectedId = f.f4; }},
    {"select several",
     [](Fixture& f) {
       f.model.selectedIds = {f.task, f.end, f.laneA};
     }},
    {"choose a connect source", [](Fixture& f) { f.base.connectSourceId = f.gateway; }},
    {"create over a flow that takes it",
     [](Fixture& f) {
       // This changes the context and no record, so the builder has to notice the difference
       // between two contexts.
       f.base.createTargetFlowId = f.f2;
       f.base.createTargetState = CreateTargetState::Valid;
     }},
    {"create over a flow that refuses it",
     [](Fixture& f) {
       f.base.createTargetFlowId = f.f5;
       f.base.createTargetState = CreateTargetState::Invalid;
     }},
    {"drill into the subprocess", [](Fixture& f) { f.model.drilldownParent = f.sub; }},
    {"add a lane", [](Fixture& f) { addLane(f.model, f.laneB); }},
    {"widen a label band", [](Fixture& f) { setLabelBandWidth(f.model, f.pool, 60); }},
    {"make the referenced data object a collection",
     [](Fixture& f) { f.model.element(f.object)->attrs.set("isCollection", "true"); }},
    {"switch to view mode", [](Fixture& f) { f.base.editMode = false; }},
    {"show a selection box",
     [](Fixture& f) {
       // Only the tools input changes here, so the nodes of the other layers must keep their
       // revisions.
       f.tools.selectionBox = ToolsLayerInput::Line{{10, 10}, {300, 200}};
     }},
    {"select a flow's handles", [](Fixture& f) { f.tools.selectedFlowId = f.f2; }},
    {"select a lane's handles",
     [](Fixture& f) {
       f.tools.selectedContainerId = f.laneA;
       f.tools.unitsPerPixel = 2;
     }},
};

TEST(SceneBuilder, EveryKindOfChangeGivesTheWholeDrawing) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.label);
    // A new fixture for each change, so that a failure belongs to that change alone.
    Fixture f;
    f.update();
    const NodeRevisions before = nodeRevisions(f);
    change.apply(f);
    f.update();
    expectRevisionsFollowChanges(before, nodeRevisions(f), f.builder.rebuiltAll());
    // And back to where it started from a drawing that has seen the change.
    Fixture fresh;
    // The builder and scene that have seen the change go to an unchanged fixture. This update must
    // therefore undo the change, which catches leftovers that a fresh builder would not have.
    fresh.builder = std::move(f.builder);
    fresh.scene = std::move(f.scene);
    fresh.update();
  }
}

TEST(SceneBuilder, ChangesOneAfterAnotherStayExact) {
  Fixture f;
  f.update();
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.label);
    change.apply(f);
    f.update();
    // Once the scene is wrong, the following changes would fail for the same reason, so the run
    // stops at the first one.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Leaves the drilled-in view that an earlier change switched on, so the last update has to bring
  // back the whole diagram after all the other changes.
  f.model.drilldownParent.clear();
  f.update();
}

TEST(SceneBuilder, MovingOneShapeRebuildsOnlyItsNodeAndItsFlows) {
  Fixture f;
  f.update();
  const NodeRevisions before = nodeRevisions(f);
  // The start event has one flow, f1, so two nodes are expected to change: the shape and that
  // edge.
  moveElement(f.model, f.start, {.dy = 12});
  f.update();
  EXPECT_FALSE(f.builder.rebuiltAll());
  const NodeRevisions after = nodeRevisions(f);
  std::set<std::string> rebuilt;
  for (const auto& [id, entry] : after)
    if (entry.second != before.at(id).second) rebuilt.insert(id);
  const std::string shapes = std::to_string(SceneBuilder::kShapesLayer) + ":";
  const std::string edges = std::to_string(SceneBuilder::kEdgesLayer) + ":";
  // An exact set and not a mere subset, so both a missed node and a needless rebuild fail.
  EXPECT_EQ(rebuilt, (std::set<std::string>{shapes + f.start, edges + f.f1}));
  expectRevisionsFollowChanges(before, after, false);

  // Nothing changed: nothing is rebuilt.
  f.update();
  const NodeRevisions again = nodeRevisions(f);
  // An update without a change must leave every revision alone, the tools layer's included.
  for (const auto& [id, entry] : again) EXPECT_EQ(entry.second, after.at(id).second) << id;
}

TEST(SceneBuilder, AddingAShapeKeepsEveryOtherNode) {
  Fixture f;
  f.update();
  const NodeRevisions before = nodeRevisions(f);
  const std::string added = createShape(f.model, shapeOf("task"), Point{600, 60}).id;
  f.update();
  const NodeRevisions after = nodeRevisions(f);
  for (const auto& [id, entry] : after) {
    // The new shape has no earlier entry, and at() would throw for it, so it is passed over here
    // and accounted for by the size check below.
    if (id.ends_with(":" + added)) continue;
    EXPECT_EQ(entry.second, before.at(id).second) << id;
  }
  EXPECT_EQ(after.size(), before.size() + 1);
}

TEST(SceneBuilder, ToolsLayerGetsANewRevisionOnlyWhenItsContentChanges) {
  Fixture f;
  f.update();
  const std::uint64_t first = f.builder.revisions(SceneBuilder::kToolsLayer)[0];
  f.tools.unitsPerPixel = 3;  // nothing drawn depends on it yet
  f.update();
  EXPECT_EQ(f.builder.revisions(SceneBuilder::kToolsLayer)[0], first);
  f.tools.connectPreview = ToolsLayerInput::Line{{0, 0}, {50, 50}};
  f.update();
  const std::uint64_t second = f.builder.revisions(SceneBuilder::kToolsLayer)[0];
  EXPECT_GT(second, first);
  // The preview is changed in place and not replaced, so the builder must compare with a state it
  // kept itself.
  f.tools.connectPreview->to = {60, 40};
  f.update();
  EXPECT_GT(f.builder.revisions(SceneBuilder::kToolsLayer)[0], second);
}

TEST(SceneBuilder, ResetBuildsEverythingAgainWithNewRevisions) {
  Fixture f;
  f.update();
  const NodeRevisions before = nodeRevisions(f);
  // The model stays the same, so the nodes come out equal and only the revisions can show that
  // they were built again.
  f.builder.reset();
  f.update();
  EXPECT_TRUE(f.builder.rebuiltAll());
  const std::set<std::uint64_t> seen = allRevisions(before);
  for (const auto& [id, entry] : nodeRevisions(f)) EXPECT_FALSE(seen.contains(entry.second)) << id;
}

// ---- updates with a hint naming what changed

SceneUpdateHint hintOf(ChangedRecords changed) {
  // The id lists are moved out of `changed`, a parameter taken by value, so the hint owns its ids.
  return {std::move(changed.elementIds), std::move(changed.flowIds)};
}

// A drag: the same operation repeated with growing amounts from the press, reporting what it
// changed.
struct DragCase {
  std::string_view label;
  // Receives the fixture, the amount `t` and the list to which the ids of changed records are
  // added.
  std::function<void(Fixture&, double, ChangedRecords&)> step;
};

// The fixture's standalone pool spans (0, 500)–(800, 620).
const DragCase kDrags[] = {
    {"a shape dragged into and out of the standalone pool",
     [](Fixture& f, double t, ChangedRecords& r) {
       // The target is worked out from the press and not from the last step. At t = 2 the event is
       // at (500, 380), still above the standalone pool; at t = 3 it is at (250, 530), inside it;
       // at t = 0 it is back at (1000, 80).
       moveElement(f.model, f.end, {.x = 1000 - 250 * t, .y = 80 + 150 * t}, &r);
     }},
    {"a task with its boundary event",
     [](Fixture& f, double t, ChangedRecords& r) {
       moveElement(f.model, f.task, {.x = 160 + 30 * t, .y = 60 + 15 * t}, &r);
     }},
    {"a lane of a pool with lanes",
     [](Fixture& f, double t, ChangedRecords& r) { moveElement(f.model, f.laneB, {.y = 200 + 20 * t}, &r); }},
    {"a pool with everything on it",
     [](Fixture& f, double t, ChangedRecords& r) {
       moveElement(f.model, f.pool, {.x = 10 * t, .y = 15 * t}, &r);
     }},
    {"a pool resized",
     [](Fixture& f, double t, ChangedRecords& r) {
       resizeElement(f.model, f.pool, {.width = 1200 + 40 * t, .height = 400 + 30 * t}, &r);
     }},
    {"a lane resized",
     [](Fixture& f, double t, ChangedRecords& r) {
       resizeElement(f.model, f.laneA, {.height = 200 + 25 * t}, &r);
     }},
    {"a label band resized",
     [](Fixture& f, double t, ChangedRecords& r) { setLabelBandWidth(f.model, f.pool, 34 + 20 * t, &r); }},
    {"an open subprocess with its child",
     [](Fixture& f, double t, ChangedRecords& r) {
       moveElement(f.model, f.sub, {.x = 420 + 30 * t, .y = 230 - 10 * t}, &r);
     }},
    {"the child dragged out of its subprocess and back",
     [](Fixture& f, double t, ChangedRecords& r) {
       // At t = 0.5 the child is at (585, 330) and its middle, (635, 370), is still inside the
       // subprocess. At t = 1 it is at (710, 390), below the subprocess's bottom edge at 380.
       moveElement(f.model, f.child, {.x = 460 + 250 * t, .y = 270 + 120 * t}, &r);
     }},
    {"a flow's end",
     [](Fixture& f, double t, ChangedRecords& r) {
       const Point pointer{1000 + 10 * t, 160 + 40 * t};
       RouteOptions options;
       options.targetControlPoint = pointer;
       // The flow keeps its first waypoint and gets the pointer as its other end, so the route is
       // laid anew at every step.
       rerouteFromEndpoints(f.model, f.f4, {f.model.flow(f.f4)->waypoints.front(), pointer}, options);
       // The rerouting call is given no list to report to, so the step names the flow itself.
       // Without this the hint would be empty and the moved edge would not be looked at.
       r.flowIds.push_back(f.f4);
     }},
    {"a flow's label",
     [](Fixture& f, double t, ChangedRecords& r) {
       moveFlowLabel(f.model, f.f4, {.x = 700 + 20 * t, .y = 40 - 10 * t, .width = 30, .height = 14});
       // As above, the label's move is not reported by the call, so its flow is named by hand.
       r.flowIds.push_back(f.f4);
     }},
};

TEST(SceneBuilder, EveryStepOfADragWithItsHintGivesTheWholeDrawing) {
  for (const DragCase& drag : kDrags) {
    SCOPED_TRACE(drag.label);
    Fixture f;
    f.update();
    // Out and back, so that whatever a step turns on (a pool no longer standing alone, a
    // subprocess drawn closed) turns off again.
    for (const double t : {0.5, 1.0, 2.0, 3.0, 2.0, 0.5, 0.0}) {
      SCOPED_TRACE(t);
      // A new list for every step: the hint names what this step changed and not what earlier ones
      // did.
      ChangedRecords changed;
      drag.step(f, t, changed);
      const SceneUpdateHint hint = hintOf(std::move(changed));
      f.update(&hint);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// What the drags above turn on and off really changes along the way (else the test above could
// not tell a hint that misses it).
TEST(SceneBuilder, DragsCrossWhatDependsOnOtherRecords) {
  Fixture f;
  // Looks the pool up by id at each call, so the answer reflects the model after the step just
  // made.
  const auto standalone = [&] { return isStandalonePool(f.model, *f.model.element(f.blackBox)); };
  const auto open = [&] { return isExpandedActivity(f.model, *f.model.element(f.sub)); };
  ChangedRecords ignored;
  EXPECT_TRUE(standalone());
  // Entry 0 at t = 3 puts the end event at (250, 530), inside the standalone pool. Entries are
  // picked by index, so a changed order of the table must be followed here.
  kDrags[0].step(f, 3.0, ignored);
  EXPECT_FALSE(standalone());
  EXPECT_TRUE(open());
  // Entry 8 at t = 1 takes the child below the subprocess, which then no longer counts as open.
  kDrags[8].step(f, 1.0, ignored);
  EXPECT_FALSE(open());
}

// Any change to a record the hint names is drawn, whatever part of the record it touches.
TEST(SceneBuilder, AHintedUpdateDrawsEveryChangeOfTheRecordsItNames) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.label);
    Fixture f;
    f.update();
    SceneUpdateHint hint;
    // The ids are gathered before the change is applied. The hint may therefore name records that
    // the change removes, and it lacks those that the change adds.
    for (const ElementRecord& e : f.model.elements) hint.elementIds.push_back(e.id);
    for (const FlowRecord& flow : f.model.flows) hint.flowIds.push_back(flow.id);
    change.apply(f);
    f.update(&hint);
  }
}

// A hint that names no record still follows the view and the tools layer, and records added or
// removed make the update look at every record.
TEST(SceneBuilder, AHintWithoutRecordsFollowsTheViewAndNoticesAddedRecords) {
  // The entries that alter the view or the tools input, and those that add or remove records.
  // Changes to the content of an existing record are left out, because an empty hint does not
  // announce them.
  const std::set<std::string_view> labels = {"select an element",
                                             "select a flow",
                                             "select several",
                                             "choose a connect source",
                                             "create over a flow that takes it",
                                             "create over a flow that refuses it",
                                             "drill into the subprocess",
                                             "switch to view mode",
                                             "show a selection box",
                                             "select a flow's handles",
                                             "select a lane's handles",
                                             "add a shape",
                                             "add a flow",
                                             "remove a shape with its flows",
                                             "remove a flow",
                                             "add a lane"};
  const SceneUpdateHint none;
  std::size_t seen = 0;
  for (const Change& change : kChanges) {
    if (!labels.contains(change.label)) continue;
    ++seen;
    SCOPED_TRACE(change.label);
    Fixture f;
    f.update();
    change.apply(f);
    f.update(&none);
  }
  // Guards against a label that no longer matches the table. Such an entry would be skipped
  // without a word, and the count would come out short.
  EXPECT_EQ(seen, labels.size());
}

// The hint is what the update goes by: a record it does not name is not looked at (until an
// update without a hint), and a name it cannot place makes the update look at everything.
TEST(SceneBuilder, AHintLimitsTheUpdateToTheRecordsItNames) {
  Fixture f;
  f.update();
  // Finds the gateway's index among the shapes. If it is absent the index is the list's size, and
  // at() below throws instead of reading past the end.
  const std::size_t slot = [&] {
    const auto& shapes = f.scene.children[SceneBuilder::kShapesLayer].children;
    for (std::size_t i = 0; i < shapes.size(); ++i)
      if (shapes[i].elementId() == f.gateway) return i;
    return shapes.size();
  }();
  const std::uint64_t revision = f.builder.revisions(SceneBuilder::kShapesLayer).at(slot);
  f.model.element(f.gateway)->name = "Valid?";
  const SceneUpdateHint other{{f.task}, {}};
  // Calls the builder directly, because the scene is meant to be out of date here: Drawing::update
  // would compare it with a whole drawing, which already has the gateway's new name.
  f.builder.update(f.scene, f.model, f.context(), &f.tools, &other);
  EXPECT_EQ(f.builder.revisions(SceneBuilder::kShapesLayer).at(slot), revision);
  // With no hint every record is compared, so the name passed over before is now drawn and the
  // gateway gets a new revision.
  f.update();
  EXPECT_NE(f.builder.revisions(SceneBuilder::kShapesLayer).at(slot), revision);

  // The gateway's record answered at another place than the one drawn: every record is compared.
  f.model.element(f.gateway)->name = "Valid again?";
  // Each of the two ids now leads to the other's record. Both drawings of the next update are made
  // from the same mixed-up index, so they can still be compared.
  std::swap(f.model.elementsById[f.gateway], f.model.elementsById[f.task]);
  const SceneUpdateHint misplaced{{f.gateway}, {}};
  f.update(&misplaced);
  // Puts the index right again, so the model's lookups match its records once more.
  f.model.reindex();
}

// Real files: every shape of each file moved in turn, the drawing checked after every move.
TEST(SceneBuilder, MovingEachShapeOfReferenceFilesStaysExact) {
  const std::filesystem::path folder = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures/miwg/reference";
  // Without the folder the test counts as skipped and not as passed. A single missing file is just
  // left out.
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no shared fixtures at " << folder;
  for (const char* name : {"A.4.1.bpmn", "B.2.0.bpmn", "C.4.0.bpmn", "C.8.0.bpmn"}) {
    SCOPED_TRACE(name);
    std::ifstream file(folder / name, std::ios::binary);
    if (!file) continue;
    std::stringstream text;
    text << file.rdbuf();
    Drawing d;
    d.model = readBpmn(text.str());
    d.update();
    // The ids are copied first, so the loop below does not walk the model's own list while moves
    // change it. Containers and declarations are left out.
    std::vector<std::string> ids;
    for (const ElementRecord& e : d.model.elements)
      if (e.category != Category::Container && !e.isDeclaration) ids.push_back(e.id);
    for (const std::string& id : ids) {
      SCOPED_TRACE(id);
      // The moves are not undone, so each shape is moved in a diagram already altered by the ones
      // before it.
      moveElement(d.model, id, {.dx = 23, .dy = -11});
      // Selecting the moved shape changes two places in one update: this shape gains the selection
      // and the one before loses it.
      d.model.selectedId = id;
      d.update();
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace varno
