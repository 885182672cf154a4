/*
 * Checks how BPMN XML becomes a DiagramModel: reading the text, placing elements the file does not
 * draw, linking lanes, and routing flows that have no waypoints. The first tests build small
 * documents with two string helpers and compare exact coordinates. Some go through readBpmn and
 * expect the finished model, while others call readBpmnDocument and then run one later step by
 * hand. The fixture tests read real files and compare the model, or its saved text, with what
 * separate expat passes find. They skip themselves when the fixture folder is absent.
 */
#include "editor/geometry/bpmn_import.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/geometry/bpmn_export.h"
#include "editor/model/categories.h"
#include "editor/model/import_checks.h"
#include "routing_test_support.h"
#include "tests/model/two_plane_fixture.h"

namespace varno {
namespace {

// Wraps process XML and diagram XML in one definitions element with a single diagram. The plane is
// fixed to Process_1, so a test's process needs that id for the plane to refer to it. With the
// default argument the plane draws nothing, and all boxes have to come from layout. Both arguments
// are pasted in unescaped, so they must be well-formed and use prefixes declared here or in the
// fragment itself.
std::string document(std::string_view semantic, std::string_view plane = "") {
  return std::string(
             R"(<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="D">)") +
         std::string(semantic) + "<bpmndi:BPMNDiagram><bpmndi:BPMNPlane bpmnElement=\"Process_1\">" +
         std::string(plane) + "</bpmndi:BPMNPlane></bpmndi:BPMNDiagram></bpmn:definitions>";
}

// The stream's default format writes 600.0 as 600 and keeps six significant digits, which holds
// the whole-number coordinates used here without loss.
std::string shape(std::string_view element, double x, double y, double width, double height) {
  std::ostringstream out;
  out << "<bpmndi:BPMNShape bpmnElement=\"" << element << "\"><dc:Bounds x=\"" << x << "\" y=\"" << y
      << "\" width=\"" << width << "\" height=\"" << height << "\"/></bpmndi:BPMNShape>";
  return out.str();
}

// Text that is not XML must still come back without an exception, so a caller cannot use readBpmn
// to find out whether its input is well-formed.
TEST(ReadBpmn, RefusesOnlyEmptyText) {
  EXPECT_THROW(readBpmn(""), ImportError);
  EXPECT_NO_THROW(readBpmn("not xml"));
}

// Lanes the file drew stay where it drew them, a gap between them included: saving must not
// move what another tool laid out.
TEST(ReadBpmn, KeepsDrawnLaneStacksAsTheFileDrewThem) {
  const DiagramModel model = readBpmn(document(
      R"(<bpmn:collaboration id="C"><bpmn:participant id="P" processRef="Process_1"/></bpmn:collaboration>
         <bpmn:process id="Process_1"><bpmn:laneSet>
           <bpmn:lane id="L1"/><bpmn:lane id="L2"><bpmn:flowNodeRef>T</bpmn:flowNodeRef></bpmn:lane>
         </bpmn:laneSet><bpmn:task id="T"/></bpmn:process>)",
      shape("P", 0, 0, 600, 220) + shape("L1", 30, 0, 570, 100) + shape("L2", 30, 120, 570, 80) +
          shape("T", 100, 140, 100, 50)));
  // L1 ends at y 100 and L2 starts at 120; L2 ends at 200 while the pool ends at 220. Closing
  // either gap of 20 would change at least one of the boxes compared here.
  EXPECT_EQ(model.element("L1")->bounds, (Bounds{30, 0, 570, 100}));
  EXPECT_EQ(model.element("L2")->bounds, (Bounds{30, 120, 570, 80}));
  EXPECT_EQ(model.element("T")->bounds, (Bounds{100, 140, 100, 50}));
  EXPECT_EQ(model.element("P")->bounds, (Bounds{0, 0, 600, 220}));
  EXPECT_EQ(model.element("L2")->parentPoolId, "P");
  EXPECT_EQ(model.element("T")->laneId, "L2");
}

// Tasks A and B stand at the same height, so a routed flow is one straight segment: from A's right
// edge at 100 + 100 = 200 to B's left edge at 400, with y at 50 + 80 / 2 = 90. An edge element
// without waypoints is treated like having no edge at all.
TEST(ReadBpmn, RoutesOnlyFlowsWithoutWaypoints) {
  const DiagramModel model = readBpmn(document(
      R"(<bpmn:collaboration id="C"><bpmn:participant id="P1"/><bpmn:participant id="P2"/>
           <bpmn:messageFlow id="M" sourceRef="P1" targetRef="P2"/></bpmn:collaboration>
         <bpmn:process id="Process_1"><bpmn:task id="A"/><bpmn:task id="B"/>
           <bpmn:sequenceFlow id="NoEdge" sourceRef="A" targetRef="B"/>
           <bpmn:sequenceFlow id="EmptyEdge" sourceRef="A" targetRef="B"/>
           <bpmn:sequenceFlow id="OnePoint" sourceRef="A" targetRef="B"/>
           <bpmn:sequenceFlow id="Dangling" sourceRef="A" targetRef="Nowhere"/></bpmn:process>)",
      shape("P1", 0, 0, 600, 200) + shape("P2", 0, 400, 600, 200) + shape("A", 100, 50, 100, 80) +
          shape("B", 400, 50, 100, 80) + R"(<bpmndi:BPMNEdge bpmnElement="EmptyEdge"/>
          <bpmndi:BPMNEdge bpmnElement="OnePoint"><di:waypoint x="7" y="8"/></bpmndi:BPMNEdge>)"));
  EXPECT_EQ(model.flow("NoEdge")->waypoints, (Waypoints{{200, 90}, {400, 90}}));
  EXPECT_EQ(model.flow("EmptyEdge")->waypoints, (Waypoints{{200, 90}, {400, 90}}));
  // One waypoint cannot draw a line, yet it came from the file, so routing must leave it alone.
  EXPECT_EQ(model.flow("OnePoint")->waypoints, (Waypoints{{7, 8}}));
  // With no target element there is nothing to route to. The flow still stays in the model and
  // keeps its unresolved reference.
  EXPECT_TRUE(model.flow("Dangling")->waypoints.empty());
  EXPECT_EQ(model.flow("Dangling")->targetRef, "Nowhere");
  // Message flows stand 12 off both shapes.
  EXPECT_EQ(model.flow("M")->waypoints, (Waypoints{{300, 212}, {300, 388}}));
}

// Columns start at x 160 and are 190 apart; rows start at y 130 and are 120 apart. S, A, B and E
// take columns 0 to 3 by their distance from S. U1 and U2 have no flows, so their index decides
// instead: 4 / 4 and 5 / 4 both give column 1, where they fill the rows below A.
TEST(LayoutMissingShapes, PlacesNodesInColumnsBySequenceFlowDistance) {
  // Model order of the laid-out elements: S (0), E (1), A (2), B (3), U1 (4), U2 (5).
  const DiagramModel model = readBpmn(document(
      R"(<bpmn:process id="Process_1"><bpmn:startEvent id="S"/><bpmn:task id="A"/><bpmn:task id="B"/>
           <bpmn:task id="U1"/><bpmn:task id="U2"/><bpmn:endEvent id="E"/>
           <bpmn:sequenceFlow id="F1" sourceRef="S" targetRef="A"/><bpmn:sequenceFlow id="F2" sourceRef="A" targetRef="B"/>
           <bpmn:sequenceFlow id="F3" sourceRef="B" targetRef="E"/></bpmn:process>
         <bpmn:collaboration id="C"><bpmn:participant id="P"/></bpmn:collaboration>)"));
  struct Case {
    std::string id;
    Bounds bounds;
  };
  const Case cases[] = {
      {"S", {160, 130, 36, 36}},   {"A", {350, 130, 120, 80}},         {"U1", {350, 250, 120, 80}},
      {"U2", {350, 370, 120, 80}}, {"B", {540, 130, 120, 80}},         {"E", {730, 130, 36, 36}},
      {"P", {40, 40, 1100, 110}},  {"Process_1", {150, 120, 120, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(model.element(c.id)->bounds, c.bounds);
  }
  // S is 36 wide and high at (160, 130), so its right edge is at 196 and its mid-height at 148.
  // Routing has to run after layout, or the flow would start from a box not yet placed.
  EXPECT_EQ(model.flow("F1")->waypoints.front(), (Point{196, 148}));
}

// T1 is drawn, so it keeps its box and takes no row: T2 lands in row 1 at y 250, not in row 2. T1
// still uses up an index, which is why T4 has index 4 and opens column 1; without T1 in the count
// it would have index 3 and stay in column 0. T1 ends at y 15, and 60 below that is still above
// 130, so the first row does not move.
TEST(LayoutMissingShapes, LeavesShapedElementsWhereTheyAreButCountsThem) {
  DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:process id="Process_1"><bpmn:task id="T0"/><bpmn:task id="T1"/><bpmn:task id="T2"/>
           <bpmn:task id="T3"/><bpmn:task id="T4"/><bpmn:textAnnotation id="N"/>
           <bpmn:laneSet><bpmn:lane id="L"/></bpmn:laneSet></bpmn:process>)",
      shape("T1", 5, 5, 10, 10)));
  layoutMissingShapes(model);
  EXPECT_EQ(model.element("T0")->bounds, (Bounds{160, 130, 120, 80}));
  EXPECT_EQ(model.element("T1")->bounds, (Bounds{5, 5, 10, 10}));
  EXPECT_EQ(model.element("T2")->bounds, (Bounds{160, 250, 120, 80}));
  EXPECT_EQ(model.element("T4")->bounds, (Bounds{350, 130, 120, 80}));  // index 4: column 1
  EXPECT_EQ(model.element("N")->bounds, (Bounds{350, 250, 170, 72}));
  // Lanes are not placed on the node grid; L gets the default box for its type.
  EXPECT_EQ(model.element("L")->bounds, defaultBounds("lane", 0));
}

TEST(LayoutMissingShapes, WhatADrawnDiagramLeavesUndrawnGoesBelowIt) {
  // A called process the file does not draw must not land on the drawn tasks.
  DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:process id="Process_1"><bpmn:task id="Drawn"/><bpmn:task id="Undrawn"/></bpmn:process>)",
      shape("Drawn", 100, 100, 300, 300)));
  layoutMissingShapes(model);
  EXPECT_EQ(model.element("Drawn")->bounds, (Bounds{100, 100, 300, 300}));
  // The drawing ends at 100 + 300 = 400, so the first row moves from 130 down to 460. The column
  // stays at x 160 because Undrawn has index 1.
  EXPECT_EQ(model.element("Undrawn")->bounds, (Bounds{160, 460, 120, 80}));  // 60 below the drawing
}

