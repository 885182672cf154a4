// Inputs the round-trip fuzz target found a changing second save with, reduced to their cause.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/bpmn_reader.h"
#include "editor/model/bpmn_writer.h"

namespace varno {
namespace {

// A shape naming an element the file does not define (found as a gateway whose id lost its match
// with its shape and flows). The task made for it was written after the gateway, and reading that
// file put tasks first, so each save reordered the process.
TEST(BpmnRoundTripRegression, ElementMadeForAShapeKeepsItsPlaceOnTheNextSave) {
  constexpr std::string_view kInput =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"p\">\n"
      "    <startEvent id=\"s\"><outgoing>f</outgoing></startEvent>\n"
      "    <parallelGateway id=\"g-.x\"/>\n"
      "    <sequenceFlow id=\"f\" sourceRef=\"s\" targetRef=\"g-x\"/>\n"
      "  </process>\n"
      "  <bpmndi:BPMNDiagram id=\"dia\"><bpmndi:BPMNPlane id=\"pl\" bpmnElement=\"p\">\n"
      "    <bpmndi:BPMNShape id=\"s_di\" bpmnElement=\"s\"><dc:Bounds x=\"10\" y=\"10\" width=\"36\" height=\"36\"/></bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"g_di\" bpmnElement=\"g-x\"><dc:Bounds x=\"100\" y=\"5\" width=\"50\" height=\"50\"/></bpmndi:BPMNShape>\n"
      "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  const std::string first = writeBpmn(readBpmnDocument(kInput));
  ASSERT_NE(first.find("<bpmn:task id=\"g-x\""), std::string::npos) << first;
  const std::string second = writeBpmn(readBpmnDocument(first));
  EXPECT_EQ(second, first);
  EXPECT_EQ(writeBpmn(readBpmnDocument(second)), second);
}

// A sequence flow inside a subprocess whose target names no element was written in the process,
// after the subprocess's other flows: the next reading listed its source's outgoing flows in
// another order.
TEST(BpmnRoundTripRegression, FlowWithOneLooseEndStaysInItsSubprocess) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process><subProcess>\n"
      "    <exclusiveGateway id=\"g1\"/><exclusiveGateway id=\"g2\"/>\n"
      "    <sequenceFlow id=\"f1\" sourceRef=\"g1\"/>\n"
      "    <sequenceFlow id=\"f0\" targetRef=\"g2\"/>\n"
      "    <sequenceFlow id=\"f2\" sourceRef=\"g1\" targetRef=\"g2\"/>\n"
      "  </subProcess></process>\n"
      "</definitions>\n";
  const std::string first = writeBpmn(readBpmnDocument(kInput));
  const std::size_t subprocessEnd = first.find("</bpmn:subProcess>");
  for (std::string_view flow : {"id=\"f1\"", "id=\"f0\"", "id=\"f2\""}) EXPECT_LT(first.find(flow), subprocessEnd) << flow;
  const std::string second = writeBpmn(readBpmnDocument(first));
  EXPECT_EQ(second, first);
}

// A flow from a subprocess's gateway to a task made for a shape is written in the process, the
// gateway's other flow inside the subprocess: the next reading met them in the other order. The
// incoming and outgoing lists keep the order they are written in.
TEST(BpmnRoundTripRegression, OutgoingFlowsKeepTheOrderTheirListsGive) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\">\n"
      "  <process><subProcess>\n"
      "    <exclusiveGateway id=\"g\"/>\n"
      "    <sequenceFlow id=\"f1\" sourceRef=\"g\" targetRef=\"t\"/>\n"
      "    <sequenceFlow id=\"f2\" sourceRef=\"g\"/>\n"
      "  </subProcess></process>\n"
      "  <bpmndi:BPMNDiagram><bpmndi:BPMNPlane>\n"
      "    <bpmndi:BPMNShape bpmnElement=\"t\"><dc:Bounds/></bpmndi:BPMNShape>\n"
      "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  ASSERT_NE(model.element("g"), nullptr);
  EXPECT_EQ(model.element("g")->outgoing, (std::vector<std::string>{"f1", "f2"}));
  const std::string first = writeBpmn(model);
  const std::string second = writeBpmn(readBpmnDocument(first));
  EXPECT_EQ(second, first);
}

