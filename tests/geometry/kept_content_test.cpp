// Files written by other tools keep what they say through an open and a save, and edits change
// only what they touch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/modeling_ops.h"
#include "editor/model/import_checks.h"
#include "editor/model/xml_tree.h"

namespace varno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds a whole BPMN file around two fragments. BPMN elements sit in the default namespace,
// without a prefix, so the bpmn: prefix the tests look for in saved files comes from the exporter.
// The semantic part goes straight under definitions, so it may hold several root elements: a
// collaboration, processes, and a message or dataStore after them. The fragments are pasted in
// unescaped, so callers write entities such as &gt; or &#10; themselves.
std::string document(std::string_view semantic, std::string_view shapes, std::string_view extraNamespaces = "") {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:omgdc=\"http://www.omg.org/spec/DD/20100524/DC\" "
      "xmlns:omgdi=\"http://www.omg.org/spec/DD/20100524/DI\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" ";
  // Pasted inside the still open definitions start tag, so it has to be complete attributes, such
  // as an xmlns:ext declaration. The literals on either side bring their own spaces, and an empty
  // value leaves the tag well-formed.
  text += extraNamespaces;
  text += " id=\"Defs\" targetNamespace=\"http://example.com/t\" exporter=\"Other Tool\" exporterVersion=\"7\">\n";
  text += semantic;
  text += "<bpmndi:BPMNDiagram id=\"D\"><bpmndi:BPMNPlane id=\"P\">\n";
  text += shapes;
  text += "</bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n</definitions>\n";
  return text;
}

// One drawn shape. Its own id is the element's id plus "_s", so "T" gives "T_s", and tests that
// look for an id in the saved text can meet it in both places. The extra text goes after the
// bounds and inside the shape, which is where a BPMNLabel belongs.
std::string shape(std::string_view id, int x, int y, int w = 100, int h = 80, std::string_view extra = "") {
  return "<bpmndi:BPMNShape id=\"" + std::string(id) + "_s\" bpmnElement=\"" + std::string(id) + "\"><omgdc:Bounds x=\"" +
         std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"/>" + std::string(extra) + "</bpmndi:BPMNShape>\n";
}

// One open and save. The import check runs on the raw text before it is read, so when a test feeds
// save() its own result, the exporter's output has to get through the same check and reader as a
// foreign file.
std::string save(std::string_view text) {
  checkBeforeImport(text);
  return exportBpmn(readBpmn(text));
}

// Every id defined in a written file and every reference it makes, checked the way another
// tool would resolve them.
std::vector<std::string> danglingReferences(const std::string& text) {
  // Reference elements that carry the id as text content, not in an attribute. The parser is given
  // this list, and the last loop below reads their text back through tree.text().
  static constexpr std::string_view kTextElements[] = {"sourceRef", "targetRef", "flowNodeRef", "dataInputRefs",
                                                      "dataOutputRefs", "messageRef", "resourceRef"};
  const XmlTree tree = parseXmlTree(text, kTextElements);
  // Ids are gathered in a full pass before a reference is looked up, because references may point
  // forward: a messageFlow in the collaboration names tasks of processes that come later. The
  // transparent comparator lets count() take a string_view without building a string.
  std::set<std::string, std::less<>> ids;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    if (const XmlAttribute* id = tree.attribute(i, "id")) ids.emplace(tree.view(id->value));
  std::vector<std::string> dangling;
  const auto check = [&](std::string_view what, std::string_view value) {
    // An empty value refers to nothing. A value with a colon, such as "ext:Item", is a prefixed
    // name that can't be compared with the bare ids collected above, so it is passed over and not
    // reported.
    if (value.empty() || value.find(':') != std::string_view::npos) return;
    // An entry reads like "targetRef=T2", so a failed IsEmpty check prints which reference is
    // broken and what it points at.
    if (!ids.count(value)) dangling.push_back(std::string(what) + "=" + std::string(value));
  };
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    // Attributes of the whole tree lie in one array; each node owns the half-open range from
    // firstAttribute up to lastAttribute.
    for (std::uint32_t a = tree.nodes[i].firstAttribute; a < tree.nodes[i].lastAttribute; ++a) {
      const std::string_view name = tree.view(tree.attributes[a].name);
      // The suffix covers attachedToRef, sourceRef, processRef, dataObjectRef and the like. The
      // two names without it are added by hand: bpmnElement ties a shape to its element, so a
      // shape left behind after a removal is found here, and default names a sequence flow.
      if (name.ends_with("Ref") || name == "bpmnElement" || name == "default")
        check(name, tree.view(tree.attributes[a].value));
    }
    // The local name has no prefix, so bpmn:flowNodeRef matches as well as flowNodeRef. "Refs" is
    // needed for dataInputRefs and dataOutputRefs. Elements such as dataObjectReference end in
    // neither and are not taken for references.
    if (tree.localName(i).ends_with("Ref") || tree.localName(i).ends_with("Refs"))
      check(tree.localName(i), tree.text(i));
  }
  return dangling;
}