// S1 and S2 have no incoming flow, so both are at distance 0 and share column 0, with S2 one row
// of 120 below S1. C would be in column 3 at x 730 if the longer way through A and B counted. The
// association F5 would pull B from column 2 into column 1 if it were followed like a sequence
// flow.
TEST(LayoutMissingShapes, GivesEachNodeItsShortestDistance) {
  DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:process id="Process_1"><bpmn:startEvent id="S1"/><bpmn:startEvent id="S2"/>
           <bpmn:task id="A"/><bpmn:task id="B"/><bpmn:task id="C"/>
           <bpmn:sequenceFlow id="F1" sourceRef="S1" targetRef="A"/><bpmn:sequenceFlow id="F2" sourceRef="A" targetRef="B"/>
           <bpmn:sequenceFlow id="F3" sourceRef="B" targetRef="C"/><bpmn:sequenceFlow id="F4" sourceRef="S2" targetRef="C"/>
           <bpmn:association id="F5" sourceRef="S2" targetRef="B"/></bpmn:process>)"));
  layoutMissingShapes(model);
  EXPECT_EQ(model.element("S2")->bounds.x, 160);
  EXPECT_EQ(model.element("S2")->bounds.y, 250);
  EXPECT_EQ(model.element("C")->bounds.x, 350);  // one step from S2, three from S1
  EXPECT_EQ(model.element("B")->bounds.x, 540);  // associations do not count
}

