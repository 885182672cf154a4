/*
 * Checks the operations that add to a diagram: creating a shape, appending one to a source,
 * connecting two elements and inserting a node on a sequence flow. Tests compare exact boxes, ids
 * and waypoints, so they also fix the placement rules and the numbering of new ids. Connecting and
 * inserting leave their verdict in the model, as lastConnectionDecision and lastInsertDecision,
 * also when they are refused. An insert replaces one flow by two, so names, defaults, lane lists
 * and the lists of both ends have to stay in step. A refused insert must leave the model as it
 * was, apart from the stored decision and, after a rollback, the order of the flows.
 */
#include "editor/geometry/modeling_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/geometry/lanes.h"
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

// ---- Sizes and creation ----

TEST(DefaultShapeSize, FollowsTheCategoryOfTheType) {
  // Types without a size of their own, including "group" and the empty type, fall back to the 120
  // by 80 of an activity.
  struct Case {
    const char* type;
    ShapeSize size;
  };
  const Case cases[] = {
      {"participant", {980, 160}},
      {"lane", {920, 95}},
      {"startEvent", {36, 36}},
      {"boundaryEvent", {36, 36}},
      {"eventBasedGateway", {50, 50}},
      {"dataObjectReference", {72, 82}},
      {"dataObject", {72, 82}},
      {"dataStoreReference", {76, 76}},
      {"textAnnotation", {170, 72}},
      {"userTask", {120, 80}},
      {"subProcess", {120, 80}},
      {"transaction", {120, 80}},
      {"callActivity", {120, 80}},
      {"group", {120, 80}},
      {"", {120, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(defaultShapeSize(c.type), c.size);
  }
}

// The position argument wins over the descriptor's x and y, and without either the shape starts at
// (160, 160). Each of these is the top left corner, not the centre, unlike the position inside a
// descriptor when appending or inserting.
TEST(CreateShape, PlacesByPositionThenDescriptorThenDefault) {
  DiagramModel model;
  ShapeDescriptor described = ofType("exclusiveGateway");
  described.x = 10;
  described.y = 20;
  EXPECT_EQ(createShape(model, described, Point{300, 400}).bounds, (Bounds{300, 400, 50, 50}));
  EXPECT_EQ(createShape(model, described).bounds, (Bounds{10, 20, 50, 50}));
  ShapeDescriptor sized;
  sized.width = 200;
  sized.height = 100;
  // A descriptor without a type makes a task. Its id is task_1 although two gateways were created
  // before it, so gateways do not use up task numbers.
  const ElementRecord& task = createShape(model, sized);
  EXPECT_EQ(task.bounds, (Bounds{160, 160, 200, 100}));
  EXPECT_EQ(task.type, "task");
  EXPECT_EQ(task.id, "task_1");
  EXPECT_TRUE(task.laneRefs.empty());
  EXPECT_FALSE(task.laneId.has_value());
}

TEST(CreateShape, LandsInTheDrilledSubprocessUnlessTheDescriptorSaysOtherwise) {
  DiagramModel model;
  addShape(model, "subProcess", "sub", {0, 0, 120, 80});
  addShape(model, "subProcess", "other", {200, 0, 120, 80});
  model.drilldownParent = "sub";
  // Copies the id instead of holding on to the returned reference, because the model grows again
  // before the id is used.
  const std::string inDrill = createShape(model, {}).id;
  ShapeDescriptor elsewhere;
  elsewhere.parentSubprocessId = "other";
  const std::string inOther = createShape(model, elsewhere).id;
  EXPECT_EQ(model.element(inDrill)->parentSubprocessId, "sub");
  EXPECT_EQ(model.element("sub")->subprocessChildren, Ids{inDrill});
  EXPECT_EQ(model.element(inOther)->parentSubprocessId, "other");
}

// ---- Appending ----

TEST(AppendShape, PlacesNinetyRightCentredOnSmallerAndTopAlignedOnTaller) {
  // The new shape starts 90 to the right of the source's right edge: 136 + 90 = 226 after the
  // event, 220 + 90 = 310 after the task. A shape no taller than the source is centred on it, as
  // 100 + (80 - 36) / 2 = 122 for an event. A taller one shares its top, since centring would lift
  // it above the source; the task beside the event stays at y = 100.
  struct Case {
    const char* what;
    const char* sourceType;
    Bounds source;
    const char* type;
    Bounds expected;
  };
  const Case cases[] = {
      {"task to event", "startEvent", {100, 100, 36, 36}, "task", {226, 100, 120, 80}},
      {"event to task", "task", {100, 100, 120, 80}, "intermediateThrowEvent", {310, 122, 36, 36}},
      {"gateway to task", "task", {100, 100, 120, 80}, "exclusiveGateway", {310, 115, 50, 50}},
      {"annotation to task", "task", {100, 100, 120, 80}, "textAnnotation", {310, 104, 170, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model;
    addShape(model, c.sourceType, "source", c.source);
    const auto result = appendShape(model, "source", ofType(c.type));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->element->bounds, c.expected);
    ASSERT_NE(result->flow, nullptr);
    EXPECT_EQ(result->flow->sourceRef, "source");
    EXPECT_EQ(result->flow->targetRef, result->element->id);
    EXPECT_TRUE(result->decision.valid);
  }
}

TEST(AppendShape, CentresOnAGivenPositionWithTheDefaultSize) {
  DiagramModel model;
  addShape(model, "task", "source", {100, 100, 120, 80});
  ShapeDescriptor d;
  d.position = Point{500, 300};
  d.width = 200;  // the default size still centres it
  const auto result = appendShape(model, "source", d);
  ASSERT_TRUE(result.has_value());
  // The corner comes from the default 120 by 80: 500 - 60 = 440 and 300 - 40 = 260. The width of
  // 200 is applied after that, so the shape extends further to the right and its real centre is x
  // = 540.
  EXPECT_EQ(result->element->bounds, (Bounds{440, 260, 200, 80}));
}

// The source lies in a subprocess while the model has no drilldown, so the new shape's parent can
// only come from the source.
TEST(AppendShape, AnnotationGetsAnAssociationAndTheSourceSubprocess) {
  DiagramModel model;
  addShape(model, "subProcess", "sub", {0, 0, 120, 80});
  ShapeDescriptor inside = ofType("task");
  inside.id = "source";
  inside.bounds = Bounds{100, 100, 120, 80};
  inside.parentSubprocessId = "sub";
  createElementRecord(model, inside);
  const auto result = appendShape(model, "source", ofType("textAnnotation"));
  ASSERT_TRUE(result.has_value());
  ASSERT_NE(result->flow, nullptr);
  EXPECT_EQ(result->flow->type, "association");
  EXPECT_EQ(result->decision.reason, "Text annotation connection uses BPMN association.");
  EXPECT_EQ(result->element->parentSubprocessId, "sub");
}

// A refused connection does not undo the append: the result has an element, a null flow and an
// invalid decision, so callers must check the flow before using it. Only a missing source gives no
// result at all, and then no shape is added, which leaves the end event and task_1.
TEST(AppendShape, ToAnEndEventKeepsTheShapeWithoutAFlow) {
  DiagramModel model;
  addShape(model, "endEvent", "end", {100, 100, 36, 36});
  const auto result = appendShape(model, "end", {});
  ASSERT_TRUE(result.has_value());
  ASSERT_NE(result->element, nullptr);
  EXPECT_EQ(result->element->id, "task_1");
  EXPECT_EQ(result->flow, nullptr);
  EXPECT_FALSE(result->decision.valid);
  EXPECT_EQ(result->decision.reason, "BPMN end events cannot start sequence flows.");
  EXPECT_TRUE(model.flows.empty());
  EXPECT_FALSE(appendShape(model, "missing", {}).has_value());
  EXPECT_EQ(model.elements.size(), 2u);
}

// ---- Connecting ----

TEST(Connect, DataStoreGetsAnAssociationAndPoolsAMessageFlowStandingOff) {
  // No type is passed to connect, so it is derived from the two ends: a data store leads to an
  // association and two pools to a message flow.
  DiagramModel model;
  addShape(model, "task", "task", {100, 100, 120, 80});
  addShape(model, "dataStoreReference", "store", {400, 100, 76, 76});
  addShape(model, "participant", "p1", {0, 400, 600, 200});
  addShape(model, "participant", "p2", {0, 700, 600, 200});

  FlowRecord* association = connect(model, "task", "store");
  ASSERT_NE(association, nullptr);
  EXPECT_EQ(association->id, "Flow_1");
  EXPECT_EQ(association->type, "association");
  EXPECT_EQ(model.element("task")->outgoing, Ids{"Flow_1"});
  EXPECT_EQ(model.element("store")->incoming, Ids{"Flow_1"});

  FlowRecord* message = connect(model, "p1", "p2");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->id, "MsgFlow_1");
  EXPECT_EQ(message->type, "messageFlow");
  // The message flow stops 12 short of each pool: p1 ends at y = 600, so it starts at 612, and p2
  // begins at 700, so it ends at 688. Message flows are numbered apart from other flows, hence
  // MsgFlow_1 although Flow_1 exists.
  EXPECT_EQ(message->waypoints, (Waypoints{{300, 612}, {300, 688}}));
  EXPECT_EQ(model.lastConnectionDecision->reason, "Pool boundary connection uses BPMN message flow.");
}

TEST(Connect, KeepsTheDecisionOfARefusalAndLeavesItAloneForMissingEnds) {
  DiagramModel model;
  addShape(model, "task", "a", {100, 100, 120, 80});
  addShape(model, "task", "b", {400, 100, 120, 80});
  ConnectOptions message;
  message.type = "messageFlow";
  EXPECT_EQ(connect(model, "a", "b", message), nullptr);
  ASSERT_TRUE(model.lastConnectionDecision.has_value());
  // A copy, since the next call could overwrite the stored decision. With a missing end there is
  // nothing to judge, so the earlier refusal must still be there afterwards.
  const ConnectionDecision refusal = *model.lastConnectionDecision;
  EXPECT_EQ(refusal.reason, "BPMN message flows are for communication across pools, not inside one process.");
  EXPECT_EQ(connect(model, "a", "missing"), nullptr);
  EXPECT_EQ(model.lastConnectionDecision, refusal);
  EXPECT_TRUE(model.flows.empty());

  ConnectOptions named;
  named.id = "mine";
  named.name = "yes";
  named.labelBounds = Bounds{1, 2, 30, 18};
  FlowRecord* flow = connect(model, "a", "b", named);
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->id, "mine");
  EXPECT_EQ(flow->name, "yes");
  EXPECT_EQ(flow->labelBounds, (Bounds{1, 2, 30, 18}));
  EXPECT_EQ(flow->waypoints, (Waypoints{{220, 140}, {400, 140}}));
}

// ---- Inserting ----

// A pool with two lanes; task a in the upper one, task b in the lower one, and the flow "f"
// named "yes" from a to b, which is a's default.
DiagramModel laneModelWithDefaultFlow() {
  // The route from a to b runs (220, 90), (360, 90), (360, 290), (500, 290), bending halfway
  // between the tasks. The second bend lies in the lower lane, so a node inserted there must join
  // "lower" even though the flow starts in "upper".
  DiagramModel model;
  addShape(model, "participant", "pool", {0, 0, 1000, 400});
  addShape(model, "lane", "upper", {30, 0, 970, 200});
  addShape(model, "lane", "lower", {30, 200, 970, 200});
  addShape(model, "task", "a", {100, 50, 120, 80});
  addShape(model, "task", "b", {500, 250, 120, 80});
  reassignLane(model, "a");
  reassignLane(model, "b");
  ConnectOptions named;
  named.id = "f";
  named.name = "yes";
  connect(model, "a", "b", named);
  setDefaultFlow(*model.element("a"), "f");
  return model;
}

TEST(InsertShape, OnANamedDefaultFlowSplitsNameAndDefaultAndJoinsTheLane) {
  DiagramModel model = laneModelWithDefaultFlow();
  // The expected box depends on this count: with four waypoints the middle one is the third, (360,
  // 290), and a 50 by 50 gateway centred there starts at (335, 265).
  ASSERT_EQ(model.flow("f")->waypoints.size(), 4u);
  const auto result = insertShapeOnConnection(model, "f", ofType("exclusiveGateway"));
  ASSERT_TRUE(result.has_value());

  const ElementRecord& gateway = *result->element;
  EXPECT_EQ(gateway.id, "exclusiveGateway_1");
  EXPECT_EQ(gateway.bounds, (Bounds{335, 265, 50, 50}));  // centred on the middle waypoint
  EXPECT_EQ(gateway.laneId, "lower");
  EXPECT_EQ(model.element("lower")->laneRefs, (Ids{"b", gateway.id}));
  EXPECT_EQ(model.flow("f"), nullptr);

  // The flow's two properties go to different halves. The name follows the part that reaches the
  // old target, while the default follows the part that leaves a, because a default has to be one
  // of its source's own outgoing flows.
  const FlowRecord& incoming = *result->incoming;
  const FlowRecord& outgoing = *result->outgoing;
  EXPECT_EQ(incoming.sourceRef, "a");
  EXPECT_EQ(incoming.name, "");
  EXPECT_EQ(outgoing.targetRef, "b");
  EXPECT_EQ(outgoing.name, "yes");
  const ElementRecord& a = *model.element("a");
  EXPECT_EQ(a.defaultFlowId, incoming.id);
  EXPECT_EQ(a.attrs.get("default"), incoming.id);
  EXPECT_EQ(a.businessObject().defaultFlow, incoming.id);
  EXPECT_EQ(a.outgoing, Ids{incoming.id});
  EXPECT_EQ(model.element("b")->incoming, Ids{outgoing.id});

  // The stored decision names the new records by id, while the result points to them directly.
  // Both have to describe the same insert.
  const InsertDecision& stored = *model.lastInsertDecision;
  EXPECT_TRUE(stored.valid);
  EXPECT_EQ(stored.element, gateway.id);
  EXPECT_EQ(stored.incoming, incoming.id);
  EXPECT_EQ(stored.outgoing, outgoing.id);
  EXPECT_EQ(stored.removed, "f");
  EXPECT_EQ(result->removed, "f");
}

// Bounds in the descriptor are taken as they are; otherwise the default size is centred on the
// position, or without one on the middle waypoint. So 700 - 60 = 640 and 700 - 40 = 660 for the
// task, and 310 - 18 = 292 and 140 - 18 = 122 for the event.
TEST(InsertShape, SizesAndPlacesTheNodeFromTheDescriptor) {
  struct Case {
    const char* what;
    ShapeDescriptor descriptor;
    Bounds expected;
  };
  std::vector<Case> cases;
  {
    ShapeDescriptor d;
    d.bounds = Bounds{10, 20, 30, 40};
    cases.push_back({"given bounds", d, {10, 20, 30, 40}});
    // A width given beside the bounds overrides theirs, and the height of 40 stays.
    d.width = 0;  // at least 1
    cases.push_back({"bounds with a zero width", d, {10, 20, 1, 40}});
  }
  {
    ShapeDescriptor d;
    d.position = Point{700, 700};
    cases.push_back({"centred on the position", d, {640, 660, 120, 80}});
  }
  cases.push_back({"centred on the middle waypoint", ofType("intermediateCatchEvent"), {292, 122, 36, 36}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model;
    addShape(model, "task", "a", {0, 100, 120, 80});
    addShape(model, "task", "b", {500, 100, 120, 80});
    addFlow(model, "f", "a", "b", {{120, 140}, {310, 140}, {500, 140}});
    const auto result = insertShapeOnConnection(model, "f", c.descriptor);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->element->bounds, c.expected);
  }
}

// start -> ebg (default "f"), ebg -f-> receive, ebg -g-> catch, x -h-> receive, in one lane.
DiagramModel eventGatewayModel() {
  // The gateway's label box, default flow and direction and the lane lists are filled in so that a
  // rollback has something to lose. Flow f is the first entry both in the gateway's outgoing list
  // and in the incoming list of "receive", which makes a change of order visible.
  DiagramModel model;
  addShape(model, "lane", "lane", {0, 0, 1200, 400});
  addShape(model, "startEvent", "start", {20, 82, 36, 36});
  addShape(model, "eventBasedGateway", "ebg", {150, 75, 50, 50});
  addShape(model, "receiveTask", "receive", {400, 60, 120, 80});
  addShape(model, "intermediateCatchEvent", "catch", {400, 250, 36, 36});
  addShape(model, "task", "x", {700, 250, 120, 80});
  for (const char* id : {"start", "ebg", "receive", "catch", "x"}) reassignLane(model, id);
  addFlow(model, "s", "start", "ebg", {{56, 100}, {150, 100}});
  addFlow(model, "f", "ebg", "receive", {{200, 100}, {400, 100}});
  addFlow(model, "g", "ebg", "catch", {{175, 125}, {175, 268}, {400, 268}});
  addFlow(model, "h", "x", "receive", {{760, 250}, {760, 100}, {520, 100}});
  model.flow("f")->labelBounds = Bounds{250, 70, 48, 18};
  setDefaultFlow(*model.element("ebg"), "f");
  model.element("ebg")->attrs.set("gatewayDirection", "Diverging");
  return model;
}

// The task can be created, but the gateway may not lead to it, so the attempt fails halfway. By
// then the model has been changed, and the task, the removed flow, its label and the default must
// all be put back.
TEST(InsertShape, RefusedSecondStepRollsBackToTheModelBeforeButForTheOrder) {
  DiagramModel model = eventGatewayModel();
  DiagramModel expected = eventGatewayModel();
  // The only trace: the old flow is last in the flow list and in its ends' lists.
  FlowRecord moved = *expected.flow("f");
  // The flow was copied first, as erasing destroys the record. The list is then edited by hand, so
  // reindex has to run before elements are looked up by id again.
  std::erase_if(expected.flows, [](const FlowRecord& flow) { return flow.id == "f"; });
  expected.flows.push_back(moved);
  expected.reindex();
  // Flow f is put back at the end of each list: f, g becomes g, f at the gateway, and f, h becomes
  // h, f at the receive task.
  expected.element("ebg")->outgoing = {"g", "f"};
  expected.element("receive")->incoming = {"h", "f"};

  // Named by the flow's own id text, which goes away with the flow during the attempt.
  EXPECT_FALSE(insertShapeOnConnection(model, model.flow("f")->id, ofType("task")).has_value());
  expectSameModel(model, expected);
  // After a refusal the decision keeps what was asked for, the flow and the type, and names no
  // element, because the created one is gone.
  const InsertDecision& stored = *model.lastInsertDecision;
  EXPECT_FALSE(stored.valid);
  EXPECT_EQ(stored.reason,
            "BPMN event-based gateway branches must target a receive task or intermediate catch event.");
  EXPECT_EQ(stored.flow, "f");
  EXPECT_EQ(stored.type, "task");
  EXPECT_FALSE(stored.element.has_value());

  // The ids the attempt used are free again; a catch event is accepted on the same flow.
  const auto accepted = insertShapeOnConnection(model, "f", ofType("intermediateCatchEvent"));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->element->id, "intermediateCatchEvent_1");
  EXPECT_EQ(accepted->incoming->id, "Flow_1");
  // The default passes from f to the new flow that leaves the gateway, so the rollback must have
  // restored f as the default first.
  EXPECT_EQ(model.element("ebg")->defaultFlowId, "Flow_1");
}

