// A pool the user fills gets a process of its own, and lanes list the flow nodes that lie in them,
// whichever modelling step put the nodes, lanes or pools where they are.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/modeling_ops.h"
#include "editor/model/bpmn_reader.h"
#include "editor/model/bpmn_writer.h"
#include "lane_test_support.h"

namespace varno {
namespace {

using lane_testing::addTestLane;
using lane_testing::threeLanePool;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::addFlow;
using testing_support::addShape;

using Ids = std::vector<std::string>;

// An empty pool P (0, 0, 600, 300) without a process, a start event S left of it and a sequence
// flow from S to a task T2 below the pool.
DiagramModel emptyPoolBesideNodes() {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 300});
  addShape(model, "startEvent", "S", {-200, 100, 36, 36});
  addShape(model, "task", "T2", {100, 400, 120, 80});
  addFlow(model, "F", "S", "T2", {{-164, 118}, {160, 118}, {160, 400}});
  return model;
}

ShapeDescriptor shapeAt(const std::string& type, double x, double y) {
  ShapeDescriptor d;
  d.type = type;
  d.x = x;
  d.y = y;
  return d;
}

std::size_t processCount(const DiagramModel& model) {
  std::size_t count = 0;
  for (const ElementRecord& e : model.elements) count += e.type == "process" ? 1 : 0;
  return count;
}