// Flat and UnderTask name their parent through the parentLaneRef attribute instead of being nested
// in a childLaneSet. Flat lies below Parent, at y 300 to 310 against 0 to 300, so its box cannot
// be what relates the two. UnderTask names a task, and no link may come of that.
TEST(LinkLanes, RelatesLanesToParentsPoolsAndNodes) {
  DiagramModel model = readBpmnDocument(document(
      R"(<bpmn:collaboration id="C"><bpmn:participant id="Big"/><bpmn:participant id="Small"/></bpmn:collaboration>
         <bpmn:process id="Process_1"><bpmn:laneSet>
           <bpmn:lane id="Parent"><bpmn:flowNodeRef>A</bpmn:flowNodeRef><bpmn:flowNodeRef>B</bpmn:flowNodeRef>
             <bpmn:childLaneSet><bpmn:lane id="Child1"><bpmn:flowNodeRef>A</bpmn:flowNodeRef></bpmn:lane>
               <bpmn:lane id="Child2"><bpmn:flowNodeRef>B</bpmn:flowNodeRef></bpmn:lane></bpmn:childLaneSet></bpmn:lane>
           <bpmn:lane id="Astray"><bpmn:flowNodeRef>D</bpmn:flowNodeRef></bpmn:lane>
           <bpmn:lane id="Flat" varno:parentLaneRef="Parent" xmlns:varno="urn:v"/>
           <bpmn:lane id="UnderTask" varno:parentLaneRef="A" xmlns:varno="urn:v"/>
         </bpmn:laneSet><bpmn:task id="A"/><bpmn:task id="B"/><bpmn:task id="D"/></bpmn:process>)",
      shape("Big", 0, 0, 2000, 1000) + shape("Small", 0, 0, 1000, 300) + shape("Parent", 30, 0, 970, 300) +
          shape("Child1", 60, 0, 940, 150) + shape("Child2", 60, 150, 940, 150) +
          shape("Flat", 60, 300, 940, 10) + shape("Astray", 5000, 5000, 100, 100)));
  linkLanes(model);
  EXPECT_EQ(model.element("Parent")->childLaneRefs, (std::vector<std::string>{"Child1", "Child2", "Flat"}));
  EXPECT_EQ(model.element("Parent")->parentPoolId, "Small");  // the smaller of the two pools holding it
  // Child1 lies inside both pools, but a nested lane is left without a pool id; the pool is found
  // through its parent lane.
  EXPECT_EQ(model.element("Child1")->parentPoolId, std::nullopt);
  // A lane outside both pools gets no pool id but still owns the nodes it lists, as the check on D
  // shows.
  EXPECT_EQ(model.element("Astray")->parentPoolId, std::nullopt);
  EXPECT_TRUE(model.element("A")->childLaneRefs.empty());  // only lanes hold child lanes
  EXPECT_EQ(model.element("A")->laneId, "Child1");         // the innermost listing lane
  EXPECT_EQ(model.element("B")->laneId, "Child2");
  EXPECT_EQ(model.element("D")->laneId, "Astray");
  // A second run must not append to the links of the first, or Parent would list its three
  // children twice and hold six.
  linkLanes(model);
  EXPECT_EQ(model.element("Parent")->childLaneRefs.size(), 3u);
}