// One foreign file and what must survive its first save. The pieces are matched as literal
// substrings, so they also fix the indentation, the attribute order and the space before "/>".
struct KeptCase {
  std::string_view what;
  std::string text;
  std::vector<std::string> written;  // pieces the saved file must hold
};

// The inputs are written without prefixes or indentation, while the expected pieces use bpmn: and
// dc: prefixes and two spaces a level. A piece that spans lines proves nesting and order, for
// example that a process's documentation and extensions come before its first task; a one-line
// piece proves presence alone. A process that doesn't state isExecutable is expected back with
// "false".
std::vector<KeptCase> keptCases() {
  // Two cases need some background. The data input "In" is defined in the process's
  // ioSpecification yet has a shape, so it must stay a dataInput while its shape still points to
  // it. In the last case, an XML reader turns a raw line break or tab in an attribute into a
  // space, so the name survives a second reading only if it is written back as &#10; and &#9;.
  return {
      {"several pools, each with its own process",
       document("<collaboration id=\"C\" name=\"Order handling\">"
                "<participant id=\"PA\" name=\"Shop\" processRef=\"ProcA\"/>"
                "<participant id=\"PB\" name=\"Bank\" processRef=\"ProcB\"/>"
                "<messageFlow id=\"M1\" sourceRef=\"TA\" targetRef=\"TB\" messageRef=\"Msg\"/></collaboration>"
                "<message id=\"Msg\" name=\"Payment\"/>"
                "<process id=\"ProcA\" name=\"Shop process\" isExecutable=\"true\">"
                "<laneSet id=\"LS_A\"><lane id=\"LA\" name=\"Sales\"><flowNodeRef>TA</flowNodeRef></lane></laneSet>"
                "<task id=\"TA\" name=\"Send\"/></process>"
                "<process id=\"ProcB\" isExecutable=\"false\"><task id=\"TB\" name=\"Receive\"/></process>",
                shape("PA", 0, 0, 600, 200) + shape("LA", 30, 0, 570, 200) + shape("TA", 100, 50) +
                    shape("PB", 0, 300, 600, 200) + shape("TB", 100, 350)),
       {"<bpmn:collaboration id=\"C\" name=\"Order handling\">",
        "<bpmn:messageFlow id=\"M1\" sourceRef=\"TA\" targetRef=\"TB\" messageRef=\"Msg\" />",
        "<bpmn:process id=\"ProcA\" name=\"Shop process\" isExecutable=\"true\">\n"
        "    <bpmn:laneSet id=\"LS_A\">\n"
        "      <bpmn:lane id=\"LA\" name=\"Sales\">\n"
        "        <bpmn:flowNodeRef>TA</bpmn:flowNodeRef>\n"
        "      </bpmn:lane>\n"
        "    </bpmn:laneSet>\n"
        "    <bpmn:task id=\"TA\" name=\"Send\">",
        "<bpmn:process id=\"ProcB\" isExecutable=\"false\">\n"
        "    <bpmn:task id=\"TB\" name=\"Receive\">",
        "  <bpmn:message id=\"Msg\" name=\"Payment\" />\n  <bpmndi:BPMNDiagram",
        "exporter=\"Other Tool\" exporterVersion=\"7\">"}},
      {"a boundary event attached to its activity",
       document("<process id=\"P\"><task id=\"T\"/>"
                "<boundaryEvent id=\"B\" attachedToRef=\"T\" cancelActivity=\"false\">"
                "<timerEventDefinition id=\"TD\"><timeDuration xsi:type=\"tFormalExpression\">PT5M</timeDuration>"
                "</timerEventDefinition></boundaryEvent></process>",
                shape("T", 100, 100) + shape("B", 180, 160, 36, 36)),
       {"<bpmn:boundaryEvent id=\"B\" attachedToRef=\"T\" cancelActivity=\"false\">",
        "<bpmn:timerEventDefinition id=\"TD\">\n"
        "        <bpmn:timeDuration xsi:type=\"tFormalExpression\">PT5M</bpmn:timeDuration>\n"
        "      </bpmn:timerEventDefinition>",
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""}},
      {"an event subprocess with an interrupting start",
       document("<process id=\"P\"><subProcess id=\"S\" triggeredByEvent=\"true\">"
                "<startEvent id=\"SE\" isInterrupting=\"false\"><messageEventDefinition/></startEvent></subProcess>"
                "</process>",
                shape("S", 0, 0, 300, 200, "") + shape("SE", 20, 20, 36, 36)),
       {"<bpmn:subProcess id=\"S\" triggeredByEvent=\"true\">",
        "<bpmn:startEvent id=\"SE\" isInterrupting=\"false\">"}},
      {"extension elements in a foreign namespace, documentation and a condition",
       document("<process id=\"P\"><documentation>Main flow</documentation>"
                "<extensionElements><ext:props><ext:prop key=\"a\" value=\"1\"/></ext:props></extensionElements>"
                "<task id=\"T1\" ext:owner=\"ops\"><documentation>Line one\nline two</documentation></task>"
                "<task id=\"T2\"/><sequenceFlow id=\"F\" sourceRef=\"T1\" targetRef=\"T2\">"
                "<conditionExpression xsi:type=\"tFormalExpression\">amount &gt; 10</conditionExpression>"
                "</sequenceFlow></process>",
                shape("T1", 0, 0) + shape("T2", 200, 0), "xmlns:ext=\"http://example.com/ext\""),
       {"xmlns:ext=\"http://example.com/ext\"", "<bpmn:task id=\"T1\" ext:owner=\"ops\">",
        "<bpmn:documentation>Line one\nline two</bpmn:documentation>",
        "<bpmn:conditionExpression xsi:type=\"tFormalExpression\">amount &gt; 10</bpmn:conditionExpression>",
        "<bpmn:process id=\"P\" isExecutable=\"false\">\n"
        "    <bpmn:documentation>Main flow</bpmn:documentation>\n"
        "    <bpmn:extensionElements>\n"
        "      <ext:props>\n"
        "        <ext:prop key=\"a\" value=\"1\" />\n"
        "      </ext:props>\n"
        "    </bpmn:extensionElements>\n"
        "    <bpmn:task id=\"T1\""}},
      {"data inputs and outputs drawn in the diagram",
       document("<process id=\"P\"><ioSpecification id=\"IO\">"
                "<dataInput id=\"In\" name=\"Order\"/><dataOutput id=\"Out\" name=\"Invoice\"/>"
                "<inputSet id=\"IS\"><dataInputRefs>In</dataInputRefs></inputSet>"
                "<outputSet id=\"OS\"><dataOutputRefs>Out</dataOutputRefs></outputSet></ioSpecification>"
                "<task id=\"T\"><ioSpecification id=\"TIO\"><dataInput id=\"TIn\"/>"
                "<inputSet id=\"TIS\"><dataInputRefs>TIn</dataInputRefs></inputSet><outputSet id=\"TOS\"/>"
                "</ioSpecification><dataInputAssociation id=\"DA\"><sourceRef>In</sourceRef>"
                "<targetRef>TIn</targetRef></dataInputAssociation></task></process>",
                shape("In", 0, 0, 36, 50) + shape("Out", 400, 0, 36, 50) + shape("T", 150, 0)),
       {"<bpmn:dataInput id=\"In\" name=\"Order\" />",
        "<bpmn:dataInputAssociation id=\"DA\">\n"
        "        <bpmn:sourceRef>In</bpmn:sourceRef>\n"
        "        <bpmn:targetRef>TIn</bpmn:targetRef>\n"
        "      </bpmn:dataInputAssociation>",
        "<bpmndi:BPMNShape id=\"In_s\" bpmnElement=\"In\">"}},
      {"label positions of an event, a gateway and a data store",
       document("<process id=\"P\"><startEvent id=\"E\" name=\"Go\"/><exclusiveGateway id=\"G\" name=\"Which?\"/>"
                "<dataStoreReference id=\"DS\" dataStoreRef=\"Store\"/></process><dataStore id=\"Store\"/>",
                shape("E", 0, 0, 36, 36, "<bpmndi:BPMNLabel><omgdc:Bounds x=\"-10\" y=\"40\" width=\"56\" height=\"14\"/></bpmndi:BPMNLabel>") +
                    shape("G", 100, 0, 50, 50, "<bpmndi:BPMNLabel><omgdc:Bounds x=\"160\" y=\"5\" width=\"40\" height=\"14\"/></bpmndi:BPMNLabel>") +
                    shape("DS", 300, 0, 50, 50, "<bpmndi:BPMNLabel><omgdc:Bounds x=\"290\" y=\"60\" width=\"70\" height=\"14\"/></bpmndi:BPMNLabel>")),
       {"<bpmn:dataStoreReference id=\"DS\" dataStoreRef=\"Store\" />", "<bpmn:dataStore id=\"Store\" />",
        "<dc:Bounds x=\"0\" y=\"0\" width=\"36\" height=\"36\" />\n"
        "        <bpmndi:BPMNLabel>\n"
        "          <dc:Bounds x=\"-10\" y=\"40\" width=\"56\" height=\"14\" />",
        "<dc:Bounds x=\"160\" y=\"5\" width=\"40\" height=\"14\" />",
        "<dc:Bounds x=\"290\" y=\"60\" width=\"70\" height=\"14\" />"}},
      {"a lane set with a name, documentation and extensions beside its lanes",
       document("<process id=\"P\"><laneSet id=\"LS\" name=\"Roles\" ext:kind=\"org\">"
                "<documentation>Who does what</documentation>"
                "<extensionElements><ext:owner team=\"ops\"/></extensionElements>"
                "<lane id=\"L\" name=\"Sales\"><flowNodeRef>T</flowNodeRef></lane></laneSet>"
                "<task id=\"T\"/></process>",
                shape("L", 0, 0, 600, 200) + shape("T", 100, 50), "xmlns:ext=\"http://example.com/ext\""),
       {"    <bpmn:laneSet id=\"LS\" name=\"Roles\" ext:kind=\"org\">\n"
        "      <bpmn:documentation>Who does what</bpmn:documentation>\n"
        "      <bpmn:extensionElements>\n"
        "        <ext:owner team=\"ops\" />\n"
        "      </bpmn:extensionElements>\n"
        "      <bpmn:lane id=\"L\" name=\"Sales\">\n"}},
      {"a child lane set keeps its id, name, documentation and extensions, with or without lanes",
       document("<process id=\"P\"><laneSet id=\"LS\"><lane id=\"L\" name=\"Team\"><flowNodeRef>T</flowNodeRef>"
                "<childLaneSet id=\"CLS\" name=\"Roles\" ext:kind=\"org\"><documentation>Who</documentation>"
                "<extensionElements><ext:owner team=\"ops\"/></extensionElements>"
                "<lane id=\"L1\"><flowNodeRef>T</flowNodeRef>"
                "<childLaneSet id=\"Later\"><documentation>Not split yet</documentation></childLaneSet></lane>"
                "</childLaneSet></lane></laneSet><task id=\"T\"/></process>",
                shape("L", 0, 0, 600, 200) + shape("L1", 30, 0, 570, 200) + shape("T", 100, 50),
                "xmlns:ext=\"http://example.com/ext\""),
       {"        <bpmn:childLaneSet id=\"CLS\" name=\"Roles\" ext:kind=\"org\">\n"
        "          <bpmn:documentation>Who</bpmn:documentation>\n"
        "          <bpmn:extensionElements>\n"
        "            <ext:owner team=\"ops\" />\n"
        "          </bpmn:extensionElements>\n"
        "          <bpmn:lane id=\"L1\">\n",
        "            <bpmn:childLaneSet id=\"Later\">\n"
        "              <bpmn:documentation>Not split yet</bpmn:documentation>\n"
        "            </bpmn:childLaneSet>\n"}},
      {"line breaks and tabs inside attribute values",
       document("<process id=\"P\"><exclusiveGateway id=\"G\" name=\"Gateway&#10;(Split&#9;Flow)\"/></process>",
                shape("G", 0, 0, 50, 50)),
       {"name=\"Gateway&#10;(Split&#9;Flow)\""}},
  };
}

