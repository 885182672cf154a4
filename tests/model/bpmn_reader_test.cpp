/*
 * Feeds small BPMN texts to readBpmnDocument and checks the DiagramModel that comes back: header,
 * elements, flows, the links between them and their diagram geometry. document() wraps process
 * content and diagram content in a complete file, so a test spells out only the part it examines,
 * and shape() builds one diagram shape for it. The wrapper's process is itself an element, which
 * is why the expected id lists of wrapped texts begin with Process_1. Tests about the root,
 * prefixes, encoding or broken markup pass raw text instead. Only empty text is expected to throw;
 * other damaged input gives a model with whatever could be used.
 */
#include "editor/model/bpmn_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/import_checks.h"

namespace varno {
namespace {

using Ids = std::vector<std::string>;

// A BPMN document with the given process content and diagram shapes and edges.
std::string document(std::string_view process, std::string_view plane = "") {
  // The process content and the plane content are pasted in unescaped, so a test can supply markup
  // of any shape. The varno prefix is declared here for the extension attributes used further
  // down.
  return std::string(
             R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" xmlns:varno="https://varno.dev/schema" id="Defs_1" targetNamespace="urn:test">
<bpmn:process id="Process_1">)") +
         std::string(process) +
         "</bpmn:process>\n<bpmndi:BPMNDiagram id=\"Dia\"><bpmndi:BPMNPlane id=\"Plane\" "
         "bpmnElement=\"Process_1\">" +
         std::string(plane) + "</bpmndi:BPMNPlane></bpmndi:BPMNDiagram></bpmn:definitions>";
}

// The shape id is the element id plus "_s", so "G1" gives "G1_s". The bounds are passed as
// attribute text and not as numbers, and extra lands on the BPMNShape tag itself.
std::string shape(std::string_view element, std::string_view bounds, std::string_view extra = "") {
  return "<bpmndi:BPMNShape id=\"" + std::string(element) + "_s\" bpmnElement=\"" + std::string(element) +
         "\" " + std::string(extra) + "><dc:Bounds " + std::string(bounds) + "/></bpmndi:BPMNShape>";
}

// Keeps the order of the model's list, so comparing the result checks the order as well as the
// content.
Ids elementIds(const DiagramModel& model) {
  Ids ids;
  for (const ElementRecord& e : model.elements) ids.push_back(e.id);
  return ids;
}

Ids flowIds(const DiagramModel& model) {
  Ids ids;
  for (const FlowRecord& f : model.flows) ids.push_back(f.id);
  return ids;
}

TEST(ReadBpmnDocument, RefusesOnlyEmptyText) {
  // Written as try and catch because the message is checked too. The string_view makes the
  // comparison one of characters and not of pointers.
  try {
    readBpmnDocument("");
    ADD_FAILURE() << "empty text accepted";
  } catch (const ImportError& error) {
    EXPECT_EQ(std::string_view(error.what()), kMissingXmlMessage);
  }
  // White space alone is not empty text: it gives a model without elements and with the default
  // header.
  const DiagramModel blank = readBpmnDocument("  \n ");
  EXPECT_TRUE(blank.elements.empty());
  EXPECT_EQ(blank.definitionsId, "Definitions_Varno");
  EXPECT_EQ(blank.targetNamespace, kDefaultTargetNamespace);
}

TEST(ReadBpmnDocument, FillsTheModelHeaderFromDefinitionsAndOptions) {
  const std::string text = document("");
  const DiagramModel model = readBpmnDocument(text, {.id = "Doc", .source = "file.bpmn"});
  EXPECT_EQ(model.id, "Doc");
  // The model keeps the source text unchanged beside what was parsed from it.
  EXPECT_EQ(model.xml, text);
  EXPECT_EQ(model.definitionsId, "Defs_1");
  EXPECT_EQ(model.targetNamespace, "urn:test");
  EXPECT_EQ(model.meta.source, "file.bpmn");
  EXPECT_EQ(model.meta.createdBy, "varno-bpmn");
  EXPECT_EQ(model.meta.version, kProgramVersion);
  EXPECT_TRUE(model.selectedId.empty());

  // Without options and without an id on definitions, each header field falls back to its default.
  // The process still becomes an element although it has no diagram.
  const DiagramModel bare = readBpmnDocument("<definitions><process id=\"P\"/></definitions>");
  EXPECT_EQ(bare.id, "VarnoBpmnDiagram");
  EXPECT_EQ(bare.definitionsId, "Definitions_Varno");
  EXPECT_EQ(bare.targetNamespace, kDefaultTargetNamespace);
  EXPECT_EQ(elementIds(bare), Ids{"P"});
}

// The prefix "other" is not even declared, so neither the prefix nor its namespace takes part in
// the match. The local name must match whole, which leaves "taskish" out.
TEST(ReadBpmnDocument, RecognisesElementsByLocalNameUnderAnyPrefix) {
  const DiagramModel model = readBpmnDocument(R"(<definitions xmlns:semantic="urn:a" xmlns:bpmn2="urn:b">
    <semantic:task id="A"/><bpmn2:task id="B"/><task id="C"/><other:task id="D"/><taskish id="E"/></definitions>)");
  ASSERT_EQ(elementIds(model), (Ids{"A", "B", "C", "D"}));
  for (const ElementRecord& e : model.elements) {
    EXPECT_EQ(e.type, "task");
    EXPECT_EQ(e.category, Category::Activity);
    // The business object type carries the bpmn: prefix whatever prefix the file used.
    EXPECT_EQ(e.businessObject().type, "bpmn:task");
  }
}

TEST(ReadBpmnDocument, GroupsElementsByTypeInListOrder) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:endEvent id="End"/><bpmn:task id="T2"/><bpmn:startEvent id="Start"/><bpmn:task id="T1"/>
         <bpmn:laneSet><bpmn:lane id="L"/></bpmn:laneSet>)"));
  // Types follow a fixed order, here process, lane, start event, end event, task. Within one type
  // the file's order holds, so T2 stays before T1.
  EXPECT_EQ(elementIds(model), (Ids{"Process_1", "L", "Start", "End", "T2", "T1"}));
}

