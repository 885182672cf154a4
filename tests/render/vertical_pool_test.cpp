// A file with a vertical pool (isHorizontal="false") beside a horizontal one: read, drawn, saved
// and edited without turning either of them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/lanes.h"
#include "editor/model/bpmn_reader.h"
#include "editor/model/container_orientation.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/visibility.h"

namespace varno {
namespace {

// Pool_V stands upright: a 30 deep name band along its top, lanes A and B side by side below
// it, one task in each. Pool_H lies beside it the usual way, band on the left.
constexpr const char* kMixedPools = R"(<?xml version="1.0" encoding="UTF-8"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI"
    xmlns:dc="http://www.omg.org/spec/DD/20100524/DC"
    xmlns:di="http://www.omg.org/spec/DD/20100524/DI"
    id="Defs" targetNamespace="http://example.com/vertical">
  <collaboration id="Collab">
    <participant id="Pool_V" name="Vertical pool" processRef="Process_V"/>
    <participant id="Pool_H" name="Horizontal pool" processRef="Process_H"/>
  </collaboration>
  <process id="Process_V">
    <laneSet id="LaneSet_V">
      <lane id="Lane_A" name="Lane A"><flowNodeRef>Task_A</flowNodeRef></lane>
      <lane id="Lane_B" name="Lane B"><flowNodeRef>Task_B</flowNodeRef></lane>
    </laneSet>
    <task id="Task_A" name="Task A"/>
    <task id="Task_B" name="Task B"/>
    <sequenceFlow id="Flow_AB" sourceRef="Task_A" targetRef="Task_B"/>
  </process>
  <process id="Process_H">
    <laneSet id="LaneSet_H">
      <lane id="Lane_H1" name="Lane H1"><flowNodeRef>Task_H</flowNodeRef></lane>
      <lane id="Lane_H2" name="Lane H2"/>
    </laneSet>
    <task id="Task_H" name="Task H"/>
  </process>
  <bpmndi:BPMNDiagram id="Diagram">
    <bpmndi:BPMNPlane id="Plane" bpmnElement="Collab">
      <bpmndi:BPMNShape id="Pool_V_gui" bpmnElement="Pool_V" isHorizontal="false">
        <dc:Bounds x="100" y="50" width="400" height="500"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_A_gui" bpmnElement="Lane_A" isHorizontal="false">
        <dc:Bounds x="100" y="80" width="200" height="470"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_B_gui" bpmnElement="Lane_B" isHorizontal="false">
        <dc:Bounds x="300" y="80" width="200" height="470"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Task_A_gui" bpmnElement="Task_A">
        <dc:Bounds x="150" y="150" width="100" height="80"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Task_B_gui" bpmnElement="Task_B">
        <dc:Bounds x="350" y="350" width="100" height="80"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Pool_H_gui" bpmnElement="Pool_H" isHorizontal="true">
        <dc:Bounds x="600" y="50" width="600" height="250"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_H1_gui" bpmnElement="Lane_H1" isHorizontal="true">
        <dc:Bounds x="630" y="50" width="570" height="125"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Lane_H2_gui" bpmnElement="Lane_H2" isHorizontal="true">
        <dc:Bounds x="630" y="175" width="570" height="125"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Task_H_gui" bpmnElement="Task_H">
        <dc:Bounds x="700" y="70" width="100" height="80"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="Flow_AB_gui" bpmnElement="Flow_AB">
        <di:waypoint x="250" y="190"/>
        <di:waypoint x="400" y="190"/>
        <di:waypoint x="400" y="350"/>
      </bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</definitions>
)";

struct ReadBounds {
  const char* id;
  Bounds bounds;
  bool vertical;
};

// Every shape of kMixedPools as the file states it.
constexpr ReadBounds kAsRead[] = {
    {"Pool_V", {100, 50, 400, 500}, true},   {"Lane_A", {100, 80, 200, 470}, true},
    {"Lane_B", {300, 80, 200, 470}, true},   {"Task_A", {150, 150, 100, 80}, false},
    {"Task_B", {350, 350, 100, 80}, false},  {"Pool_H", {600, 50, 600, 250}, false},
    {"Lane_H1", {630, 50, 570, 125}, false}, {"Lane_H2", {630, 175, 570, 125}, false},
    {"Task_H", {700, 70, 100, 80}, false},
};

void expectAsRead(const DiagramModel& model) {
  for (const ReadBounds& expected : kAsRead) {
    SCOPED_TRACE(expected.id);
    const ElementRecord* e = model.element(expected.id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->bounds, expected.bounds);
    EXPECT_EQ(isVerticalContainer(*e), expected.vertical);
  }
}

TEST(VerticalPool, ImportKeepsEveryBoundAndEachPoolsAxis) {
  const DiagramModel model = readBpmn(kMixedPools);
  expectAsRead(model);
  // The flow between the lanes keeps the route the file gave it.
  EXPECT_EQ(model.flow("Flow_AB")->waypoints, (Waypoints{{250, 190}, {400, 190}, {400, 350}}));
}

TEST(VerticalPool, SavedShapesKeepTheirBoundsAndAxis) {
  DiagramModel model = readBpmn(kMixedPools);
  const std::string saved = exportBpmn(model);
  // Read back without any layout: what the writer wrote, as it wrote it.
  expectAsRead(readBpmnDocument(saved));
  // ...and once more through the editor's import, which leaves it as it is.
  expectAsRead(readBpmn(saved));
}

// A number attribute of a drawn node; NaN when it is missing.
double number(const SceneNode& node, std::string_view name) {
  return node.numberAttribute(name).value_or(std::nan(""));
}

TEST(VerticalPool, NameBandOnTopWithUprightText) {
  const DiagramModel model = readBpmn(kMixedPools);
  const SceneNode root = renderDiagram(model, withViewOf(model, {}));

  struct Band {
    const char* id;
    const char* bandClass;
    Bounds band;     // the drawn band rectangle
    Point firstLine; // where its one label line is centred
  };
  // The pool's band is 34 deep (the default band); its lanes are drawn from below it.
  const Band bands[] = {
      {"Pool_V", "varno-bpmn-pool-label-band", {100, 50, 400, 34}, {300, 67}},
      {"Lane_A", "varno-bpmn-lane-label-band", {100, 84, 200, 34}, {200, 101}},
      {"Lane_B", "varno-bpmn-lane-label-band", {300, 84, 200, 34}, {400, 101}},
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.id);
    const SceneNode* node = findByElementId(root, b.id);
    ASSERT_NE(node, nullptr);
    const SceneNode* band = findByClass(*node, b.bandClass);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ((Bounds{number(*band, "x"), number(*band, "y"), number(*band, "width"), number(*band, "height")}),
              b.band);
    const SceneNode* wrap = findByClass(*node, "varno-bpmn-vertical-label-wrap");
    ASSERT_NE(wrap, nullptr);
    EXPECT_FALSE(wrap->attribute("transform").has_value()) << "the name is not turned";
    ASSERT_EQ(wrap->children.size(), 1u);
    const SceneNode& line = wrap->children.front();
    EXPECT_EQ(line.text, model.element(b.id)->name);
    EXPECT_EQ((Point{number(line, "x"), number(line, "y")}), b.firstLine);
  }
  // The horizontal pool beside it keeps its band on the left and its turned name.
  const SceneNode& pool = *findByElementId(root, "Pool_H");
  const SceneNode& band = *findByClass(pool, "varno-bpmn-pool-label-band");
  EXPECT_EQ(band.numberAttribute("width"), 34);
  EXPECT_EQ(band.numberAttribute("height"), 250);
  EXPECT_TRUE(findByClass(pool, "varno-bpmn-vertical-label-wrap")->attribute("transform").has_value());
}