// Runs each case through the same steps: save once, look for the expected pieces, check the
// references, then save the result again.
TEST(KeptContent, FilesOfOtherToolsKeepWhatTheySayAndSaveStably) {
  for (const KeptCase& c : keptCases()) {
    SCOPED_TRACE(c.what);
    const std::string first = save(c.text);
    for (const std::string& piece : c.written) EXPECT_THAT(first, HasSubstr(piece));
    // Guards the data input case: a shape whose element is not a flow node must not come back as a
    // plain task. The other cases have no element "In", so the check costs them nothing.
    EXPECT_THAT(first, Not(HasSubstr("<bpmn:task id=\"In\"")));
    EXPECT_THAT(danglingReferences(first), ::testing::IsEmpty());
    // The first save may change prefixes, spacing and layout, so it is not compared with the
    // input. From then on the text has to be a fixed point, or a file would drift each time it is
    // opened and saved.
    EXPECT_EQ(save(first), first) << "a second save changes the file";
  }
}

// A file that several kinds of edit then touch.
std::string editedFile() {
  // Each part serves an edit or a check. T carries documentation, a loop marker and the boundary
  // event B, whose flow FB leads to BE. U has content that a plain task lacks. Gone is the target
  // of the association AS. S has a label and a timer definition. Msg is a root message that is
  // also drawn as a shape. The error and the data object are left alone by the edits. The flows
  // have no drawn edges, so no waypoints come from the file.
  return document(
      "<process id=\"P\" isExecutable=\"true\">"
      "<task id=\"T\" name=\"Check\"><documentation>Check it</documentation>"
      "<standardLoopCharacteristics/></task>"
      "<boundaryEvent id=\"B\" attachedToRef=\"T\"><errorEventDefinition errorRef=\"Err\"/></boundaryEvent>"
      "<endEvent id=\"BE\"/><sequenceFlow id=\"FB\" sourceRef=\"B\" targetRef=\"BE\"/>"
      "<userTask id=\"U\" name=\"Approve\" implementation=\"##unspecified\">"
      "<documentation>Approve it</documentation><rendering id=\"R\"/></userTask>"
      "<task id=\"Gone\" name=\"Remove me\"/>"
      "<startEvent id=\"S\" name=\"Start\"><timerEventDefinition><timeCycle>R3/PT1H</timeCycle>"
      "</timerEventDefinition></startEvent>"
      "<sequenceFlow id=\"F1\" sourceRef=\"S\" targetRef=\"T\"/>"
      "<sequenceFlow id=\"F2\" sourceRef=\"T\" targetRef=\"U\"><documentation>then</documentation></sequenceFlow>"
      "<textAnnotation id=\"A\"><text>Note</text></textAnnotation>"
      "<association id=\"AS\" sourceRef=\"A\" targetRef=\"Gone\"/>"
      "<dataObject id=\"DO\"/><dataObjectReference id=\"DOR\" dataObjectRef=\"DO\"/>"
      "</process><error id=\"Err\" errorCode=\"E1\"/>"
      "<message id=\"Msg\" name=\"Ping\"/>",
      shape("T", 100, 100) + shape("B", 180, 160, 36, 36) + shape("BE", 300, 250, 36, 36) +
          shape("U", 300, 100) + shape("Gone", 500, 100) +
          shape("S", 0, 120, 36, 36,
                "<bpmndi:BPMNLabel><omgdc:Bounds x=\"-5\" y=\"160\" width=\"46\" height=\"14\"/></bpmndi:BPMNLabel>") +
          shape("A", 500, 300, 100, 30) + shape("DOR", 650, 100, 36, 50) + shape("Msg", 650, 300, 30, 20));
}

