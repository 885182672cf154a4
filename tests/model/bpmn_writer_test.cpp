/*
 * Checks the BPMN text written from a diagram model, down to indentation, attribute order and
 * blank lines. A test fills a model through the helpers below, or reads one from a string, passes
 * it to writeBpmn and compares the result as a whole, as the content of the process, or by pieces
 * that must or must not occur. Records are largely written in the order they were added, so the
 * order of the add and connect calls is part of what a test expects. Each test, and each row of a
 * test's case table, fills a model of its own; only the constant header and the helpers are
 * shared.
 */
#include "editor/model/bpmn_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/bpmn_reader.h"
#include "editor/model/construction.h"
#include "editor/model/element_helpers.h"
#include "base/xml_writing.h"

namespace varno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Ends with a space and inside the start tag, so a test appends the id and target namespace
// attributes straight after it. The namespaces are compared byte for byte together with the rest
// of the document.
constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<bpmn:definitions xmlns:bpmn=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
    "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
    "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" "
    "xmlns:di=\"http://www.omg.org/spec/DD/20100524/DI\" xmlns:varno=\"https://varno.dev/bpmn/extensions\" ";

// Returns the record inside the model, so a test can set fields the descriptor is not given here.
// The tests finish with one returned reference before they add the next record, and look a record
// up again by id when they need it later; keep to that when extending them.
ElementRecord& add(DiagramModel& model, std::string type, std::string id, Bounds bounds = {0, 0, 100, 80},
                   std::string name = "") {
  ElementDescriptor d;
  d.type = std::move(type);
  d.id = std::move(id);
  d.bounds = bounds;
  d.name = std::move(name);
  return createElementRecord(model, d);
}

// Gives the subprocess to the descriptor, so the link is known when the record is made. Tests that
// need a missing, mistyped or circular parent use add and assign parentSubprocessId afterwards.
// The subprocess must already be in the model in the way the tests call this.
ElementRecord& addInside(DiagramModel& model, std::string type, std::string id, std::string subprocess) {
  ElementDescriptor d;
  d.type = std::move(type);
  d.id = std::move(id);
  d.bounds = Bounds{0, 0, 100, 80};
  d.parentSubprocessId = std::move(subprocess);
  return createElementRecord(model, d);
}

// The result of createFlowRecord is dereferenced without a check, so a call must name ends for
// which a flow can be made; the tests add both ends first. Leaving out the waypoints gives a flow
// without a drawn line: it is still written in the process or collaboration, but gets no edge in
// the diagram.
FlowRecord& connect(DiagramModel& model, std::string type, std::string id, std::string source,
                    std::string target, Waypoints waypoints = {}) {
  FlowDescriptor d;
  d.id = std::move(id);
  return *createFlowRecord(model, source, target, type, d, std::move(waypoints));
}

// A data association as read from a file: owned by its activity, listed by neither end.
FlowRecord& ownedAssociation(DiagramModel& model, std::string type, std::string id, std::string source,
                             std::string target, std::string owner) {
  // Fills the record and appends it directly instead of going through createFlowRecord, which is
  // how the ends' incoming and outgoing lists stay untouched. The owner is assigned even when it
  // is empty; the diagram order test uses that for an association no activity holds.
  FlowRecord flow;
  flow.id = std::move(id);
  flow.type = std::move(type);
  flow.sourceRef = std::move(source);
  flow.targetRef = std::move(target);
  flow.parentActivityRef = std::move(owner);
  return model.appendFlow(std::move(flow));
}

// The text between the process start tag and its end tag.
std::string processBlock(const std::string& xml) {
  // Starts after the line break that ends the start tag and stops before the two spaces that
  // indent the end tag. The result therefore holds whole lines: a process with one bare task gives
  // that task's line, its four leading spaces and its line break, and nothing else.
  const auto start = xml.find('\n', xml.find("<bpmn:process ")) + 1;
  return xml.substr(start, xml.find("  </bpmn:process>") - start);
}

// The collaboration is written under a fixed id even with no pool to hold, yet the plane names the
// process. The empty collaboration, process and plane each keep one blank line between their tags,
// which the comparison of the whole text includes.
TEST(BpmnWriter, EmptyModelWritesEmptyBlocksAndPointsThePlaneAtTheProcess) {
  DiagramModel model;
  model.definitionsId = "Definitions_a";
  add(model, "process", "Process_a");
  const std::string expected = std::string(kHeader) +
                               "id=\"Definitions_a\" targetNamespace=\"https://varno.dev/bpmn\">\n"
                               "  <bpmn:collaboration id=\"Collaboration_Varno\">\n"
                               "\n"
                               "  </bpmn:collaboration>\n"
                               "  <bpmn:process id=\"Process_a\" isExecutable=\"false\">\n"
                               "\n"
                               "  </bpmn:process>\n"
                               "  <bpmndi:BPMNDiagram id=\"BPMNDiagram_Varno\">\n"
                               "    <bpmndi:BPMNPlane id=\"BPMNPlane_Varno\" bpmnElement=\"Process_a\">\n"
                               "\n"
                               "    </bpmndi:BPMNPlane>\n"
                               "  </bpmndi:BPMNDiagram>\n"
                               "</bpmn:definitions>\n";
  EXPECT_EQ(writeBpmn(model), expected);
}