// ---- Real files ----

// Distinct ids of the file's elements by kind, counted independently of the reader.
struct FileCounts {
  std::set<std::string> elementIds, flowIds, shapedIds;
  // Elements without an id cannot be told apart by a set, so they are counted one by one.
  int elementsWithoutId = 0;
  // True between the start and end of a BPMNShape, so that the Bounds of an edge's label is not
  // taken for that of a shape.
  bool inShape = false;
  // Kept between callbacks because the reference is an attribute of the shape, while Bounds
  // arrives later as an element inside it.
  std::string shapeElement;
};

// The parsers here are created without namespace handling, so names arrive as written, such as
// bpmn:task, and this cuts that to task. The view points into the given name and is valid only as
// long as that string is.
std::string_view localName(const char* name) {
  std::string_view n(name);
  const auto colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// An array's length is part of its type, so N lets one function take lists of any length.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view type) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

// Expat passes attributes as a flat array of name, value, name, value, ended by a null name. Names
// are compared whole, so a prefixed attribute such as x:id is not taken for id. An element without
// an id adds to elementsWithoutId, whereas a flow without one is not counted.
void XMLCALL countStart(void* data, const char* name, const char** atts) {
  auto& counts = *static_cast<FileCounts*>(data);
  std::string id, bpmnElement;
  for (const char** a = atts; a[0]; a += 2) {
    if (std::string_view(a[0]) == "id") id = a[1];
    if (std::string_view(a[0]) == "bpmnElement") bpmnElement = a[1];
  }
  const std::string_view local = localName(name);
  if (listed(containerTypes, local) || listed(shapeTypes, local)) {
    if (id.empty())
      ++counts.elementsWithoutId;
    else
      counts.elementIds.insert(id);
  }
  if (listed(flowTypes, local) && !id.empty()) counts.flowIds.insert(id);
  if (local == "BPMNShape") {
    counts.inShape = true;
    counts.shapeElement = bpmnElement;
  }
  // A shape counts as drawing its element once a Bounds turns up inside it; a shape without one,
  // or without a bpmnElement, adds nothing.
  if (local == "Bounds" && counts.inShape && !counts.shapeElement.empty())
    counts.shapedIds.insert(counts.shapeElement);
}

void XMLCALL countEnd(void* data, const char* name) {
  if (localName(name) == "BPMNShape") static_cast<FileCounts*>(data)->inShape = false;
}

// The handlers write into counts through the user-data pointer, so it has to live until XML_Parse
// returns. XML_TRUE marks the text as the last piece, which makes a document that is cut short an
// error.
FileCounts countFile(const std::string& text) {
  FileCounts counts;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &counts);
  XML_SetElementHandler(parser, countStart, countEnd);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  EXPECT_TRUE(ok);
  return counts;
}