TEST(ReadBpmnDocument, DecodesReferencesExactlyOnce) {
  const DiagramModel model = readBpmnDocument(document(
      "<bpmn:task id=\"T\" name=\"a &amp;lt; b\"/>"
      "<bpmn:task id=\"U\" name=\"New &#10;employee&#x9;x &quot;q&quot; &apos;\"/>"
      "<bpmn:task id=\"V\" name=\"line\none\ttab\r\nend\"/>"
      "<bpmn:task id=\"W\" name=\"cr&#xD;lf&#13;&#10;\"/>"
      "<bpmn:textAnnotation id=\"M\"><bpmn:text>x\r\ny\rz\r\n</bpmn:text></bpmn:textAnnotation>"
      "<bpmn:laneSet><bpmn:lane id=\"L\"><bpmn:flowNodeRef>\n  &#32;T&amp;\n "
      "</bpmn:flowNodeRef></bpmn:lane></bpmn:laneSet>"
      "<bpmn:textAnnotation id=\"N\"><bpmn:text>  x &lt;&gt; y&#10;</bpmn:text></bpmn:textAnnotation>"));
  // One pass turns "&amp;lt;" into "&lt;". A second pass would turn that into "<" and change the
  // user's text.
  EXPECT_EQ(model.element("T")->name, "a &lt; b");
  EXPECT_EQ(model.element("T")->attrs.get("name"), "a &lt; b");
  EXPECT_EQ(model.element("U")->name, "New \nemployee\tx \"q\" '");
  EXPECT_EQ(model.element("V")->name, "line\none\ttab\r\nend");  // literal breaks and tabs survive
  // A carriage return written as a reference is kept, even directly before a line feed.
  EXPECT_EQ(model.element("W")->name, "cr\rlf\r\n");
  // Only the literal break at the end is trimmed; the breaks inside keep their original form.
  EXPECT_EQ(model.element("M")->name, "x\r\ny\rz");
  // Trimming has to come before decoding. The literal break and blanks go first and then
  // "&#32;T&amp;" becomes " T&"; the other order would also lose the space written as a reference.
  EXPECT_EQ(model.element("L")->laneRefs, Ids{" T&"});  // white space written as a reference survives
  EXPECT_EQ(model.element("N")->name, "x <> y\n");
  EXPECT_EQ(model.element("N")->attrs.get("text"), "x <> y\n");
}

