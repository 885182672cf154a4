// Vertical pools and lanes (isHorizontal="false"): their lanes stand side by side from left to
// right and every lane operation works along that axis, never restacking them downward.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/container_snap.h"
#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "lane_test_support.h"

namespace varno {
namespace {

using lane_testing::addTestLane;
using lane_testing::boundsOf;
using lane_testing::threeLanePool;
using testing_support::addShape;

Bounds mirrored(const Bounds& b) { return {b.y, b.x, b.height, b.width}; }

// The model mirrored about the diagonal with its pools and lanes marked vertical: the pool of
// threeLanePool becomes (0, 0, 300, 600) with a band of 34 along its top and lanes L1, L2, L3
// side by side, 100 wide each.
DiagramModel verticalCopy(DiagramModel model) {
  lane_support::transposeBounds(model);
  for (ElementRecord& e : model.elements) setVerticalContainer(e, true);
  return model;
}

// Every element of `vertical` lies where the same element of `horizontal` lies, mirrored.
void expectMirrorOf(const DiagramModel& horizontal, const DiagramModel& vertical) {
  ASSERT_EQ(horizontal.elements.size(), vertical.elements.size());
  for (const ElementRecord& e : horizontal.elements) {
    const ElementRecord* v = vertical.element(e.id);
    ASSERT_NE(v, nullptr) << e.id;
    EXPECT_EQ(v->bounds, mirrored(e.bounds)) << e.id;
  }
}

// An operation given as it reads on a horizontal pool; `vertical` says which copy it runs on,
// and the operation turns its own coordinates accordingly.
struct Operation {
  const char* label;
  std::function<void(DiagramModel&, bool vertical)> run;
};

Bounds turned(const Bounds& b, bool vertical) { return vertical ? mirrored(b) : b; }

ResizeRequest across(ResizeRequest r, bool vertical) {
  return vertical ? ResizeRequest{r.y, r.x, r.height, r.width} : r;
}

MovePlacement across(MovePlacement m, bool vertical) {
  return vertical ? MovePlacement{m.dy, m.dx, m.y, m.x} : m;
}

TEST(VerticalLanes, EveryLaneOperationWorksAlongTheVerticalAxis) {
  const Operation operations[] = {
      {"stack layout closes a gap",
       [](DiagramModel& m, bool v) {
         // L3 was drawn 20 beyond L2: it comes back and ends at the pool's far edge.
         Bounds& l3 = m.element("L3")->bounds;
         (v ? l3.x : l3.y) += 20;
         IdSet changed;
         layoutLaneStack(m, "P", changed);
       }},
      {"middle lane grows", [](DiagramModel& m, bool v) { resizeElement(m, "L2", across({.height = 140}, v)); }},
      {"last lane shrinks below its content",
       [](DiagramModel& m, bool v) { resizeElement(m, "L3", across({.height = 50}, v)); }},
      {"lane length syncs", [](DiagramModel& m, bool v) { resizeElement(m, "L1", across({.width = 800}, v)); }},
      {"pool resized", [](DiagramModel& m, bool v) { resizeElement(m, "P", across({.width = 900, .height = 150}, v)); }},
      {"lane dragged before the first", [](DiagramModel& m, bool v) { moveElement(m, "L2", across({.dy = -120}, v)); }},
      {"lane dragged back into the stack", [](DiagramModel& m, bool v) { moveElement(m, "L2", across({.dy = 30}, v)); }},
      {"lane added before the second", [](DiagramModel& m, bool) { addLane(m, "L2", "", "above"); }},
      {"lane added at the end", [](DiagramModel& m, bool) { addLane(m, "P"); }},
      {"lane split in three", [](DiagramModel& m, bool) { splitLane(m, "L2", 3); }},
      {"band widened", [](DiagramModel& m, bool) { setLabelBandWidth(m, "P", 60); }},
      {"pool appended", [](DiagramModel& m, bool) { appendPool(m, "P"); }},
      {"lane narrowed below the pool's content",
       [](DiagramModel& m, bool v) {
         addShape(m, "task", "far", turned({400, 130, 120, 40}, v));
         resizeElement(m, "L1", across({.width = 200}, v));
       }},
      {"child lanes follow the length of their parent",
       [](DiagramModel& m, bool v) {
         for (const auto& [id, bounds] : {std::pair{"C1", Bounds{68, 0, 532, 50}}, {"C2", Bounds{68, 50, 532, 50}}})
           setVerticalContainer(addTestLane(m, id, turned(bounds, v), "", "L1"), v);
         resizeElement(m, "L2", across({.width = 700}, v));
       }},
      {"lane shifted",
       [](DiagramModel& m, bool) {
         IdSet changed;
         shiftLane(m, "L3", 25, changed, {});
       }},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.label);
    DiagramModel horizontal = threeLanePool();
    DiagramModel vertical = verticalCopy(horizontal);
    op.run(horizontal, false);
    op.run(vertical, true);
    expectMirrorOf(horizontal, vertical);
  }
}

TEST(VerticalLanes, MiddleLaneWiderPushesTheLanesOnItsRight) {
  DiagramModel model = verticalCopy(threeLanePool());
  ASSERT_NE(resizeElement(model, "L2", {.width = 140}), nullptr);
  EXPECT_EQ(boundsOf(model, "L2"), (Bounds{100, 34, 140, 566}));
  EXPECT_EQ(boundsOf(model, "L3"), (Bounds{240, 34, 100, 566}));
  EXPECT_EQ(boundsOf(model, "T3").x, 260);  // its content goes along
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 340, 600}));
}

