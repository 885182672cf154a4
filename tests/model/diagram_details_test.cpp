// The diagram part of a file survives a save as the file wrote it: what shapes, edges, labels,
// planes and diagrams carry beyond what the editor draws, their ids, colours in the namespace
// other tools read them from, and references written as qualified names.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/bpmn_reader.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/di_colors.h"
#include "editor/model/removal.h"

namespace varno {
namespace {

// The prefixes matter as much as the namespaces. The default namespace and bpmn2 are both the BPMN
// model namespace, and tns is the document's own targetNamespace, so bpmn2:a and tns:a can both
// mean this file's element "a". imp is bound to a different namespace. Colours use the prefix c,
// which lets a test tell the file's own prefix from one the editor would pick.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
    "xmlns:bpmn2=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
    "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
    "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" xmlns:di=\"http://www.omg.org/spec/DD/20100524/DI\" "
    "xmlns:c=\"http://www.omg.org/spec/BPMN/non-normative/color/1.0\" "
    "xmlns:x=\"https://example.com/x\" xmlns:tns=\"https://example.com/own\" "
    "xmlns:imp=\"https://example.com/imported\" id=\"d\" targetNamespace=\"https://example.com/own\">\n";

// The plane always names "p", so the process text passed in has to hold a process with that id.
// diagramExtra lands after the plane's end tag but still inside the diagram, which is where label
// styles go.
std::string document(std::string_view process, std::string_view plane, std::string_view diagramExtra = "") {
  return std::string(kHead) + std::string(process) +
         "  <bpmndi:BPMNDiagram id=\"dia\" name=\"Main\"><bpmndi:BPMNPlane id=\"pl\" bpmnElement=\"p\" x:zoom=\"2\">\n" +
         std::string(plane) + "  </bpmndi:BPMNPlane>" + std::string(diagramExtra) +
         "</bpmndi:BPMNDiagram>\n</definitions>\n";
}

// The gateway g has no flow, which leaves it free to become the new target of f in a later test.
constexpr std::string_view kProcess =
    "  <process id=\"p\">\n"
    "    <startEvent id=\"s\"/>\n"
    "    <task id=\"t\" name=\"Check\"/>\n"
    "    <exclusiveGateway id=\"g\"/>\n"
    "    <sequenceFlow id=\"f\" sourceRef=\"s\" targetRef=\"t\"/>\n"
    "  </process>\n";

// Each entry covers a different case. S_shape has foreign children on both sides of its bounds and
// a label with its own style and colour. P_shape draws the process itself. NoBounds names "t" a
// second time but has no bounds, and Nothing_edge names an id that kProcess does not hold, so
// neither can supply a position or a flow to the model.
constexpr std::string_view kPlane =
    "    <bpmndi:BPMNShape id=\"P_shape\" bpmnElement=\"p\"><dc:Bounds x=\"0\" y=\"0\" width=\"900\" height=\"400\"/></bpmndi:BPMNShape>\n"
    "    <bpmndi:BPMNShape id=\"S_shape\" bpmnElement=\"s\" x:kind=\"start\" c:background-color=\"#ffeeaa\">"
    "<di:extension><x:note>before</x:note></di:extension>"
    "<dc:Bounds x=\"10\" y=\"10\" width=\"36\" height=\"36\"/>"
    "<bpmndi:BPMNLabel labelStyle=\"LS1\" c:color=\"#123456\"><x:hint/><dc:Bounds x=\"5\" y=\"50\" width=\"50\" height=\"14\"/></bpmndi:BPMNLabel>"
    "<x:after/></bpmndi:BPMNShape>\n"
    "    <bpmndi:BPMNShape id=\"T_shape\" bpmnElement=\"t\" c:border-color=\"#aa0000\"><dc:Bounds x=\"100\" y=\"0\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n"
    "    <bpmndi:BPMNShape id=\"G_shape\" bpmnElement=\"g\" isMarkerVisible=\"false\"><dc:Bounds x=\"300\" y=\"5\" width=\"50\" height=\"50\"/></bpmndi:BPMNShape>\n"
    "    <bpmndi:BPMNShape id=\"NoBounds\" bpmnElement=\"t\"/>\n"
    "    <bpmndi:BPMNEdge id=\"F_edge\" bpmnElement=\"f\" sourceElement=\"S_shape\" targetElement=\"T_shape\" "
    "messageVisibleKind=\"initiating\" c:border-color=\"#00aa00\">"
    "<di:waypoint x=\"46\" y=\"28\"/><di:waypoint x=\"100\" y=\"40\"/>"
    "<bpmndi:BPMNLabel c:color=\"#0000ff\"/><x:edgeNote/></bpmndi:BPMNEdge>\n"
    "    <bpmndi:BPMNEdge id=\"Nothing_edge\" bpmnElement=\"conversationLink_9\"><di:waypoint x=\"1\" y=\"2\"/></bpmndi:BPMNEdge>\n"
    "    <x:planeExtra a=\"1\"/>\n";

// The style that the label of S_shape refers to by labelStyle="LS1". It is passed as diagramExtra.
constexpr std::string_view kStyles =
    "<bpmndi:BPMNLabelStyle id=\"LS1\"><dc:Font name=\"Arial\" size=\"11\"/></bpmndi:BPMNLabelStyle>";

// A plain substring search, so an expected text has to match the writer's spacing, line breaks and
// attribute order exactly.
bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(DiagramDetails, WhatTheFileDrewIsWrittenBackWhereItWas) {
  const std::string written = writeBpmn(readBpmnDocument(document(kProcess, kPlane, kStyles)));
  // These are in the writer's layout, not the input's: the file has <x:hint/> and the writer gives
  // <x:hint />. The pieces that run over a line break also pin the order of children: di:extension
  // comes directly after the start tag of S_shape, and x:after directly before its end tag.
  for (std::string_view expected : {
           // the diagram and its plane with their own attributes and label styles
           std::string_view("name=\"Main\""), std::string_view("x:zoom=\"2\""),
           std::string_view("<bpmndi:BPMNLabelStyle id=\"LS1\">"), std::string_view("<dc:Font name=\"Arial\" size=\"11\""),
           // shapes with their ids, attributes, children before and after the bounds, labels
           std::string_view("<bpmndi:BPMNShape id=\"P_shape\" bpmnElement=\"p\">"),
           std::string_view("<bpmndi:BPMNShape id=\"S_shape\" bpmnElement=\"s\" x:kind=\"start\" c:background-color=\"#ffeeaa\">\n"
                            "        <di:extension>"),
           std::string_view("<bpmndi:BPMNLabel labelStyle=\"LS1\" c:color=\"#123456\">\n          <x:hint />"),
           std::string_view("<x:after />\n      </bpmndi:BPMNShape>"),
           std::string_view("<bpmndi:BPMNShape id=\"G_shape\" bpmnElement=\"g\" isMarkerVisible=\"false\">"),
           // edges with their ends, kind, colours, label and extensions
           std::string_view("<bpmndi:BPMNEdge id=\"F_edge\" bpmnElement=\"f\" sourceElement=\"S_shape\" "
                            "targetElement=\"T_shape\" messageVisibleKind=\"initiating\" c:border-color=\"#00aa00\">"),
           std::string_view("<bpmndi:BPMNLabel c:color=\"#0000ff\" />"), std::string_view("<x:edgeNote />"),
           // what draws nothing the model holds stays on its plane
           std::string_view("<bpmndi:BPMNShape id=\"NoBounds\" bpmnElement=\"t\""),
           std::string_view("<bpmndi:BPMNEdge id=\"Nothing_edge\" bpmnElement=\"conversationLink_9\">"),
           std::string_view("<x:planeExtra a=\"1\""),
       }) {
    EXPECT_TRUE(has(written, expected)) << "missing: " << expected << "\nin:\n" << written;
  }
  // Compared with the first save and not with the input, because the first save may change white
  // space. From then on the text must stay the same.
  EXPECT_EQ(writeBpmn(readBpmnDocument(written)), written) << "a saved file must save unchanged";
}

// Removal has to clear the details kept for the shape as well as the element, or they would
// reappear in the saved file.
TEST(DiagramDetails, RemovingAnElementTakesItsShapeDetailsAlong) {
  DiagramModel model = readBpmnDocument(document(kProcess, kPlane, kStyles));
  ASSERT_TRUE(removeElement(model, "s"));
  const std::string written = writeBpmn(model);
  // F_edge also names S_shape, as its sourceElement, so this holds only if the edge is gone too.
  EXPECT_FALSE(has(written, "S_shape"));
  EXPECT_FALSE(has(written, "x:kind"));
  EXPECT_FALSE(has(written, "#ffeeaa"));
  EXPECT_FALSE(has(written, "F_edge")) << "the flow from it went with it";
}

// sourceElement and targetElement hold shape ids, not element ids. The file says T_shape; once f
// targets g, the save has to look up the shape that draws g and write G_shape instead of repeating
// what was read. The untouched source end keeps S_shape.
TEST(DiagramDetails, AnEdgeEndFollowsItsFlowToAnotherShape) {
  DiagramModel model = readBpmnDocument(document(kProcess, kPlane));
  model.flow("f")->targetRef = "g";
  const std::string written = writeBpmn(model);
  EXPECT_TRUE(has(written, "sourceElement=\"S_shape\" targetElement=\"G_shape\"")) << written;
}

TEST(DiagramColors, ColoursOfTheFileAreReadKeptAndWritten) {
  const DiagramModel model = readBpmnDocument(document(kProcess, kPlane));
  // The three values are background, border and label text, in that order. The third comes from
  // the label and not from the shape itself, and an absent attribute reads as an empty string.
  EXPECT_EQ(model.element("s")->colors, (ElementColors{"#ffeeaa", "", "#123456"}));
  EXPECT_EQ(model.element("t")->colors, (ElementColors{"", "#aa0000", ""}));
  // An edge keeps its line colour in the border slot: border-color gives "#00aa00", and its label
  // gives "#0000ff".
  EXPECT_EQ(model.flow("f")->colors, (ElementColors{"", "#00aa00", "#0000ff"}));

  // A colour changed in the editor replaces the one read, under the file's own prefix.
  DiagramModel edited = model;
  // Changes a copy, so that model still holds the colours as read for the last comparison.
  edited.element("t")->colors = {"#eff6ff", "#2563eb", "#111827"};
  const std::string written = writeBpmn(edited);
  // border-color comes first because the shape already carried it, and background-color is added
  // behind it. A shape that had no colours gets background first, as the next test shows.
  EXPECT_TRUE(has(written, "bpmnElement=\"t\" c:border-color=\"#2563eb\" c:background-color=\"#eff6ff\">")) << written;
  const DiagramModel back = readBpmnDocument(written);
  // The shape of t had no label in the file, yet its text colour has to come back from the save as
  // well.
  EXPECT_EQ(back.element("t")->colors, (ElementColors{"#eff6ff", "#2563eb", "#111827"}));
  EXPECT_EQ(back.element("s")->colors, model.element("s")->colors);
}

TEST(DiagramColors, ADocumentWithoutTheNamespaceDeclaresItForAColour) {
  // Written out in full because kHead already declares the colour namespace, as c.
  constexpr std::string_view kPlain =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" "
      "id=\"d\" targetNamespace=\"t\">\n  <process id=\"p\"><task id=\"t\"/></process>\n"
      "  <bpmndi:BPMNDiagram id=\"dia\"><bpmndi:BPMNPlane id=\"pl\" bpmnElement=\"p\">"
      "<bpmndi:BPMNShape id=\"t_di\" bpmnElement=\"t\"><dc:Bounds x=\"0\" y=\"0\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>"
      "</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n</definitions>\n";
  DiagramModel model = readBpmnDocument(kPlain);
  // Returns the prefix that colours are written under. A second call has to find the declaration
  // the first one made, not add another.
  EXPECT_EQ(declareColorNamespace(model), "color");
  EXPECT_EQ(declareColorNamespace(model), "color") << "declared once";
  model.element("t")->colors = {"#fff7ed", "#ea580c", "#111827"};
  const std::string written = writeBpmn(model);
  EXPECT_TRUE(has(written, "xmlns:color=\"http://www.omg.org/spec/BPMN/non-normative/color/1.0\"")) << written;
  EXPECT_TRUE(has(written, "color:background-color=\"#fff7ed\" color:border-color=\"#ea580c\">")) << written;
  // A shape has no attribute for the text colour, so the writer makes a label just to carry it.
  // The label has no bounds and closes itself.
  EXPECT_TRUE(has(written, "<bpmndi:BPMNLabel color:color=\"#111827\" />")) << written;
  EXPECT_EQ(readBpmnDocument(written).element("t")->colors, model.element("t")->colors);
}

TEST(DiagramColors, OnlyColourValuesAreDrawn) {
  struct Case {
    std::string_view value;
    bool drawn;
  };
  for (const Case& c : {Case{"#abc", true}, Case{"#A1B2C3", true}, Case{"#a1b2c3d4", true}, Case{"red", true},
                        Case{"rgb(10, 20, 30)", true}, Case{"", false}, Case{"#ggg", false}, Case{"#12345", false},
                        Case{"red;stroke:url(http://x)", false}, Case{"rgb(1,2,3)\"", false},
                        Case{"url(#a)", false}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(isDrawableColor(c.value), c.drawn);
  }
}

TEST(QualifiedReferences, OwnPrefixesNameTheFilesElementsImportedOnesStay) {
  // Mixes both ways of naming the file's own elements, so that a lane member, an attachment and
  // the two ends of a flow each go through prefix removal. Only calledElement points into the
  // imported namespace.
  constexpr std::string_view kProcessQualified =
      "  <process id=\"p\">\n"
      "    <laneSet id=\"ls\"><lane id=\"l\"><flowNodeRef>bpmn2:a</flowNodeRef></lane></laneSet>\n"
      "    <task id=\"a\"/><task id=\"b\"/>\n"
      "    <boundaryEvent id=\"be\" attachedToRef=\"tns:a\"/>\n"
      "    <sequenceFlow id=\"f\" sourceRef=\"bpmn2:a\" targetRef=\"tns:b\"/>\n"
      "    <callActivity id=\"call\" calledElement=\"imp:Elsewhere\"/>\n"
      "  </process>\n";
  // x_di draws an element of the imported namespace. It has no counterpart in the process above.
  constexpr std::string_view kPlaneQualified =
      "    <bpmndi:BPMNShape id=\"l_di\" bpmnElement=\"bpmn2:l\"><dc:Bounds x=\"0\" y=\"0\" width=\"600\" height=\"200\"/></bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"a_di\" bpmnElement=\"bpmn2:a\"><dc:Bounds x=\"50\" y=\"50\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNShape id=\"b_di\" bpmnElement=\"tns:b\"><dc:Bounds x=\"300\" y=\"50\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n"
      "    <bpmndi:BPMNEdge id=\"f_di\" bpmnElement=\"bpmn2:f\"><di:waypoint x=\"150\" y=\"90\"/><di:waypoint x=\"300\" y=\"90\"/></bpmndi:BPMNEdge>\n"
      "    <bpmndi:BPMNShape id=\"x_di\" bpmnElement=\"imp:Task_9\"><dc:Bounds x=\"0\" y=\"300\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n";
  const DiagramModel model = readBpmnDocument(document(kProcessQualified, kPlaneQualified));
  // All three are drawn through a prefixed bpmnElement. Were the prefix not resolved, the elements
  // would exist but have no shape, which is what the di check below would catch.
  for (std::string_view id : {"l", "a", "b"}) {
    SCOPED_TRACE(id);
    ASSERT_NE(model.element(id), nullptr);
    EXPECT_TRUE(model.element(id)->di.has_value()) << "drawn by its shape";
  }
  EXPECT_EQ(model.element("a")->bounds, (Bounds{50, 50, 100, 80}));
  EXPECT_EQ(model.element("bpmn2:a"), nullptr) << "no element invented for a qualified reference";
  EXPECT_EQ(model.element("tns:b"), nullptr);
  // References are stored as bare ids, so other code can compare them with element ids directly.
  EXPECT_EQ(model.element("l")->laneRefs, std::vector<std::string>{"a"});
  const FlowRecord* flow = model.flow("f");
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->sourceRef, "a");
  EXPECT_EQ(flow->targetRef, "b");
  EXPECT_EQ(flow->waypoints.size(), 2u);
  // This reference lives among the general attributes and not in a field of its own, but it loses
  // its prefix all the same: "tns:a" becomes "a".
  EXPECT_EQ(model.element("be")->attrs.get("attachedToRef"), "a");
  // A reference into an imported namespace is no element of this file.
  EXPECT_EQ(model.element("call")->attrs.get("calledElement"), "imp:Elsewhere");
  EXPECT_EQ(model.element("imp:Task_9"), nullptr) << "a shape drawing an imported element invents none";
  // Although the model holds no element for x_di, its shape must still reach the saved file with
  // the prefix intact.
  const std::string written = writeBpmn(model);
  EXPECT_TRUE(has(written, "<bpmndi:BPMNShape id=\"x_di\" bpmnElement=\"imp:Task_9\">")) << written;
  EXPECT_TRUE(has(written, "calledElement=\"imp:Elsewhere\"")) << written;
  EXPECT_EQ(writeBpmn(readBpmnDocument(written)), written);
}

}  // namespace
}  // namespace varno