TEST(ReadBpmnDocument, KeepsTheFirstOfRepeatedIdsAndCountsMissingOnes) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:task id="T" name="first"/><bpmn:task id="T" name="second"/><bpmn:userTask id="T"/>
         <bpmn:task name="no id"/><bpmn:task name="empty id" id=""/><bpmn:task id="task_1"/>
         <bpmn:sequenceFlow id="T" sourceRef="T" targetRef="task_1"/>
         <bpmn:sequenceFlow id="F" name="first" sourceRef="T" targetRef="task_1"/>
         <bpmn:sequenceFlow id="F" name="again" sourceRef="task_1" targetRef="T"/>
         <bpmn:sequenceFlow sourceRef="T" targetRef="task_1"/>)"));
  // The repeated T is dropped even where its type differs, as with the userTask. Tasks with an
  // absent or empty id are numbered by type, and the numbering starts at 2 because the file uses
  // task_1, although that task comes later in the text. Ids from the file must therefore be known
  // before any is made up.
  EXPECT_EQ(elementIds(model), (Ids{"Process_1", "T", "task_2", "task_3", "task_1"}));
  EXPECT_EQ(model.element("T")->name, "first");
  EXPECT_EQ(model.element("T")->type, "task");
  EXPECT_EQ(model.element("task_2")->name, "no id");  // task_1 is taken by the file
  EXPECT_EQ(model.element("task_3")->name, "empty id");
  // The sequence flow without an id is left out, whereas a task without one gets a generated id.
  EXPECT_EQ(flowIds(model), (Ids{"T", "F"}));  // an element and a flow may share an id
  EXPECT_EQ(model.flow("F")->name, "first");
  // The second F runs the other way, so it would appear in the outgoing list of task_1 if it were
  // not dropped.
  EXPECT_EQ(model.element("T")->outgoing, (Ids{"T", "F"}));
  for (const std::string id : {"Process_1", "T", "task_1", "task_2", "task_3", "F"})
    EXPECT_TRUE(model.usedIds.contains(id)) << id;
  // The element T and the flow T count once, because the used ids form one set for both kinds.
  EXPECT_EQ(model.usedIds.size(), 6u);
}

TEST(ReadBpmnDocument, ReadsEventDefinitionsOfTheElementItself) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:endEvent id="E1"/><bpmn:endEvent id="E2"><bpmn:terminateEventDefinition id="TD"/></bpmn:endEvent>
         <bpmn:subProcess id="S"><bpmn:endEvent id="E3"><bpmn:terminateEventDefinition/></bpmn:endEvent></bpmn:subProcess>
         <bpmn:startEvent id="E4"><bpmn:TimerEventDefinition id="t"><bpmn:timeDuration>PT1H</bpmn:timeDuration></bpmn:TimerEventDefinition>
           <bpmn:messageEventDefinition messageRef="M"/><bpmn:outgoing>x</bpmn:outgoing></bpmn:startEvent>)"));
  EXPECT_TRUE(model.element("E1")->eventDefinitions.empty());
  ASSERT_EQ(model.element("E2")->eventDefinitions.size(), 1u);
  EXPECT_EQ(model.element("E2")->eventDefinitions[0],
            (EventDefinitionRecord{"terminateEventDefinition", {{"id", "TD"}}}));
  // The terminate definition lies in E3, inside the subprocess. Searching all descendants would
  // wrongly give it to S as well.
  EXPECT_TRUE(model.element("S")->eventDefinitions.empty());
  EXPECT_EQ(model.element("E3")->eventDefinitions.size(), 1u);
  const auto& start = model.element("E4")->eventDefinitions;
  ASSERT_EQ(start.size(), 2u);
  // The first letter of the type is lowered, so "TimerEventDefinition" is stored as
  // "timerEventDefinition". Its child is kept as a fragment with prefix and text, so the duration
  // is not lost.
  EXPECT_EQ(start[0], (EventDefinitionRecord{"timerEventDefinition",
                                            {{"id", "t"}},
                                            {XmlFragment{"bpmn:timeDuration", {}, "PT1H", "", {}}}}));
  // Definitions stay in file order, and the outgoing child beside them is not taken for one.
  EXPECT_EQ(start[1], (EventDefinitionRecord{"messageEventDefinition", {{"messageRef", "M"}}}));
}