// Covers the nesting and order of the blocks in one exact comparison: collaboration, then process
// with lanes, elements and flows, then the diagram. Since the whole text is compared, a change to
// spacing or attribute order fails here first; the smaller tests below show which rule was meant.
TEST(BpmnWriter, WritesTheWholeDocumentLayout) {
  DiagramModel model;
  model.definitionsId = "Definitions_1";
  model.targetNamespace = "http://example.com/t";
  add(model, "process", "Process_1");
  add(model, "collaboration", "Collab_1");
  ElementDescriptor pool;
  pool.type = "participant";
  pool.id = "Pool_1";
  pool.name = "Sales";
  pool.processRef = "Process_1";
  pool.labelWidth = 30;
  pool.bounds = Bounds{40, 40, 600, 250};
  createElementRecord(model, pool);
  // The listed nodes are added further down, which is fine because the list holds ids and nothing
  // is written until the end. The parent lane names four nodes itself, two of which its child
  // Lane_2 names again, and the expected text repeats them in both lanes.
  add(model, "lane", "Lane_1", {70, 40, 570, 250}, "Team").laneRefs = {"Start_1", "Task_1", "Gateway_1",
                                                                       "End_1"};
  // Splits the parent lane into two halves. The sixth character of the id picks the row: Lane_2
  // gets y 40 and Lane_3 gets 165, which is 40 plus the height 125, half of 250. Both start at
  // 100, 30 to the right of the parent, and are 30 narrower: 570 less 30 is 540.
  for (const char* id : {"Lane_2", "Lane_3"}) {
    ElementDescriptor lane;
    lane.type = "lane";
    lane.id = id;
    lane.parentLaneId = "Lane_1";
    lane.bounds = Bounds{100, id[5] == '2' ? 40.0 : 165.0, 540, 125};
    createElementRecord(model, lane);
  }
  // Lane_3 gets no nodes. It is expected with a start tag and an end tag next to each other,
  // unlike an empty task or subprocess, which closes itself.
  model.element("Lane_2")->laneRefs = {"Start_1", "Task_1"};
  ElementDescriptor start;
  start.type = "startEvent";
  start.id = "Start_1";
  start.name = "Go";
  start.bounds = Bounds{150, 80, 36, 36};
  start.eventDefinitions = {EventDefinitionInput("timerEventDefinition", {{"id", "Timer_1"}})};
  createElementRecord(model, start);
  add(model, "task", "Task_1", {240, 58, 120, 80}, "Check & sign");
  add(model, "exclusiveGateway", "Gateway_1", {420, 73, 50, 50});
  setLinkUrl(add(model, "endEvent", "End_1", {540, 80, 36, 36}), "https://example.com/?a=1&b=2");
  add(model, "textAnnotation", "Note_1", {240, 200, 100, 40}, "Remember");
  connect(model, "sequenceFlow", "Flow_1", "Start_1", "Task_1", {{186, 98}, {240, 98}});
  FlowRecord& ok = connect(model, "sequenceFlow", "Flow_2", "Task_1", "Gateway_1", {{360, 98}, {420, 98}});
  ok.name = "ok";
  ok.labelBounds = Bounds{380, 70, 30, 14};
  // Has no waypoints, so it appears among the sequence flows and in the lists of its ends, but the
  // diagram goes from the edge of Flow_2 straight to that of Assoc_1.
  connect(model, "sequenceFlow", "Flow_3", "Gateway_1", "End_1");
  setDefaultFlow(*model.element("Gateway_1"), "Flow_3");
  // Only the task lists this association, as outgoing. The annotation at the other end is written
  // with its text and no incoming line.
  connect(model, "association", "Assoc_1", "Task_1", "Note_1", {{300, 138}, {290, 200}});
  // Stands in the collaboration rather than the process, although its ends are process elements
  // that still list it: End_1 as outgoing, Task_1 as incoming after Flow_1. Without waypoints it
  // has no edge either.
  connect(model, "messageFlow", "MsgFlow_1", "End_1", "Task_1");

  const std::string expected =
      std::string(kHeader) + R"(id="Definitions_1" targetNamespace="http://example.com/t">
  <bpmn:collaboration id="Collab_1">
    <bpmn:participant id="Pool_1" name="Sales" processRef="Process_1" />
    <bpmn:messageFlow id="MsgFlow_1" sourceRef="End_1" targetRef="Task_1" />
  </bpmn:collaboration>
  <bpmn:process id="Process_1" isExecutable="false">
    <bpmn:laneSet id="LaneSet_Varno">
      <bpmn:lane id="Lane_1" name="Team">
        <bpmn:flowNodeRef>Start_1</bpmn:flowNodeRef>
        <bpmn:flowNodeRef>Task_1</bpmn:flowNodeRef>
        <bpmn:flowNodeRef>Gateway_1</bpmn:flowNodeRef>
        <bpmn:flowNodeRef>End_1</bpmn:flowNodeRef>
        <bpmn:childLaneSet id="Lane_1_childLaneSet">
          <bpmn:lane id="Lane_2">
            <bpmn:flowNodeRef>Start_1</bpmn:flowNodeRef>
            <bpmn:flowNodeRef>Task_1</bpmn:flowNodeRef>
          </bpmn:lane>
          <bpmn:lane id="Lane_3"></bpmn:lane>
        </bpmn:childLaneSet>
      </bpmn:lane>
    </bpmn:laneSet>
    <bpmn:startEvent id="Start_1" name="Go">
      <bpmn:outgoing>Flow_1</bpmn:outgoing>
      <bpmn:timerEventDefinition id="Timer_1" />
    </bpmn:startEvent>
    <bpmn:task id="Task_1" name="Check &amp; sign">
      <bpmn:incoming>Flow_1</bpmn:incoming>
      <bpmn:incoming>MsgFlow_1</bpmn:incoming>
      <bpmn:outgoing>Flow_2</bpmn:outgoing>
      <bpmn:outgoing>Assoc_1</bpmn:outgoing>
    </bpmn:task>
    <bpmn:exclusiveGateway id="Gateway_1" default="Flow_3">
      <bpmn:incoming>Flow_2</bpmn:incoming>
      <bpmn:outgoing>Flow_3</bpmn:outgoing>
    </bpmn:exclusiveGateway>
    <bpmn:endEvent id="End_1" varno:linkUrl="https://example.com/?a=1&amp;b=2">
      <bpmn:incoming>Flow_3</bpmn:incoming>
      <bpmn:outgoing>MsgFlow_1</bpmn:outgoing>
    </bpmn:endEvent>
    <bpmn:textAnnotation id="Note_1">
      <bpmn:text>Remember</bpmn:text>
    </bpmn:textAnnotation>
    <bpmn:sequenceFlow id="Flow_1" sourceRef="Start_1" targetRef="Task_1" />
    <bpmn:sequenceFlow id="Flow_2" name="ok" sourceRef="Task_1" targetRef="Gateway_1" />
    <bpmn:sequenceFlow id="Flow_3" sourceRef="Gateway_1" targetRef="End_1" />
    <bpmn:association id="Assoc_1" sourceRef="Task_1" targetRef="Note_1" />
  </bpmn:process>
  <bpmndi:BPMNDiagram id="BPMNDiagram_Varno">
    <bpmndi:BPMNPlane id="BPMNPlane_Varno" bpmnElement="Collab_1">
      <bpmndi:BPMNShape id="Pool_1_di" bpmnElement="Pool_1" isHorizontal="true" varno:labelWidth="30">
        <dc:Bounds x="40" y="40" width="600" height="250" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_1_di" bpmnElement="Lane_1" isHorizontal="true">
        <dc:Bounds x="70" y="40" width="570" height="250" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_2_di" bpmnElement="Lane_2" isHorizontal="true">
        <dc:Bounds x="100" y="40" width="540" height="125" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_3_di" bpmnElement="Lane_3" isHorizontal="true">
        <dc:Bounds x="100" y="165" width="540" height="125" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Start_1_di" bpmnElement="Start_1">
        <dc:Bounds x="150" y="80" width="36" height="36" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Task_1_di" bpmnElement="Task_1">
        <dc:Bounds x="240" y="58" width="120" height="80" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Gateway_1_di" bpmnElement="Gateway_1" isMarkerVisible="true">
        <dc:Bounds x="420" y="73" width="50" height="50" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="End_1_di" bpmnElement="End_1">
        <dc:Bounds x="540" y="80" width="36" height="36" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Note_1_di" bpmnElement="Note_1">
        <dc:Bounds x="240" y="200" width="100" height="40" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="Flow_1_di" bpmnElement="Flow_1">
        <di:waypoint x="186" y="98" />
        <di:waypoint x="240" y="98" />
      </bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="Flow_2_di" bpmnElement="Flow_2">
        <di:waypoint x="360" y="98" />
        <di:waypoint x="420" y="98" />
        <bpmndi:BPMNLabel>
          <dc:Bounds x="380" y="70" width="30" height="14" />
        </bpmndi:BPMNLabel>
      </bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="Assoc_1_di" bpmnElement="Assoc_1">
        <di:waypoint x="300" y="138" />
        <di:waypoint x="290" y="200" />
      </bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";
  const std::string written = writeBpmn(model);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(writeBpmn(model), written) << "the same model must give the same bytes";
}