TEST(VerticalPool, AddingALanePlacesItBesideTheOthers) {
  DiagramModel model = readBpmn(kMixedPools);
  const ElementRecord* added = addLane(model, "Lane_B");
  ASSERT_NE(added, nullptr);
  const std::string id = added->id;
  EXPECT_TRUE(isVerticalContainer(*added));
  // Three lanes of 400 / 3 side by side below the pool's band, in the order A, B, new; each
  // task goes along with its lane. The pool keeps its bounds.
  const double third = 400.0 / 3;
  EXPECT_EQ(model.element("Lane_A")->bounds, (Bounds{100, 84, third, 466}));
  EXPECT_EQ(model.element("Lane_B")->bounds, (Bounds{100 + third, 84, third, 466}));
  EXPECT_EQ(model.element(id)->bounds, (Bounds{100 + 2 * third, 84, third, 466}));
  EXPECT_EQ(model.element("Task_A")->bounds, (Bounds{150, 154, 100, 80}));
  EXPECT_EQ(model.element("Task_B")->bounds, (Bounds{350 + ((100 + third) - 300), 354, 100, 80}));
  EXPECT_EQ(model.element("Pool_V")->bounds, (Bounds{100, 50, 400, 500}));
  // The horizontal pool is not touched, and the save writes the new lane upright too.
  EXPECT_EQ(model.element("Lane_H2")->bounds, (Bounds{630, 175, 570, 125}));
  const DiagramModel reread = readBpmnDocument(exportBpmn(model));
  EXPECT_TRUE(isVerticalContainer(*reread.element(id)));
  const Bounds& written = reread.element(id)->bounds;  // rounded to two decimals
  EXPECT_NEAR(written.x, 100 + 2 * third, 0.005);
  EXPECT_NEAR(written.width, third, 0.005);
  EXPECT_EQ(written.height, 466);
}

}  // namespace
}  // namespace varno