TEST(ReadBpmnDocument, LinksElementsToTheirNearestSubprocess) {
  // A transaction must act as a container in the same way as a subProcess, so both run through the
  // same checks.
  for (std::string_view inner : {"subProcess", "transaction"}) {
    SCOPED_TRACE(std::string(inner));
    const std::string innerOpen = "<bpmn:" + std::string(inner) + " id=\"Inner\">";
    const std::string innerClose = "</bpmn:" + std::string(inner) + ">";
    const DiagramModel model = readBpmnDocument(
        document("<bpmn:subProcess id=\"Outer\"><bpmn:startEvent id=\"OS\"/>" + innerOpen +
                 "<bpmn:task id=\"IT\"/><bpmn:sequenceFlow id=\"IF\" sourceRef=\"IT\" targetRef=\"IT\"/>" +
                 innerClose + "<bpmn:task id=\"OT\"/></bpmn:subProcess><bpmn:task id=\"Top\"/>"));
    // IT stands inside both containers and belongs to the nearest one only. Outer lists Inner but
    // not IT.
    EXPECT_EQ(model.element("IT")->parentSubprocessId, "Inner");
    EXPECT_EQ(model.element("Inner")->parentSubprocessId, "Outer");
    EXPECT_EQ(model.element("OS")->parentSubprocessId, "Outer");
    EXPECT_EQ(model.element("Top")->parentSubprocessId, std::nullopt);
    EXPECT_EQ(model.element("Outer")->parentSubprocessId, std::nullopt);
    EXPECT_EQ(model.element("Inner")->subprocessChildren, Ids{"IT"});
    // In the order of the type lists: events, tasks, then subprocesses.
    EXPECT_EQ(model.element("Outer")->subprocessChildren, (Ids{"OS", "OT", "Inner"}));
    // Standing in a subprocess gives a sequence flow no parent activity. That field is filled for
    // data associations inside an activity.
    EXPECT_TRUE(model.flow("IF")->parentActivityRef.empty());
  }
  // A task read first under the id of its enclosing subprocess is not its own child.
  const DiagramModel same =
      readBpmnDocument(document(R"(<bpmn:subProcess id="X"><bpmn:task id="X"/></bpmn:subProcess>)"));
  ASSERT_EQ(elementIds(same), (Ids{"Process_1", "X"}));
  // Tasks are read before subprocesses, so the task keeps the id X and the subprocess is dropped
  // as a repeat. Looking up the enclosing id then finds the task itself, and linking it would make
  // a cycle in the parent chain.
  EXPECT_EQ(same.element("X")->parentSubprocessId, std::nullopt);
  EXPECT_TRUE(same.element("X")->subprocessChildren.empty());
}

TEST(ReadBpmnDocument, MakesElementsOfShapesWithoutAnElement) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:task id="T"/>)", shape("Activity_9", R"(x="5" y="6" width="7" height="8")") +
                                    shape("Lane_7", R"(x="1" y="2" width="300" height="90")") +
                                    shape("T", R"(x="10" y="10" width="100" height="80")") +
                                    shape("my_PARTICIPANT_2", R"(x="0" y="0" width="500" height="200")") +
                                    shape("Activity_9", R"(x="50" y="60" width="70" height="80")")));
  // Elements made from shapes come after those read from the process, in shape order. T has an
  // element already and the second Activity_9 finds the first, so neither adds a record.
  EXPECT_EQ(elementIds(model), (Ids{"Process_1", "T", "Activity_9", "Lane_7", "my_PARTICIPANT_2"}));
  const ElementRecord& orphan = *model.element("Activity_9");
  EXPECT_EQ(orphan.type, "task");
  EXPECT_EQ(orphan.attrs, (AttributeMap{{"id", "Activity_9"}}));
  EXPECT_EQ(orphan.bounds, (Bounds{50, 60, 70, 80}));  // the later shape replaces the earlier one
  ASSERT_TRUE(orphan.di);
  EXPECT_EQ(orphan.di->id, "Activity_9_s");
  // The type is derived from the id: one containing "Lane" gives a lane and "PARTICIPANT" in
  // capitals still gives a pool. Activity_9 becomes a task.
  EXPECT_EQ(model.element("Lane_7")->category, Category::Lane);
  EXPECT_EQ(model.element("my_PARTICIPANT_2")->category, Category::Pool);
}

