/*
 * Checks edits to a diagram that already exists: retyping elements, changing properties, colours,
 * links and default flows, and removing shapes. Each test builds a small model in memory, edits it
 * by element or flow id and reads the model again to see what else followed, such as re-routed
 * waypoints or new parents. Several values live both in a typed field and in attrs, so tests look
 * at both after a change. Later steps of a test often build on the state earlier ones left, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/geometry/lanes.h"
#include "editor/geometry/modeling_ops.h"
#include "editor/model/element_helpers.h"
#include "geometry/modeling_test_support.h"
#include "geometry/routing_test_support.h"

namespace varno {
namespace {

using testing_support::addFlow;
using testing_support::addShape;
using testing_support::expectSameModel;
using testing_support::ofType;

using Ids = std::vector<std::string>;

// ---- Retyping and properties ----

// start -> task -> end on one line.
DiagramModel startTaskEnd() {
  // All centres lie at y = 140 (122 + 18 and 100 + 40), so both flows are straight horizontal
  // lines. The flows get their ids in call order: Flow_1 enters the task and Flow_2 leaves it.
  // Tests name them by these ids, so keep the order of the two connect calls.
  DiagramModel model;
  addShape(model, "startEvent", "start", {0, 122, 36, 36});
  addShape(model, "task", "task", {100, 100, 120, 80});
  addShape(model, "endEvent", "end", {400, 122, 36, 36});
  connect(model, "start", "task");
  connect(model, "task", "end");
  return model;
}

// The task's centre is (160, 140), so a 50 by 50 gateway starts at 160 - 25 = 135 and 140 - 25 =
// 115. Its left and right vertices are then x = 135 and x = 185, which is where the two flows must
// end and begin.
TEST(ChangeObject, TaskToGatewayIsCentredAndItsFlowsDockOnTheVertices) {
  DiagramModel model = startTaskEnd();
  EXPECT_EQ(model.flow("Flow_1")->waypoints, (Waypoints{{36, 140}, {100, 140}}));
  const auto bounds = replacementBounds(*model.element("task"), "exclusiveGateway");
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(*bounds, (Bounds{135, 115, 50, 50}));

  // replacementBounds only computes a box. The element takes it because the caller passes it on in
  // the change.
  ObjectChange change("exclusiveGateway");
  change.properties.bounds = *bounds;
  ElementRecord* gateway = changeObject(model, "task", change);
  ASSERT_NE(gateway, nullptr);
  EXPECT_EQ(gateway->type, "exclusiveGateway");
  EXPECT_EQ(gateway->category, Category::Gateway);
  EXPECT_EQ(gateway->businessObject().type, "bpmn:exclusiveGateway");
  EXPECT_EQ(gateway->incoming, Ids{"Flow_1"});
  EXPECT_EQ(gateway->outgoing, Ids{"Flow_2"});
  EXPECT_EQ(model.flow("Flow_1")->waypoints, (Waypoints{{36, 140}, {135, 140}}));
  EXPECT_EQ(model.flow("Flow_2")->waypoints, (Waypoints{{185, 140}, {400, 140}}));
}

// An empty result means the element can keep its box, as for task to userTask. Start to end event
// stays in the event category and still yields bounds. The new box keeps the old centre: the
// store's is (38, 38), so a 72 by 82 data object starts at 38 - 36 = 2 and 38 - 41 = -3.
TEST(ReplacementBounds, OnlyForANewCategoryOrAnEventOrGateway) {
  ElementRecord task = testing_support::shape("task", {100, 100, 120, 80});
  EXPECT_FALSE(replacementBounds(task, "userTask").has_value());
  EXPECT_EQ(replacementBounds(task, "subProcess"), (Bounds{100, 100, 120, 80}));
  ElementRecord start = testing_support::shape("startEvent", {100, 100, 36, 36});
  EXPECT_EQ(replacementBounds(start, "endEvent"), (Bounds{100, 100, 36, 36}));
  ElementRecord store = testing_support::shape("dataStoreReference", {0, 0, 76, 76});
  EXPECT_EQ(replacementBounds(store, "dataObjectReference"), (Bounds{2, -3, 72, 82}));
}

TEST(ChangeObject, DropsWhatTheNewTypeCannotCarryAndRefusesBadChanges) {
  DiagramModel model = startTaskEnd();
  linkEndEvent(model, "end", "https://example.com");
  model.element("start")->eventDefinitions =
      normaliseEventDefinitions(EventDefinitionInput("timerEventDefinition"));

  // Only end events carry a link, so retyping must drop the field and its attribute together; one
  // left behind would disagree with the other.
  ASSERT_NE(changeObject(model, "end", "intermediateThrowEvent"), nullptr);
  EXPECT_FALSE(model.element("end")->linkUrl.has_value());
  EXPECT_FALSE(model.element("end")->attrs.contains("varno:linkUrl"));

  // The start event holds a timer definition at this point. The given list replaces it instead of
  // adding to it, and the type is stored without the prefix and with a small first letter.
  ObjectChange toMessageStart("startEvent");
  toMessageStart.properties.eventDefinitions =
      std::vector<EventDefinitionInput>{"bpmn:MessageEventDefinition"};
  toMessageStart.properties.name = "Order in";
  ASSERT_NE(changeObject(model, "start", toMessageStart), nullptr);
  ASSERT_EQ(model.element("start")->eventDefinitions.size(), 1u);
  EXPECT_EQ(model.element("start")->eventDefinitions[0].type, "messageEventDefinition");
  EXPECT_EQ(model.element("start")->name, "Order in");

  ASSERT_NE(changeObject(model, "task", "exclusiveGateway"), nullptr);
  EXPECT_TRUE(model.element("task")->eventDefinitions.empty());
  EXPECT_EQ(model.element("task")->bounds, (Bounds{100, 100, 120, 80}));  // bounds only when given

  // Snapshot taken after the accepted changes, so the comparison below shows that the four refused
  // ones left nothing behind. At this point "task" is a gateway and "end" an intermediate throw
  // event.
  const DiagramModel before = model;
  EXPECT_EQ(changeObject(model, "task", "startEvent"), nullptr);  // gateways stay gateways
  EXPECT_EQ(changeObject(model, "end", "task"), nullptr);         // events stay events
  EXPECT_EQ(changeObject(model, "start", "endEvent"), nullptr);   // it has an outgoing flow
  EXPECT_EQ(changeObject(model, "missing", "task"), nullptr);
  expectSameModel(model, before);
}

// Children may only hang on an element that can contain them. A transaction still can, so the
// first change leaves the child in place; a task cannot, so the second passes the child to the
// next container up. There it is listed after "inner", which stays a child of "outer" itself.
TEST(ChangeObject, ASubprocessThatStopsBeingOneHandsItsChildrenUp) {
  DiagramModel model;
  addShape(model, "subProcess", "outer", {0, 0, 120, 80});
  ShapeDescriptor inner = ofType("subProcess");
  inner.id = "inner";
  inner.parentSubprocessId = "outer";
  createElementRecord(model, inner);
  ShapeDescriptor child = ofType("task");
  child.id = "child";
  child.parentSubprocessId = "inner";
  createElementRecord(model, child);

  ASSERT_NE(changeObject(model, "inner", "transaction"), nullptr);
  EXPECT_EQ(model.element("child")->parentSubprocessId, "inner");
  ASSERT_NE(changeObject(model, "inner", "task"), nullptr);
  EXPECT_EQ(model.element("child")->parentSubprocessId, "outer");
  EXPECT_TRUE(model.element("inner")->subprocessChildren.empty());
  EXPECT_EQ(model.element("outer")->subprocessChildren, (Ids{"inner", "child"}));
}

// Fields left unset in the patch must not touch the element: the bounds at the end are still the
// ones startTaskEnd gave. The display name and an attribute that happens to be called "name" are
// separate values, and setting both must not let one overwrite the other.
TEST(UpdateProperties, AppliesEachPresentPropertyOnly) {
  DiagramModel model = startTaskEnd();
  ElementProperties p;
  p.name = "Check";
  p.attrs = AttributeMap{{"name", "kept apart"}, {"custom", "1"}};
  p.colors = ColorPatch{"#fff", std::nullopt, std::nullopt};
  p.labelWidth = 80;  // not a pool or lane: ignored
  // The target is a task, so no link attribute may appear, not even an empty one. The same
  // property on the end event further down is written.
  p.linkUrl = "";
  ElementRecord* task = updateProperties(model, "task", p);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->name, "Check");
  EXPECT_EQ(task->businessObject().name, "Check");
  EXPECT_EQ(task->attrs.get("name"), "kept apart");
  EXPECT_EQ(task->attrs.get("custom"), "1");
  EXPECT_EQ(task->colors, (ElementColors{"#fff", "", ""}));
  EXPECT_FALSE(task->labelWidth.has_value());
  EXPECT_FALSE(task->attrs.contains("varno:linkUrl"));
  EXPECT_EQ(task->bounds, (Bounds{100, 100, 120, 80}));

  ElementProperties link;
  link.linkUrl = "https://example.com";
  updateProperties(model, "end", link);
  EXPECT_EQ(model.element("end")->attrs.get("varno:linkUrl"), "https://example.com");

  EXPECT_EQ(updateProperties(model, "missing", p), nullptr);
}

// Only y and width are given, so x = 100 and height = 80 come from the old box. The middle of both
// sides is then 300 + 40 = 340, and the right side lies at 100 + 20 = 120, where Flow_2 now
// starts.
TEST(UpdateProperties, MergedBoundsReRouteTheFlowsOfTheElement) {
  DiagramModel model = startTaskEnd();
  ElementProperties p;
  BoundsPatch bounds;
  bounds.y = 300;
  bounds.width = 20;  // no minimum size here
  p.bounds = bounds;
  ElementRecord* task = updateProperties(model, "task", p);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->bounds, (Bounds{100, 300, 20, 80}));
  const Waypoints& in = model.flow("Flow_1")->waypoints;
  ASSERT_FALSE(in.empty());
  EXPECT_EQ(in.back(), (Point{100, 340}));  // still on the left side, now lower
  EXPECT_EQ(model.flow("Flow_2")->waypoints.front(), (Point{120, 340}));
}

TEST(UpdateProperties, LabelWidthOfAPoolIsClampedAndMirrored) {
  DiagramModel model;
  addShape(model, "participant", "pool", {0, 0, 600, 200});
  ElementProperties p;
  // Above the limit: 500 is stored as 140, and the attribute must hold the clamped number, not the
  // requested one.
  p.labelWidth = 500;
  updateProperties(model, "pool", p);
  EXPECT_EQ(model.element("pool")->labelWidth, 140);
  EXPECT_EQ(model.element("pool")->attrs.get("varno:labelWidth"), "140");
}

// ---- Colours, links, default flows ----

TEST(SetColor, MergesIntoExistingElementsAndSkipsUnknownOnes) {
  DiagramModel model = startTaskEnd();
  model.element("task")->colors = {"#111", "#222", "#333"};
  // The patch tells three cases apart for each colour: no value keeps the old one, an empty text
  // clears it, and other text replaces it. So #111, #222, #333 becomes #111, empty, #abc. The
  // result holds only the elements found, in the order of the ids given.
  const auto changed = setColor(model, {"task", "missing", "end"}, ColorPatch{std::nullopt, "", "#abc"});
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0]->id, "task");
  EXPECT_EQ(changed[1]->id, "end");
  EXPECT_EQ(model.element("task")->colors, (ElementColors{"#111", "", "#abc"}));
  EXPECT_EQ(model.element("end")->colors, (ElementColors{"", "", "#abc"}));
}

TEST(LinkEndEvent, OnlyEndEventsAndAnEmptyTextClears) {
  DiagramModel model = startTaskEnd();
  EXPECT_EQ(linkEndEvent(model, "task", "https://example.com"), nullptr);
  EXPECT_FALSE(model.element("task")->linkUrl.has_value());
  ElementRecord* end = linkEndEvent(model, "end", "https://example.com/ä");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->linkUrl, "https://example.com/ä");
  EXPECT_EQ(end->attrs.get("varno:linkUrl"), "https://example.com/ä");
  // Clearing leaves an empty text in both the field and the attribute. They are not removed,
  // unlike when the event changes its type.
  linkEndEvent(model, "end", "");
  EXPECT_EQ(model.element("end")->linkUrl, "");
  EXPECT_EQ(model.element("end")->attrs.get("varno:linkUrl"), "");
}

// The default flow is held in three places: defaultFlowId, the "default" attribute and the
// business object. Setting and clearing must treat them alike, which is why the second call is
// checked against all three.
TEST(ToggleDefaultFlow, TwiceSetsThenClears) {
  DiagramModel model = startTaskEnd();
  auto first = toggleDefaultFlow(model, "Flow_2");
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->active);
  EXPECT_EQ(first->source->id, "task");
  EXPECT_EQ(model.element("task")->defaultFlowId, "Flow_2");
  EXPECT_EQ(model.element("task")->attrs.get("default"), "Flow_2");
  auto second = toggleDefaultFlow(model, "Flow_2");
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->active);
  EXPECT_FALSE(model.element("task")->defaultFlowId.has_value());
  EXPECT_FALSE(model.element("task")->attrs.contains("default"));
  EXPECT_FALSE(model.element("task")->businessObject().defaultFlow.has_value());
}

TEST(ToggleDefaultFlow, ReplacesAnotherDefaultAndRefusesUnsuitableFlows) {
  DiagramModel model = startTaskEnd();
  addShape(model, "task", "other", {100, 300, 120, 80});
  addShape(model, "textAnnotation", "note", {300, 300, 170, 72});
  connect(model, "task", "other");                        // Flow_3
  connect(model, "task", "note");                         // Flow_4, an association
  // Only the attribute is set here, not defaultFlowId, so the toggle must also replace a default
  // known from the attribute alone.
  model.element("task")->attrs.set("default", "Flow_3");  // a default read from a file
  ASSERT_TRUE(toggleDefaultFlow(model, "Flow_2").has_value());
  EXPECT_EQ(model.element("task")->attrs.get("default"), "Flow_2");
  EXPECT_FALSE(toggleDefaultFlow(model, "Flow_1").has_value());  // leaves a start event
  EXPECT_FALSE(toggleDefaultFlow(model, "Flow_4").has_value());  // not a sequence flow
  EXPECT_FALSE(toggleDefaultFlow(model, "missing").has_value());
  EXPECT_EQ(model.element("start")->defaultFlowId, std::nullopt);
}

// ---- Removing ----

TEST(RemoveShape, TakesAnOwnedDataInputAssociationAlong) {
  DiagramModel model;
  addShape(model, "task", "task", {100, 100, 120, 80});
  addShape(model, "dataObjectReference", "data", {100, 300, 72, 82});
  FlowRecord owned;  // as read from a file: owned by the task, listed by neither end
  owned.id = "input";
  owned.type = "dataInputAssociation";
  owned.sourceRef = "data";
  owned.targetRef = "task";
  owned.parentActivityRef = "task";
  model.appendFlow(owned);
  // Neither end lists the flow, so removal cannot rely on the incoming and outgoing lists. A flow
  // missed here would keep pointing at a task that no longer exists.
  ASSERT_TRUE(removeShape(model, "task"));
  EXPECT_TRUE(model.flows.empty());
  EXPECT_NE(model.element("data"), nullptr);
  // Removing what is already gone returns false. The flow went with the task, so it can't be
  // removed a second time either.
  EXPECT_FALSE(removeShape(model, "task"));
  EXPECT_FALSE(removeConnection(model, "input"));
}

TEST(RemoveShape, APoolGoesAloneLeavingItsLanesAndNodes) {
  // The lane covers the task, so reassignLane enters the task in its laneRefs. That list must
  // survive the removal of the pool around it.
  DiagramModel model;
  addShape(model, "participant", "pool", {0, 0, 1000, 300});
  addShape(model, "lane", "lane", {30, 0, 970, 300});
  addShape(model, "task", "task", {100, 100, 120, 80});
  reassignLane(model, "task");
  ASSERT_TRUE(removeShape(model, "pool"));
  EXPECT_EQ(model.element("pool"), nullptr);
  ASSERT_NE(model.element("lane"), nullptr);
  EXPECT_EQ(model.element("lane")->laneRefs, Ids{"task"});
  EXPECT_NE(model.element("task"), nullptr);
}

// Whatever pointed at the removed container must point at its parent afterwards, or at nothing
// when it had none: the children, the parent's own child list and the subprocess the view is
// drilled into.
TEST(RemoveShape, ChildrenOfARemovedContainerMoveUpToItsParent) {
  DiagramModel model;
  addShape(model, "subProcess", "outer", {0, 0, 120, 80});
  ShapeDescriptor inner = ofType("subProcess");
  inner.id = "inner";
  inner.parentSubprocessId = "outer";
  createElementRecord(model, inner);
  ShapeDescriptor child = ofType("task");
  child.id = "child";
  child.parentSubprocessId = "inner";
  createElementRecord(model, child);
  addShape(model, "lane", "top", {0, 200, 900, 300});
  // The lanes nest three deep, top, middle and bottom, so taking out the middle one leaves a real
  // parent to move up to.
  ShapeDescriptor middle = ofType("lane");
  middle.id = "middle";
  middle.bounds = Bounds{30, 200, 870, 300};
  middle.parentLaneId = "top";
  createElementRecord(model, middle);
  ShapeDescriptor bottom = ofType("lane");
  bottom.id = "bottom";
  bottom.bounds = Bounds{60, 200, 840, 150};
  bottom.parentLaneId = "middle";
  createElementRecord(model, bottom);
  // The view is inside the subprocess about to be removed, so the drilldown has to move up too.
  model.drilldownParent = "inner";

  ASSERT_TRUE(removeShape(model, "inner"));
  EXPECT_EQ(model.element("child")->parentSubprocessId, "outer");
  EXPECT_EQ(model.element("outer")->subprocessChildren, Ids{"child"});
  EXPECT_EQ(model.drilldownParent, "outer");

  ASSERT_TRUE(removeShape(model, "middle"));
  EXPECT_EQ(model.element("bottom")->parentLaneId, "top");
  EXPECT_EQ(model.element("bottom")->attrs.get("varno:parentLaneRef"), "top");
  EXPECT_EQ(model.element("top")->childLaneRefs, Ids{"bottom"});

  // "top" has no parent lane, so the bottom lane becomes a top-level one. It then inherits the
  // pool reference of the removed lane, and its parent lane attribute must disappear instead of
  // staying empty.
  model.element("top")->parentPoolId = "somePool";
  ASSERT_TRUE(removeShape(model, "top"));
  EXPECT_FALSE(model.element("bottom")->parentLaneId.has_value());
  EXPECT_FALSE(model.element("bottom")->attrs.contains("varno:parentLaneRef"));
  EXPECT_EQ(model.element("bottom")->parentPoolId, "somePool");

  // "outer" is itself at the top level, so the child ends without a parent subprocess and the
  // drilldown is the empty text, which stands for no subprocess.
  ASSERT_TRUE(removeShape(model, "outer"));
  EXPECT_FALSE(model.element("child")->parentSubprocessId.has_value());
  EXPECT_EQ(model.drilldownParent, "");
}

}  // namespace
}  // namespace varno