TEST(BpmnWriter, ChoosesFrameIds) {
  struct Case {
    const char* what;
    bool processElement;
    const char* poolProcessRef;  // nullptr: no pool
    const char* processId;
    const char* planeElement;
  };
  // The rows go down the order of choice. In the first, both Process_el and Process_ref are
  // available and the element's id is taken; in the second only the pool's reference is left; in
  // the third there is neither. The plane names the collaboration as soon as there is a pool, and
  // the process otherwise.
  const Case cases[] = {
      {"process element first", true, "Process_ref", "Process_el", "Collaboration_Varno"},
      {"else the first pool's processRef", false, "Process_ref", "Process_ref", "Collaboration_Varno"},
      {"else the fixed id", false, nullptr, "Process_Varno", "Process_Varno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model;
    // Emptied so that the fallbacks for the definitions id and the target namespace are written in
    // every row; an empty id must not reach the file.
    model.definitionsId.clear();
    model.targetNamespace.clear();
    if (c.processElement) add(model, "process", "Process_el");
    if (c.poolProcessRef) {
      add(model, "participant", "Pool_0");  // a pool without processRef is passed over
      ElementDescriptor d;
      d.type = "participant";
      d.processRef = c.poolProcessRef;
      createElementRecord(model, d);
    }
    const std::string xml = writeBpmn(model);
    EXPECT_THAT(xml, HasSubstr("id=\"Definitions_Varno\" targetNamespace=\"https://varno.dev/bpmn\">"));
    EXPECT_THAT(xml,
                HasSubstr("<bpmn:process id=\"" + std::string(c.processId) + "\" isExecutable=\"false\">"));
    EXPECT_THAT(xml, HasSubstr("bpmnElement=\"" + std::string(c.planeElement) + "\">"));
  }
}

TEST(BpmnWriter, EscapesTheFourCharactersAndLineBreaksInAttributes) {
  struct Case {
    std::string text;
    std::string written;
    std::string inAttribute;  // line breaks and tabs become references in attribute values
  };
  // The two expected columns differ because an XML parser turns a literal line break or tab in an
  // attribute value into a space, while element text keeps them. A carriage return is written as a
  // reference in both places, since parsers fold a literal one into the line break. The bell and
  // nul characters are dropped, as XML 1.0 cannot hold them. The nul is appended as a character
  // because a string literal read as a C string would end there, which is also why the fields are
  // std::string.
  const Case cases[] = {
      {"Fish & \"chips\"", "Fish &amp; &quot;chips&quot;", "Fish &amp; &quot;chips&quot;"},
      {"a < b > c", "a &lt; b &gt; c", "a &lt; b &gt; c"},
      {"it's\nTwo lines\tand a tab", "it's\nTwo lines\tand a tab", "it's&#10;Two lines&#9;and a tab"},
      {"CR\r\nLF", "CR&#13;\nLF", "CR&#13;&#10;LF"},
      {"&amp; stays text", "&amp;amp; stays text", "&amp;amp; stays text"},
      {"Quy trình duyệt", "Quy trình duyệt", "Quy trình duyệt"},
      {std::string("bell\x07 and nul") + '\0' + "gone", "bell and nulgone", "bell and nulgone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    DiagramModel model;
    // The same text is written in two places: the task's name becomes an attribute value and the
    // annotation's becomes element text, so one row checks both kinds of escaping.
    add(model, "task", "Task_1", {0, 0, 100, 80}, c.text);
    add(model, "textAnnotation", "Note_1", {0, 0, 100, 80}, c.text);
    const std::string xml = writeBpmn(model);
    EXPECT_THAT(xml, HasSubstr("<bpmn:task id=\"Task_1\" name=\"" + c.inAttribute + "\" />\n"));
    EXPECT_THAT(xml, HasSubstr("<bpmn:text>" + c.written + "</bpmn:text>\n"));
  }
}

TEST(BpmnWriter, WritesNumbersRoundedToTwoDecimals) {
  DiagramModel model;
  add(model, "task", "Task_1", {0.125, -0.125, -0.001, 99.994});
  add(model, "task", "Task_2", {12.345, 150, 1e7, 0.1 + 0.2});
  connect(model, "sequenceFlow", "Flow_1", "Task_1", "Task_2", {{-0.005, 2.675}, {1234567.125, -7.5}});
  const std::string xml = writeBpmn(model);
  EXPECT_THAT(xml, HasSubstr("<dc:Bounds x=\"0.13\" y=\"-0.12\" width=\"0\" height=\"99.99\" />"));
  EXPECT_THAT(xml, HasSubstr("<dc:Bounds x=\"12.35\" y=\"150\" width=\"10000000\" height=\"0.3\" />"));
  EXPECT_THAT(
      xml,
      HasSubstr("<di:waypoint x=\"0\" y=\"2.68\" />\n        <di:waypoint x=\"1234567.13\" y=\"-7.5\" />"));
}

TEST(BpmnWriter, WritesDefaultFlowsOnlyForActivitiesGatewaysAndSubprocesses) {
  struct Case {
    const char* type;
    bool fromAttributeOnly;
    bool written;
  };
  // A default flow can reach the writer by two routes, the one set by setDefaultFlow and the
  // attribute kept in attrs, and the element's type decides for both. A transaction writes it from
  // the attribute alone, while a throw event with the same attribute does not, nor does a start
  // event given one by setDefaultFlow. Flow_9 is not in the model, so the rows also show that the
  // flow need not exist.
  const Case cases[] = {
      {"task", false, true},
      {"callActivity", false, true},
      {"inclusiveGateway", false, true},
      {"subProcess", false, true},
      {"transaction", true, true},
      {"userTask", true, true},
      {"startEvent", false, false},
      {"intermediateThrowEvent", true, false},
      {"dataObjectReference", true, false},
      {"group", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DiagramModel model;
    ElementRecord& e = add(model, c.type, "E_1");
    if (c.fromAttributeOnly) {
      e.attrs.set("default", "Flow_9");
    } else {
      setDefaultFlow(e, "Flow_9");
    }
    const std::string xml = writeBpmn(model);
    EXPECT_EQ(xml.find("default=\"Flow_9\"") != std::string::npos, c.written) << xml;
  }
}

TEST(BpmnWriter, WritesElementAttributesOnlyWhereTheyBelong) {
  DiagramModel model;
  ElementRecord& ref = add(model, "dataObjectReference", "Ref_1", {0, 0, 36, 50}, "Invoice");
  ref.attrs.set("dataObjectRef", "DataObject_1");
  ref.attrs.set("itemSubjectRef", "Item_1");  // not interpreted, written back after the others
  ElementRecord& declaration = add(model, "dataObject", "DataObject_1");
  // A declaration keeps its line in the process but gets no shape, even though add gave it bounds
  // like the others.
  declaration.isDeclaration = true;
  setLinkUrl(add(model, "endEvent", "End_1"), "https://example.com");
  ElementRecord& notEnd = add(model, "task", "Task_1");
  notEnd.linkUrl = "https://example.com/task";  // a link is written on end events only
  ElementRecord& boundary = add(model, "boundaryEvent", "Boundary_1");
  boundary.attrs.set("attachedToRef", "Task_1");
  ElementRecord& gateway = add(model, "exclusiveGateway", "Gateway_1");
  // A stored shape decides the marker here, so no marker attribute is expected. The gateway in the
  // whole-document test is given no stored shape and is written with its marker visible.
  gateway.di = DiShape{"Gateway_1_di", "Gateway_1", {}, false, 0, 0, 50, 50};  // read without the marker flag
  const std::string xml = writeBpmn(model);
  const std::string process = processBlock(xml);
  EXPECT_EQ(process,
            "    <bpmn:dataObjectReference id=\"Ref_1\" name=\"Invoice\" dataObjectRef=\"DataObject_1\" "
            "itemSubjectRef=\"Item_1\" />\n"
            "    <bpmn:dataObject id=\"DataObject_1\" />\n"
            "    <bpmn:endEvent id=\"End_1\" varno:linkUrl=\"https://example.com\" />\n"
            "    <bpmn:task id=\"Task_1\" />\n"
            "    <bpmn:boundaryEvent id=\"Boundary_1\" attachedToRef=\"Task_1\" />\n"
            "    <bpmn:exclusiveGateway id=\"Gateway_1\" />\n");
  EXPECT_THAT(xml, Not(HasSubstr("DataObject_1_di"))) << "declarations have no shape";
  EXPECT_THAT(xml, HasSubstr("<bpmndi:BPMNShape id=\"Gateway_1_di\" bpmnElement=\"Gateway_1\">"));
  EXPECT_THAT(xml, Not(HasSubstr("isHorizontal"))) << "only pools and lanes are horizontal";
}

TEST(BpmnWriter, WritesEventDefinitionsWithTheirAttributesInStoredOrder) {
  DiagramModel model;
  ElementRecord& e = add(model, "intermediateCatchEvent", "Catch_1");
  // Four rules meet here. Attributes keep their stored order, so messageRef stays before id. An
  // entry whose type is no event definition is dropped whole. An attribute with a prefix the
  // header does not declare is left out, because the file would not parse with namespaces on, and
  // so is a namespace declaration. The xml prefix needs no declaration, so the language attribute
  // stays.
  e.eventDefinitions = {
      {"messageEventDefinition", {{"messageRef", "Message_1"}, {"id", "Def_1"}}},
      {"timerEventDefinition", {}},
      {"notADefinition", {{"id", "x"}}},
      {"signalEventDefinition",
       {{"id", "Def_3"},
        {"camunda:async", "true"},
        {"xmlns:foo", "urn:x"},
        {"xml:lang", "vi"},
        {"name", "a \"b\""}}},
  };
  EXPECT_EQ(processBlock(writeBpmn(model)),
            "    <bpmn:intermediateCatchEvent id=\"Catch_1\">\n"
            "      <bpmn:messageEventDefinition messageRef=\"Message_1\" id=\"Def_1\" />\n"
            "      <bpmn:timerEventDefinition />\n"
            "      <bpmn:signalEventDefinition id=\"Def_3\" xml:lang=\"vi\" name=\"a &quot;b&quot;\" />\n"
            "    </bpmn:intermediateCatchEvent>\n");
}

TEST(BpmnWriter, WritesAnnotationsAlone) {
  DiagramModel model;
  // The name holds the annotation's current text and wins over the text attribute kept from the
  // file; otherwise an edit would be undone by saving.
  ElementRecord& edited = add(model, "textAnnotation", "Note_1", {0, 0, 100, 40}, "Edited text");
  edited.attrs.set("text", "Text from the file");
  // With an empty name the kept attribute supplies the text. Note_3 below has neither and closes
  // itself, without an empty text element.
  add(model, "textAnnotation", "Note_2").attrs.set("text", "Only in attrs");
  add(model, "textAnnotation", "Note_3");
  add(model, "task", "Task_1");
  connect(model, "association", "Assoc_1", "Task_1", "Note_3");
  EXPECT_EQ(processBlock(writeBpmn(model)),
            "    <bpmn:textAnnotation id=\"Note_1\">\n"
            "      <bpmn:text>Edited text</bpmn:text>\n"
            "    </bpmn:textAnnotation>\n"
            "    <bpmn:textAnnotation id=\"Note_2\">\n"
            "      <bpmn:text>Only in attrs</bpmn:text>\n"
            "    </bpmn:textAnnotation>\n"
            "    <bpmn:textAnnotation id=\"Note_3\" />\n"
            "    <bpmn:task id=\"Task_1\">\n"
            "      <bpmn:outgoing>Assoc_1</bpmn:outgoing>\n"
            "    </bpmn:task>\n"
            "    <bpmn:association id=\"Assoc_1\" sourceRef=\"Task_1\" targetRef=\"Note_3\" />\n");
}

// Inside an element the expected order is incoming, outgoing, data associations, then nested
// elements, and last the flows that belong to that subprocess. A flow is written in the subprocess
// that directly holds both of its ends: Flow_deep goes into Sub_2, while Flow_in and Assoc_1 go
// into Sub_1.
TEST(BpmnWriter, WritesSubprocessContentAndDataAssociationsInsideTheirOwners) {
  DiagramModel model;
  add(model, "subProcess", "Sub_1");
  add(model, "dataObjectReference", "Data_1");
  addInside(model, "task", "Inner_1", "Sub_1");
  addInside(model, "transaction", "Sub_2", "Sub_1");
  addInside(model, "task", "Deep_1", "Sub_2");
  addInside(model, "task", "Deep_2", "Sub_2");
  addInside(model, "textAnnotation", "Note_1", "Sub_1");
  connect(model, "sequenceFlow", "Flow_deep", "Deep_1", "Deep_2");
  connect(model, "sequenceFlow", "Flow_in", "Inner_1", "Sub_2");
  connect(model, "association", "Assoc_1", "Note_1", "Inner_1");
  // Inner_1 stands in Sub_1 and Deep_1 in Sub_2, so no subprocess directly holds both ends and the
  // flow is written in the process, after the top-level elements. Both ends still list it from
  // where they stand.
  connect(model, "sequenceFlow", "Flow_across", "Inner_1", "Deep_1");  // ends at different depths
  // The association is written inside its owner, which already tells one end, so only the other is
  // named: the input association writes its source, the output association below its target.
  // Data_1 lists neither of them.
  ownedAssociation(model, "dataInputAssociation", "In_1", "Data_1", "Deep_1", "Deep_1");
  ownedAssociation(model, "dataOutputAssociation", "Out_1", "Inner_1", "Data_1", "Inner_1");
  EXPECT_EQ(processBlock(writeBpmn(model)),
            "    <bpmn:subProcess id=\"Sub_1\">\n"
            "      <bpmn:task id=\"Inner_1\">\n"
            "        <bpmn:incoming>Assoc_1</bpmn:incoming>\n"
            "        <bpmn:outgoing>Flow_in</bpmn:outgoing>\n"
            "        <bpmn:outgoing>Flow_across</bpmn:outgoing>\n"
            "        <bpmn:dataOutputAssociation id=\"Out_1\">\n"
            "          <bpmn:targetRef>Data_1</bpmn:targetRef>\n"
            "        </bpmn:dataOutputAssociation>\n"
            "      </bpmn:task>\n"
            "      <bpmn:transaction id=\"Sub_2\">\n"
            "        <bpmn:incoming>Flow_in</bpmn:incoming>\n"
            "        <bpmn:task id=\"Deep_1\">\n"
            "          <bpmn:incoming>Flow_across</bpmn:incoming>\n"
            "          <bpmn:outgoing>Flow_deep</bpmn:outgoing>\n"
            "          <bpmn:dataInputAssociation id=\"In_1\">\n"
            "            <bpmn:sourceRef>Data_1</bpmn:sourceRef>\n"
            "          </bpmn:dataInputAssociation>\n"
            "        </bpmn:task>\n"
            "        <bpmn:task id=\"Deep_2\">\n"
            "          <bpmn:incoming>Flow_deep</bpmn:incoming>\n"
            "        </bpmn:task>\n"
            "        <bpmn:sequenceFlow id=\"Flow_deep\" sourceRef=\"Deep_1\" targetRef=\"Deep_2\" />\n"
            "      </bpmn:transaction>\n"
            "      <bpmn:textAnnotation id=\"Note_1\" />\n"
            "      <bpmn:sequenceFlow id=\"Flow_in\" sourceRef=\"Inner_1\" targetRef=\"Sub_2\" />\n"
            "      <bpmn:association id=\"Assoc_1\" sourceRef=\"Note_1\" targetRef=\"Inner_1\" />\n"
            "    </bpmn:subProcess>\n"
            "    <bpmn:dataObjectReference id=\"Data_1\" />\n"
            "    <bpmn:sequenceFlow id=\"Flow_across\" sourceRef=\"Inner_1\" targetRef=\"Deep_1\" />\n");
}

// The diagram part lists shapes and edges in the order the semantic part wrote their records
// (what a reader of the file will hold), then the rest in model order; so a saved file that is
// read and saved again gives the same text.
TEST(BpmnWriter, DiagramPartFollowsTheOrderOfTheSemanticPart) {
  DiagramModel model;
  // Inner is added before Sub exists, so the link is set by hand on both sides, here and in the
  // children list of Sub. Being first in the model but nested in the file is the point: its shape
  // must come after that of Sub, not first.
  add(model, "task", "Inner").parentSubprocessId = "Sub";
  add(model, "task", "Top");
  add(model, "subProcess", "Sub").subprocessChildren = {"Inner"};
  add(model, "participant", "Pool");
  add(model, "lane", "Lane");
  connect(model, "sequenceFlow", "Flow_top", "Top", "Sub", {{1, 1}, {2, 2}});
  // With an empty owner it has no place in the process text. Its waypoints are still drawn, and
  // its edge comes after those of the flows that were written.
  ownedAssociation(model, "dataInputAssociation", "Unowned", "Top", "Inner", "").waypoints = {{3, 3}};
  ownedAssociation(model, "dataInputAssociation", "In", "Top", "Inner", "Inner").waypoints = {{4, 4}};
  connect(model, "messageFlow", "Msg", "Pool", "Top", {{5, 5}});
  const std::string xml = writeBpmn(model);
  std::vector<std::string> shapes, edges;
  // The search also stops at the diagram and plane tags; the id taken there is thrown away, since
  // only shapes and edges pass the two comparisons. The offset 13 is the length of the attribute
  // name, the equals sign and the opening quote. The compared lengths 18 and 17 include the space
  // after the tag name.
  for (std::size_t at = xml.find("<bpmndi:BPMN"); at != std::string::npos;
       at = xml.find("<bpmndi:BPMN", at + 1)) {
    const std::size_t start = xml.find("bpmnElement=\"", at) + 13;
    const std::string id = xml.substr(start, xml.find('"', start) - start);
    if (xml.compare(at, 18, "<bpmndi:BPMNShape ") == 0) shapes.push_back(id);
    if (xml.compare(at, 17, "<bpmndi:BPMNEdge ") == 0) edges.push_back(id);
  }
  EXPECT_EQ(shapes, (std::vector<std::string>{"Pool", "Lane", "Top", "Sub", "Inner"}));
  // Msg comes first because the collaboration precedes the process. In is written inside Inner,
  // before the process's own flows, so it precedes Flow_top even though it was added later.
  EXPECT_EQ(edges, (std::vector<std::string>{"Msg", "In", "Flow_top", "Unowned"}));
  EXPECT_THAT(processBlock(xml), Not(HasSubstr("Unowned")))
      << "a data association needs an owner to be written";
}

// Other tools validate saved files against the BPMN schema, which fixes the order of an
// element's children: kept children go among those the writer writes in that order, wherever
// the file had them.
TEST(BpmnWriter, KeptChildrenStandWhereTheSchemaPutsThem) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" xmlns:ext=\"http://example.com/ext\" "
      "id=\"d\" targetNamespace=\"t\"><message id=\"M\"/>"
      "<import importType=\"http://www.w3.org/2001/XMLSchema\" location=\"types.xsd\" namespace=\"http://t\"/>"
      "<process id=\"P\"><laneSet id=\"LS\"><lane id=\"L\"><flowNodeRef>S</flowNodeRef>"
      "<documentation>Lane</documentation></lane></laneSet>"
      "<startEvent id=\"S\"><outgoing>F1</outgoing><messageEventDefinition id=\"MD\" messageRef=\"M\"/>"
      "<dataOutputAssociation id=\"SA\"><targetRef>DOR</targetRef></dataOutputAssociation><outputSet/>"
      "<documentation>Go</documentation></startEvent>"
      "<subProcess id=\"SP\"><incoming>F1</incoming><task id=\"In\"/>"
      "<multiInstanceLoopCharacteristics isSequential=\"true\"/><extensionElements><ext:x/></extensionElements>"
      "</subProcess>"
      "<task id=\"T\"><dataInputAssociation id=\"TA\"><sourceRef>DOR</sourceRef><targetRef>TI</targetRef>"
      "</dataInputAssociation><ioSpecification><dataInput id=\"TI\"/><inputSet><dataInputRefs>TI</dataInputRefs>"
      "</inputSet><outputSet/></ioSpecification><documentation>Task</documentation></task>"
      "<dataObjectReference id=\"DOR\" dataObjectRef=\"DO\"/><dataObject id=\"DO\"/>"
      "<sequenceFlow id=\"F1\" sourceRef=\"S\" targetRef=\"SP\"/>"
      "<property id=\"PP\" name=\"total\"/><documentation>Proc</documentation></process>"
      "<collaboration id=\"C\"><participant id=\"Pa\" processRef=\"P\"/><documentation>Collab</documentation>"
      "</collaboration></definitions>";
  const std::string written = writeBpmn(readBpmnDocument(kInput));
  // Each list in the order the schema gives.
  const std::vector<std::vector<std::string_view>> orders = {
      {"<bpmn:import ", "<bpmn:collaboration ", "<bpmn:process ", "<bpmn:message "},
      {"<bpmn:documentation>Collab", "<bpmn:participant "},
      {"<bpmn:documentation>Proc", "<bpmn:property id=\"PP\"", "<bpmn:laneSet ", "<bpmn:startEvent "},
      {"<bpmn:documentation>Lane", "<bpmn:flowNodeRef>S"},
      {"<bpmn:documentation>Go", "<bpmn:outgoing>F1", "<bpmn:dataOutputAssociation ", "<bpmn:outputSet />",
       "<bpmn:messageEventDefinition "},
      {"<bpmn:documentation>Task", "<bpmn:ioSpecification>", "<bpmn:dataInputAssociation "},
      {"<bpmn:extensionElements>", "<bpmn:incoming>F1", "<bpmn:multiInstanceLoopCharacteristics ",
       "<bpmn:task id=\"In\""},
  };
  for (const auto& order : orders) {
    // Each search starts at the beginning of the document and takes the first match, so a piece
    // must be specific enough to hit the intended element. The documentation pieces include the
    // start of their text, and the space after the message tag's name keeps it from matching a
    // message event definition. The first self-closing outputSet is the start event's, as the
    // task's comes later.
    std::size_t previous = 0;
    for (std::string_view piece : order) {
      const std::size_t at = written.find(piece);
      // Must stop the test: a missing piece gives the largest position, which would pass the next
      // comparison and make the following piece look misplaced.
      ASSERT_NE(at, std::string::npos) << piece << "\n" << written;
      EXPECT_GT(at, previous) << piece << " comes too early\n" << written;
      previous = at;
    }
  }
  EXPECT_EQ(writeBpmn(readBpmnDocument(written)), written);
}

TEST(BpmnWriter, EmptySubprocessIsSelfClosing) {
  DiagramModel model;
  add(model, "subProcess", "Sub_1");
  addInside(model, "lane", "Lane_1", "Sub_1");  // produces nothing in the flow-element block
  // Looks for the subprocess's line alone, because the lane is in the model too and where it is
  // written does not matter here.
  EXPECT_THAT(processBlock(writeBpmn(model)), HasSubstr("    <bpmn:subProcess id=\"Sub_1\" />\n"));
}

// Elements and lanes whose parent is gone are written where the parent stood, each exactly once.
TEST(BpmnWriter, WritesRecordsWhoseParentIsGoneAtTheTopLevel) {
  struct Case {
    const char* what;
    void (*arrange)(DiagramModel&);
    const char* process;
  };
  // The functions capture nothing, so they convert to the plain function pointer in the struct.
  // They assign parent and child fields directly to reach states in which the two sides disagree
  // or form a loop.
  const Case cases[] = {
      {"subprocess removed",
       [](DiagramModel& m) {
         add(m, "task", "Task_1").parentSubprocessId = "Sub_gone";
         add(m, "task", "Task_2");
       },
       "    <bpmn:task id=\"Task_1\" />\n    <bpmn:task id=\"Task_2\" />\n"},
      {"subprocess turned into a task",
       [](DiagramModel& m) {
         // The record keeps a children list although its type no longer holds any. The type
         // decides: the list is ignored, and Child_1 follows at the top level.
         add(m, "task", "Was_sub").subprocessChildren = {"Child_1"};
         add(m, "task", "Child_1").parentSubprocessId = "Was_sub";
       },
       "    <bpmn:task id=\"Was_sub\" />\n    <bpmn:task id=\"Child_1\" />\n"},
      {"subprocesses naming each other",
       [](DiagramModel& m) {
         // Neither subprocess can be reached from the top level, so starting only from parentless
         // records would lose both. The first in model order is written there with the other
         // inside it, and Sub_b closes itself because Sub_a is already written.
         add(m, "subProcess", "Sub_a").parentSubprocessId = "Sub_b";
         add(m, "subProcess", "Sub_b").parentSubprocessId = "Sub_a";
         m.element("Sub_a")->subprocessChildren = {"Sub_b"};
         m.element("Sub_b")->subprocessChildren = {"Sub_a"};
       },
       "    <bpmn:subProcess id=\"Sub_a\">\n      <bpmn:subProcess id=\"Sub_b\" />\n    "
       "</bpmn:subProcess>\n"},
      {"lane parent removed",
       [](DiagramModel& m) {
         // Only the broken link is given up: Lane_1 moves to the top and still holds Lane_2. With
         // no flow elements after the lane set, the expected text ends in a blank line.
         add(m, "lane", "Lane_1").parentLaneId = "Lane_gone";
         add(m, "lane", "Lane_2").parentLaneId = "Lane_1";
       },
       "    <bpmn:laneSet id=\"LaneSet_Varno\">\n"
       "      <bpmn:lane id=\"Lane_1\">\n"
       "        <bpmn:childLaneSet id=\"Lane_1_childLaneSet\">\n"
       "          <bpmn:lane id=\"Lane_2\"></bpmn:lane>\n"
       "        </bpmn:childLaneSet>\n"
       "      </bpmn:lane>\n"
       "    </bpmn:laneSet>\n\n"},
      {"lanes naming each other, and a lane naming itself",
       [](DiagramModel& m) {
         // The same rule as for subprocesses: the loop is opened at Lane_1, the first in model
         // order, and Lane_2 goes inside it. Lane_3, its own parent, is written once at the top
         // level.
         add(m, "lane", "Lane_1").parentLaneId = "Lane_2";
         add(m, "lane", "Lane_2").parentLaneId = "Lane_1";
         add(m, "lane", "Lane_3").parentLaneId = "Lane_3";
         add(m, "task", "Task_1");
       },
       "    <bpmn:laneSet id=\"LaneSet_Varno\">\n"
       "      <bpmn:lane id=\"Lane_1\">\n"
       "        <bpmn:childLaneSet id=\"Lane_1_childLaneSet\">\n"
       "          <bpmn:lane id=\"Lane_2\"></bpmn:lane>\n"
       "        </bpmn:childLaneSet>\n"
       "      </bpmn:lane>\n"
       "      <bpmn:lane id=\"Lane_3\"></bpmn:lane>\n"
       "    </bpmn:laneSet>\n"
       "    <bpmn:task id=\"Task_1\" />\n"},
      {"lane whose parent is not a lane",
       [](DiagramModel& m) {
         add(m, "task", "Task_1");
         add(m, "lane", "Lane_1").parentLaneId = "Task_1";
       },
       "    <bpmn:laneSet id=\"LaneSet_Varno\">\n"
       "      <bpmn:lane id=\"Lane_1\"></bpmn:lane>\n"
       "    </bpmn:laneSet>\n"
       "    <bpmn:task id=\"Task_1\" />\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model;
    c.arrange(model);
    EXPECT_EQ(processBlock(writeBpmn(model)), c.process);
  }
}

TEST(BpmnWriter, WritesAnElementListedByTwoSubprocessesOnce) {
  DiagramModel model;
  add(model, "subProcess", "Sub_1").subprocessChildren = {"Task_1"};
  add(model, "subProcess", "Sub_2").subprocessChildren = {"Task_1"};
  // The element's own parent says Sub_2, but the children list of Sub_1 comes first and wins.
  // Sub_2 then has nothing left to hold and closes itself; writing the task in both would put the
  // same id in the file twice.
  add(model, "task", "Task_1").parentSubprocessId = "Sub_2";
  EXPECT_EQ(processBlock(writeBpmn(model)),
            "    <bpmn:subProcess id=\"Sub_1\">\n"
            "      <bpmn:task id=\"Task_1\" />\n"
            "    </bpmn:subProcess>\n"
            "    <bpmn:subProcess id=\"Sub_2\" />\n");
}

TEST(BpmnWriter, WritesVeryDeepNestingWithoutRecursionAndWithBoundedIndentation) {
  DiagramModel model;
  // Deep enough that the size limit at the end depends on the capped indentation. At two spaces a
  // level, the start tags of the subprocesses alone would need 2 * (0 + 1 + ... + 4999), about 25
  // million spaces, well over the limit of 10 million bytes, and the end tags nearly as many
  // again.
  constexpr int kDepth = 5000;
  add(model, "subProcess", "Sub_0");
  add(model, "lane", "Lane_0");
  for (int i = 1; i < kDepth; ++i) {
    addInside(model, "subProcess", "Sub_" + std::to_string(i), "Sub_" + std::to_string(i - 1));
    add(model, "lane", "Lane_" + std::to_string(i)).parentLaneId = "Lane_" + std::to_string(i - 1);
  }
  const std::string xml = writeBpmn(model);
  const std::string deepest =
      std::string(2 * kMaxWrittenIndentLevel, ' ') + "<bpmn:subProcess id=\"Sub_4999\" />\n";
  // The line break in front makes the number of spaces exact. Without it a line indented further
  // would match as well, and a missing cap would go unnoticed.
  EXPECT_THAT(xml, HasSubstr("\n" + deepest));
  EXPECT_THAT(
      xml, HasSubstr("\n" + std::string(2 * kMaxWrittenIndentLevel, ' ') + "<bpmn:lane id=\"Lane_4999\">"));
  EXPECT_LT(xml.size(), std::size_t{10} * 1000 * 1000);
}

}  // namespace
}  // namespace varno
