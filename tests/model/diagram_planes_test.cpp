/*
 * Follows shapes and edges of files with one or two diagrams through reading, adding elements and
 * saving, and checks that each stays on the plane it belongs to. Most tests look from two sides:
 * PlaneLookup answers for the model, while diagramBlocks and blockDrawing search the saved text
 * for the diagram that really holds the shape. Saved text is often read and written once more, to
 * show that a second save changes nothing. The last test covers a model that was never read from a
 * file.
 */
#include "editor/model/diagram_planes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/bpmn_reader.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/construction.h"
#include "tests/model/two_plane_fixture.h"

namespace varno {
namespace {

using testing::twoPlaneDocument;

// The BPMNDiagram blocks of a written document, in order.
std::vector<std::string> diagramBlocks(const std::string& xml) {
  std::vector<std::string> blocks;
  const std::string endTag = "</bpmndi:BPMNDiagram>";
  for (std::size_t at = xml.find("<bpmndi:BPMNDiagram"); at != std::string::npos;
       at = xml.find("<bpmndi:BPMNDiagram", at + 1)) {
    // A missing end tag gives npos, and adding the tag's length to that would wrap round to a
    // small number; the block then runs to the end of the text instead.
    const std::size_t end = xml.find(endTag, at);
    blocks.push_back(xml.substr(at, end == std::string::npos ? std::string::npos : end + endTag.size() - at));
  }
  return blocks;
}

// The index of the only diagram block that draws the element or flow, or -1 when none or several do.
int blockDrawing(const std::vector<std::string>& blocks, const std::string& id) {
  int found = -1;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    // The closing quote is part of the search, so "Flow_1" does not match an id such as "Flow_10".
    const std::string bpmnElement = "bpmnElement=\"" + id + "\"";
    for (std::size_t at = blocks[b].find(bpmnElement); at != std::string::npos;
         at = blocks[b].find(bpmnElement, at + 1)) {
      // rfind steps back to the start of the tag holding the attribute, and 17 is the length of
      // "<bpmndi:BPMNPlane". Without this skip Sub_1 would count twice, once for its shape in
      // block 0 and once as the bpmnElement of Inside_plane in block 1, and the answer would be
      // -1.
      if (blocks[b].compare(blocks[b].rfind('<', at), 17, "<bpmndi:BPMNPlane") == 0)
        continue;  // the plane's own
      // A second hit in the same block counts too, so a shape written twice into the right diagram
      // also fails.
      if (found != -1) return -1;
      found = static_cast<int>(b);
    }
  }
  return found;
}

// What one element or flow should give on both sides: the plane id the model reports, and the
// index of the diagram block in the saved file.
struct Drawn {
  const char* id;
  const char* plane;
  int block;
};
// Sub_1 itself is drawn on the main plane; only what is inside it belongs to Inside_plane.
constexpr Drawn kTwoPlaneDrawing[] = {
    {"Start_1", "Main_plane", 0},     {"Sub_1", "Main_plane", 0},       {"End_1", "Main_plane", 0},
    {"Flow_1", "Main_plane", 0},      {"Flow_2", "Main_plane", 0},      {"InnerStart", "Inside_plane", 1},
    {"InnerTask", "Inside_plane", 1}, {"InnerFlow", "Inside_plane", 1},
};

// The plane of the element or flow with this id.
std::string planeOfId(const DiagramModel& model, const std::string& id) {
  // Built afresh on each call, so elements created since the last call are taken into account. An
  // unknown id gives "missing", which cannot be confused with the empty name of an unnamed plane.
  const PlaneLookup planes(model);
  if (const ElementRecord* e = model.element(id)) return std::string(planes.planeOf(*e));
  if (const FlowRecord* f = model.flow(id)) return std::string(planes.planeOf(*f));
  return "missing";
}

TEST(DiagramPlanes, ReadingKeepsEveryDiagramAndThePlaneOfEachShapeAndEdge) {
  const DiagramModel model = readBpmnDocument(twoPlaneDocument());
  // Must stop the test on failure, since both entries are indexed below.
  ASSERT_EQ(model.planes.size(), 2u);
  EXPECT_EQ(model.planes[0].diagramId, "Main");
  EXPECT_EQ(model.planes[0].diagramAttrs.get("name"), "Main diagram");
  EXPECT_EQ(model.planes[0].id, "Main_plane");
  EXPECT_EQ(model.planes[0].bpmnElement, "Process_1");
  EXPECT_EQ(model.planes[1].diagramId, "Inside");
  EXPECT_EQ(model.planes[1].id, "Inside_plane");
  EXPECT_EQ(model.planes[1].bpmnElement, "Sub_1");
  EXPECT_EQ(model.planes[1].attrs.get("ext:zoom"), "2");
  // diagramContent holds what stands in the diagram beside its plane, here the label style.
  ASSERT_EQ(model.planes[1].diagramContent.size(), 1u);
  EXPECT_EQ(model.planes[1].diagramContent[0].name, "bpmndi:BPMNLabelStyle");

  for (const Drawn& d : kTwoPlaneDrawing) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(planeOfId(model, d.id), d.plane);
  }
  // Shapes of the inside keep their own places, even where they overlap the main diagram.
  EXPECT_EQ(model.element("InnerStart")->bounds, (Bounds{90, 300, 36, 36}));
  const PlaneLookup planes(model);
  EXPECT_EQ(planes.mainPlane(), "Main_plane");
  // The content plane is the one whose bpmnElement is the element itself. Inside_plane names
  // Sub_1, so Sub_1 has one, while InnerTask is named by no plane and gives null.
  ASSERT_NE(planes.contentPlane(*model.element("Sub_1")), nullptr);
  EXPECT_EQ(planes.contentPlane(*model.element("Sub_1"))->id, "Inside_plane");
  EXPECT_EQ(planes.contentPlane(*model.element("InnerTask")), nullptr);
  EXPECT_TRUE(planes.hidesChildren(*model.element("Sub_1")));
  // An empty id asks for the top level; any other id asks for the view drilled into that element.
  EXPECT_EQ(planes.planeInView(""), "Main_plane");
  EXPECT_EQ(planes.planeInView("Sub_1"), "Inside_plane");
}

