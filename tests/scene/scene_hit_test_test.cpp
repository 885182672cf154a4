/*
 * Checks which drawn node a pointer position lands on, and what that means for the editor: an
 * element, a flow, a tool or blank canvas. Most tests build the same small diagram and ask about
 * points chosen just inside or just outside an outline. The answer depends on painting order, on
 * the real outline instead of its box, and on paint that refuses the pointer. Stroke widths are in
 * screen pixels, so each question also carries the number of scene units per pixel. The one-off
 * functions and the prebuilt index must agree.
 */
#include "editor/scene/scene_hit_test.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/render/icons.h"
#include "editor/render/theme.h"

namespace varno {
namespace {

const Theme& theme() { return screenTheme(); }

SceneNode elementNode(std::string_view id, std::string_view category) {
  SceneNode node = makeGroup("varno-bpmn-element");
  node.addClass("varno-bpmn-" + std::string(category));
  node.setAttribute("data-element-id", id);
  return node;
}

// The label paint refuses the pointer, so a point on the text falls through to whatever is drawn
// beneath it.
SceneNode label(Point at, std::string_view text) {
  SceneNode node = makeText(at, text);
  node.paint = theme().partPaint(ThemePart::ShapeLabel);
  return node;
}

// A pool with band (0,0 600x300), a standalone pool (0,400 400x150), a lane, a flow, tasks,
// an event, a gateway, a group box and a handle in the tools layer.
SceneNode sampleScene() {
  SceneNode root("svg");
  // Layers are appended in painting order, and the later one wins a hit. Each layer is filled
  // before root gets its next child, so the reference is no longer needed if append moves earlier
  // children.
  SceneNode& pools = root.append(makeGroup("varno-bpmn-layer varno-bpmn-pools"));
  {
    SceneNode pool = elementNode("Pool_1", "pool");
    pool.append(makeRect({0, 0, 600, 300}, 2)).paint = theme().partPaint(ThemePart::PoolBody);
    SceneNode& band = pool.append(makeRect({0, 0, 34, 300}));
    band.addClass("varno-bpmn-pool-label-band");
    band.paint = theme().partPaint(ThemePart::PoolLabelBand);
    pool.append(label({17, 150}, "Pool"));
    pools.append(std::move(pool));

    // This pool has a centred label and no band. That difference decides the blank canvas test:
    // its body counts as the element itself, while the body of Pool_1 counts as background.
    SceneNode standalone = elementNode("Pool_2", "pool");
    standalone.append(makeRect({0, 400, 400, 150}, 2)).paint = theme().partPaint(ThemePart::PoolBody);
    standalone.append(label({200, 475}, "Partner")).addClass("varno-bpmn-pool-center-label");
    pools.append(std::move(standalone));
  }
  SceneNode& lanes = root.append(makeGroup("varno-bpmn-layer varno-bpmn-lanes"));
  {
    // The lane covers only the upper half of Pool_1, from y 0 to 150. Points above 150 that miss
    // every shape answer Lane_1, and points below it answer Pool_1.
    SceneNode lane = elementNode("Lane_1", "lane");
    lane.append(makeRect({34, 0, 566, 150})).paint = theme().partPaint(ThemePart::LaneBody);
    SceneNode& band = lane.append(makeRect({34, 0, 30, 150}));
    band.addClass("varno-bpmn-lane-label-band");
    band.paint = theme().partPaint(ThemePart::LaneLabelBand);
    lanes.append(std::move(lane));
  }
  SceneNode& edges = root.append(makeGroup("varno-bpmn-layer varno-bpmn-edges"));
  {
    // A flow is the same line drawn twice: a wide stroke that catches the pointer, then the thin
    // visible line. The id sits on the group, so a hit on either path names the flow.
    SceneNode flow = makeGroup("varno-bpmn-flow varno-bpmn-flow-sequenceFlow");
    flow.setAttribute("data-element-id", "Flow_1");
    const std::string d = "M 100 200 L 500 200";
    SceneNode& hit = flow.append(makePath(d));
    hit.addClass("varno-bpmn-flow-hit");
    hit.paint = theme().partPaint(ThemePart::FlowHitPath);
    flow.append(makePath(d)).paint = theme().partPaint(ThemePart::SequenceLine);
    edges.append(std::move(flow));
  }
  SceneNode& shapes = root.append(makeGroup("varno-bpmn-layer varno-bpmn-shapes"));
  {
    SceneNode task = elementNode("Task_1", "activity");
    task.append(makeRect({200, 160, 100, 80}, 8)).paint = theme().partPaint(ThemePart::ShapeBody);
    // The icon's group is told to refuse the pointer after it is appended, so a press at (212,
    // 172) reaches the task body below.
    task.append(
            createVarnoIconGroup("userTaskMarker", {"varno-bpmn-task-marker", iconPlacement(205, 165, 20)}))
        .paint.pointerEvents = PointerEvents::None;
    task.append(label({250, 200}, "Check"));
    shapes.append(std::move(task));

    SceneNode over = elementNode("Task_2", "activity");  // later, so on top of Task_1
    over.append(makeRect({260, 180, 100, 80}, 8)).paint = theme().partPaint(ThemePart::ShapeBody);
    shapes.append(std::move(over));

    SceneNode event = elementNode("Event_1", "event");
    event.append(makeCircle({450, 80}, 17)).paint = theme().partPaint(ThemePart::ShapeBody);
    shapes.append(std::move(event));

    SceneNode gateway = elementNode("Gateway_1", "gateway");
    gateway.append(makePolygon({{525, 55}, {550, 80}, {525, 105}, {500, 80}})).paint =
        theme().partPaint(ThemePart::ShapeBody);
    shapes.append(std::move(gateway));

    SceneNode group = elementNode("Group_1", "group");
    group.append(makeRect({80, 20, 100, 100}, 6)).paint = theme().partPaint(ThemePart::GroupBox);
    shapes.append(std::move(group));

    SceneNode hidden = elementNode("Hidden_1", "activity");
    hidden.setAttribute("display", "none");
    hidden.append(makeRect({450, 150, 40, 40})).paint = theme().partPaint(ThemePart::ShapeBody);
    shapes.append(std::move(hidden));
  }
  // This circle lies on the end of the flow at (500, 200). Being in the last layer, it must win
  // there and report the tools kind.
  SceneNode& tools = root.append(makeGroup("varno-bpmn-layer varno-bpmn-tools"));
  tools.append(makeCircle({500, 200}, 5)).paint = theme().partPaint(ThemePart::ShapeBody);
  return root;
}

TEST(SceneHitTest, TopmostDrawnNodeDecides) {
  const SceneNode scene = sampleScene();
  struct Case {
    const char* what;
    Point at;
    std::string_view element;
    std::string_view flow;
  };
  // The corner cases are inside the bounding box but outside the shape. (435, 65) is about 21.2
  // from the event's centre, beyond its radius of 17. (503, 58) is 22 off the gateway's centre
  // both ways, and 22 + 22 exceeds its half diagonal of 25. (200.5, 160.5) is about 10.6 from the
  // centre of the task's corner arc, whose radius is 8.
  const Case cases[] = {
      {"task alone", {210, 230}, "Task_1", ""},
      {"overlap: the later task", {280, 200}, "Task_2", ""},
      {"marker and label take no pointer", {212, 172}, "Task_1", ""},
      {"task covers the flow", {230, 200}, "Task_1", ""},
      {"flow line", {150, 200}, "", "Flow_1"},
      {"flow over the pool body", {400, 205}, "", "Flow_1"},
      {"event circle", {460, 90}, "Event_1", ""},
      {"corner of the event's box is outside the circle", {435, 65}, "Lane_1", ""},
      {"gateway", {525, 60}, "Gateway_1", ""},
      {"corner of the gateway's box is outside the diamond", {503, 58}, "Lane_1", ""},
      {"rounded corner of a task", {200.5, 160.5}, "Pool_1", ""},
      {"inside an unfilled group box", {130, 70}, "Lane_1", ""},
      {"group outline", {80.3, 70}, "Group_1", ""},
      {"a hidden node is skipped", {470, 170}, "Pool_1", ""},
      {"pool label band under its label", {17, 150}, "Pool_1", ""},
      {"nothing drawn", {700, 700}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(targetElementIdAt(scene, c.at, 1), c.element);
    EXPECT_EQ(targetFlowIdAt(scene, c.at, 1), c.flow);
  }
}

TEST(SceneHitTest, AnIndexBuiltOnceAnswersEveryQuestion) {
  const SceneNode scene = sampleScene();
  // The expected size counts two primitives each for Pool_1, Lane_1 and the flow, one each for
  // Pool_2, the two tasks, the event, the gateway and the group, and one for the handle: 6 + 6 + 1
  // = 13. A new hittable node in the sample scene changes it.
  const SceneHitIndex index(scene);
  // Labels, markers, hidden nodes and definitions never take the pointer and are left out.
  EXPECT_EQ(index.size(), 13u);
  // The points at y 211 and 213 sit on either side of the flow's catch limit, which is 12 units
  // from y 200 at one unit per pixel, so they exercise the index where its answer changes with
  // zoom.
  const Point points[] = {{210, 230}, {280, 200}, {150, 200}, {150, 211}, {150, 213},
                          {10, 100},  {300, 500}, {500, 200}, {80.3, 70}, {700, 700}};
  for (double unitsPerPixel : {0.5, 1.0, 2.0}) {
    for (Point p : points) {
      SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " at " << unitsPerPixel);
      const SceneTarget fromIndex = index.targetAt(p, unitsPerPixel);
      const SceneTarget oneOff = sceneTargetAt(scene, p, unitsPerPixel);
      EXPECT_EQ(fromIndex.kind, oneOff.kind);
      EXPECT_EQ(fromIndex.id, oneOff.id);
      EXPECT_EQ(fromIndex.primitive, oneOff.primitive);
      EXPECT_EQ(fromIndex.blankCanvas, oneOff.blankCanvas);
    }
  }
  // The point is 13 units from the line. Half of 24 pixels is 12 units at the first scale and 24
  // at the second.
  EXPECT_EQ(index.targetFlowIdAt({150, 213}, 1), "");
  EXPECT_EQ(index.targetFlowIdAt({150, 213}, 2), "Flow_1");
}

TEST(SceneHitTest, FlowHitPathIsTwentyFourScreenPixelsWideAtAnyZoom) {
  SceneNode root("svg");
  SceneNode flow = makeGroup("varno-bpmn-flow");
  flow.setAttribute("data-element-id", "Flow_1");
  flow.append(makePath("M 0 0 L 100 0 Q 110 0 110 10 L 110 100")).paint =
      theme().partPaint(ThemePart::FlowHitPath);
  root.append(std::move(flow));
  struct Case {
    double unitsPerPixel;
    Point at;
    bool hit;
  };
  // The limit is 12 pixels times the units per pixel: 12, 24 or 6 units from the line. The points
  // with x above 120 are measured from the vertical run at x = 110. The last two lie before the
  // start of the path, and show that the line's cap reaches just as far beyond its end.
  const Case cases[] = {
      {1, {50, 11.9}, true},   {1, {50, -11.9}, true}, {1, {50, 12.5}, false}, {1, {122.5, 60}, false},
      {1, {121.5, 60}, true},  {2, {50, 23.5}, true},  {2, {50, 24.5}, false}, {0.5, {50, 5.9}, true},
      {0.5, {50, 6.2}, false}, {1, {-11, 0}, true},    {1, {-12.5, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unitsPerPixel << " units/px at " << c.at.x << "," << c.at.y);
    EXPECT_EQ(targetFlowIdAt(root, c.at, c.unitsPerPixel), c.hit ? "Flow_1" : "");
  }
}

TEST(SceneHitTest, BlankCanvas) {
  const SceneNode scene = sampleScene();
  struct Case {
    const char* what;
    Point at;
    bool blank;
    SceneTargetKind kind;
  };
  // Blank does not mean that nothing was hit. The body of a banded pool and the body of a lane are
  // blank but still report the Element kind, so callers must not derive one answer from the other.
  const Case cases[] = {
      {"no element at all", {700, 700}, true, SceneTargetKind::None},
      {"pool body beside the lane", {300, 280}, true, SceneTargetKind::Element},
      {"lane body", {400, 100}, true, SceneTargetKind::Element},
      {"pool label band", {10, 100}, false, SceneTargetKind::Element},
      {"lane label band", {50, 100}, false, SceneTargetKind::Element},
      {"standalone pool body", {300, 500}, false, SceneTargetKind::Element},
      {"standalone pool body under its centre label", {200, 475}, false, SceneTargetKind::Element},
      {"flow", {150, 200}, false, SceneTargetKind::Flow},
      {"task", {210, 230}, false, SceneTargetKind::Element},
      {"handle in the tools layer", {500, 200}, false, SceneTargetKind::Tools},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SceneTarget target = sceneTargetAt(scene, c.at, 1);
    EXPECT_EQ(target.blankCanvas, c.blank);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(isBlankCanvasAt(scene, c.at, 1), c.blank);
  }
  // In edit mode the standalone pool's body carries the drag-surface class; a pool with a band
  // whose body carried it would not be blank either.
  SceneNode marked = sampleScene();
  // This relies on the body being the first child appended to Pool_1 in the sample scene. At (300,
  // 280) no lane, task or flow is in the way, so the class alone changes the answer.
  findByElementId(marked, "Pool_1")->children.front().addClass("varno-bpmn-pool-drag-surface");
  EXPECT_FALSE(isBlankCanvasAt(marked, {300, 280}, 1));
}

TEST(SceneHitTest, ReportsThePrimitiveAndItsAncestors) {
  const SceneNode scene = sampleScene();
  const auto hit = hitTestScene(scene, {10, 100}, 1);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit->node->hasClass("varno-bpmn-pool-label-band"));
  ASSERT_NE(hit->owner(), nullptr);
  EXPECT_EQ(hit->owner()->elementId(), "Pool_1");
  EXPECT_NE(hit->closestWithClass("varno-bpmn-pools"), nullptr);
  EXPECT_EQ(hit->closestWithClass("varno-bpmn-shapes"), nullptr);
  // Ancestors run from the root inwards and point into the scene that was searched, so the scene
  // must outlive the hit.
  EXPECT_EQ(hit->ancestors.front(), &scene);
}

TEST(SceneHitTest, FollowsTransformsAndFillRules) {
  SceneNode root("svg");
  SceneNode shape = elementNode("Store_1", "database");
  // Local coordinates are doubled and then moved by 100. The ring's outer edge therefore spans 100
  // to 180 in the scene, and its hole spans 120 to 160.
  shape.setAttribute("transform", "translate(100 100) scale(2)");
  // A ring drawn as one path with two sub-paths: the hole is not filled (non-zero winding with
  // opposite directions).
  shape.append(makePath("M 0 0 H 40 V 40 H 0 Z M 10 10 V 30 H 30 V 10 Z")).paint =
      theme().partPaint(ThemePart::ShapeBody);
  root.append(std::move(shape));
  EXPECT_EQ(targetElementIdAt(root, {110, 110}, 1), "Store_1");
  EXPECT_EQ(targetElementIdAt(root, {140, 140}, 1), "");  // the hole
  EXPECT_EQ(targetElementIdAt(root, {95, 95}, 1), "");
  EXPECT_EQ(targetElementIdAt(root, {179.5, 150}, 1), "Store_1");
  // The outline is 1.2 screen pixels wide whatever the scale: 0.6 px either side.
  EXPECT_EQ(targetElementIdAt(root, {180.5, 150}, 1), "Store_1");
  // The edge is at 180, so this point is 0.8 away and outside the 0.6 limit, while 180.5 was still
  // within it.
  EXPECT_EQ(targetElementIdAt(root, {180.8, 150}, 1), "");
}

TEST(SceneHitTest, IgnoresPointsThatAreNotNumbers) {
  const SceneNode scene = sampleScene();
  EXPECT_FALSE(hitTestScene(scene, {std::nan(""), 10}, 1));
  // A unit size that is not a positive number counts as 1.
  EXPECT_EQ(targetFlowIdAt(scene, {150, 211}, 0), "Flow_1");
  // The point is 11 units from the line, inside the 12 that a unit size of 1 gives. Multiplying
  // the width by zero or a negative size would leave no stroke to hit.
  EXPECT_EQ(targetFlowIdAt(scene, {150, 211}, -3), "Flow_1");
}

}  // namespace
}  // namespace varno