// These refusals come before anything is changed, so, unlike after a rollback, the order of the
// flows must be untouched too.
TEST(InsertShape, RuleRefusalsChangeNothingAndKeepTheDecision) {
  struct Case {
    const char* what;
    const char* flow;
    const char* type;
    const char* reason;
  };
  const Case cases[] = {
      {"missing flow", "nope", "task", "The connection does not exist."},
      {"message flow", "m", "task", "Only BPMN sequence flows can contain an inserted flow node."},
      {"end event", "f", "endEvent",
       "Insert requires an activity, gateway, subprocess, or intermediate event."},
      {"data object", "f", "dataObjectReference",
       "Insert requires an activity, gateway, subprocess, or intermediate event."},
      {"broken flow", "loose", "task", "The sequence flow endpoints do not exist."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model is built twice by the same steps: one copy takes the refused insert, the other is
    // the fresh one to compare with.
    auto build = [] {
      DiagramModel model;
      addShape(model, "participant", "p1", {0, 0, 400, 200});
      addShape(model, "participant", "p2", {0, 300, 400, 200});
      addShape(model, "task", "a", {20, 20, 120, 80});
      addShape(model, "task", "b", {220, 20, 120, 80});
      addFlow(model, "f", "a", "b", {{140, 60}, {220, 60}});
      addFlow(model, "m", "p1", "p2", {{200, 212}, {200, 288}}, "messageFlow");
      // The target "gone" names no element. This lets the test reach the check of the endpoints,
      // which a flow between two real shapes would pass.
      testing_support::addLooseFlow(model, "loose", "a", "gone", {{0, 0}, {1, 1}});
      return model;
    };
    DiagramModel model = build();
    EXPECT_FALSE(insertShapeOnConnection(model, c.flow, ofType(c.type)).has_value());
    expectSameModel(model, build());
    // The freshly built model holds no insert decision, so the one the refusal left behind is
    // checked separately from the comparison above.
    ASSERT_TRUE(model.lastInsertDecision.has_value());
    EXPECT_FALSE(model.lastInsertDecision->valid);
    EXPECT_EQ(model.lastInsertDecision->reason, c.reason);
  }
}

}  // namespace
}  // namespace varno