TEST(ReadBpmnFixtures, ImportsEveryInterchangeFile) {
  const std::filesystem::path folder = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures" / "miwg";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no BPMN interchange fixtures at " << folder;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".bpmn") files.push_back(entry.path());
  // Directory iteration has no fixed order, so sorting keeps the sequence of files the same from
  // run to run.
  std::sort(files.begin(), files.end());
  // A folder without .bpmn files has to fail here, because the loop below would otherwise pass
  // without checking anything.
  ASSERT_FALSE(files.empty());

  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    // Binary mode keeps line endings as they are in the file, so the reader gets its exact bytes
    // on platforms that would translate them.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NO_THROW(checkBeforeImport(text));
    const DiagramModel model = readBpmn(text, {.source = path.filename().string()});
    const FileCounts counts = countFile(text);

    // Every flow with an id once; every element id once, plus shapes drawing unknown elements.
    EXPECT_EQ(model.flows.size(), counts.flowIds.size());
    // Elements without an id are part of the sum, so the reader must keep them too. The next check
    // then needs them to have distinct ids in the model.
    EXPECT_GE(model.elements.size(), counts.elementIds.size() + counts.elementsWithoutId);
    EXPECT_EQ(model.elementsById.size(), model.elements.size());
    EXPECT_EQ(model.flowsById.size(), model.flows.size());
    std::set<std::string> expectedIds(counts.elementIds);
    expectedIds.insert(counts.shapedIds.begin(), counts.shapedIds.end());
    for (const std::string& id : expectedIds) EXPECT_TRUE(model.element(id)) << id;
    for (const std::string& id : counts.shapedIds) EXPECT_TRUE(model.element(id)->di) << id;
    EXPECT_GE(model.usedIds.size(), expectedIds.size());
    EXPECT_GT(model.elements.size(), 1u);

    for (const FlowRecord& flow : model.flows) {
      // A flow with a missing end may have an empty path, as the Dangling case above shows. With
      // both ends present it has to have been drawn or routed.
      const bool endsExist = model.element(flow.sourceRef) && model.element(flow.targetRef);
      if (endsExist) {
        EXPECT_FALSE(flow.waypoints.empty()) << flow.id;
      }
      // The count below has to be exactly 1, which catches a flow missing from its source's
      // outgoing list as well as one added twice. Flows with a parentActivityRef are not held to
      // it.
      if (!flow.parentActivityRef.empty()) continue;
      if (const ElementRecord* source = model.element(flow.sourceRef)) {
        EXPECT_EQ(std::count(source->outgoing.begin(), source->outgoing.end(), flow.id), 1) << flow.id;
      }
    }
    for (const ElementRecord& e : model.elements) {
      EXPECT_EQ(e.category, categoryOf(e.type)) << e.id;
      // A set drops repeats, so equal sizes mean that no lane is listed twice.
      const std::set<std::string> refs(e.laneRefs.begin(), e.laneRefs.end());
      EXPECT_EQ(refs.size(), e.laneRefs.size()) << e.id;
    }
  }
}