// Applies a move, rename, change of type and removal to one model in turn and saves once at the
// end. The steps share the model, so a side effect of one on another's element would show in the
// final text.
TEST(KeptContent, EditsChangeOnlyWhatTheyTouchAndLeaveNoDanglingReference) {
  // The baseline is a saved file, not the raw input, so differences of prefix and formatting are
  // already settled and the line comparison at the end sees the edits alone.
  const std::string original = save(editedFile());
  DiagramModel model = readBpmn(original);

  // Moving the start event takes its label along.
  ASSERT_NE(moveElement(model, "S", MovePlacement{.dx = 10, .dy = 20}), nullptr);
  // Moving the activity takes its boundary event along.
  ASSERT_NE(moveElement(model, "T", MovePlacement{.dx = 5, .dy = 0}), nullptr);
  // B was drawn at x 180 and T moved by 5, which gives 185.
  EXPECT_EQ(model.element("B")->bounds.x, 185);
  // Renaming keeps what the file said of the element.
  ElementProperties rename;
  // Just the name is set. The documentation and loop marker checked below must survive although
  // this update says nothing about them.
  rename.name = "Check twice";
  ASSERT_NE(updateProperties(model, "T", rename), nullptr);
  // A user task made a plain task keeps its documentation, loses what only user tasks have.
  ASSERT_NE(changeObject(model, "U", ObjectChange("task")), nullptr);
  // Removing elements removes what referred to them; the message drawn as a shape goes too.
  ASSERT_TRUE(removeShape(model, "Gone"));
  // Msg stands beside the process in the file, not inside it, so this removal has to reach the
  // root elements as well as the diagram.
  ASSERT_TRUE(removeShape(model, "Msg"));
  const std::string edited = exportBpmn(model);

  // The label was at (-5, 160); the move by (10, 20) puts it at (5, 180) with its size of 46 by 14
  // unchanged.
  EXPECT_THAT(edited, HasSubstr("<dc:Bounds x=\"5\" y=\"180\" width=\"46\" height=\"14\" />"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:task id=\"T\" name=\"Check twice\">"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:documentation>Check it</bpmn:documentation>"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:standardLoopCharacteristics />"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:boundaryEvent id=\"B\" attachedToRef=\"T\">"));
  // U was a userTask with an implementation attribute. The tag closing right after the name shows
  // that the attribute did not follow it into the new type.
  EXPECT_THAT(edited, HasSubstr("<bpmn:task id=\"U\" name=\"Approve\">"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:documentation>Approve it</bpmn:documentation>"));
  // The text to be absent is matched anywhere in the file, so a leftover in an element, an
  // attribute or the diagram part would be caught alike.
  EXPECT_THAT(edited, Not(HasSubstr("rendering")));
  EXPECT_THAT(edited, Not(HasSubstr("implementation=")));
  EXPECT_THAT(edited, Not(HasSubstr("Remove me")));
  // The association ran from the note A to Gone. Keeping it would leave a targetRef to an element
  // that no longer exists.
  EXPECT_THAT(edited, Not(HasSubstr("id=\"AS\"")));
  // This also rules out the shape id "Msg_s" and a bpmnElement that still names the message.
  EXPECT_THAT(edited, Not(HasSubstr("Msg")));
  // S was moved and relabelled by position, but the content of its timer definition is no part of
  // a move. The error and the process flag below are likewise untouched by the edits.
  EXPECT_THAT(edited, HasSubstr("<bpmn:timeCycle>R3/PT1H</bpmn:timeCycle>"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:error id=\"Err\" errorCode=\"E1\" />"));
  EXPECT_THAT(edited, HasSubstr("<bpmn:process id=\"P\" isExecutable=\"true\">"));
  EXPECT_THAT(danglingReferences(edited), ::testing::IsEmpty());

  // Everything else is written exactly as before the edits.
  const auto linesOf = [](const std::string& text) {
    // A multiset keeps repeated lines apart. If the edited file holds one closing tag more than
    // the original, that extra copy counts as a new line, which a plain set would hide.
    std::multiset<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      lines.insert(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  };
  const std::multiset<std::string> before = linesOf(original);
  const std::multiset<std::string> after = linesOf(edited);
  std::vector<std::string> added;
  // set_difference needs sorted input, which the multisets give. The result holds lines present
  // after the edits and not before; lines that vanished are not reported here, since the removals
  // make some vanish on purpose.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  for (const std::string& line : added) {
    SCOPED_TRACE(line);
    // The permitted new lines follow from the edits: the new name of T, the start and end tags of
    // U after its change from userTask to task, and the coordinates of shapes, labels and flows
    // that moved. A new line of another sort means an edit reached something it should have left
    // alone.
    const bool expected = line.find("Check twice") != std::string::npos ||
                          line.find("<bpmn:task id=\"U\"") != std::string::npos ||
                          line.find("</bpmn:task>") != std::string::npos ||
                          line.find("<dc:Bounds") != std::string::npos ||
                          line.find("<di:waypoint") != std::string::npos;
    EXPECT_TRUE(expected) << "unexpected new line";
  }
}

// Follows the removal through two steps: T takes the attached event B with it, and B takes its
// outgoing flow FB. BE was just the target of that flow, so it stays.
TEST(KeptContent, RemovingAnActivityRemovesItsBoundaryEventsAndTheirFlows) {
  DiagramModel model = readBpmn(editedFile());
  ASSERT_TRUE(removeShape(model, "T"));
  EXPECT_EQ(model.element("B"), nullptr);
  EXPECT_EQ(model.flow("FB"), nullptr);
  EXPECT_NE(model.element("BE"), nullptr);
  // The flows F1 and F2 ended at or began from T too. If one were kept, its sourceRef or targetRef
  // would be reported here, as would a shape still pointing at T or B.
  EXPECT_THAT(danglingReferences(exportBpmn(model)), ::testing::IsEmpty());
}

// Two updates of the same event, one after the other: the first names the kind of definition it
// already has, the second a different kind.
TEST(KeptContent, AnEventWhoseDefinitionChangesLosesTheOldDefinitionsContent) {
  DiagramModel model = readBpmn(editedFile());
  ElementProperties same;
  // The same kind again, with no details given. This must count as no change of definition, so the
  // time cycle read from the file stays.
  same.eventDefinitions = std::vector<EventDefinitionInput>{EventDefinitionInput("timerEventDefinition")};
  ASSERT_NE(updateProperties(model, "S", same), nullptr);
  EXPECT_THAT(exportBpmn(model), HasSubstr("R3/PT1H"));
  ElementProperties other;
  // With a different kind the old content has no place: a time cycle means nothing inside a
  // message definition.
  other.eventDefinitions = std::vector<EventDefinitionInput>{EventDefinitionInput("messageEventDefinition")};
  ASSERT_NE(updateProperties(model, "S", other), nullptr);
  const std::string written = exportBpmn(model);
  EXPECT_THAT(written, Not(HasSubstr("R3/PT1H")));
  // The self-closing tag shows that the new definition starts empty.
  EXPECT_THAT(written, HasSubstr("<bpmn:messageEventDefinition />"));
}

}  // namespace
}  // namespace varno