TEST(ReadBpmnDocument, ReadsDiagramShapes) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:exclusiveGateway id="G1"/><bpmn:exclusiveGateway id="G2"/><bpmn:task id="T"/>
         <bpmn:task id="NoBounds"/><bpmn:task id="Plain"/>)",
      shape("G1", R"(x="1" y="2" width="50" height="50")", R"(isMarkerVisible="true")") +
          shape("G2", R"(x="1" y="2" width="50" height="50")", R"(isMarkerVisible="TRUE")") +
          R"(<bpmndi:BPMNShape bpmnElement="T"><bpmndi:BPMNLabel><dc:Bounds x="9" y="9" width="9" height="9"/></bpmndi:BPMNLabel></bpmndi:BPMNShape>
             <bpmndi:BPMNShape id="X" bpmnElement="NoBounds"/>
             <bpmndi:BPMNShape id="Y" bpmnElement="Plain"><dc:Bounds x=" 12.5 " width="wide" height=""/></bpmndi:BPMNShape>)"));
  const ElementRecord& g1 = *model.element("G1");
  ASSERT_TRUE(g1.di);
  EXPECT_TRUE(g1.di->isMarkerVisible);
  EXPECT_EQ(g1.di->bpmnElement, "G1");
  EXPECT_EQ(g1.di->attrs.get("isMarkerVisible"), "true");
  // Only the exact text "true" counts, so "TRUE" reads as false.
  EXPECT_FALSE(model.element("G2")->di->isMarkerVisible);
  // A shape's own Bounds is the first one inside it, even inside its label.
  EXPECT_EQ(model.element("T")->di->id, "T_di");
  // The shape of T has no id of its own, so one is built from the element id: "T_di".
  EXPECT_EQ(model.element("T")->bounds, (Bounds{9, 9, 9, 9}));
  // A shape without Bounds is treated as if there were none: no diagram record, and the default
  // position for its type.
  EXPECT_FALSE(model.element("NoBounds")->di);
  EXPECT_EQ(model.element("NoBounds")->bounds, defaultBounds("task", 0));
  // Four kinds of input in one shape: " 12.5 " is trimmed and read, the absent y gives 0, the
  // unreadable width falls back to 100, and the empty height counts as 0 and not as unreadable.
  EXPECT_EQ(model.element("Plain")->bounds, (Bounds{12.5, 0, 100, 0}));
}

TEST(ReadBpmnDocument, ReadsDiagramEdges) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:task id="A"/><bpmn:task id="B"/>
         <bpmn:sequenceFlow id="F1" sourceRef="A" targetRef="B"/><bpmn:sequenceFlow id="F2" sourceRef="A" targetRef="B"/>
         <bpmn:sequenceFlow id="F3" sourceRef="A" targetRef="B"/><bpmn:sequenceFlow id="F4" sourceRef="A" targetRef="B"/>)",
      R"(<bpmndi:BPMNEdge id="E1" bpmnElement="F1"><di:waypoint x="1" y="2"/><di:waypoint x="bad"/>
           <bpmndi:BPMNLabel><dc:Bounds x="3" y="4"/></bpmndi:BPMNLabel></bpmndi:BPMNEdge>
         <bpmndi:BPMNEdge bpmnElement="F2"><di:waypoint x="7" y="8"/></bpmndi:BPMNEdge>
         <bpmndi:BPMNEdge bpmnElement="F3"><bpmndi:BPMNLabel/></bpmndi:BPMNEdge>
         <bpmndi:BPMNEdge bpmnElement="F4"><di:waypoint x="1" y="1"/></bpmndi:BPMNEdge>
         <bpmndi:BPMNEdge bpmnElement="F4"><di:waypoint x="2" y="2"/><di:waypoint x="3" y="3"/></bpmndi:BPMNEdge>)"));
  // A waypoint with an unreadable x and no y becomes {0, 0} and is not dropped, so the number of
  // points stays that of the file.
  EXPECT_EQ(model.flow("F1")->waypoints, (Waypoints{{1, 2}, {0, 0}}));
  // The label gives only x and y; width and height fall back to 80 and 18.
  EXPECT_EQ(model.flow("F1")->labelBounds, (Bounds{3, 4, 80, 18}));
  EXPECT_EQ(model.flow("F2")->waypoints, (Waypoints{{7, 8}}));  // a single point is kept as read
  EXPECT_EQ(model.flow("F2")->labelBounds, std::nullopt);
  EXPECT_TRUE(model.flow("F3")->waypoints.empty());
  // A label without Bounds counts as no label position at all.
  EXPECT_EQ(model.flow("F3")->labelBounds, std::nullopt);
  // The second edge for F4 replaces the points of the first. Appending would give three points.
  EXPECT_EQ(model.flow("F4")->waypoints, (Waypoints{{2, 2}, {3, 3}}));
}