TEST(VerticalLanes, AddedSplitAndAppendedContainersAreVertical) {
  DiagramModel model = verticalCopy(threeLanePool());
  const ElementRecord* lane = addLane(model, "P", "Extra");
  ASSERT_NE(lane, nullptr);
  EXPECT_TRUE(isVerticalContainer(*lane));
  // Four lanes of 75 side by side below the band; the pool keeps its bounds.
  EXPECT_EQ(lane->bounds, (Bounds{225, 34, 75, 566}));
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 300, 600}));

  for (const std::string& id : splitLane(model, "L1", 2)) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(isVerticalContainer(*model.element(id)));
    EXPECT_EQ(boundsOf(model, id).y, 68);  // below L1's own band
  }
  const ElementRecord* pool = appendPool(model, "P");
  ASSERT_NE(pool, nullptr);
  EXPECT_TRUE(isVerticalContainer(*pool));
  EXPECT_EQ(pool->bounds, (Bounds{344, 0, 300, 600}));
}

TEST(VerticalLanes, MixedPoolsKeepTheirOwnAxis) {
  DiagramModel model;
  addShape(model, "participant", "H", {0, 0, 600, 220});
  addTestLane(model, "H1", {34, 0, 566, 100}, "H");
  addTestLane(model, "H2", {34, 120, 566, 80}, "H");
  addShape(model, "participant", "V", {700, 0, 220, 600});
  addTestLane(model, "V1", {700, 34, 100, 566}, "V");
  addTestLane(model, "V2", {820, 34, 80, 566}, "V");
  for (const char* id : {"V", "V1", "V2"}) setVerticalContainer(*model.element(id), true);
  IdSet changed;
  lane_support::layoutLaneStacks(model, {"H", "V"}, changed);
  // Each gap closes along the pool's own axis and the last lane reaches the far edge.
  EXPECT_EQ(boundsOf(model, "H2"), (Bounds{34, 100, 566, 120}));
  EXPECT_EQ(boundsOf(model, "V2"), (Bounds{800, 34, 120, 566}));
  EXPECT_EQ(boundsOf(model, "H"), (Bounds{0, 0, 600, 220}));
  EXPECT_EQ(boundsOf(model, "V"), (Bounds{700, 0, 220, 600}));
}

TEST(VerticalLanes, LaneTheFileDoesNotDrawStandsBesideTheDrawnOnes) {
  const DiagramModel model = readBpmn(R"(<?xml version="1.0" encoding="UTF-8"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI"
    xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="Defs" targetNamespace="urn:x">
  <collaboration id="C"><participant id="V" processRef="Proc"/></collaboration>
  <process id="Proc">
    <laneSet id="S"><lane id="Drawn"/><lane id="Undrawn"/></laneSet>
  </process>
  <bpmndi:BPMNDiagram id="D">
    <bpmndi:BPMNPlane id="Plane" bpmnElement="C">
      <bpmndi:BPMNShape id="V_di" bpmnElement="V" isHorizontal="false">
        <dc:Bounds x="100" y="50" width="400" height="500"/>
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Drawn_di" bpmnElement="Drawn" isHorizontal="false">
        <dc:Bounds x="100" y="80" width="200" height="470"/>
      </bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</definitions>)");
  // Right of the drawn lane below the band, then stretched to the pool's right edge.
  EXPECT_EQ(boundsOf(model, "Drawn"), (Bounds{100, 80, 200, 470}));
  EXPECT_EQ(boundsOf(model, "Undrawn"), (Bounds{300, 84, 200, 466}));
  EXPECT_TRUE(isVerticalContainer(*model.element("Undrawn")));
  EXPECT_EQ(boundsOf(model, "V"), (Bounds{100, 50, 400, 500}));
}

TEST(VerticalLanes, LaneReachingIntoTheTopBandIsDrawnBelowIt) {
  DiagramModel model = verticalCopy(threeLanePool());
  model.element("L1")->bounds = {0, 0, 100, 600};
  EXPECT_EQ(containerVisualBounds(model, *model.element("L1")), (Bounds{0, 34, 100, 566}));
  EXPECT_EQ(containerVisualBounds(model, *model.element("L2")), (Bounds{100, 34, 100, 566}));
}

TEST(VerticalLanes, OrientationIsReadFromTheDiagramShape) {
  struct Case {
    const char* type;
    const char* isHorizontal;  // nullptr: no attribute
    bool vertical;
  };
  const Case cases[] = {{"participant", "false", true}, {"lane", "false", true},  {"participant", "true", false},
                        {"lane", nullptr, false},        {"task", "false", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + (c.isHorizontal ? c.isHorizontal : "-"));
    ElementRecord e = testing_support::shape(c.type, {0, 0, 300, 600});
    e.di = DiShape{};
    if (c.isHorizontal) e.di->attrs.set("isHorizontal", c.isHorizontal);
    EXPECT_EQ(isVerticalContainer(e), c.vertical);
  }
  // Marking makes a shape when there is none; the band of a vertical container is clamped by
  // its height, not its width.
  ElementRecord pool = testing_support::shape("participant", {0, 0, 40, 600});
  setVerticalContainer(pool, true);
  ASSERT_TRUE(pool.di.has_value());
  EXPECT_EQ(*pool.di->attrs.find("isHorizontal"), "false");
  pool.labelWidth = 100;
  EXPECT_EQ(containerBandDepth(pool), 100);
  pool.bounds = {0, 0, 600, 40};
  EXPECT_EQ(containerBandDepth(pool), 24);
}

}  // namespace
}  // namespace varno