TEST(MadePoolProcess, FirstFlowNodeOrLanePlacedInAPoolGivesItAProcess) {
  struct Case {
    std::string_view what;
    std::function<void(DiagramModel&)> step;
    bool holds;  // the pool holds a flow node or lane afterwards
  };
  const Case cases[] = {
      {"a task created in the pool", [](DiagramModel& m) { createShape(m, shapeAt("task", 100, 100)); },
       true},
      {"a lane created in the pool",
       [](DiagramModel& m) {
         ShapeDescriptor lane = shapeAt("lane", 34, 0);
         lane.width = 566;
         lane.height = 300;
         createShape(m, lane);
       },
       true},
      {"a lane added to the pool", [](DiagramModel& m) { addLane(m, "P"); }, true},
      {"a task moved into the pool", [](DiagramModel& m) { moveElement(m, "T2", {.x = 200, .y = 100}); },
       true},
      {"a task appended into the pool",
       [](DiagramModel& m) {
         ShapeDescriptor d = shapeAt("task", 0, 0);
         d.position = Point{300, 150};
         appendShape(m, "S", d);
       },
       true},
      {"a task inserted on a flow inside the pool",
       [](DiagramModel& m) {
         ShapeDescriptor d;
         d.type = "task";
         d.position = Point{160, 200};
         insertShapeOnConnection(m, "F", d);
       },
       true},
      {"the pool resized over a task", [](DiagramModel& m) { resizeElement(m, "P", {.height = 500}); }, true},
      {"a task created outside the pool", [](DiagramModel& m) { createShape(m, shapeAt("task", 700, 100)); },
       false},
      {"a data object created in the pool",
       [](DiagramModel& m) { createShape(m, shapeAt("dataObjectReference", 100, 100)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model = emptyPoolBesideNodes();
    c.step(model);
    const ElementRecord& pool = *model.element("P");
    if (!c.holds) {
      EXPECT_EQ(pool.processRef, std::nullopt);
      EXPECT_EQ(processCount(model), 0u);
      continue;
    }
    ASSERT_EQ(pool.processRef, std::optional<std::string>("Process_1"));
    EXPECT_EQ(pool.attrs.get("processRef"), "Process_1");
    const ElementRecord* process = model.element("Process_1");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->type, "process");
    EXPECT_EQ(process->category, Category::Container);
    EXPECT_TRUE(process->madeForPool);
    EXPECT_EQ(processCount(model), 1u);
  }
}

// A pool that names a process of the file keeps it, and one whose content leaves gives the
// process it was given back; entering again gives it the same id.
TEST(MadePoolProcess, ProcessFollowsWhetherThePoolHoldsAnything) {
  DiagramModel model = emptyPoolBesideNodes();
  moveElement(model, "T2", {.x = 200, .y = 100});
  ASSERT_EQ(model.element("P")->processRef, std::optional<std::string>("Process_1"));
  moveElement(model, "T2", {.x = 200, .y = 100});  // no move: nothing changes
  moveElement(model, "T2", {.x = 700, .y = 100});
  EXPECT_EQ(model.element("P")->processRef, std::nullopt);
  EXPECT_FALSE(model.element("P")->attrs.contains("processRef"));
  EXPECT_EQ(processCount(model), 0u);
  moveElement(model, "T2", {.x = 200, .y = 100});
  EXPECT_EQ(model.element("P")->processRef, std::optional<std::string>("Process_1"));

  // Removing the last flow node, or the pool, takes the made process back.
  DiagramModel removedNode = model;
  removeShape(removedNode, "T2");
  EXPECT_EQ(removedNode.element("P")->processRef, std::nullopt);
  EXPECT_EQ(processCount(removedNode), 0u);
  DiagramModel removedPool = model;
  removeShape(removedPool, "P");
  EXPECT_EQ(processCount(removedPool), 0u);

  // A pool appended over a flow node holds it.
  DiagramModel appended = emptyPoolBesideNodes();
  const ElementRecord* below = appendPool(appended, "P");
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->processRef, std::optional<std::string>("Process_1"));
  EXPECT_EQ(appended.element("P")->processRef, std::nullopt);

  // A process the pool had from its file stays whatever leaves the pool.
  DiagramModel read = emptyPoolBesideNodes();
  addShape(read, "process", "Proc", {0, 0, 0, 0});
  read.element("P")->processRef = "Proc";
  moveElement(read, "T2", {.x = 200, .y = 100});
  moveElement(read, "T2", {.x = 700, .y = 100});
  EXPECT_EQ(read.element("P")->processRef, std::optional<std::string>("Proc"));
  EXPECT_NE(read.element("Proc"), nullptr);
  EXPECT_EQ(processCount(read), 1u);
}

// Lanes list exactly the flow nodes lying in them after each step that puts nodes, lanes or pools
// somewhere.
TEST(LaneMembership, LanesListTheNodesThatLieInThemAfterEveryStep) {
  struct Case {
    std::string_view what;
    std::function<void(DiagramModel&)> step;
    std::vector<Ids> lists;  // of L1, L2, L3 (and of each lane added after them)
  };
  const Case cases[] = {
      {"a task created in a lane",
       [](DiagramModel& m) { createShape(m, shapeAt("task", 300, 120)); },
       {{"T1"}, {"T2", "task_1"}, {"T3"}}},
      {"a task appended into another lane",
       [](DiagramModel& m) {
         ShapeDescriptor d = shapeAt("task", 0, 0);
         d.position = Point{400, 250};
         appendShape(m, "T1", d);
       },
       {{"T1"}, {"T2"}, {"T3", "task_1"}}},
      {"a lane added above existing nodes",
       [](DiagramModel& m) { addLane(m, "L1", "", "above"); },
       {{"T1"}, {"T2"}, {"T3"}, {}}},
      {"a lane made taller takes the node below the pool it now covers",
       [](DiagramModel& m) {
         addShape(m, "task", "T4", {100, 320, 120, 60});
         resizeElement(m, "L3", {.height = 200});
       },
       {{"T1"}, {"T2"}, {"T3", "T4"}}},
      {"a lane shrunk above a task leaves it to the lane below",
       [](DiagramModel& m) { resizeElement(m, "L1", {.height = 48}); },
       {{}, {"T2", "T1"}, {"T3"}}},
      {"a child lane removed leaves its nodes to its parent",
       [](DiagramModel& m) {
         addTestLane(m, "C", {68, 100, 532, 100}, "", "L2");
         reassignLane(m, "T2");
         removeShape(m, "C");
       },
       {{"T1"}, {"T2"}, {"T3"}}},
      {"a task dragged between lanes",
       [](DiagramModel& m) { moveElement(m, "T1", {.x = 300, .y = 220}); },
       {{}, {"T2"}, {"T3", "T1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model = threeLanePool();
    c.step(model);
    std::vector<Ids> lists;
    for (const ElementRecord& e : model.elements)
      if (e.category == Category::Lane && !e.parentLaneId) lists.push_back(e.laneRefs);
    EXPECT_EQ(lists, c.lists);
    for (const ElementRecord& e : model.elements) {
      if (e.category != Category::Lane) continue;
      for (const std::string& ref : e.laneRefs) EXPECT_EQ(model.element(ref)->laneId, e.id) << ref;
    }
  }
}

// A pool moved over nodes that lay outside it: its lanes take them.
TEST(LaneMembership, PoolMovedOverNodesListsThemInItsLanes) {
  DiagramModel model = threeLanePool();
  addShape(model, "task", "Free", {1100, 120, 120, 60});
  moveElement(model, "P", {.dx = 1000});
  EXPECT_THAT(model.element("L1")->laneRefs, ElementsAre("T1"));
  EXPECT_THAT(model.element("L2")->laneRefs, ElementsAre("T2", "Free"));
  EXPECT_EQ(model.element("Free")->laneId, std::optional<std::string>("L2"));
  moveElement(model, "P", {.dx = 1000});  // the pool takes Free along now
  EXPECT_THAT(model.element("L2")->laneRefs, ElementsAre("T2", "Free"));
  EXPECT_EQ(model.element("Free")->bounds.x, 2100);
}

// A file's flowNodeRefs stay as written until an edit moves a node; the node a move takes out of
// a lane listed by the file leaves that list only.
TEST(LaneMembership, ReadListsStayAsWrittenUntilANodeMoves) {
  constexpr std::string_view kDocument =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"P\"><laneSet id=\"S\"><lane id=\"A\"><flowNodeRef>T2</flowNodeRef>"
      "<flowNodeRef>T1</flowNodeRef></lane><lane id=\"B\"/></laneSet><task id=\"T1\"/><task id=\"T2\"/>"
      "</process>\n"
      "  <bpmndi:BPMNDiagram id=\"D\"><bpmndi:BPMNPlane id=\"Pl\" bpmnElement=\"P\">\n"
      "    <bpmndi:BPMNShape id=\"A_di\" bpmnElement=\"A\"><dc:Bounds x=\"0\" y=\"0\" width=\"600\" "
      "height=\"100\"/>"
      "</bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"B_di\" bpmnElement=\"B\"><dc:Bounds x=\"0\" y=\"100\" width=\"600\" "
      "height=\"100\"/>"
      "</bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"T1_di\" bpmnElement=\"T1\"><dc:Bounds x=\"50\" y=\"10\" width=\"100\" "
      "height=\"80\"/>"
      "</bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"T2_di\" bpmnElement=\"T2\"><dc:Bounds x=\"250\" y=\"10\" width=\"100\" "
      "height=\"80\"/>"
      "</bpmndi:BPMNShape>\n"
      "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  DiagramModel model = readBpmnDocument(kDocument);
  EXPECT_THAT(model.element("A")->laneRefs, ElementsAre("T2", "T1"));
  moveElement(model, "T2", {.dx = 10});
  EXPECT_THAT(model.element("A")->laneRefs, ElementsAre("T2", "T1"));
  moveElement(model, "T1", {.dy = 100});
  EXPECT_THAT(model.element("A")->laneRefs, ElementsAre("T2"));
  EXPECT_THAT(model.element("B")->laneRefs, ElementsAre("T1"));
  const std::string written = writeBpmn(model);
  EXPECT_NE(written.find("<bpmn:lane id=\"B\">\n        <bpmn:flowNodeRef>T1</bpmn:flowNodeRef>\n"),
            std::string::npos)
      << written;

  // A parent lane lists, when saved, only the nodes of its child lanes it listed itself, before
  // and after a node moves from one child lane to the other or within one.
  std::string nested(kDocument);
  nested.replace(
      nested.find("<laneSet"), nested.find("</laneSet>") - nested.find("<laneSet"),
      "<laneSet id=\"S\"><lane id=\"A\"><flowNodeRef>T2</flowNodeRef><childLaneSet id=\"C\">"
      "<lane id=\"A1\"><flowNodeRef>T1</flowNodeRef><flowNodeRef>T2</flowNodeRef></lane><lane id=\"A2\"/>"
      "</childLaneSet></lane>");
  nested.replace(nested.find("bpmnElement=\"A\""), 15, "bpmnElement=\"A1\"");
  nested.replace(nested.find("bpmnElement=\"B\""), 15, "bpmnElement=\"A2\"");
  nested.insert(nested.find("<bpmndi:BPMNShape"),
                "<bpmndi:BPMNShape id=\"A_di\" bpmnElement=\"A\"><dc:Bounds x=\"0\" y=\"0\" width=\"600\" "
                "height=\"200\"/></bpmndi:BPMNShape>");
  DiagramModel parent = readBpmn(nested);  // as the editor opens it
  constexpr std::string_view kParent =
      "<bpmn:lane id=\"A\">\n        <bpmn:flowNodeRef>T2</bpmn:flowNodeRef>\n        <bpmn:childLaneSet "
      "id=\"C\">";
  const std::string unedited = writeBpmn(parent);
  EXPECT_NE(unedited.find(kParent), std::string::npos) << unedited;
  moveElement(parent, "T1", {.dy = 100});
  moveElement(parent, "T2", {.dx = 10});
  const std::string moved = writeBpmn(parent);
  EXPECT_NE(moved.find(kParent), std::string::npos) << moved;
  EXPECT_NE(moved.find("<bpmn:lane id=\"A2\">\n            <bpmn:flowNodeRef>T1</bpmn:flowNodeRef>\n"),
            std::string::npos)
      << moved;
  EXPECT_EQ(writeBpmn(readBpmnDocument(moved)).substr(0, moved.find("<bpmndi:")),
            moved.substr(0, moved.find("<bpmndi:")));
}

// A flow node read in one pool's process and moved into another pool is saved in that pool's
// process; the nodes placed in a pool whose process the editor made are saved in it.
TEST(MadePoolProcess, NodesAreSavedInTheProcessOfThePoolTheyLieIn) {
  constexpr std::string_view kDocument =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" id=\"d\" targetNamespace=\"t\">\n"
      "  <collaboration id=\"C\"><participant id=\"PA\" processRef=\"A\"/><participant id=\"PB\" "
      "processRef=\"B\"/>"
      "</collaboration>\n"
      "  <process id=\"A\"><task id=\"T\"/></process>\n"
      "  <process id=\"B\"><task id=\"U\"/></process>\n"
      "  <bpmndi:BPMNDiagram id=\"D\"><bpmndi:BPMNPlane id=\"Pl\" bpmnElement=\"C\">\n"
      "    <bpmndi:BPMNShape id=\"PA_di\" bpmnElement=\"PA\"><dc:Bounds x=\"0\" y=\"0\" width=\"600\" "
      "height=\"200\"/>"
      "</bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"PB_di\" bpmnElement=\"PB\"><dc:Bounds x=\"0\" y=\"300\" width=\"600\" "
      "height=\"200\"/>"
      "</bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"T_di\" bpmnElement=\"T\"><dc:Bounds x=\"100\" y=\"50\" width=\"100\" "
      "height=\"80\"/>"
      "</bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"U_di\" bpmnElement=\"U\"><dc:Bounds x=\"100\" y=\"350\" width=\"100\" "
      "height=\"80\"/>"
      "</bpmndi:BPMNShape>\n"
      "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  DiagramModel model = readBpmnDocument(kDocument);
  moveElement(model, "T", {.dy = 300});
  addShape(model, "participant", "New", {0, 600, 600, 200});
  createShape(model, shapeAt("task", 100, 650));
  const std::string written = writeBpmn(model);
  const std::size_t processA = written.find("<bpmn:process id=\"A\"");
  const std::size_t processB = written.find("<bpmn:process id=\"B\"");
  const std::size_t made = written.find("<bpmn:process id=\"Process_1\"");
  ASSERT_NE(processA, std::string::npos);
  ASSERT_NE(processB, std::string::npos);
  ASSERT_NE(made, std::string::npos) << written;
  EXPECT_NE(written.find("<bpmn:participant id=\"New\" processRef=\"Process_1\" />"), std::string::npos)
      << written;
  const std::size_t task = written.find("<bpmn:task id=\"T\"");
  EXPECT_GT(task, processB);
  EXPECT_LT(task, made);
  EXPECT_GT(written.find("<bpmn:task id=\"task_1\""), made);
  EXPECT_EQ(written.find("<bpmn:process id=\"A\" isExecutable=\"false\">\n\n  </bpmn:process>"), processA)
      << written;
}

}  // namespace
}  // namespace varno