TEST(ReadBpmnDocument, ListsFlowsOnTheirEndsAndKeepsDanglingOnes) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:task id="A"/><bpmn:task id="B"/>
         <bpmn:sequenceFlow id="F1" name="go" sourceRef="A" targetRef="B"/>
         <bpmn:sequenceFlow id="F2" sourceRef="A" targetRef="Missing"/>
         <bpmn:association id="F3"><bpmn:sourceRef>  B </bpmn:sourceRef><bpmn:targetRef>A</bpmn:targetRef></bpmn:association>
         <bpmn:messageFlow id="F4" sourceRef="B" targetRef="A"/>)"));
  // Sequence flows come first, then message flows, then associations, which moves F4 ahead of F3.
  EXPECT_EQ(flowIds(model), (Ids{"F1", "F2", "F4", "F3"}));  // grouped by flow type
  EXPECT_EQ(model.flow("F1")->name, "go");
  EXPECT_EQ(model.flow("F1")->attrs.get("sourceRef"), "A");
  // F2 keeps the id of an element that does not exist, and A still lists the flow as outgoing.
  // Code following targetRef must expect to find nothing.
  EXPECT_EQ(model.flow("F2")->targetRef, "Missing");
  // The ends may also be child elements, whose text is trimmed: "  B " becomes "B".
  EXPECT_EQ(model.flow("F3")->sourceRef, "B");
  EXPECT_EQ(model.flow("F3")->targetRef, "A");
  EXPECT_EQ(model.element("A")->outgoing, (Ids{"F1", "F2"}));
  // The lists on the elements follow the order of the model's flows, so F4 precedes F3 here too.
  EXPECT_EQ(model.element("A")->incoming, (Ids{"F4", "F3"}));
  EXPECT_EQ(model.element("B")->incoming, Ids{"F1"});
  EXPECT_EQ(model.element("B")->outgoing, (Ids{"F4", "F3"}));
}

TEST(ReadBpmnDocument, GivesDataAssociationsToTheActivityTheyStandIn) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:dataObjectReference id="DataObjectReference_1" dataObjectRef="DO"/><bpmn:dataObject id="DO"/>
         <bpmn:dataObject id="Shown"/><bpmn:dataObjectReference id="R2" dataObjectRef="Shown"/><bpmn:dataObject id="Unused"/>
         <bpmn:task id="T">
           <bpmn:dataInputAssociation id="In"><bpmn:sourceRef>DataObjectReference_1</bpmn:sourceRef><bpmn:targetRef>Input_1</bpmn:targetRef></bpmn:dataInputAssociation>
           <bpmn:dataOutputAssociation id="Out"><bpmn:targetRef> R2 </bpmn:targetRef></bpmn:dataOutputAssociation>
           <bpmn:dataInputAssociation id="Attr" sourceRef="R2" targetRef="DO"><bpmn:sourceRef>x</bpmn:sourceRef></bpmn:dataInputAssociation>
         </bpmn:task>
         <bpmn:dataOutputAssociation id="Loose" sourceRef="T" targetRef="R2"/>)",
      shape("Shown", R"(x="0" y="0" width="36" height="50")")));
  const FlowRecord& in = *model.flow("In");
  EXPECT_EQ(in.sourceRef, "DataObjectReference_1");
  // The file names Input_1, which is not an element of the model, so the enclosing task takes its
  // place as the target.
  EXPECT_EQ(in.targetRef, "T");
  EXPECT_EQ(in.parentActivityRef, "T");
  const FlowRecord& out = *model.flow("Out");
  // Out has no source in the file; the task around it fills the gap.
  EXPECT_EQ(out.sourceRef, "T");
  EXPECT_EQ(out.targetRef, "R2");
  EXPECT_EQ(out.parentActivityRef, "T");
  // With both ends given as attributes, neither the child sourceRef "x" nor the enclosing task
  // replaces them.
  EXPECT_EQ(model.flow("Attr")->sourceRef, "R2");  // attributes win
  EXPECT_EQ(model.flow("Attr")->targetRef, "DO");
  // Loose stands outside any activity, so it has no owner and is listed on its ends like an
  // ordinary flow.
  EXPECT_TRUE(model.flow("Loose")->parentActivityRef.empty());
  EXPECT_EQ(model.element("T")->outgoing, Ids{"Loose"});  // owned associations are listed nowhere
  EXPECT_TRUE(model.element("T")->incoming.empty());
  EXPECT_TRUE(model.element("DataObjectReference_1")->outgoing.empty());
  EXPECT_EQ(model.element("R2")->incoming, Ids{"Loose"});

  // A data object counts as a declaration when a reference points to it and it has no shape. DO
  // meets both conditions, Shown has a shape, and Unused is referred to by nothing.
  EXPECT_TRUE(model.element("DO")->isDeclaration);
  EXPECT_FALSE(model.element("Shown")->isDeclaration);
  EXPECT_FALSE(model.element("Unused")->isDeclaration);
  EXPECT_FALSE(model.element("DataObjectReference_1")->isDeclaration);
}