TEST(DiagramPlanes, SavingWritesEveryDiagramWithItsOwnShapesAndEdgesAndSavesAgainUnchanged) {
  const DiagramModel model = readBpmnDocument(twoPlaneDocument());
  const std::string written = writeBpmn(model);
  const std::vector<std::string> blocks = diagramBlocks(written);
  ASSERT_EQ(blocks.size(), 2u) << written;
  // A position of 0 means the block begins with exactly this text, which pins the attribute order
  // and the indentation as well.
  EXPECT_EQ(blocks[0].find("<bpmndi:BPMNDiagram id=\"Main\" name=\"Main diagram\">\n"
                           "    <bpmndi:BPMNPlane id=\"Main_plane\" bpmnElement=\"Process_1\">\n"),
            0u)
      << blocks[0];
  EXPECT_EQ(
      blocks[1].find("<bpmndi:BPMNDiagram id=\"Inside\" name=\"Check\">\n"
                     "    <bpmndi:BPMNPlane id=\"Inside_plane\" bpmnElement=\"Sub_1\" ext:zoom=\"2\">\n"),
      0u)
      << blocks[1];
  // The label style stays in its diagram, after the plane.
  EXPECT_GT(blocks[1].find("<bpmndi:BPMNLabelStyle id=\"Style_1\">"), blocks[1].find("</bpmndi:BPMNPlane>"));
  // If the style were missing, find would give npos, which is also greater than the end of the
  // plane, so the font inside it is looked for separately.
  EXPECT_NE(blocks[1].find("<dc:Font name=\"Arial\" size=\"11\" />"), std::string::npos) << blocks[1];
  for (const Drawn& d : kTwoPlaneDrawing) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(blockDrawing(blocks, d.id), d.block);
  }

  const DiagramModel again = readBpmnDocument(written);
  // Compares the whole plane records, including their attributes and the content beside the plane.
  EXPECT_EQ(again.planes, model.planes);
  for (const Drawn& d : kTwoPlaneDrawing) EXPECT_EQ(planeOfId(again, d.id), d.plane) << d.id;
  EXPECT_EQ(writeBpmn(again), written);
}

TEST(DiagramPlanes, ElementsMadeInsideACollapsedSubprocessGoToItsPlane) {
  DiagramModel model = readBpmnDocument(twoPlaneDocument());
  ElementDescriptor inside;
  inside.type = "endEvent";
  inside.parentSubprocessId = "Sub_1";
  inside.bounds = Bounds{400, 300, 36, 36};
  // Only the id is kept, so no reference to a record is held across the next createElementRecord
  // call.
  const std::string innerEnd = createElementRecord(model, inside).id;
  ElementDescriptor outside;
  outside.type = "task";
  outside.bounds = Bounds{700, 80, 100, 80};
  const std::string topTask = createElementRecord(model, outside).id;

  // The descriptors name no plane. The first element gets its plane from its parent Sub_1, and the
  // second, without a parent, goes to the main one.
  EXPECT_EQ(planeOfId(model, innerEnd), "Inside_plane");
  EXPECT_EQ(planeOfId(model, topTask), "Main_plane");
  const std::vector<std::string> blocks = diagramBlocks(writeBpmn(model));
  EXPECT_EQ(blockDrawing(blocks, innerEnd), 1);
  EXPECT_EQ(blockDrawing(blocks, topTask), 0);
}

