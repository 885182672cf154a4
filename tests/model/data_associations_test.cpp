// Data associations are saved with exactly the sourceRef and targetRef children the file gave them;
// one made in the editor gets the reference away from its owner.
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
  // The cut is made at the first diagram element, matched with its two-space indent. When the text
  // has no such element, find gives npos and substr returns the whole text, so the helper also
  // works on output without diagrams.
  return written.substr(0, written.find("  <bpmndi:BPMNDiagram"));
}

// A process with a data object reference D, a data input I and output O of the task T, and the
// task's own content.
std::string document(std::string_view taskContent) {
  // The ids D, DO, I, O and T are what the cases refer to, so renaming one here means changing the
  // cases too. The input uses the default namespace without a prefix, while the expected texts
  // carry the bpmn: prefix that the writer adds.
  return "<definitions xmlns=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" id=\"d\" "
         "targetNamespace=\"t\">\n"
         "  <process id=\"P\"><dataObject id=\"DO\"/><dataObjectReference id=\"D\" dataObjectRef=\"DO\"/>"
         "<task id=\"T\"><ioSpecification><dataInput id=\"I\"/><dataOutput id=\"O\"/><inputSet/><outputSet/>"
         "</ioSpecification>" +
         std::string(taskContent) +
         "</task></process>\n"
         "</definitions>\n";
}

// The written association with this id, from its start tag to the end of its element.
std::string associationPart(const std::string& written, std::string_view id) {
  // The closing quote is part of the search, so "A" does not match a longer id that starts with A.
  // The first match wins, which is why a test's association id must not be used earlier in the
  // document.
  const std::size_t idAt = written.find("id=\"" + std::string(id) + "\"");
  if (idAt == std::string::npos) return "(missing)";
  // Stepping back to the line start keeps the indentation in the result, so the comparisons check
  // nesting depth as well.
  const std::size_t start = written.rfind('\n', idAt) + 1;
  const std::size_t selfClosing = written.find("/>\n", idAt);
  const std::size_t tagEnd = written.find(">\n", idAt);
  // The start tag closes itself only if the first "/>" at a line end and the first ">" at a line
  // end are the same bracket. For id="B" /> the slash sits one place before the bracket, so the
  // sum matches. For an open start tag, its own bracket comes first and any "/>" found belongs to
  // a later element.
  if (selfClosing != std::string::npos && selfClosing + 1 == tagEnd)
    return written.substr(start, tagEnd + 2 - start);
  // The element name stands between the line start and the id. A name found only after the id
  // belongs to another element, and a failed search gives npos, which is never below idAt, so both
  // fall through to the output name.
  const std::string_view name =
      written.find("dataInputAssociation", start) < idAt ? "dataInputAssociation" : "dataOutputAssociation";
  const std::string endTag = "</bpmn:" + std::string(name) + ">\n";
  const std::size_t end = written.find(endTag, idAt);
  return written.substr(start, end + endTag.size() - start);
}

// The views point at string literals, which live as long as the program, so nothing here needs to
// own its text.
struct Case {
  std::string_view what;
  std::string_view association;  // inside the task
  // Compared exactly, including the six-space indent and the final newline.
  std::string_view expected;     // as written
};

// The association checked in each case has the id A, because the loop looks up only that one.
const Case kCases[] = {
    {"an output association naming its own task as source keeps that source",
     "<dataOutputAssociation "
     "id=\"A\"><sourceRef>T</sourceRef><targetRef>D</targetRef></dataOutputAssociation>",
     "      <bpmn:dataOutputAssociation id=\"A\">\n"
     "        <bpmn:sourceRef>T</bpmn:sourceRef>\n"
     "        <bpmn:targetRef>D</bpmn:targetRef>\n"
     "      </bpmn:dataOutputAssociation>\n"},
    {"an input association naming its own task as target keeps that target",
     "<dataInputAssociation id=\"A\"><sourceRef>D</sourceRef><targetRef>T</targetRef></dataInputAssociation>",
     "      <bpmn:dataInputAssociation id=\"A\">\n"
     "        <bpmn:sourceRef>D</bpmn:sourceRef>\n"
     "        <bpmn:targetRef>T</bpmn:targetRef>\n"
     "      </bpmn:dataInputAssociation>\n"},
    {"an input association to a data input keeps both ends",
     "<dataInputAssociation id=\"A\"><sourceRef>D</sourceRef><targetRef>I</targetRef></dataInputAssociation>",
     "      <bpmn:dataInputAssociation id=\"A\">\n"
     "        <bpmn:sourceRef>D</bpmn:sourceRef>\n"
     "        <bpmn:targetRef>I</bpmn:targetRef>\n"
     "      </bpmn:dataInputAssociation>\n"},
    {"an association without ends gains none",
     "<dataInputAssociation id=\"A\"/><dataOutputAssociation id=\"B\"/>",
     "      <bpmn:dataInputAssociation id=\"A\" />\n"},
    {"an output association with only a target gains no source",
     "<dataOutputAssociation id=\"A\"><targetRef>D</targetRef></dataOutputAssociation>",
     "      <bpmn:dataOutputAssociation id=\"A\">\n"
     "        <bpmn:targetRef>D</bpmn:targetRef>\n"
     "      </bpmn:dataOutputAssociation>\n"},
    {"an input association with only a target (a data input) gains no source",
     "<dataInputAssociation "
     "id=\"A\"><targetRef>I</targetRef><assignment><from>1</from><to>2</to></assignment>"
     "</dataInputAssociation>",
     "      <bpmn:dataInputAssociation id=\"A\">\n"
     "        <bpmn:targetRef>I</bpmn:targetRef>\n"
     "        <bpmn:assignment>\n"
     "          <bpmn:from>1</bpmn:from>\n"
     "          <bpmn:to>2</bpmn:to>\n"
     "        </bpmn:assignment>\n"
     "      </bpmn:dataInputAssociation>\n"},
    {"several sources stay, with the other children where they stood",
     "<dataInputAssociation id=\"A\"><documentation>Both</documentation><sourceRef>D</sourceRef>"
     "<sourceRef>DO</sourceRef><targetRef>I</targetRef><transformation>x</transformation></"
     "dataInputAssociation>",
     "      <bpmn:dataInputAssociation id=\"A\">\n"
     "        <bpmn:documentation>Both</bpmn:documentation>\n"
     "        <bpmn:sourceRef>D</bpmn:sourceRef>\n"
     "        <bpmn:sourceRef>DO</bpmn:sourceRef>\n"
     "        <bpmn:targetRef>I</bpmn:targetRef>\n"
     "        <bpmn:transformation>x</bpmn:transformation>\n"
     "      </bpmn:dataInputAssociation>\n"},
};