// A file's own outgoing list wins over the order of its flows; flows the list leaves out follow.
TEST(BpmnRoundTripRegression, ReadingFollowsTheElementsOwnLists) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process>\n"
      "    <exclusiveGateway id=\"g\"><outgoing>f3</outgoing><outgoing>missing</outgoing>"
      "<outgoing> f1 </outgoing></exclusiveGateway>\n"
      "    <task id=\"t\"/>\n"
      "    <sequenceFlow id=\"f1\" sourceRef=\"g\" targetRef=\"t\"/>\n"
      "    <sequenceFlow id=\"f2\" sourceRef=\"g\" targetRef=\"t\"/>\n"
      "    <sequenceFlow id=\"f3\" sourceRef=\"g\" targetRef=\"t\"/>\n"
      "  </process>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  EXPECT_EQ(model.element("g")->outgoing, (std::vector<std::string>{"f3", "f1", "f2"}));
  EXPECT_EQ(model.element("t")->incoming, (std::vector<std::string>{"f1", "f2", "f3"}));
}

// A flow id with white space around it: the list's text is read trimmed and still names it.
TEST(BpmnRoundTripRegression, ListedIdsMatchFlowIdsWrittenWithSpaces) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process><subProcess>\n"
      "    <subProcess><sequenceFlow id=\"f \" sourceRef=\"g\"/></subProcess>\n"
      "    <exclusiveGateway id=\"g\"/>\n"
      "    <sequenceFlow id=\"f1\" sourceRef=\"g\"/>\n"
      "  </subProcess></process>\n"
      "</definitions>\n";
  const std::string first = writeBpmn(readBpmnDocument(kInput));
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// A definitions element nested in a collaboration holds a process with the id of the document's
// own. Saving writes the collaboration first, so the next reading met the nested process first,
// took it for the document's, and the nested one was lost from the save after. The nested
// diagram's shapes drew elements of this document.
TEST(BpmnRoundTripRegression, NestedDefinitionsStayContent) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process id=\"p\"><task id=\"t\"/></process>\n"
      "  <collaboration><definitions xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\">"
      "<process id=\"p\"><task id=\"n\"/></process>"
      "<bpmndi:BPMNDiagram><bpmndi:BPMNPlane><bpmndi:BPMNShape bpmnElement=\"y\"><bpmndi:BPMNLabel/>"
      "</bpmndi:BPMNShape></bpmndi:BPMNPlane></bpmndi:BPMNDiagram>"
      "</definitions></collaboration>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  EXPECT_NE(model.element("t"), nullptr);
  EXPECT_EQ(model.element("n"), nullptr);
  EXPECT_EQ(model.element("y"), nullptr);  // no element is made for the nested diagram's shape
  const std::string first = writeBpmn(model);
  EXPECT_NE(first.find("<bpmn:task id=\"n\""), std::string::npos) << first;
  const std::string second = writeBpmn(readBpmnDocument(first));
  EXPECT_EQ(second, first);
}