// The fixture gives one diagram here, with Sub_1 expanded in it. With nothing to tell apart, the
// elements carry an empty planeId, and the diagram and plane ids are replaced by the writer's own
// while name="Main diagram" is kept.
TEST(DiagramPlanes, ALoneDiagramTakesTheWritersIdsAndKeepsItsOtherAttributes) {
  const DiagramModel model = readBpmnDocument(twoPlaneDocument(R"(isExpanded="true")", false));
  ASSERT_EQ(model.planes.size(), 1u);
  for (const ElementRecord& e : model.elements) EXPECT_EQ(e.planeId, "") << e.id;
  const std::string written = writeBpmn(model);
  const std::vector<std::string> blocks = diagramBlocks(written);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].find("<bpmndi:BPMNDiagram id=\"BPMNDiagram_Varno\" name=\"Main diagram\">\n"
                           "    <bpmndi:BPMNPlane id=\"BPMNPlane_Varno\" bpmnElement=\"Process_1\">\n"),
            0u)
      << blocks[0];
  // The inner elements share block 0 with their subprocess, as there is no second diagram for
  // them.
  for (const char* id : {"Start_1", "Sub_1", "InnerStart", "InnerTask", "InnerFlow"})
    EXPECT_EQ(blockDrawing(blocks, id), 0) << id;
  EXPECT_EQ(writeBpmn(readBpmnDocument(written)), written);
}

// A call activity calling a second process that has a diagram of its own, after the main one.
constexpr std::string_view kCalledProcessDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Defs_2" targetNamespace="urn:test">
  <bpmn:process id="Main_process"><bpmn:callActivity id="Call_1" calledElement="Called_process"/></bpmn:process>
  <bpmn:process id="Called_process"><bpmn:task id="Called_task"/></bpmn:process>
  <bpmndi:BPMNDiagram id="D1"><bpmndi:BPMNPlane id="P1" bpmnElement="Main_process">
    <bpmndi:BPMNShape id="Call_1_s" bpmnElement="Call_1"><dc:Bounds x="100" y="100" width="100" height="80"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
  <bpmndi:BPMNDiagram id="D2"><bpmndi:BPMNPlane id="P2" bpmnElement="Called_process">
    <bpmndi:BPMNShape id="Called_task_s" bpmnElement="Called_task"><dc:Bounds x="100" y="100" width="100" height="80"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

TEST(DiagramPlanes, TheMainPlaneIsTheFirstDrawingAProcessAndACallActivityOpensTheCalledOne) {
  const DiagramModel model = readBpmnDocument(kCalledProcessDocument);
  const PlaneLookup planes(model);
  EXPECT_EQ(planes.mainPlane(), "P1");
  EXPECT_EQ(planeOfId(model, "Call_1"), "P1");
  EXPECT_EQ(planeOfId(model, "Called_task"), "P2");
  // The way to the plane goes through the called process: Call_1 has calledElement
  // "Called_process", and P2 is the plane that draws that process.
  ASSERT_NE(planes.contentPlane(*model.element("Call_1")), nullptr);
  EXPECT_EQ(planes.contentPlane(*model.element("Call_1"))->id, "P2");
  // Not a subprocess: nothing of the call activity's is hidden at the top level.
  EXPECT_EQ(planes.planeInView("Call_1"), "P2");
  const std::vector<std::string> blocks = diagramBlocks(writeBpmn(model));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blockDrawing(blocks, "Call_1"), 0);
  EXPECT_EQ(blockDrawing(blocks, "Called_task"), 1);
}

// The parent id names a call activity, which holds no elements of its own. The new element
// therefore has to be written into Called_process, not into Main_process where the call stands.
TEST(DiagramPlanes, AnElementMadeInsideACallActivityJoinsTheCalledProcessAndItsDiagram) {
  DiagramModel model = readBpmnDocument(kCalledProcessDocument);
  ElementDescriptor inside;
  inside.type = "endEvent";
  inside.parentSubprocessId = "Call_1";  // made while drilled into the call activity
  inside.bounds = Bounds{300, 120, 36, 36};
  const std::string made = createElementRecord(model, inside).id;
  EXPECT_EQ(planeOfId(model, made), "P2");

  const std::string written = writeBpmn(model);
  const std::size_t called = written.find("<bpmn:process id=\"Called_process\"");
  ASSERT_NE(called, std::string::npos);
  // The element must lie between the start tag of Called_process and the first end tag after it.
  // Searching for that end tag from called onwards skips the one that closes Main_process. An
  // element that was not written gives npos and fails the upper bound.
  const std::size_t element = written.find("<bpmn:endEvent id=\"" + made + "\"");
  EXPECT_GT(element, called);
  EXPECT_LT(element, written.find("</bpmn:process>", called));
  EXPECT_EQ(blockDrawing(diagramBlocks(written), made), 1);
  EXPECT_EQ(planeOfId(readBpmnDocument(written), made), "P2");
}

// The empty plane name is a valid answer here, not an error: the main plane and the plane of the
// task are both "", so they still agree.
TEST(DiagramPlanes, AModelWithoutPlanesDrawsEverythingOnOneUnnamedPlane) {
  DiagramModel model;
  ElementDescriptor task;
  task.type = "task";
  const ElementRecord& made = createElementRecord(model, task);
  const PlaneLookup planes(model);
  EXPECT_EQ(planes.mainPlane(), "");
  EXPECT_EQ(planes.planeOf(made), "");
  EXPECT_EQ(planes.contentPlane(made), nullptr);
  // Saving still writes one diagram, although the model lists no planes.
  EXPECT_EQ(diagramBlocks(writeBpmn(model)).size(), 1u);
}

}  // namespace
}  // namespace varno
