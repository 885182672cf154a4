// Inputs the round-trip fuzz target found a changing second save with, reduced to their cause:
// damaged files whose pools and lanes the import has to place and lay out itself.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "editor/geometry/bpmn_import.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/import_checks.h"

namespace varno {
namespace {

// Reads a text as an import does and saves it.
std::string resave(std::string_view text) {
  ReadBpmnOptions options;
  options.checked = true;
  return writeBpmn(readBpmn(text, options));
}

void expectStableSaves(std::string_view input) {
  const std::string first = resave(input);
  const std::string second = resave(first);
  EXPECT_EQ(second, first);
  EXPECT_EQ(resave(second), second);
}

// A pool and two lanes without shapes, flow nodes without shapes, and a drawn pool above: laid out
// once, the second lane ended short of a data object that the layout of the saved file then made
// it hold, so every save grew the lane and its pool.
TEST(BpmnImportFuzzRegression, LanesGrownOverContentAreLaidOutUntilNothingMoves) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC">
  <process id="p">
    <laneSet><lane/><lane/></laneSet>
    <dataObject/>
    <endEvent/>
    <callActivity/>
    <callActivity/>
  </process>
  <collaboration>
    <participant id="q"/>
    <participant processRef="p"/>
  </collaboration>
  <bpmndi:BPMNDiagram>
    <bpmndi:BPMNPlane>
      <bpmndi:BPMNShape bpmnElement="q"><bpmndi:BPMNLabel><dc:Bounds/></bpmndi:BPMNLabel></bpmndi:BPMNShape>
      <bpmndi:BPMNShape bpmnElement="x"><dc:Bounds/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape bpmnElement="y"><bpmndi:BPMNLabel><dc:Bounds/></bpmndi:BPMNLabel></bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</definitions>)";
  expectStableSaves(kInput);
}

// Two pools of a damaged file overlap: the lane lies wholly in the large one, its middle also in
// the small one. The lane belongs to the pool that holds all of it; taking the smaller pool grew
// that pool over the lane on every save.
TEST(BpmnImportFuzzRegression, LaneBelongsToThePoolHoldingAllOfIt) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC">
  <collaboration id="c"><participant id="big"/><participant id="small"/></collaboration>
  <process id="p"><laneSet><lane id="L"/></laneSet></process>
  <bpmndi:BPMNDiagram>
    <bpmndi:BPMNPlane bpmnElement="c">
      <bpmndi:BPMNShape bpmnElement="big"><dc:Bounds x="0" y="0" width="600" height="300"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape bpmnElement="small"><dc:Bounds x="0" y="100" width="600" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape bpmnElement="L"><dc:Bounds x="30" y="20" width="570" height="260"/></bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel model = readBpmn(kInput, options);
  ASSERT_NE(model.element("L"), nullptr);
  EXPECT_EQ(model.element("L")->parentPoolId, std::optional<std::string>("big"));
  expectStableSaves(kInput);
}

// A shape named like a lane draws no element of the file, so a lane is made for it; the only
// process (here one the pool names but the file leaves out) gets it when saved, and its pool
// then took the lane in on the next reading only.
TEST(BpmnImportFuzzRegression, LaneMadeForAShapeBelongsToTheOnlyProcessAtOnce) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC">
  <collaboration><participant id="P" processRef="p"/></collaboration>
  <bpmndi:BPMNDiagram><bpmndi:BPMNPlane>
    <bpmndi:BPMNShape bpmnElement="SalesLane"><dc:Bounds x="0" y="0" width="100" height="80"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel model = readBpmn(kInput, options);
  ASSERT_NE(model.element("SalesLane"), nullptr);
  EXPECT_EQ(model.element("SalesLane")->parentPoolId, std::optional<std::string>("P"));
  expectStableSaves(kInput);
}

// Two lanes without shapes, each with lanes of its own, in a pool placed for them: the pool was
// lengthened for the last lane before that lane's own stack grew it, so the lane reached below
// the pool, and the next reading left it out of the pool.
TEST(BpmnImportFuzzRegression, PoolHoldsTheStackOfItsLastLane) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL">
  <collaboration><participant id="P"/></collaboration>
  <process id="p">
    <laneSet>
      <lane id="A"><childLaneSet><lane id="A1"/><lane id="A2"/><lane id="A3"/></childLaneSet></lane>
      <lane id="B"><childLaneSet><lane id="B1"/><lane id="B2"/></childLaneSet></lane>
    </laneSet>
  </process>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel model = readBpmn(kInput, options);
  for (const char* lane : {"A", "B"}) {
    ASSERT_NE(model.element(lane), nullptr) << lane;
    EXPECT_TRUE(model.element("P")->bounds.containsFully(model.element(lane)->bounds)) << lane;
  }
  EXPECT_TRUE(model.element("B")->bounds.containsFully(model.element("B2")->bounds));
  expectStableSaves(kInput);
}