// A lane nested in the second of two lanes with the same id belongs to the first one, which does
// not hold it in the file: the parent now lists the nested lane's nodes as saving writes them.
TEST(BpmnRoundTripRegression, ParentLaneListsTheNodesOfLanesNestedInIt) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process><laneSet>\n"
      "    <lane id=\"L\"/>\n"
      "    <lane id=\"L\"><childLaneSet><lane id=\"C\"><flowNodeRef>a</flowNodeRef></lane></childLaneSet></lane>\n"
      "  </laneSet><task id=\"a\"/></process>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  ASSERT_NE(model.element("C"), nullptr);
  EXPECT_EQ(model.element("C")->parentLaneId, std::optional<std::string>("L"));
  EXPECT_EQ(model.element("L")->laneRefs, std::vector<std::string>{"a"});
  const std::string first = writeBpmn(model);
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// A process written inside a diagram was read as one of the document's processes and also kept as
// the diagram's content, so the next reading made a second process of it.
TEST(BpmnRoundTripRegression, ElementsInsideADiagramStayItsContent) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\">\n"
      "  <process id=\"p\"/>\n"
      "  <bpmndi:BPMNDiagram><process/></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  std::size_t processes = 0;
  for (const ElementRecord& e : model.elements) processes += e.type == "process" ? 1 : 0;
  EXPECT_EQ(processes, 1u);
  const std::string first = writeBpmn(model);
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// The only reference to a data object lost its id to an earlier element, yet still made the data
// object a declaration (not drawn); the saved file had no reference left, so the next reading
// drew the data object.
TEST(BpmnRoundTripRegression, OnlyReferencesReadAsElementsMakeDeclarations) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process><callActivity id=\"b\"/><dataObject id=\"o\"/>"
      "<dataObjectReference id=\"b\" dataObjectRef=\"o\"/></process>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  ASSERT_NE(model.element("o"), nullptr);
  EXPECT_FALSE(model.element("o")->isDeclaration);
  const std::string first = writeBpmn(model);
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// A lane written in a collaboration with the id of a process's lane: saving writes the
// collaboration first, so the next reading took the collaboration's copy and lost the other.
TEST(BpmnRoundTripRegression, LanesInsideACollaborationStayItsContent) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\">\n"
      "  <process><laneSet><lane id=\"L\"/></laneSet></process>\n"
      "  <collaboration><participant id=\"P\"/><laneSet><lane id=\"L\" name=\"copy\"/></laneSet></collaboration>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  ASSERT_NE(model.element("L"), nullptr);
  EXPECT_EQ(model.element("L")->name, "");
  EXPECT_NE(model.element("P"), nullptr);
  const std::string first = writeBpmn(model);
  EXPECT_NE(first.find("name=\"copy\""), std::string::npos) << first;
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// Flow nodes and event definitions written where the editor reads none (a task inside a
// collaboration, an event definition inside a pool, a lane or a process, or one named only
// "EventDefinition") were dropped on saving.
// They are kept as content of the element they stand in, and read back the same way.
// A process or collaboration written inside another element (a process inside a gateway, a
// collaboration inside a lane) was read as one of the document's: its lanes and pools were saved
// in a process or collaboration of their own, and a repeated id kept in the content around them
// took the id from them on the next reading (the lane moved; the repeated pool was lost). Such a
// process or collaboration is content too, with all it holds.
TEST(BpmnRoundTripRegression, ElementsWhereNoneAreReadAreKeptAsContent) {
  struct Case {
    std::string_view inside;  // what the collaboration and process hold
    std::string_view kept;    // a text each save must keep
    std::string_view notAnElement;
  };
  const std::vector<Case> cases = {
      {"<collaboration><participant id=\"P\" processRef=\"p\"/><task id=\"T\" name=\"kept\"/></collaboration>"
       "<process id=\"p\"/>",
       "<bpmn:task id=\"T\" name=\"kept\"", "T"},
      {"<collaboration><participant id=\"P\" processRef=\"p\"/><signalEventDefinition id=\"S\"/></collaboration>"
       "<process id=\"p\"/>",
       "<bpmn:signalEventDefinition id=\"S\"", "S"},
      {"<collaboration><participant id=\"P\" processRef=\"p\"><timerEventDefinition id=\"S\"/></participant>"
       "</collaboration><process id=\"p\"/>",
       "<bpmn:timerEventDefinition id=\"S\"", "S"},
      {"<process id=\"p\"><signalEventDefinition id=\"S\"/></process>", "<bpmn:signalEventDefinition id=\"S\"", "S"},
      {"<process id=\"p\"><laneSet><lane id=\"L\"><messageEventDefinition id=\"S\"/></lane></laneSet></process>",
       "<bpmn:messageEventDefinition id=\"S\"", "S"},
      // The abstract "EventDefinition" names no kind of event definition: it was read as one and
      // then not written, leaving its namespace declared on the first save only.
      {"<process id=\"p\"><subProcess id=\"s\"><EventDefinition xmlns:x=\"urn:x\" x:a=\"1\" id=\"S\"/></subProcess>"
       "</process>",
       "<bpmn:EventDefinition x:a=\"1\" id=\"S\" />", "S"},
      {"<process id=\"p1\"><subProcess id=\"s\"><exclusiveGateway id=\"g\">"
       "<process id=\"p2\"><laneSet><lane id=\"L\" name=\"inner\"><flowNodeRef>g</flowNodeRef></lane></laneSet>"
       "</process>"
       "<laneSet><lane id=\"L\"><flowNodeRef>g</flowNodeRef></lane></laneSet>"
       "</exclusiveGateway></subProcess></process>",
       "name=\"inner\"", "p2"},
      {"<collaboration id=\"c\"><participant id=\"P\" name=\"Pool\" processRef=\"p1\"/></collaboration>"
       "<process id=\"p1\"><laneSet><lane id=\"L\"><flowNodeRef>t</flowNodeRef>"
       "<collaboration id=\"c2\"><participant id=\"P\" name=\"Other\" processRef=\"p1\"/></collaboration>"
       "</lane></laneSet><task id=\"t\"/></process>",
       "name=\"Other\"", "c2"},
  };
  for (const Case& c : cases) {
    const std::string input = std::string("<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
                                          "id=\"d\" targetNamespace=\"t\">") +
                              std::string(c.inside) + "</definitions>";
    const DiagramModel model = readBpmnDocument(input);
    EXPECT_EQ(model.element(c.notAnElement), nullptr) << c.inside;
    const std::string first = writeBpmn(model);
    EXPECT_NE(first.find(c.kept), std::string::npos) << c.inside << "\n" << first;
    EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first) << c.inside;
    ReadBpmnOptions checked;
    checked.checked = true;
    EXPECT_EQ(writeBpmn(readBpmnDocument(first, checked)), first) << c.inside;
  }
}

