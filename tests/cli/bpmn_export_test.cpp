/*
 * Checks the export step that sits between the model and the BPMN writer: it routes flows that
 * have no waypoints and then writes the text. One test takes a new document through reading and
 * writing and compares the complete output; the other compares the plain writer, the export on a
 * copy and the routing in place on the same small model. Together they require that saving again
 * changes nothing.
 */
#include "editor/geometry/bpmn_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "editor/geometry/bpmn_import.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/construction.h"
#include "editor/model/import_checks.h"
#include "editor/model/new_document.h"

namespace varno {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(BpmnExport, NewDocumentReadBackWritesTheEmptyForm) {
  const std::string fresh = newDocumentXml();
  ASSERT_NO_THROW(checkBeforeImport(fresh));
  // The identifiers differ from document to document, so they are taken from the fresh text and
  // put into the expected one. [^]* is used because a dot doesn't match line breaks in this regex
  // syntax.
  std::smatch ids;
  ASSERT_TRUE(std::regex_search(
      fresh, ids, std::regex("id=\"(Definitions_[0-9a-f_]+)\"[^]*id=\"(Process_[0-9a-f_]+)\"")));
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<bpmn:definitions xmlns:bpmn=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" "
      "xmlns:di=\"http://www.omg.org/spec/DD/20100524/DI\" xmlns:varno=\"https://varno.dev/bpmn/extensions\" "
      "id=\"" +
      ids[1].str() +
      "\" targetNamespace=\"https://varno.dev/bpmn\">\n"
      "  <bpmn:collaboration id=\"Collaboration_Varno\">\n"
      "\n"
      "  </bpmn:collaboration>\n"
      "  <bpmn:process id=\"" +
      ids[2].str() +
      "\" isExecutable=\"false\">\n"
      "\n"
      "  </bpmn:process>\n"
      "  <bpmndi:BPMNDiagram id=\"BPMNDiagram_Varno\">\n"
      "    <bpmndi:BPMNPlane id=\"BPMNPlane_Varno\" bpmnElement=\"" +
      ids[2].str() +
      "\">\n"
      "\n"
      "    </bpmndi:BPMNPlane>\n"
      "  </bpmndi:BPMNDiagram>\n"
      "</bpmn:definitions>\n";
  const std::string saved = exportBpmn(readBpmn(fresh));
  EXPECT_EQ(saved, expected);
  EXPECT_NO_THROW(checkBeforeImport(saved));
  // Reading the saved text and exporting it once more must give the same bytes, or a file would
  // change with each save.
  EXPECT_EQ(exportBpmn(readBpmn(saved)), saved);
}

// Two tasks of 100 by 80 on one line, A at x 100 and B at x 400, with two flows that have no
// waypoints.
DiagramModel twoTasksWithAnUnroutedFlow() {
  DiagramModel model;
  for (const char* id : {"A", "B"}) {
    ElementDescriptor d;
    d.id = id;
    d.bounds = Bounds{id[0] == 'A' ? 100.0 : 400.0, 100, 100, 80};
    createElementRecord(model, d);
  }
  createFlowRecord(model, "A", "B", "sequenceFlow", FlowDescriptor{std::string("Flow_1"), {}, {}}, {});
  createFlowRecord(model, "A", "B", "sequenceFlow", FlowDescriptor{std::string("Flow_2"), {}, {}}, {});
  // Changed after creation, so the record is built between existing ends and only then loses its
  // target.
  model.flow("Flow_2")->targetRef = "Gone";  // an end that does not exist cannot be routed
  return model;
}

TEST(BpmnExport, RoutesFlowsWithoutWaypointsBeforeWriting) {
  const DiagramModel model = twoTasksWithAnUnroutedFlow();
  const std::string plain = writeBpmn(model);
  // The writer alone leaves out the edge of a flow without waypoints, so the edges expected below
  // can come only from the routing.
  EXPECT_THAT(plain, Not(HasSubstr("BPMNEdge")));

  const std::string exported = exportBpmn(model);
  // The straight route leaves A at its right side, 100 + 100 = 200, enters B at its left side,
  // 400, and runs at half height, 100 + 80 / 2 = 140.
  EXPECT_THAT(exported, HasSubstr("<bpmndi:BPMNEdge id=\"Flow_1_di\" bpmnElement=\"Flow_1\">\n"
                                  "        <di:waypoint x=\"200\" y=\"140\" />\n"
                                  "        <di:waypoint x=\"400\" y=\"140\" />\n"));
  EXPECT_THAT(exported, Not(HasSubstr("Flow_2_di")));
  EXPECT_TRUE(model.flow("Flow_1")->waypoints.empty()) << "the given model is left as it was";
  EXPECT_TRUE(hasUnroutedFlows(model));

  DiagramModel editable = twoTasksWithAnUnroutedFlow();
  // This variant keeps the waypoints in the model it is given, so its text must equal the export's
  // while the model changes.
  EXPECT_EQ(routeAndWriteBpmn(editable), exported);
  EXPECT_EQ(editable.flow("Flow_1")->waypoints.size(), 2u);
  // Flow_2 still has no waypoints, but with its target gone it doesn't count as waiting for a
  // route.
  EXPECT_FALSE(hasUnroutedFlows(editable));
  EXPECT_EQ(exportBpmn(editable), exported);
}

}  // namespace
}  // namespace varno