// Two pools the file does not draw and that name no process, placed one below the other, and
// three lanes the first pool takes in: their stack lengthened that pool over the second, which
// then held the last lane whole and took it on the next reading.
TEST(BpmnImportFuzzRegression, StackedPoolsKeepApartWhenALaneStackLengthensOne) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL">
  <process id="p"><laneSet><lane id="L1"/><lane id="L2"/><lane id="L3"/></laneSet></process>
  <collaboration><participant id="Q"/><participant id="P"/></collaboration>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel model = readBpmn(kInput, options);
  const Bounds& q = model.element("Q")->bounds;
  const Bounds& p = model.element("P")->bounds;
  EXPECT_GT(p.y, q.bottom());
  for (const char* lane : {"L1", "L2", "L3"}) {
    EXPECT_EQ(model.element(lane)->parentPoolId, std::optional<std::string>("Q")) << lane;
    EXPECT_TRUE(q.containsFully(model.element(lane)->bounds)) << lane;
  }
  expectStableSaves(kInput);
}

// A stacked pool moved below one its lanes lengthened came to lie over shapes laid out for
// another process; its lane then grew over them on the next reading. The stacks are laid out
// again after a pool moves.
TEST(BpmnImportFuzzRegression, StackedPoolMovedOverContentIsLaidOutAgain) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL">
  <collaboration><participant id="A"/></collaboration>
  <collaboration><participant id="B" processRef="p"/></collaboration>
  <process id="q">
    <laneSet><lane id="L1"/><lane id="L2"/><lane id="L3"/></laneSet>
    <task id="t1"/><task id="t2"/><task id="t3"/><dataObjectReference id="d"/>
  </process>
  <process id="p"><laneSet><lane id="M"/></laneSet></process>
</definitions>)";
  expectStableSaves(kInput);
}

// A lane written in no process, with two processes in the file and a pool naming none drawn
// around it: saving puts it in the first process, whose pool took it on the next reading only.
TEST(BpmnImportFuzzRegression, LaneInNoProcessBelongsToThePoolItWillBeSavedIn) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL">
  <process id="p"/>
  <process id="q"/>
  <laneSet><lane id="L"/></laneSet>
  <collaboration><participant id="A"/><participant id="B" processRef="p"/></collaboration>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel model = readBpmn(kInput, options);
  ASSERT_NE(model.element("L"), nullptr);
  EXPECT_EQ(model.element("L")->parentPoolId, std::optional<std::string>("B"));
  expectStableSaves(kInput);
}

// Two pools name one process, and the file draws neither its lane nor the lane set's process.
// The lane was left at its default place above both pools and stretched down to the first one;
// saving merged two collaborations with one id and so wrote the pools in another order, and the
// next reading gave the lane to the other pool. The lane now lies in the first pool at once, and
// a drawn lane belongs to the pool of its process that it lies in, whatever order they come in.
TEST(BpmnImportFuzzRegression, LaneStaysWithThePoolItLiesInAmongPoolsOfOneProcess) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL">
  <collaboration id="c"><participant id="A"/></collaboration>
  <collaboration><participant id="B" processRef="p"/></collaboration>
  <collaboration id="c"><participant id="C" processRef="p"/></collaboration>
  <laneSet><lane id="L"/></laneSet>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel model = readBpmn(kInput, options);
  const ElementRecord* lane = model.element("L");
  const ElementRecord* pool = model.element("B");
  ASSERT_TRUE(lane && pool);
  EXPECT_EQ(lane->parentPoolId, std::optional<std::string>("B"));
  EXPECT_TRUE(pool->bounds.containsFully(lane->bounds));
  const DiagramModel again = readBpmn(resave(kInput), options);
  ASSERT_NE(again.element("L"), nullptr);
  EXPECT_EQ(again.element("L")->parentPoolId, std::optional<std::string>("B"));
  expectStableSaves(kInput);
}

// Two pools of one process placed over each other around what the process draws, and two lanes
// without shapes: laid out in the first pool, which grew to hold them, the upper lane then lay
// whole in the second, smaller pool too and went to it on the next reading, apart from the
// other lane. The lanes of a process stay together, in the pool that holds most of them.
TEST(BpmnImportFuzzRegression, LanesOfAProcessStayInOnePoolAmongOverlappingPools) {
  constexpr std::string_view kInput = R"(<?xml version="1.0"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC">
  <process id="p">
    <laneSet><lane id="L1"/><lane id="L2"/></laneSet>
    <dataObject id="q"/>
  </process>
  <collaboration><participant id="A" processRef="p"/><participant id="B" processRef="p"/></collaboration>
  <bpmndi:BPMNDiagram><bpmndi:BPMNPlane>
    <bpmndi:BPMNShape bpmnElement="q"><dc:Bounds x="0" y="0" width="100" height="80"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
</definitions>)";
  ReadBpmnOptions options;
  options.checked = true;
  const DiagramModel again = readBpmn(resave(kInput), options);
  for (const char* lane : {"L1", "L2"}) {
    ASSERT_NE(again.element(lane), nullptr);
    EXPECT_EQ(again.element(lane)->parentPoolId, std::optional<std::string>("A")) << lane;
  }
  expectStableSaves(kInput);
}

}  // namespace
}  // namespace varno