TEST(ReadBpmnDocument, ReadsNestedLanesWithEachReferenceOnce) {
  // The form the writer produces: a lane lists all its nodes, then its child lanes list theirs.
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:laneSet id="LS"><bpmn:lane id="Parent" name="P">
           <bpmn:flowNodeRef>A</bpmn:flowNodeRef><bpmn:flowNodeRef>B</bpmn:flowNodeRef><bpmn:flowNodeRef>A</bpmn:flowNodeRef>
           <bpmn:childLaneSet><bpmn:lane id="Child1"><bpmn:flowNodeRef>A</bpmn:flowNodeRef></bpmn:lane>
             <bpmn:lane id="Child2" varno:parentLaneRef="Elsewhere"><bpmn:flowNodeRef>B</bpmn:flowNodeRef><bpmn:flowNodeRef>C</bpmn:flowNodeRef><bpmn:flowNodeRef/></bpmn:lane>
           </bpmn:childLaneSet></bpmn:lane>
         <bpmn:lane id="Flat" varno:parentLaneRef="Parent"/><bpmn:lane id="Top"/><bpmn:lane id="Self" varno:parentLaneRef="Self"/></bpmn:laneSet>
         <bpmn:task id="A"/><bpmn:task id="B"/><bpmn:task id="C"/>)"));
  EXPECT_EQ(elementIds(model),
            (Ids{"Process_1", "Parent", "Child1", "Child2", "Flat", "Top", "Self", "A", "B", "C"}));
  // The repeated A is kept once. C is named only by Child2 but is added to the parent, so a parent
  // lane covers all nodes of its child lanes.
  EXPECT_EQ(model.element("Parent")->laneRefs, (Ids{"A", "B", "C"}));
  EXPECT_EQ(model.element("Child1")->laneRefs, Ids{"A"});
  // The empty flowNodeRef adds no entry.
  EXPECT_EQ(model.element("Child2")->laneRefs, (Ids{"B", "C"}));
  EXPECT_EQ(model.element("Child1")->parentLaneId, "Parent");
  // Child1 had no such attribute in the file. It is written from the nesting, so the attribute and
  // parentLaneId agree.
  EXPECT_EQ(model.element("Child1")->attrs.get("varno:parentLaneRef"), "Parent");
  EXPECT_EQ(model.element("Child2")->parentLaneId, "Parent");  // nesting wins over the attribute
  EXPECT_EQ(model.element("Child2")->attrs.get("varno:parentLaneRef"), "Parent");
  // Flat is not nested, so here the attribute alone names the parent.
  EXPECT_EQ(model.element("Flat")->parentLaneId, "Parent");
  EXPECT_EQ(model.element("Top")->parentLaneId, std::nullopt);
  EXPECT_EQ(model.element("Self")->parentLaneId, std::nullopt);  // a lane is never its own parent
  EXPECT_EQ(model.element("Parent")->parentLaneId, std::nullopt);
  EXPECT_TRUE(model.element("A")->laneRefs.empty());
}

TEST(ReadBpmnDocument, ReadsExtensionAttributesAndReferences) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:laneSet><bpmn:lane id="Wide"/><bpmn:lane id="Own" varno:labelWidth="60"/><bpmn:lane id="Odd" varno:labelWidth="wide"/></bpmn:laneSet>
         <bpmn:exclusiveGateway id="G" default="F"/><bpmn:endEvent id="E" varno:linkUrl="https://example.org/a?b=1&amp;c"/>
         <bpmn:task id="T" default=""/>)",
      shape("Wide", R"(x="0" y="0" width="1000" height="100")", R"(varno:labelWidth="500")") +
          shape("Own", R"(x="0" y="0" width="1000" height="100")", R"(varno:labelWidth="10")") +
          shape("Odd", R"(x="0" y="0" width="1000" height="100")")));
  // The lane has no width of its own, so the shape's 500 is used and then limited to 140.
  EXPECT_EQ(model.element("Wide")->labelWidth, 140);
  EXPECT_EQ(model.element("Own")->labelWidth, 60);  // the element's attribute wins over the shape's
  // The unreadable "wide" gives 34 and does not fail the import.
  EXPECT_EQ(model.element("Odd")->labelWidth, 34);
  EXPECT_EQ(model.element("G")->defaultFlowId, "F");
  EXPECT_EQ(model.element("G")->businessObject().defaultFlow, "F");
  // An empty default attribute means no default flow and is not stored as an empty id.
  EXPECT_EQ(model.element("T")->defaultFlowId, std::nullopt);
  EXPECT_EQ(model.element("E")->linkUrl, "https://example.org/a?b=1&c");

  const DiagramModel pools = readBpmnDocument(
      R"(<definitions><collaboration id="C"><participant id="P" name="Pool" processRef="Process_1"/><participant id="Q"/></collaboration></definitions>)");
  // The text contains no process, yet the reference is kept as written.
  EXPECT_EQ(pools.element("P")->processRef, "Process_1");
  EXPECT_EQ(pools.element("P")->name, "Pool");
  EXPECT_EQ(pools.element("Q")->processRef, std::nullopt);
  // No diagram is present, so the pool takes the default position for its type.
  EXPECT_EQ(pools.element("P")->bounds, defaultBounds("participant", 0));
}