namespace varno {
namespace {

// Pools and lanes a file draws badly (no shape, overlapping, outside their pool) are laid out
// once on reading; after that, saving again changes nothing.
TEST(KeptContent, BadlyDrawnPoolsAndLanesSettleAfterOneSave) {
  // The semantic part is shared by the whole table and just the shapes vary. L1 is split into L1a
  // and L1b by a child lane set without an id, and T1 is listed in both L1 and L1a, so the layout
  // has to cope with two levels of lanes.
  const std::string lanes =
      "<collaboration id=\"C\"><participant id=\"P1\" processRef=\"Pr\"/></collaboration>"
      "<process id=\"Pr\"><laneSet id=\"LS\"><lane id=\"L1\"><flowNodeRef>T1</flowNodeRef>"
      "<childLaneSet><lane id=\"L1a\"><flowNodeRef>T1</flowNodeRef></lane><lane id=\"L1b\"/></childLaneSet></lane>"
      "<lane id=\"L2\"><flowNodeRef>T2</flowNodeRef></lane></laneSet><task id=\"T1\"/><task id=\"T2\"/></process>";
  // T1 spans y 20 to 100 and T2 140 to 220, so in a pool 250 high each lies in its own half, on
  // the side its lane stands in the order.
  const std::string tasks = shape("T1", 100, 20) + shape("T2", 100, 140);
  // The faults are in the numbers. Overlapping lanes cover 0 to 150 and 100 to 250, so they share
  // 50. The lane outside starts at 400 although the pool ends at 250. The tall children need 400
  // in a parent 125 high. L1a and L1b have a shape in that case alone; elsewhere their place has
  // to be worked out.
  const struct {
    std::string_view what;
    std::string shapes;
  } cases[] = {
      {"lanes without shapes", shape("P1", 0, 0, 600, 250) + tasks},
      {"no pool shape", shape("L1", 30, 0, 570, 125) + shape("L2", 30, 125, 570, 125) + tasks},
      {"overlapping lanes", shape("P1", 0, 0, 600, 250) + shape("L1", 30, 0, 570, 150) + shape("L2", 30, 100, 570, 150) + tasks},
      {"a lane outside its pool", shape("P1", 0, 0, 600, 250) + shape("L1", 30, 0, 570, 125) + shape("L2", 30, 400, 570, 125) + tasks},
      {"child lanes taller than their parent",
       shape("P1", 0, 0, 600, 250) + shape("L1", 30, 0, 570, 125) + shape("L1a", 60, 0, 540, 200) +
           shape("L1b", 60, 200, 540, 200) + shape("L2", 30, 125, 570, 125) + tasks},
      {"zero-sized pool and lanes", shape("P1", 0, 0, 0, 0) + shape("L1", 0, 0, 0, 0) + shape("L2", 0, 0, 0, 0) + tasks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two saves are made before comparing, and the third must equal the second. The exact layout
    // is left open; what counts is that it stops changing.
    const std::string second = save(save(document(lanes, c.shapes)));
    EXPECT_EQ(save(second), second);
  }

  // Two pools the file does not draw used to lie on one spot and take each other's lanes, one
  // growing on every save; each now gets a place of its own and keeps its own lanes.
  const std::string twoPools = document(
      "<collaboration id=\"C\"><participant id=\"P1\" processRef=\"Pr\"/>"
      "<participant id=\"P2\" processRef=\"Pr2\"/></collaboration>"
      "<process id=\"Pr\"><laneSet id=\"LS\"><lane id=\"L1\"><flowNodeRef>T1</flowNodeRef></lane>"
      "<lane id=\"L2\"><flowNodeRef>T2</flowNodeRef></lane></laneSet><task id=\"T1\"/><task id=\"T2\"/></process>"
      "<process id=\"Pr2\"><laneSet id=\"LS2\"><lane id=\"L3\"/></laneSet></process>",
      shape("L1", 74, 40, 1066, 60) + shape("L2", 74, 100, 1066, 60) + shape("T1", 100, 45, 100, 50) +
          shape("T2", 100, 105, 100, 50));
  // Neither pool nor L3 has a shape here, while L1 and L2 are drawn at y 40 to 100 and 100 to 160.
  // The pools' boxes therefore have to come from the layout, and as above the third save must
  // match the second.
  const std::string second = save(save(twoPools));
  EXPECT_EQ(save(second), second);
  // The settled text is read once more to look at positions and ownership, because a stable file
  // could still have the lanes in the wrong pool.
  const DiagramModel model = readBpmn(second);
  const Bounds& p1 = model.element("P1")->bounds;
  const Bounds& p2 = model.element("P2")->bounds;
  // Pools may touch edge to edge, and either may be the upper one.
  EXPECT_TRUE(p1.bottom() <= p2.y || p2.bottom() <= p1.y) << "the two pools overlap";
  // Ownership has to follow the process that defines the lane: L1 is in Pr, which belongs to P1,
  // and L3 in Pr2, which belongs to P2.
  EXPECT_EQ(model.element("L1")->parentPoolId, "P1");
  EXPECT_EQ(model.element("L3")->parentPoolId, "P2");
  EXPECT_TRUE(p2.containsFully(model.element("L3")->bounds));
}

}  // namespace
}  // namespace varno

namespace varno {
namespace {

// A data input drawn in the diagram but defined inside a task's input/output specification goes
// when that specification goes, by removal of the task or by a change of kind that has none.
TEST(KeptContent, ShapesOfDataInputsGoWithTheContentThatDefinesThem) {
  // TIn exists inside the ioSpecification of T but is drawn as a shape of its own, within T's box.
  // The association from DOR to TIn is also part of T, so TIn is named in several places that have
  // to go together.
  const std::string text = document(
      "<process id=\"P\"><task id=\"T\"><ioSpecification id=\"IO\"><dataInput id=\"TIn\" name=\"Order\"/>"
      "<inputSet id=\"IS\"><dataInputRefs>TIn</dataInputRefs></inputSet></ioSpecification>"
      "<dataInputAssociation id=\"DA\"><sourceRef>DOR</sourceRef><targetRef>TIn</targetRef></dataInputAssociation>"
      "</task><dataObject id=\"DO\"/><dataObjectReference id=\"DOR\" dataObjectRef=\"DO\"/></process>",
      shape("T", 100, 100) + shape("TIn", 110, 110, 20, 30) + shape("DOR", 0, 0, 36, 50));
  // Each edit reports success as a bool, so the two operations, one returning a bool and the other
  // a pointer, can share the loop below.
  const struct {
    std::string_view what;
    std::function<bool(DiagramModel&)> edit;
  } edits[] = {
      {"the task removed", [](DiagramModel& m) { return removeShape(m, "T"); }},
      {"the task made a gateway", [](DiagramModel& m) { return changeObject(m, "T", ObjectChange("exclusiveGateway")) != nullptr; }},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    // Each edit starts from a freshly read model, since the one before has already destroyed TIn.
    DiagramModel model = readBpmn(save(text));
    // Makes sure TIn was read as an element at all; without this the null check after the edit
    // would pass for the wrong reason.
    ASSERT_NE(model.element("TIn"), nullptr);
    ASSERT_TRUE(e.edit(model));
    EXPECT_EQ(model.element("TIn"), nullptr);
    const std::string written = exportBpmn(model);
    // Searching for the bare id covers the shape "TIn_s", the dataInputRefs entry and the
    // association's target in one go.
    EXPECT_THAT(written, Not(HasSubstr("TIn")));
    EXPECT_THAT(danglingReferences(written), ::testing::IsEmpty());
    // The file after the edit has to be as stable as an unedited one: reading it again must not
    // bring a shape or reference back or move anything.
    EXPECT_EQ(save(written), written);
  }
}

}  // namespace
}  // namespace varno

namespace varno {
namespace {

// Extension content nested absurdly deep is kept to a bounded depth, so reading, saving and
// freeing it never exhaust the stack.
TEST(KeptContent, DeeplyNestedExtensionsAreKeptToABoundedDepth) {
  // Builds 100000 opening tags followed by as many closing ones, so the text is well-formed and
  // its depth is the one unusual thing about it.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "<ext:a>";
  for (int i = 0; i < 100000; ++i) nested += "</ext:a>";
  const std::string text = document("<process id=\"P\"><task id=\"T\"><extensionElements>" + nested +
                                        "</extensionElements></task></process>",
                                    shape("T", 0, 0), "xmlns:ext=\"http://example.com/ext\"");
  const std::string first = save(text);
  // Some of the nesting has to survive; dropping the extension altogether would also avoid the
  // deep recursion. The number of levels kept is not fixed here.
  EXPECT_THAT(first, HasSubstr("<ext:a>"));
  // The cut has to leave a depth that the next reading keeps whole. If each pass removed further
  // levels, the file would shrink with every save.
  EXPECT_EQ(save(first), first);
}

}  // namespace
}  // namespace varno
