/*
 * Checks the BPMN rules for connecting elements, changing an element's type, inserting a node into
 * a flow and validating a whole model. Fixtures are built with add and link, which create records
 * without asking the rules, so states the rules would refuse can be set up on purpose. Most tests
 * then run a table of cases against one fixture and compare the verdict, the resulting type and
 * the exact reason text. Since the first check that applies supplies the reason, the tables also
 * fix the order of the checks. Pool membership comes from geometry, so the coordinates in the
 * fixtures matter.
 */
#include "editor/model/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/construction.h"

namespace varno {
namespace {

// Bounds are x, y, width and height. Without definitions the element gets an empty list, which is
// what the rules see for plain tasks and gateways.
ElementRecord& add(DiagramModel& model, const std::string& type, const std::string& id, Bounds bounds,
                   std::vector<EventDefinitionInput> definitions = {}) {
  ElementDescriptor d;
  d.type = type;
  d.id = id;
  d.bounds = bounds;
  d.eventDefinitions = std::move(definitions);
  return createElementRecord(model, d);
}

// Returns the id given to the new flow, because no id is passed in and tests need it later to name
// the flow in expected messages or to leave it out of a count. A failed creation is reported but
// does not stop the test; the caller then goes on with an empty id.
std::string link(DiagramModel& model, const std::string& source, const std::string& target,
                 const std::string& type = "sequenceFlow", Waypoints waypoints = {}) {
  FlowRecord* flow = createFlowRecord(model, source, target, type, {}, std::move(waypoints));
  EXPECT_NE(flow, nullptr) << source << " -> " << target;
  return flow ? flow->id : std::string();
}

// A small box placed on a grid cell, far away from the pools unless a pool is asked for.
Bounds cell(int column, int row) { return {2000.0 + column * 200, 2000.0 + row * 150, 100, 80}; }

// Pools A (top) and B (below), loose elements of every kind, and gateways already wired so
// that one more sequence flow trips each cardinality check.
DiagramModel connectionFixture() {
  DiagramModel m;
  // The pools span y 0 to 300 and 400 to 700. The centre of taskA1 is (100, 90), inside A, and
  // that of taskB1 is (100, 490), inside B. Moving a box so that its centre leaves its pool would
  // change which rule decides.
  add(m, "participant", "poolA", {0, 0, 800, 300});
  add(m, "participant", "poolB", {0, 400, 800, 300});
  add(m, "task", "taskA1", {50, 50, 100, 80});
  add(m, "task", "taskA2", {300, 50, 100, 80});
  add(m, "task", "taskB1", {50, 450, 100, 80});
  add(m, "lane", "lane", {30, 0, 770, 150});
  add(m, "process", "process", {0, 0, 10, 10});
  // Grid boxes start at x 2000 and y 2000, so cell(0, 0) is {2000, 2000, 100, 80} with its centre
  // at (2050, 2040), outside both pools. Steps of 200 and 150 keep neighbouring boxes apart.
  add(m, "task", "task", cell(0, 0));
  add(m, "task", "task2", cell(1, 0));
  add(m, "dataObjectReference", "dataRef", cell(2, 0));
  add(m, "dataStoreReference", "store", cell(3, 0));
  add(m, "textAnnotation", "note", cell(4, 0));
  add(m, "group", "group", cell(5, 0));
  add(m, "startEvent", "start", cell(0, 1));
  add(m, "endEvent", "end", cell(1, 1));
  add(m, "subProcess", "sub", cell(2, 1));
  add(m, "receiveTask", "receive", cell(3, 1));
  add(m, "intermediateCatchEvent", "catch", cell(4, 1));

  // Join: two in, one out.
  add(m, "exclusiveGateway", "join", cell(0, 2));
  add(m, "task", "j1", cell(1, 2));
  add(m, "task", "j2", cell(2, 2));
  add(m, "task", "j3", cell(3, 2));
  link(m, "j1", "join");
  link(m, "j2", "join");
  // With two entries and one exit the gateway is still a plain join. One more exit would make it
  // two in and two out, the mix the rules refuse.
  link(m, "join", "j3");
  // Split: one in, two out.
  add(m, "parallelGateway", "split", cell(0, 3));
  add(m, "task", "s1", cell(1, 3));
  add(m, "task", "s2", cell(2, 3));
  add(m, "task", "s3", cell(3, 3));
  link(m, "s1", "split");
  link(m, "split", "s2");
  // The mirror image of the join: one entry and two exits, so a second entry is refused while a
  // third exit is still allowed.
  link(m, "split", "s3");
  // Event-based gateway with one entry and one receive branch.
  add(m, "eventBasedGateway", "ebg", cell(0, 4));
  add(m, "task", "e1", cell(1, 4));
  add(m, "receiveTask", "e2", cell(2, 4));
  link(m, "e1", "ebg");
  // The branch goes to a receive task, so it is valid itself, and a new branch from this gateway
  // is judged by its own target alone.
  link(m, "ebg", "e2");
  // Event-based gateway entered twice already (made without the rules).
  add(m, "eventBasedGateway", "ebg2", cell(0, 5));
  add(m, "task", "f1", cell(1, 5));
  add(m, "task", "f2", cell(2, 5));
  link(m, "f1", "ebg2");
  // The second entry is what the rules would refuse. It is needed to reach the check made when a
  // branch leaves a gateway that already has too many entries.
  link(m, "f2", "ebg2");
  return m;
}

// One row of a connection table. An empty requested type leaves the choice to the rules. The type
// is the one decided on, and it is empty when the connection is refused. The strings are borrowed
// pointers, so whatever they point into must outlive the table.
struct ConnectionCase {
  const char* name;
  const char* source;
  const char* target;
  const char* requested;
  bool valid;
  const char* type;
  const char* reason;
};

// The number in a row's name is the step expected to decide, so a row also shows that earlier
// steps let the pair through. For example, 7b starts at an end event yet is valid, because the
// annotation step comes before the end event check at 13.
TEST(RulesConnection, EveryStepDecides) {
  // The model is const and shared by all rows, so no row can affect a later one.
  const DiagramModel m = connectionFixture();
  // Two pool rows are easy to misread. From poolA to taskA1 the result is a message flow even
  // though the task lies in that pool, because a pool as an endpoint counts as a boundary. From
  // the loose task to taskA1 it is a sequence flow, because a crossing needs both ends in pools.
  const ConnectionCase cases[] = {
      {"1 missing source", "ghost", "task", "", false, "", "Source or target does not exist."},
      {"1 missing target", "task", "ghost", "", false, "", "Source or target does not exist."},
      {"2 same element", "task", "task", "", false, "", "BPMN connections require two different objects."},
      {"3 lane", "task", "lane", "", false, "",
       "BPMN lanes are containers, not flow nodes. Add objects inside a lane, then connect the objects."},
      {"4 container", "process", "task", "", false, "",
       "BPMN process/collaboration containers are not direct connection endpoints."},
      {"5a data output", "sub", "store", "dataOutputAssociation", true, "dataOutputAssociation",
       "BPMN data output association links an activity output to a data object or store."},
      {"5b data output reversed", "dataRef", "task", "dataOutputAssociation", false, "",
       "A data output association must go from an activity to a data object or store."},
      {"6a data input", "dataRef", "task", "dataInputAssociation", true, "dataInputAssociation",
       "BPMN data input association links data to an activity input."},
      {"6b data input reversed", "task", "dataRef", "dataInputAssociation", false, "",
       "A data input association must go from a data object or store to an activity."},
      {"7a annotation with sequence flow", "task", "note", "sequenceFlow", false, "",
       "BPMN text annotations connect with associations, not sequence/message flow."},
      {"7b end event to annotation", "end", "note", "", true, "association",
       "Text annotation connection uses BPMN association."},
      {"8a data with message flow", "store", "task", "messageFlow", false, "",
       "BPMN data objects and data stores connect with associations, not sequence/message flow."},
      {"8b task to data", "task", "dataRef", "", true, "association",
       "Data connection uses BPMN association."},
      {"9a sequence flow across pools", "taskA1", "taskB1", "sequenceFlow", false, "",
       "BPMN connections across pools must be message flows."},
      {"9b across pools", "taskA1", "taskB1", "", true, "messageFlow",
       "Pool boundary connection uses BPMN message flow."},
      {"9b pool to task in it", "poolA", "taskA1", "", true, "messageFlow",
       "Pool boundary connection uses BPMN message flow."},
      {"10 message flow in one pool", "taskA1", "taskA2", "messageFlow", false, "",
       "BPMN message flows are for communication across pools, not inside one process."},
      {"11 association requested", "task", "task2", "association", true, "association",
       "Association requested."},
      {"12 group", "task", "group", "", false, "", "BPMN sequence flow endpoints must be flow nodes."},
      {"13 from end event", "end", "task", "", false, "", "BPMN end events cannot start sequence flows."},
      {"14 into start event", "task", "start", "", false, "",
       "BPMN start events cannot receive sequence flows."},
      {"15 cardinality", "ebg", "task", "", false, "",
       "BPMN event-based gateway branches must target a receive task or intermediate catch event."},
      {"16 sequence flow", "task", "task2", "", true, "sequenceFlow",
       "Sequence flow inside the same process."},
      {"16 outside pool into pool", "task", "taskA1", "", true, "sequenceFlow",
       "Sequence flow inside the same process."},
      {"16 inside one pool", "taskA1", "taskA2", "sequenceFlow", true, "sequenceFlow",
       "Sequence flow inside the same process."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second request field names a flow to leave out of the cardinality counts. These rows
    // judge new connections, so there is none to leave out.
    const ConnectionDecision d = validateConnection(m, c.source, c.target, {c.requested, ""});
    EXPECT_EQ(d.valid, c.valid);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.reason, c.reason);
  }
}

TEST(RulesConnection, CardinalityRefusals) {
  const DiagramModel m = connectionFixture();
  // Kept in a named string because the rows store its c_str() pointer. A temporary would be gone
  // before the loop reads it.
  const std::string joinOrSplit =
      "BPMN gateway must be modeled as either a join or a split, not both multi-in and multi-out.";
  // Counts are taken as if the new flow were already there. For "join" to "task" that gives 2 in
  // and 1 + 1 = 2 out, which is refused; for "split" to "task" it gives 1 in and 3 out, which is
  // allowed. The row from "ebg2" uses a valid branch target, so only its two entries can be the
  // cause of the refusal.
  const ConnectionCase cases[] = {
      {"1 join gets a second exit", "join", "task", "", false, "", joinOrSplit.c_str()},
      {"2 split gets a second entry", "task", "split", "", false, "", joinOrSplit.c_str()},
      {"3 second entry into event gateway", "task", "ebg", "", false, "",
       "BPMN event-based gateways should have a single incoming sequence flow."},
      {"4 event gateway entered twice", "ebg2", "receive", "", false, "",
       "BPMN event-based gateways should split from a single incoming sequence flow."},
      {"5 event gateway to a task", "ebg", "task", "", false, "",
       "BPMN event-based gateway branches must target a receive task or intermediate catch event."},
      {"event gateway to receive task", "ebg", "receive", "", true, "sequenceFlow",
       "Sequence flow inside the same process."},
      {"event gateway to catch event", "ebg", "catch", "", true, "sequenceFlow",
       "Sequence flow inside the same process."},
      {"split gets a third exit", "split", "task", "", true, "sequenceFlow",
       "Sequence flow inside the same process."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectionDecision d = validateConnection(m, c.source, c.target, {c.requested, ""});
    EXPECT_EQ(d.valid, c.valid);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.reason, c.reason);
  }
}

// Follows one gateway as flows are added, to show which flows enter the counts and how naming a
// flow under review changes the answer.
TEST(RulesConnection, CardinalityCountsOnlySequenceFlowsAndSkipsTheFlowUnderReview) {
  DiagramModel m;
  add(m, "task", "a", cell(0, 0));
  add(m, "exclusiveGateway", "gw", cell(1, 0));
  add(m, "task", "b", cell(2, 0));
  add(m, "task", "c", cell(3, 0));
  add(m, "textAnnotation", "note", cell(4, 0));
  link(m, "a", "gw");
  link(m, "gw", "b");
  // The associations run in both directions on purpose. By sequence flows alone the gateway has
  // one entry and one exit, so another exit makes a split of 1 in and 2 out. Counting associations
  // as well would give 2 in and 3 out, and the next check would fail.
  link(m, "note", "gw", "association");
  link(m, "gw", "note", "association");
  // One entry plus associations: a second exit is fine.
  EXPECT_TRUE(validateConnection(m, "gw", "c").valid);
  // Calling the cardinality check directly shows its own success text. validateConnection replaces
  // that text with "Sequence flow inside the same process." when it accepts the connection.
  const ConnectionDecision direct = validateSequenceFlowCardinality(m, *m.element("gw"), *m.element("c"));
  EXPECT_EQ(direct, (ConnectionDecision{true, "sequenceFlow", "Sequence flow cardinality is valid."}));

  // Now a join with two entries: a further exit is refused, unless the exit under review is one
  // of the existing entries being judged again.
  const std::string second = link(m, "c", "gw");
  // The entries are now from "a" and "c", and the new exit joins the one to "b": 2 in and 2 out,
  // so it is refused.
  EXPECT_FALSE(validateConnection(m, "gw", "c").valid);
  // Leaving out the flow held in "second" brings the entries back to 1. With 2 exits that is a
  // split again, so the same connection is accepted.
  EXPECT_TRUE(validateConnection(m, "gw", "c", {"", second}).valid);
  EXPECT_FALSE(validateSequenceFlowCardinality(m, *m.element("gw"), *m.element("c")).valid);
  EXPECT_TRUE(validateSequenceFlowCardinality(m, *m.element("gw"), *m.element("c"), second).valid);
}

TEST(RulesConnection, FlowIdsNamingMissingFlowsAreNotCounted) {
  DiagramModel m;
  add(m, "task", "a", cell(0, 0));
  add(m, "eventBasedGateway", "ebg", cell(1, 0));
  // Puts an id in the incoming list that no flow record has. If it were counted, the new flow
  // would be the second entry of an event-based gateway and be refused; skipping it gives 0 + 1 =
  // 1.
  m.element("ebg")->incoming.push_back("ghostFlow");
  EXPECT_TRUE(validateConnection(m, "a", "ebg").valid);
}

// An element belongs to the smallest pool that contains its centre point, edges included. Here
// "inner" lies in all three pools; "small" and "twin" have an area of 40,000 against 1,000,000 for
// "big", and of two equal pools the one added first is taken.
TEST(RulesPool, SmallestContainingPoolWins) {
  DiagramModel m;
  add(m, "participant", "big", {0, 0, 1000, 1000});
  add(m, "participant", "small", {100, 100, 200, 200});
  add(m, "participant", "twin", {100, 100, 200, 200});
  add(m, "task", "inner", {150, 150, 100, 100});   // centre 200,200
  add(m, "task", "outer", {500, 500, 100, 100});   // centre 550,550
  add(m, "task", "border", {250, 250, 100, 100});  // centre 300,300: on small's corner
  add(m, "task", "away", {2000, 2000, 100, 100});
  // poolOf returns a pointer to the pool's record in the model, so the results are compared by
  // address. That also tells "small" from "twin", which have the same bounds.
  const ElementRecord* small = m.element("small");
  EXPECT_EQ(poolOf(m, *m.element("inner")), small);  // tie with twin goes to the earlier pool
  // The box reaches to (350, 350), well outside the small pool. Only its centre counts, and a
  // point exactly on the corner is still inside.
  EXPECT_EQ(poolOf(m, *m.element("border")), small);
  EXPECT_EQ(poolOf(m, *m.element("outer")), m.element("big"));
  EXPECT_EQ(poolOf(m, *m.element("away")), nullptr);
  // Geometry alone would give "small" here, as it has the same bounds and comes earlier, so a
  // participant has to be answered before any search.
  EXPECT_EQ(poolOf(m, *m.element("twin")), m.element("twin"));  // a pool is its own pool
}

TEST(RulesPool, OnlyOneEndInAPoolCountsAsTheSameProcess) {
  DiagramModel m;
  add(m, "participant", "pool", {0, 0, 500, 300});
  add(m, "task", "inside", {50, 50, 100, 80});
  add(m, "task", "outside", cell(0, 0));
  // The centre of "inside" is (100, 90), in the pool, while "outside" is in none. An element
  // without a pool is not treated as another participant, so no message flow is asked for.
  EXPECT_EQ(validateConnection(m, "inside", "outside").type, "sequenceFlow");
  // Lanes and parent pool ids play no part: only geometry decides.
  m.element("outside")->parentPoolId = "pool";
  EXPECT_EQ(validateConnection(m, "inside", "outside").type, "sequenceFlow");
}

// Elements whose type the change rule is asked about, with the connections each check needs.
DiagramModel changeFixture() {
  // The elements are grouped by the check they serve: containers and other categories first, then
  // events with definitions, then tasks wired with particular counts of entries and exits. Adding
  // a flow to one of the wired tasks can move its case to a different check.
  DiagramModel m;
  add(m, "participant", "pool", {0, 0, 800, 300});
  add(m, "lane", "lane", {30, 0, 770, 150});
  add(m, "group", "group", cell(0, 0));
  add(m, "process", "process", cell(1, 0));
  add(m, "exclusiveGateway", "gateway", cell(2, 0));
  add(m, "startEvent", "start", cell(3, 0));
  add(m, "dataObjectReference", "dataRef", cell(4, 0));
  add(m, "dataStoreReference", "store", cell(5, 0));
  add(m, "textAnnotation", "note", cell(6, 0));
  add(m, "task", "plain", cell(0, 1));
  // Definition names come in two spellings, with the "bpmn:" prefix and a capital here and in the
  // short form below. The expected refusals need both to be recognised.
  add(m, "intermediateCatchEvent", "timerCatch", cell(1, 1), {"bpmn:TimerEventDefinition"});
  add(m, "endEvent", "terminateEnd", cell(2, 1), {"terminateEventDefinition"});
  add(m, "endEvent", "errorEnd", cell(3, 1), {"errorEventDefinition"});
  add(m, "intermediateThrowEvent", "linkThrow", cell(4, 1), {"linkEventDefinition"});
  // A type that belongs to none of the gateway, event, data, annotation or activity groups, so the
  // category checks let it pass to a data type.
  add(m, "customShape", "custom", cell(5, 1));

  add(m, "task", "hub", cell(0, 2));  // two in, two out
  add(m, "task", "h1", cell(1, 2));
  add(m, "task", "h2", cell(2, 2));
  link(m, "h1", "hub");
  link(m, "h2", "hub");
  // The flows back to h1 and h2 make loops, which is harmless here: the change rules count the
  // entries and exits of the element asked about and do not follow paths.
  link(m, "hub", "h1");
  link(m, "hub", "h2");
  add(m, "task", "sink", cell(0, 3));  // one in
  link(m, "h1", "sink");
  add(m, "task", "source", cell(0, 4));  // one out
  link(m, "source", "h2");
  add(m, "task", "join", cell(0, 5));  // two in, one out
  link(m, "h1", "join");
  link(m, "h2", "join");
  // With only one exit this task passes the check against joining and splitting at once, so
  // turning it into an event-based gateway is refused purely for its two entries.
  link(m, "join", "h1");
  add(m, "task", "toReceive", cell(0, 6));  // one in, exits to a receive task and a catch event
  add(m, "receiveTask", "receive", cell(1, 6));
  add(m, "intermediateCatchEvent", "catch", cell(2, 6));
  link(m, "h1", "toReceive");
  link(m, "toReceive", "receive");
  link(m, "toReceive", "catch");
  // Leads to an ordinary task, which would be a wrong branch target for an event-based gateway. As
  // it is an association it must not be looked at as a branch, and the valid row for "toReceive"
  // depends on that.
  link(m, "toReceive", "h2", "association");
  add(m, "task", "messaged", {50, 50, 100, 80});  // in the pool, receives a message flow
  add(m, "task", "sender", {50, 450, 100, 80});
  // The sender's centre is at (100, 490), below the pool that ends at y 300. The message flow is
  // the only flow into "messaged", so the element has no incoming sequence flow and may become a
  // start event.
  link(m, "sender", "messaged", "messageFlow");
  return m;
}

// One row of the type change table. Unlike a connection row, the type is filled in for refusals
// too: it repeats the requested type, or gives the current one if none was requested.
struct ChangeCase {
  const char* name;
  const char* element;
  ChangeRequest request;
  bool valid;
  const char* type;
  const char* reason;
};

// The names carry step numbers as in the connection table. The element "hub" serves several rows
// because its two entries and two exits forbid a gateway, and its exits forbid an end event, yet
// they are no obstacle to becoming a subprocess.
TEST(RulesChange, EveryCheckDecides) {
  const DiagramModel m = changeFixture();
  const char* containers = "BPMN containers cannot be replaced with flow objects.";
  const char* valid = "The BPMN type change is valid.";
  // Asked of "plain", which has no definitions of its own, so the refusal can come only from the
  // definitions in the request.
  ChangeRequest throwWithConditional("intermediateThrowEvent");
  throwWithConditional.eventDefinitions =
      std::vector<EventDefinitionInput>{"bpmn:ConditionalEventDefinition"};
  ChangeRequest throwWithoutDefinitions("intermediateThrowEvent");
  // An empty list that is set differs from no list at all. Unset, the element's own definitions
  // are judged and "timerCatch" is refused as a throw event; set but empty, they count as replaced
  // by nothing and the same change is valid.
  throwWithoutDefinitions.eventDefinitions = std::vector<EventDefinitionInput>{};
  // Rows 11 to 13 keep the element's own definitions and change only the type around them. An
  // error definition, for instance, is refused on a start event but accepted on a boundary event.
  const ChangeCase cases[] = {
      {"0b same type", "plain", "task", true, "task", "No BPMN type change is required."},
      {"0b no type", "gateway", "", true, "exclusiveGateway", "No BPMN type change is required."},
      {"1 pool", "pool", "task", false, "task", containers},
      {"1 lane", "lane", "startEvent", false, "startEvent", containers},
      {"1 group", "group", "textAnnotation", false, "textAnnotation", containers},
      {"1 process", "process", "collaboration", false, "collaboration", containers},
      {"2 gateway", "gateway", "task", false, "task",
       "A BPMN gateway can only be changed to another gateway type."},
      {"3 event", "start", "task", false, "task", "A BPMN event can only be changed to another event type."},
      {"4 data", "dataRef", "task", false, "task",
       "BPMN data objects can only be changed to another data type."},
      {"5 annotation", "note", "task", false, "task", "A BPMN annotation cannot be changed to a flow node."},
      {"6 activity to data", "plain", "dataObjectReference", false, "dataObjectReference",
       "An activity may only become another activity, subprocess, gateway, or event."},
      {"7 join and split", "hub", "exclusiveGateway", false, "exclusiveGateway",
       "A gateway cannot be both a multi-input join and a multi-output split."},
      {"8 start with incoming", "sink", "startEvent", false, "startEvent",
       "A start event cannot have incoming sequence flows."},
      {"9 end with outgoing", "hub", "endEvent", false, "endEvent",
       "An end event cannot have outgoing sequence flows."},
      {"10 timer thrown", "timerCatch", "intermediateThrowEvent", false, "intermediateThrowEvent",
       "Timer and conditional events are catching events, not throwing events."},
      {"10 conditional requested", "plain", throwWithConditional, false, "intermediateThrowEvent",
       "Timer and conditional events are catching events, not throwing events."},
      {"11 terminate", "terminateEnd", "intermediateThrowEvent", false, "intermediateThrowEvent",
       "A terminate event definition is only valid on an end event."},
      {"12 error", "errorEnd", "startEvent", false, "startEvent",
       "An error event definition requires a boundary event or end event."},
      {"13 link", "linkThrow", "endEvent", false, "endEvent",
       "A link event definition requires an intermediate catch or throw event."},
      {"14 event gateway joined", "join", "eventBasedGateway", false, "eventBasedGateway",
       "An event-based gateway may have only one incoming sequence flow."},
      {"15 event gateway to task", "source", "eventBasedGateway", false, "eventBasedGateway",
       "Event-based gateway branches must target a receive task or intermediate catch event."},
      {"16 task to user task", "plain", "userTask", true, "userTask", valid},
      {"16 event gateway to receive and catch", "toReceive", "eventBasedGateway", true, "eventBasedGateway",
       valid},
      {"16 definitions replaced", "timerCatch", throwWithoutDefinitions, true, "intermediateThrowEvent",
       valid},
      {"16 error end to boundary", "errorEnd", "boundaryEvent", true, "boundaryEvent", valid},
      {"16 message flow is no sequence flow", "messaged", "startEvent", true, "startEvent", valid},
      {"16 store to object", "store", "dataObjectReference", true, "dataObjectReference", valid},
      {"16 shape passes category checks", "custom", "dataObject", true, "dataObject", valid},
      {"16 activity to subprocess", "hub", "subProcess", true, "subProcess", valid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChangeDecision d = validateChange(m, c.element, c.request);
    EXPECT_EQ(d.valid, c.valid);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.reason, c.reason);
    // The element id is returned for refusals as well as for valid changes.
    EXPECT_EQ(d.element, std::optional<std::string>(c.element));
  }
}

TEST(RulesChange, MissingElement) {
  const DiagramModel m = changeFixture();
  // For an unknown element the id is left unset, which sets this refusal apart from the ones
  // above, while the requested type is still returned.
  EXPECT_EQ(validateChange(m, "ghost", "task"),
            (ChangeDecision{false, "The BPMN object does not exist.", std::nullopt, "task"}));
}

TEST(RulesChange, EventGatewayIgnoresBranchesToMissingElements) {
  DiagramModel m;
  add(m, "task", "t", cell(0, 0));
  FlowRecord dangling;
  dangling.id = "dangling";
  dangling.sourceRef = "t";
  dangling.targetRef = "ghost";
  m.appendFlow(dangling);
  // Has to be added by hand, as appendFlow does not update the lists of the elements. Without it
  // the gateway check would see no branch at all and the test would prove nothing.
  m.element("t")->outgoing.push_back("dangling");
  // A branch whose target cannot be found is passed over instead of being counted as a wrong
  // target.
  EXPECT_TRUE(validateChange(m, "t", "eventBasedGateway").valid);
}

// One row of the insertion table: the flow to be split and the type of the node to put into it. An
// empty node type stands for a task.
struct InsertCase {
  const char* name;
  const char* flow;
  const char* nodeType;
  bool valid;
  const char* type;
  const char* reason;
};

// The flow is checked before the node type: first that it exists, then that it is a sequence flow,
// and last whether the node may sit in it.
TEST(RulesInsertion, EveryOrderDecides) {
  DiagramModel m;
  add(m, "participant", "poolA", {0, 0, 500, 300});
  add(m, "participant", "poolB", {0, 400, 500, 300});
  add(m, "task", "a", {50, 50, 100, 80});
  add(m, "task", "b", {300, 50, 100, 80});
  add(m, "task", "c", {50, 450, 100, 80});
  // These two strings must stay alive as long as the table, since the rows keep pointers into
  // them.
  const std::string sequence = link(m, "a", "b");
  const std::string message = link(m, "a", "c", "messageFlow");
  const char* allowed = "The BPMN flow node can be inserted into this sequence flow.";
  const char* wrongNode = "Insert requires an activity, gateway, subprocess, or intermediate event.";
  // A node inside a flow needs both an entry and an exit. That is why start and end events are
  // refused here while throw and catch events are accepted, in line with the connection rules for
  // those types.
  const InsertCase cases[] = {
      {"1 missing flow", "ghost", "task", false, "task", "The connection does not exist."},
      {"2 message flow", message.c_str(), "task", false, "task",
       "Only BPMN sequence flows can contain an inserted flow node."},
      {"3 end event", sequence.c_str(), "endEvent", false, "endEvent", wrongNode},
      {"3 data object", sequence.c_str(), "dataObject", false, "dataObject", wrongNode},
      {"3 start event", sequence.c_str(), "startEvent", false, "startEvent", wrongNode},
      {"4 default task", sequence.c_str(), "", true, "task", allowed},
      {"4 throw event", sequence.c_str(), "intermediateThrowEvent", true, "intermediateThrowEvent", allowed},
      {"4 catch event", sequence.c_str(), "intermediateCatchEvent", true, "intermediateCatchEvent", allowed},
      {"4 gateway", sequence.c_str(), "parallelGateway", true, "parallelGateway", allowed},
      {"4 subprocess", sequence.c_str(), "transaction", true, "transaction", allowed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const InsertDecision d = validateConnectionInsertion(m, c.flow, c.nodeType);
    EXPECT_EQ(d.valid, c.valid);
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.reason, c.reason);
    const bool exists = std::string(c.flow) != "ghost";
    // The flow id comes back whenever the flow exists, even if it is a message flow or the node
    // type is refused. Only an unknown flow leaves it unset.
    EXPECT_EQ(d.flow, exists ? std::optional<std::string>(c.flow) : std::nullopt);
    // The check only judges, so the four optional fields for elements and flows stay unset even
    // when the insertion is allowed.
    EXPECT_FALSE(d.element || d.incoming || d.outgoing || d.removed);
  }
}

TEST(RulesModel, ErrorsForMissingAndDuplicateIds) {
  DiagramModel m;
  add(m, "task", "t", cell(0, 0));
  ElementRecord copy = *m.element("t");
  // appendElement takes a record whose id is already present, which makes it possible to build the
  // faulty model that validateModel has to report.
  m.appendElement(copy);
  ElementRecord nameless;
  m.appendElement(nameless);
  // Two records without an id give the same error twice. They are not reported as duplicates of
  // each other.
  m.appendElement(nameless);
  const ValidationReport r = validateModel(m);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errors,
            (std::vector<std::string>{"Duplicate element id t", "Element without id", "Element without id"}));
  EXPECT_TRUE(r.warnings.empty());
  // All four records are counted, including the duplicate and the two without an id.
  EXPECT_EQ(r.counts, (ValidationCounts{4, 0, 4, 0}));
}

// Warnings are grouped by flow in the order the flows were added. Within one flow they come in the
// order endpoints, source or target not found, route, connection rules.
TEST(RulesModel, WarningsInOrderAndOkWithOnlyWarnings) {
  DiagramModel m;
  add(m, "participant", "poolA", {0, 0, 500, 300});
  add(m, "participant", "poolB", {0, 400, 500, 300});
  add(m, "task", "a", {50, 50, 100, 80});
  add(m, "task", "b", {300, 50, 100, 80});
  add(m, "task", "c", {50, 450, 100, 80});
  // Runs from the right edge of "a", 50 + 100 = 150, to the left edge of "b" at 300. The flow to
  // "c" reuses it without a warning about its shape, because only a missing route is reported.
  const Waypoints route{{150, 90}, {300, 90}};
  link(m, "a", "b", "sequenceFlow", route);                             // fine
  const std::string across = link(m, "a", "c", "sequenceFlow", route);  // crosses pools
  FlowRecord loose;
  // Has no source reference, an unknown target and no waypoints, so this single flow gives three
  // warnings.
  loose.id = "loose";
  loose.targetRef = "ghostTarget";
  m.appendFlow(loose);
  FlowRecord lost;
  lost.id = "lost";
  // Both references are filled in, so there is no warning about missing endpoints, only that the
  // source is not found. The connection rules are not reported for a flow whose ends cannot both
  // be found.
  lost.sourceRef = "ghostSource";
  lost.targetRef = "b";
  lost.waypoints = route;
  m.appendFlow(lost);
  const std::string unrouted = link(m, "b", "a", "messageFlow");  // unrouted and inside one pool

  const ValidationReport r = validateModel(m);
  // Only errors make a report not ok, so a model with seven warnings still passes.
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(
      r.warnings,
      (std::vector<std::string>{
          "Flow " + across +
              " violates BPMN connection rules: BPMN connections across pools must be message flows.",
          "Flow loose has missing endpoints",
          "Flow loose target not found: ghostTarget",
          "Flow loose has no route",
          "Flow lost source not found: ghostSource",
          "Flow " + unrouted + " has no route",
          "Flow " + unrouted +
              " violates BPMN connection rules: BPMN message flows are for communication across pools, not "
              "inside one process.",
      }));
  // The first two counts are the elements and the flows, five of each. The last is the number of
  // flows with waypoints: the first two links and "lost", which makes 3.
  EXPECT_EQ(r.counts, (ValidationCounts{5, 5, 5, 3}));
}

TEST(RulesModel, OnlyFlowNamesMissingTarget) {
  DiagramModel m;
  add(m, "task", "a", cell(0, 0));
  FlowRecord flow;
  flow.id = "Flow_1";
  flow.sourceRef = "a";
  // A filled-in reference to an unknown element counts as a target that is not found, not as a
  // missing endpoint, so that general warning does not appear.
  flow.targetRef = "Task_9";
  m.appendFlow(flow);
  const ValidationReport r = validateModel(m);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.warnings,
            (std::vector<std::string>{"Flow Flow_1 target not found: Task_9", "Flow Flow_1 has no route"}));
}