TEST(ReadBpmnDocument, ReadsTextAnnotations) {
  const DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:textAnnotation id="A1"><bpmn:text>Note</bpmn:text><bpmn:text>Other</bpmn:text></bpmn:textAnnotation>
         <bpmn:textAnnotation id="A2" name="Named"><bpmn:text>Body</bpmn:text></bpmn:textAnnotation>
         <bpmn:textAnnotation id="A3"><bpmn:text>   </bpmn:text></bpmn:textAnnotation>)"));
  // Only the first text child is used, and it serves as the name when there is no name attribute.
  EXPECT_EQ(model.element("A1")->name, "Note");
  EXPECT_EQ(model.element("A1")->attrs.get("text"), "Note");
  EXPECT_EQ(model.element("A2")->name, "Named");
  // A name attribute wins for the name, while the body is still kept under "text".
  EXPECT_EQ(model.element("A2")->attrs.get("text"), "Body");
  EXPECT_EQ(model.element("A3")->name, "");
  // White space alone is trimmed to nothing, and then no text attribute is stored.
  EXPECT_FALSE(model.element("A3")->attrs.contains("text"));
}

TEST(ReadBpmnDocument, ReadsTheTextAsUtf8WhateverItsDeclarationSays) {
  // The text starts with a UTF-8 byte order mark but declares ISO-8859-1. Following the
  // declaration would turn the three bytes of "ệ" into three separate characters.
  const DiagramModel model = readBpmnDocument(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><definitions><task id=\"T\" "
      "name=\"Tệp\"/></definitions>");
  ASSERT_TRUE(model.element("T"));
  EXPECT_EQ(model.element("T")->name, "Tệp");
}

TEST(ReadBpmnDocument, KeepsWhatWasReadBeforeTheTextStopsBeingWellFormed) {
  const DiagramModel model = readBpmnDocument(
      R"(<definitions id="D"><process id="P"><task id="A"/><sequenceFlow id="F" sourceRef="A" targetRef="B"/><task id="B" name="x)");
  EXPECT_EQ(model.definitionsId, "D");
  // The text ends inside an attribute of B, so B never becomes an element. F was complete and
  // stays, with its target dangling.
  EXPECT_EQ(elementIds(model), (Ids{"P", "A"}));
  EXPECT_EQ(flowIds(model), Ids{"F"});
  // Linking still runs after the parser has stopped, so A knows its flow.
  EXPECT_EQ(model.element("A")->outgoing, Ids{"F"});

  const DiagramModel mismatched =
      readBpmnDocument("<definitions><task id=\"A\"/></wrong><task id=\"B\"/></definitions>");
  // Reading stops at the wrong end tag, so B after it is not picked up.
  EXPECT_EQ(elementIds(mismatched), Ids{"A"});
}

TEST(ReadBpmnDocument, NeverExpandsEntitiesOfADocumentType) {
  const DiagramModel model = readBpmnDocument(
      R"(<!DOCTYPE definitions [<!ENTITY e "Expanded">]><definitions id="D"><task id="T" name="&e;"/></definitions>)");
  // Not even the definitions id "D" is read, though it stands before the entity is used. A text
  // with this document type yields the same empty model as a blank one, unlike the cut-off texts
  // above.
  EXPECT_TRUE(model.elements.empty());
  EXPECT_EQ(model.definitionsId, "Definitions_Varno");
}

}  // namespace
}  // namespace varno