// A diagram written inside a process is the process's content, not a diagram of the document:
// its shapes made elements and moved the drawn ones, and the next reading drew them otherwise.
// So are shapes written in a process outside any diagram.
TEST(BpmnRoundTripRegression, DiagramInsideAProcessDrawsNothing) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"p\"><task id=\"t\"/>\n"
      "    <bpmndi:BPMNDiagram id=\"inner\"><bpmndi:BPMNPlane bpmnElement=\"p\">\n"
      "      <bpmndi:BPMNShape bpmnElement=\"t\"><dc:Bounds x=\"1\" y=\"2\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n"
      "      <bpmndi:BPMNShape bpmnElement=\"v\"><bpmndi:BPMNLabel><dc:Bounds/></bpmndi:BPMNLabel></bpmndi:BPMNShape>\n"
      "    </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "    <bpmndi:BPMNShape bpmnElement=\"t\"><bpmndi:BPMNLabel><dc:Bounds x=\"5\" y=\"5\" width=\"9\" height=\"9\"/></bpmndi:BPMNLabel></bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape bpmnElement=\"w\"><dc:Bounds x=\"1\" y=\"2\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n"
      "  </process>\n"
      "  <bpmndi:BPMNDiagram id=\"dia\"><bpmndi:BPMNPlane bpmnElement=\"p\">\n"
      "    <bpmndi:BPMNShape id=\"t_di\" bpmnElement=\"t\"><dc:Bounds x=\"10\" y=\"10\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n"
      "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  EXPECT_EQ(model.element("v"), nullptr);
  EXPECT_EQ(model.element("w"), nullptr);
  ASSERT_NE(model.element("t"), nullptr);
  EXPECT_EQ(model.element("t")->bounds.x, 10);
  EXPECT_EQ(model.element("t")->bounds.width, 100);
  const std::string first = writeBpmn(model);
  EXPECT_NE(first.find("id=\"inner\""), std::string::npos) << first;
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// A shape drawing a message whose id a task kept inside the collaboration repeats. Saving writes
// the collaboration first, so the next reading met the task first, passed the message over and
// made a new task for the shape. The message stands in for its shape on every reading, and a
// name given to it is written on the message only.
TEST(BpmnRoundTripRegression, RepeatOfAStandInsIdOnAKeptElementIsPassedOver) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"p\"><task id=\"t\"/></process>\n"
      "  <message id=\"q\" name=\"Order\"/>\n"
      "  <collaboration id=\"c\"><participant id=\"P\" processRef=\"p\"/><task id=\"q\" name=\"copy\"/></collaboration>\n"
      "  <bpmndi:BPMNDiagram id=\"dia\"><bpmndi:BPMNPlane id=\"pl\" bpmnElement=\"c\">\n"
      "    <bpmndi:BPMNShape id=\"P_di\" bpmnElement=\"P\"><dc:Bounds x=\"0\" y=\"0\" width=\"600\" height=\"200\"/></bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"q_di\" bpmnElement=\"q\"><dc:Bounds x=\"700\" y=\"50\" width=\"30\" height=\"20\"/></bpmndi:BPMNShape>\n"
      "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
      "</definitions>\n";
  DiagramModel model = readBpmnDocument(kInput);
  ASSERT_NE(model.element("q"), nullptr);
  EXPECT_EQ(model.element("q")->type, "message");
  const std::string first = writeBpmn(model);
  EXPECT_NE(first.find("<bpmn:task id=\"q\" name=\"copy\" />"), std::string::npos) << first;
  EXPECT_NE(first.find("<bpmn:message id=\"q\" name=\"Order\" />"), std::string::npos) << first;
  ReadBpmnOptions checked;
  checked.checked = true;
  const DiagramModel again = readBpmnDocument(first, checked);
  ASSERT_NE(again.element("q"), nullptr);
  EXPECT_EQ(again.element("q")->type, "message");
  EXPECT_EQ(writeBpmn(again), first);

  model.element("q")->name = "Renamed";
  const std::string renamed = writeBpmn(model);
  EXPECT_NE(renamed.find("<bpmn:message id=\"q\" name=\"Renamed\" />"), std::string::npos) << renamed;
  EXPECT_NE(renamed.find("<bpmn:task id=\"q\" name=\"copy\" />"), std::string::npos) << renamed;
}

