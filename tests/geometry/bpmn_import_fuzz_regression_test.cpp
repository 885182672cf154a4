// Inputs the round-trip fuzz target found a changing second save with, reduced to their cause:
// damaged files whose pools and lanes the import has to place and lay out itself.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace varno