TEST(ReadBpmn, PoolsWithoutAShapeArePlacedByWhatTheMainDiagramDraws) {
  // The subprocess's inside, drawn on a diagram of its own lower down than the main diagram,
  // neither widens the pool of its process nor pushes an empty pool down.
  std::string text = testing::twoPlaneDocument();
  const std::string process = "<bpmn:process id=\"Process_1\"";
  // Puts a collaboration in front of the process and writes the matched tag back after it. If the
  // fixture no longer held that tag, find would return npos and replace would throw, so the test
  // cannot go on with unchanged text.
  text.replace(text.find(process), process.size(),
               "<bpmn:collaboration id=\"Collab_1\"><bpmn:participant id=\"Pool_1\" processRef=\"Process_1\"/>"
               "<bpmn:participant id=\"Pool_2\" name=\"Empty\"/></bpmn:collaboration>" +
                   process);
  const DiagramModel model = readBpmn(text);
  const Bounds& pool = model.element("Pool_1")->bounds;
  // The main diagram's shapes span y 40 to 200, and the pool adds 20 above and below. InnerTask
  // ends at 280 + 80 = 360, so counting the subprocess's diagram would put this pool's bottom at
  // 380 and Pool_2 at 400.
  EXPECT_DOUBLE_EQ(pool.y, 40 - 20);
  EXPECT_DOUBLE_EQ(pool.bottom(), 200 + 20);
  EXPECT_DOUBLE_EQ(model.element("Pool_2")->bounds.y, 200 + 40);  // below the main diagram's last shape
  EXPECT_EQ(model.element("InnerTask")->bounds, (Bounds{190, 280, 100, 80}));
}

// The elements and flows each diagram of a document draws, diagram by diagram.
using DrawnByDiagram = std::vector<std::set<std::string>>;

// A BPMNDiagram start opens a new set, and shapes and edges go into the newest one, so document
// order decides which diagram they belong to. The emptiness test has to come before back(), which
// is undefined on an empty vector.
void collectDrawn(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& drawn = *static_cast<DrawnByDiagram*>(data);
  std::string_view local(name);
  local = local.substr(local.find(':') == std::string_view::npos ? 0 : local.find(':') + 1);
  if (local == "BPMNDiagram") drawn.emplace_back();
  if ((local != "BPMNShape" && local != "BPMNEdge") || drawn.empty()) return;
  for (const XML_Char** a = attributes; *a; a += 2)
    if (std::string_view(a[0]) == "bpmnElement") drawn.back().insert(a[1]);
}

DrawnByDiagram drawnByDiagram(const std::string& text) {
  DrawnByDiagram drawn;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &drawn);
  // The end handler does nothing, because the next BPMNDiagram start is enough to tell diagrams
  // apart. The lambda captures nothing, so it converts to the plain function pointer expat takes.
  XML_SetElementHandler(parser, collectDrawn, [](void*, const XML_Char*) {});
  EXPECT_EQ(XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE), XML_STATUS_OK);
  XML_ParserFree(parser);
  return drawn;
}


// Diagrams are compared by position, so an element saved on the wrong diagram fails the test even
// when the totals match.
TEST(ReadBpmnFixtures, FilesWithSeveralDiagramsSaveEachDiagramWithWhatItDrew) {
  const std::filesystem::path folder = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures" / "miwg" / "reference";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no BPMN interchange fixtures at " << folder;
  struct Case {
    const char* file;
    std::size_t diagrams;
  };
  for (const Case& c : {Case{"C.4.0.bpmn", 4}, Case{"C.5.0.bpmn", 2}}) {
    SCOPED_TRACE(c.file);
    std::ifstream in(folder / c.file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DiagramModel model = readBpmn(text);
    ASSERT_EQ(model.planes.size(), c.diagrams);
    const std::string saved = exportBpmn(model);
    const DrawnByDiagram original = drawnByDiagram(text);
    const DrawnByDiagram written = drawnByDiagram(saved);
    // Stops on a count mismatch, since the next loop indexes both lists with the same d.
    ASSERT_EQ(written.size(), original.size());
    for (std::size_t d = 0; d < original.size(); ++d) EXPECT_EQ(written[d], original[d]) << "diagram " << d;
    for (std::size_t d = 0; d < model.planes.size(); ++d) {
      // The search text pins attribute order as well: id has to come directly after the tag name
      // and, for the plane, bpmnElement directly after id.
      const std::string start = "<bpmndi:BPMNDiagram id=\"" + model.planes[d].diagramId + "\"";
      EXPECT_NE(saved.find(start), std::string::npos) << start;
      EXPECT_NE(saved.find("<bpmndi:BPMNPlane id=\"" + model.planes[d].id + "\" bpmnElement=\"" +
                           model.planes[d].bpmnElement + "\""),
                std::string::npos);
    }
    // Reading the saved text and saving it again has to give identical text, so repeated saves do
    // not drift.
    EXPECT_EQ(exportBpmn(readBpmn(saved)), saved);
  }
}

}  // namespace
}  // namespace varno