// A shape drawing an element written inside a lane set beside its lanes: every lane set is saved
// with what it holds besides its lanes, so the element stands in for the shape. One inside an
// element that repeats a read element's id is not saved: it stood in for the shape, was gone on
// the next reading, and a task was made for the shape instead. Such an element stands in for no
// shape: the task is made at once.
TEST(BpmnRoundTripRegression, ElementSavingLeavesOutStandsInForNoShape) {
  struct Case {
    std::string_view laneSets;
    std::string_view type;         // of the element made for the shape
    std::string_view besides = {};  // written after the process
  };
  const Case cases[] = {
      {"<laneSet><lane id=\"L\"/></laneSet><laneSet><lane id=\"L2\"/><message id=\"q\"/></laneSet>", "message"},
      {"<laneSet><lane id=\"L\"><childLaneSet/><childLaneSet><lane id=\"L2\"/><message id=\"q\"/></childLaneSet>"
       "</lane></laneSet>",
       "message"},
      {"<laneSet><lane id=\"L\"><childLaneSet><lane id=\"L2\"/><message id=\"q\"/></childLaneSet></lane></laneSet>",
       "message"},
      {"<laneSet><lane id=\"L\"/><message id=\"q\"/></laneSet>", "message"},
      // Inside a collaboration that repeats another's id, which is not read and not saved.
      {"", "task",
       "<collaboration id=\"c\"><participant id=\"P\" processRef=\"p\"/></collaboration>"
       "<collaboration id=\"c\"><message id=\"q\"/></collaboration>"},
  };
  for (const Case& c : cases) {
    const std::string input =
        "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
        "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
        "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" id=\"d\" targetNamespace=\"t\">\n"
        "  <process id=\"p\">" +
        std::string(c.laneSets) + "</process>\n" + std::string(c.besides) +
        "  <bpmndi:BPMNDiagram id=\"dia\"><bpmndi:BPMNPlane id=\"pl\" bpmnElement=\"p\">\n"
        "    <bpmndi:BPMNShape id=\"q_di\" bpmnElement=\"q\"><dc:Bounds x=\"70\" y=\"50\" width=\"30\" height=\"20\"/></bpmndi:BPMNShape>\n"
        "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n"
        "</definitions>\n";
    const DiagramModel model = readBpmnDocument(input);
    ASSERT_NE(model.element("q"), nullptr) << c.laneSets << c.besides;
    EXPECT_EQ(model.element("q")->type, c.type) << c.laneSets << c.besides;
    const std::string first = writeBpmn(model);
    ReadBpmnOptions checked;
    checked.checked = true;
    EXPECT_EQ(writeBpmn(readBpmnDocument(first, checked)), first) << c.laneSets << c.besides;
  }
}