TEST(DataAssociations, SavingWritesTheEndsTheFileGaveAndNoOthers) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string first = writeBpmn(readBpmnDocument(document(c.association)));
    EXPECT_EQ(associationPart(first, "A"), c.expected) << first;
    // Reading the saved text back and saving it again must change nothing before the diagrams, so
    // an end added or lost on the second pass fails here.
    EXPECT_EQ(semanticPart(writeBpmn(readBpmnDocument(first))), semanticPart(first));
  }
  // The table checks only A, so the empty output association B gets its own check.
  const std::string both = writeBpmn(
      readBpmnDocument(document("<dataInputAssociation id=\"A\"/><dataOutputAssociation id=\"B\"/>")));
  EXPECT_EQ(associationPart(both, "B"), "      <bpmn:dataOutputAssociation id=\"B\" />\n");

  // The ends the editor draws are still the data and the owner.
  const DiagramModel model = readBpmnDocument(
      document("<dataOutputAssociation "
               "id=\"A\"><sourceRef>T</sourceRef><targetRef>D</targetRef></dataOutputAssociation>"
               "<dataInputAssociation "
               "id=\"B\"><sourceRef>D</sourceRef><targetRef>I</targetRef></dataInputAssociation>"));
  // An assertion rather than an expectation, because the lines below dereference the result.
  ASSERT_NE(model.flow("A"), nullptr);
  EXPECT_EQ(model.flow("A")->sourceRef, "T");
  EXPECT_EQ(model.flow("A")->targetRef, "D");
  EXPECT_EQ(model.flow("A")->parentActivityRef, "T");
  EXPECT_EQ(model.flow("B")->sourceRef, "D");
  EXPECT_EQ(model.flow("B")->targetRef, "T");
}

// Associations made in the editor name the data they read or write: an input its source, an
// output its target.
TEST(DataAssociations, MadeAssociationsNameTheEndAwayFromTheirOwner) {
  DiagramModel model = readBpmnDocument(document(""));
  // The id is set explicitly so that the written element can be found again by name.
  ASSERT_NE(createFlowRecord(model, "D", "T", "dataInputAssociation", {.id = std::string("In")}, {}),
            nullptr);
  ASSERT_NE(createFlowRecord(model, "T", "D", "dataOutputAssociation", {.id = std::string("Out")}, {}),
            nullptr);
  const std::string first = writeBpmn(model);
  // The flow runs from D to T, but only D is written, since T already encloses the element. This
  // differs from an association read from a file, where a targetRef naming T is kept.
  EXPECT_EQ(associationPart(first, "In"),
            "      <bpmn:dataInputAssociation id=\"In\">\n"
            "        <bpmn:sourceRef>D</bpmn:sourceRef>\n"
            "      </bpmn:dataInputAssociation>\n");
  EXPECT_EQ(associationPart(first, "Out"),
            "      <bpmn:dataOutputAssociation id=\"Out\">\n"
            "        <bpmn:targetRef>D</bpmn:targetRef>\n"
            "      </bpmn:dataOutputAssociation>\n");
  // After reloading, the association has one reference in its file, and saving must not add the
  // owner as the second.
  EXPECT_EQ(semanticPart(writeBpmn(readBpmnDocument(first))), semanticPart(first));
}

}  // namespace
}  // namespace varno
