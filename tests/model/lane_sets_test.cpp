// Lane sets are saved as the file wrote them: every set of a process, a subprocess or a lane,
// with its id (or none), its other attributes and children, and each lane in the set it stood in.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editor/model/bpmn_reader.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/construction.h"

namespace varno {
namespace {

// What a saved text says of the model, before its diagrams.
std::string semanticPart(const std::string& written) {
  // When the text has no diagram, find gives npos and substr then returns the whole text. The
  // search string includes the indentation, so the cut falls at the start of the diagram's line.
  return written.substr(0, written.find("  <bpmndi:BPMNDiagram"));
}

// A document whose only process holds `content`; no diagram.
std::string document(std::string_view content) {
  // The BPMN namespace is the default one here, so contents are written without a prefix, while
  // the expected texts carry bpmn: because the writer puts it there. The ext prefix is declared
  // for the rows with foreign attributes and children. The process has no isExecutable, yet the
  // expected texts show it as false.
  return "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
         "xmlns:ext=\"http://example.com/ext\" id=\"d\" targetNamespace=\"t\">\n"
         "  <process id=\"P\">" +
         std::string(content) +
         "</process>\n"
         "</definitions>\n";
}

// The written process, from its start tag to its end tag.
std::string processPart(const std::string& written) {
  const std::size_t start = written.find("  <bpmn:process ");
  const std::size_t end = written.find("</bpmn:process>");
  // Returning the whole text makes a failed comparison show what was really written, instead of
  // throwing from substr on a bad position.
  if (start == std::string::npos || end == std::string::npos) return written;
  // The length runs from the start tag through the end tag and its line break, which is why the
  // size of the end tag is added before start is taken off.
  return written.substr(start, end + std::string_view("</bpmn:process>\n").size() - start);
}

// The views point at string literals, which live as long as the program, so the table owns no
// text.
struct Case {
  std::string_view what;
  std::string_view content;   // of the process
  std::string_view expected;  // the written process
};

// The order matters: the test of read lanes takes its document from kCases[4], the subprocess row,
// so a row added before that one would change what it reads. The id rows belong together: a first
// lane set without an id stays without one, a later one that holds lanes gets laneSet_1, and a
// later empty one stays without, having no lanes to keep apart. In the child set row the generated
// id is also laneSet_1, since C1 is the only child set that brought its own.
const Case kCases[] = {
    {"an empty lane set stays", "<laneSet id=\"LaneSet_1\"/><task id=\"T\"/>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet id=\"LaneSet_1\" />\n"
     "    <bpmn:task id=\"T\" />\n"
     "  </bpmn:process>\n"},
    {"a lane set without an id is written without one",
     "<laneSet><lane id=\"L\"><flowNodeRef>T</flowNodeRef></lane></laneSet><task id=\"T\"/>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet>\n"
     "      <bpmn:lane id=\"L\">\n"
     "        <bpmn:flowNodeRef>T</bpmn:flowNodeRef>\n"
     "      </bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:task id=\"T\" />\n"
     "  </bpmn:process>\n"},
    {"each lane stays in its lane set; the sets keep their names, attributes and children",
     "<laneSet id=\"A\" name=\"Roles\" ext:kind=\"org\"><documentation>Who</documentation>"
     "<lane id=\"L1\"><flowNodeRef>T2</flowNodeRef><flowNodeRef>T1</flowNodeRef></lane></laneSet>"
     "<laneSet id=\"B\"><extensionElements><ext:note/></extensionElements><lane id=\"L2\"/>"
     "<lane id=\"L3\"><flowNodeRef>T3</flowNodeRef></lane></laneSet>"
     "<task id=\"T1\"/><task id=\"T2\"/><task id=\"T3\"/>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet id=\"A\" name=\"Roles\" ext:kind=\"org\">\n"
     "      <bpmn:documentation>Who</bpmn:documentation>\n"
     "      <bpmn:lane id=\"L1\">\n"
     "        <bpmn:flowNodeRef>T2</bpmn:flowNodeRef>\n"
     "        <bpmn:flowNodeRef>T1</bpmn:flowNodeRef>\n"
     "      </bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:laneSet id=\"B\">\n"
     "      <bpmn:extensionElements>\n"
     "        <ext:note />\n"
     "      </bpmn:extensionElements>\n"
     "      <bpmn:lane id=\"L2\"></bpmn:lane>\n"
     "      <bpmn:lane id=\"L3\">\n"
     "        <bpmn:flowNodeRef>T3</bpmn:flowNodeRef>\n"
     "      </bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:task id=\"T1\" />\n"
     "    <bpmn:task id=\"T2\" />\n"
     "    <bpmn:task id=\"T3\" />\n"
     "  </bpmn:process>\n"},
    {"a second lane set without an id gets one, so that its lanes stay in it",
     "<laneSet><lane id=\"L1\"/></laneSet><laneSet><lane id=\"L2\"/></laneSet><laneSet/>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet>\n"
     "      <bpmn:lane id=\"L1\"></bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:laneSet id=\"laneSet_1\">\n"
     "      <bpmn:lane id=\"L2\"></bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:laneSet />\n"
     "\n"
     "  </bpmn:process>\n"},
    {"a subprocess's lane set stays in the subprocess, before its children",
     "<laneSet id=\"A\"><lane id=\"L1\"><flowNodeRef>S</flowNodeRef></lane></laneSet>"
     "<subProcess id=\"S\"><laneSet id=\"SA\" name=\"Inside\"><lane "
     "id=\"SL\"><flowNodeRef>T</flowNodeRef></lane>"
     "</laneSet><task id=\"T\"/></subProcess>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet id=\"A\">\n"
     "      <bpmn:lane id=\"L1\">\n"
     "        <bpmn:flowNodeRef>S</bpmn:flowNodeRef>\n"
     "      </bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:subProcess id=\"S\">\n"
     "      <bpmn:laneSet id=\"SA\" name=\"Inside\">\n"
     "        <bpmn:lane id=\"SL\">\n"
     "          <bpmn:flowNodeRef>T</bpmn:flowNodeRef>\n"
     "        </bpmn:lane>\n"
     "      </bpmn:laneSet>\n"
     "      <bpmn:task id=\"T\" />\n"
     "    </bpmn:subProcess>\n"
     "  </bpmn:process>\n"},
    {"a lane's child lane sets each keep their lanes; a parent lane lists only what it listed",
     "<laneSet id=\"A\"><lane id=\"L\"><childLaneSet id=\"C1\"><lane "
     "id=\"L1\"><flowNodeRef>T1</flowNodeRef></lane>"
     "</childLaneSet><childLaneSet><lane "
     "id=\"L2\"><flowNodeRef>T2</flowNodeRef></lane></childLaneSet></lane></laneSet>"
     "<task id=\"T1\"/><task id=\"T2\"/>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet id=\"A\">\n"
     "      <bpmn:lane id=\"L\">\n"
     "        <bpmn:childLaneSet id=\"C1\">\n"
     "          <bpmn:lane id=\"L1\">\n"
     "            <bpmn:flowNodeRef>T1</bpmn:flowNodeRef>\n"
     "          </bpmn:lane>\n"
     "        </bpmn:childLaneSet>\n"
     "        <bpmn:childLaneSet id=\"laneSet_1\">\n"
     "          <bpmn:lane id=\"L2\">\n"
     "            <bpmn:flowNodeRef>T2</bpmn:flowNodeRef>\n"
     "          </bpmn:lane>\n"
     "        </bpmn:childLaneSet>\n"
     "      </bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:task id=\"T1\" />\n"
     "    <bpmn:task id=\"T2\" />\n"
     "  </bpmn:process>\n"},
    {"a parent lane that lists its nested lanes' nodes keeps listing them",
     "<laneSet id=\"A\"><lane id=\"L\"><flowNodeRef>T1</flowNodeRef><childLaneSet id=\"C\">"
     "<lane id=\"L1\"><flowNodeRef>T1</flowNodeRef></lane></childLaneSet></lane></laneSet><task id=\"T1\"/>",
     "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
     "    <bpmn:laneSet id=\"A\">\n"
     "      <bpmn:lane id=\"L\">\n"
     "        <bpmn:flowNodeRef>T1</bpmn:flowNodeRef>\n"
     "        <bpmn:childLaneSet id=\"C\">\n"
     "          <bpmn:lane id=\"L1\">\n"
     "            <bpmn:flowNodeRef>T1</bpmn:flowNodeRef>\n"
     "          </bpmn:lane>\n"
     "        </bpmn:childLaneSet>\n"
     "      </bpmn:lane>\n"
     "    </bpmn:laneSet>\n"
     "    <bpmn:task id=\"T1\" />\n"
     "  </bpmn:process>\n"},
};

// Each row is checked twice: against the text written out by hand, and against a second round of
// reading and writing. The second round shows that ids made up while saving are stable, because
// laneSet_1 is then read as an ordinary id and must come out unchanged.
TEST(LaneSets, SavingWritesEveryLaneSetAsReadAndSavingAgainChangesNothing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string first = writeBpmn(readBpmnDocument(document(c.content)));
    EXPECT_EQ(processPart(first), c.expected);
    // Only the part before the diagrams is compared, so a difference in the diagram part doesn't
    // fail this test.
    EXPECT_EQ(semanticPart(writeBpmn(readBpmnDocument(first))), semanticPart(first));
  }
}

// Checks the links in the model itself, which the saved text shows only indirectly. The document
// has one lane in the process's own set and one in the set of subprocess S, so both kinds of
// holder are covered.
TEST(LaneSets, ReadLanesNameTheirLaneSetAndItsHolder) {
  const DiagramModel model = readBpmnDocument(document(kCases[4].content));
  // The lane is dereferenced below, so a missing one has to end the test here.
  ASSERT_NE(model.element("SL"), nullptr);
  EXPECT_EQ(model.element("SL")->laneSetRef, "SA");
  EXPECT_EQ(model.element("SL")->laneSubprocessId, "S");
  EXPECT_EQ(model.element("L1")->laneSetRef, "A");
  // An empty laneSubprocessId means that the lane's set belongs to the process and not to a
  // subprocess.
  EXPECT_EQ(model.element("L1")->laneSubprocessId, "");
}

// A lane made in the editor goes into the first lane set of its process.
TEST(LaneSets, LaneMadeInTheEditorGoesIntoTheFirstLaneSet) {
  // Set A is empty and set B already has a lane. The new lane must still go into A, which shows
  // that the position of the set decides and not whether it holds lanes.
  DiagramModel model = readBpmnDocument(
      document("<laneSet id=\"A\"/><laneSet id=\"B\"><lane id=\"L1\"/></laneSet><task id=\"T\"/>"));
  // The descriptor names neither a lane set nor a process, so the choice is left entirely to the
  // code under test.
  ElementDescriptor lane;
  lane.type = "lane";
  lane.id = "New";
  createElementRecord(model, lane);
  // The saved text is compared, not the record, because the lane has to reach the right set in the
  // file. Set A, which had nothing in it, must now be written with a start and an end tag around
  // the new lane.
  EXPECT_EQ(processPart(writeBpmn(model)),
            "  <bpmn:process id=\"P\" isExecutable=\"false\">\n"
            "    <bpmn:laneSet id=\"A\">\n"
            "      <bpmn:lane id=\"New\"></bpmn:lane>\n"
            "    </bpmn:laneSet>\n"
            "    <bpmn:laneSet id=\"B\">\n"
            "      <bpmn:lane id=\"L1\"></bpmn:lane>\n"
            "    </bpmn:laneSet>\n"
            "    <bpmn:task id=\"T\" />\n"
            "  </bpmn:process>\n");
}

}  // namespace
}  // namespace varno