// A gateway inside a subprocess that stands in a lane set written inside a lane, and a repeat of
// its id beside the subprocess. Saving moves the subprocess into the process but keeps the lane's
// other content in the lane, which comes first: the next reading took the repeat as the gateway,
// and the one in the subprocess was lost. A repeat of a read element's id is left out of kept
// content wherever it stands, as it is among an element's own children.
TEST(BpmnRoundTripRegression, RepeatInsideKeptContentIsLeftOut) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"p\"><laneSet><lane id=\"L\">\n"
      "    <laneSet><lane id=\"L2\"/><subProcess id=\"s\"><exclusiveGateway id=\"g\" name=\"read\"/></subProcess>\n"
      "      <exclusiveGateway id=\"g\" name=\"repeat\"/><sequenceFlow id=\"f\"/><sequenceFlow id=\"f\" name=\"again\"/>\n"
      "      <documentation>kept</documentation></laneSet>\n"
      "  </lane></laneSet></process>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  ASSERT_NE(model.element("g"), nullptr);
  EXPECT_EQ(model.element("g")->parentSubprocessId, std::optional<std::string>("s"));
  const std::string first = writeBpmn(model);
  EXPECT_EQ(first.find("name=\"repeat\""), std::string::npos) << first;
  EXPECT_EQ(first.find("name=\"again\""), std::string::npos) << first;
  EXPECT_NE(first.find("<bpmn:documentation>kept</bpmn:documentation>"), std::string::npos) << first;
  const DiagramModel again = readBpmnDocument(first);
  ASSERT_NE(again.element("g"), nullptr);
  EXPECT_EQ(again.element("g")->parentSubprocessId, std::optional<std::string>("s"));
  EXPECT_EQ(writeBpmn(again), first);
}

// A task written inside an event definition is read as a task of the process, yet the event
// definition's content kept it too: every save wrote one more task.
TEST(BpmnRoundTripRegression, ElementReadInsideAnEventDefinitionIsWrittenOnce) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"p\"><startEvent id=\"s\"><timerEventDefinition>\n"
      "    <timeDuration>PT1H</timeDuration><sendTask id=\"t\"/><sendTask/>\n"
      "  </timerEventDefinition></startEvent></process>\n"
      "</definitions>\n";
  const std::string first = writeBpmn(readBpmnDocument(kInput));
  EXPECT_NE(first.find("<bpmn:timeDuration>PT1H</bpmn:timeDuration>"), std::string::npos) << first;
  std::size_t tasks = 0;
  for (std::size_t at = first.find("<bpmn:sendTask"); at != std::string::npos; at = first.find("<bpmn:sendTask", at + 1))
    ++tasks;
  EXPECT_EQ(tasks, 2U) << first;
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// A pool naming a process "participant_3" that the file does not define, and a pool without an
// id, which was given that very id. Saving defines the process for the first pool, so the next
// reading read the process first and lost the pool. Ids made for elements without one now pass
// over the processes that pools name.
TEST(BpmnRoundTripRegression, IdMadeForAnElementIsNeverAProcessAPoolNames) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" id=\"d\" targetNamespace=\"t\">\n"
      "  <collaboration id=\"c\"><participant processRef=\"participant_1\"/><participant processRef=\"x\"/>\n"
      "  </collaboration>\n"
      "</definitions>\n";
  const DiagramModel model = readBpmnDocument(kInput);
  for (const ElementRecord& e : model.elements) EXPECT_NE(e.id, "participant_1");
  const std::string first = writeBpmn(model);
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

// Elements inside a flowNodeRef kept as content: the reference's text took in theirs, so the
// saved file held their text twice, and every save once more. The reference keeps the text
// before them.
TEST(BpmnRoundTripRegression, TextOfAReferenceHoldingElementsDoesNotGrow) {
  constexpr std::string_view kInput =
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" id=\"d\" targetNamespace=\"t\">\n"
      "  <process id=\"p\"><task id=\"t\"><extensionElements>\n"
      "    <flowNodeRef>a <x>b</x> c</flowNodeRef>\n"
      "  </extensionElements></task></process>\n"
      "</definitions>\n";
  const std::string first = writeBpmn(readBpmnDocument(kInput));
  EXPECT_NE(first.find("<bpmn:flowNodeRef>a<bpmn:x>b</bpmn:x></bpmn:flowNodeRef>"), std::string::npos) << first;
  EXPECT_EQ(writeBpmn(readBpmnDocument(first)), first);
}

}  // namespace
}  // namespace varno