TEST(RulesModel, FlowsAreJudgedWithoutThemselves) {
  // A sound event-based split: each flow, judged again, must not count itself twice.
  DiagramModel m;
  add(m, "startEvent", "s", cell(0, 0));
  add(m, "eventBasedGateway", "g", cell(1, 0));
  add(m, "receiveTask", "r", cell(2, 0));
  add(m, "intermediateCatchEvent", "c", cell(3, 0));
  add(m, "dataObjectReference", "d", cell(4, 0));
  // The points match no shape. They are there only to keep the "has no route" warning out of the
  // results.
  const Waypoints route{{0, 0}, {1, 1}};
  link(m, "s", "g", "sequenceFlow", route);
  link(m, "g", "r", "sequenceFlow", route);
  // The gateway now has 1 entry and 2 exits. When the flow from "s" is judged again it is left out
  // first, giving 0 + 1 = 1 entry; counted twice it would make 2 and be refused.
  link(m, "g", "c", "sequenceFlow", route);
  link(m, "d", "r", "dataInputAssociation", route);
  link(m, "r", "d", "dataOutputAssociation", route);
  ValidationReport r = validateModel(m);
  // front() would be undefined on an empty list, but the message after EXPECT_TRUE is built only
  // when the check fails, and then there is at least one warning.
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();

  // A gateway that is both join and split: every one of its flows is reported.
  add(m, "task", "x", cell(0, 1));
  add(m, "exclusiveGateway", "both", cell(1, 1));
  add(m, "task", "y", cell(2, 1));
  link(m, "x", "both", "sequenceFlow", route);
  link(m, "y", "both", "sequenceFlow", route);
  link(m, "both", "x", "sequenceFlow", route);
  // The gateway has two entries and two exits. Judging one of the entries again gives 1 + 1 = 2 in
  // with 2 out, and an exit comes to the same, so leaving a flow out of its own count does not
  // hide the problem.
  link(m, "both", "y", "sequenceFlow", route);
  // A report describes the model at the time of the call, so it has to be made again after the new
  // flows. Four warnings in total means the five earlier flows still add none.
  r = validateModel(m);
  EXPECT_EQ(r.warnings.size(), 4u);
  for (const auto& w : r.warnings)
    EXPECT_NE(w.find("BPMN gateway must be modeled as either a join or a split"), std::string::npos) << w;
}

}  // namespace
}  // namespace varno
