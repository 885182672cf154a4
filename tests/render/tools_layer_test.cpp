/*
 * Builds a small BPMN diagram, describes the editor's transient state in a ToolsLayerInput and
 * checks what fillToolsLayer draws from it: drag previews, snap guides, resize and docking
 * handles, and the ghost of a shape being created. The drawn scene is inspected by class name and
 * attribute. The same model and input also go to toolsHandleBoxes and toolsHandleAt, so that the
 * areas that react to a press are held to the handles on screen. Expected coordinates are in
 * diagram units and follow from the fixture's geometry, so moving a fixture shape shifts numbers
 * in several tests.
 */
#include "editor/render/tools_layer.h"

#include <gtest/gtest.h>

#include <functional>

#include "editor/model/construction.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;

const Theme& theme() { return screenTheme(); }

// Draws into a new group on each call, so every child of the returned layer comes from this one
// input. The node is returned by value; pointers got from findByClass or findNodes point into it
// and are valid only while the caller's copy lives.
SceneNode toolsOf(const DiagramModel& model, const ToolsLayerInput& input) {
  SceneNode layer = makeGroup("varno-bpmn-layer varno-bpmn-tools");
  fillToolsLayer(layer, model, input, theme());
  return layer;
}

// Lists direct children only, in drawing order and with their full class strings. A comparison
// with it therefore fails on a reordered, missing or extra group, and on an extra class too.
std::vector<std::string> childClasses(const SceneNode& node) {
  std::vector<std::string> out;
  for (const SceneNode& child : node.children) out.push_back(child.classes);
  return out;
}

// A pool with a process and a lane, a standalone pool, a task and a flow with a real route.
struct Fixture {
  DiagramModel model;
  std::string pool, lane, blackBox, task, other, flow;
  Fixture() {
    pool = addElement(model, "participant", {0, 0, 600, 200});
    // The process reference is what separates this pool from blackBox: with it the pool gets a
    // label band handle, without it only move, east and corner.
    model.element(pool)->processRef = "Process_1";
    // The lane starts after the pool's 34 wide band and ends at 34 + 566 = 600, the pool's right
    // edge. The handle tests rely on both numbers.
    lane = addElement(model, "lane", {34, 0, 566, 200});
    blackBox = addElement(model, "participant", {0, 400, 600, 120});
    task = addElement(model, "task", {100, 60, 100, 80});
    other = addElement(model, "task", {300, 60, 100, 80});
    flow = addFlow(model, task, other);
  }
};

TEST(ToolsLayer, PreviewsAndGuidesAreDashedScreenWideLinesInTheSelectedColour) {
  Fixture f;
  ToolsLayerInput input;
  input.displayViewBox = {-50, -20, 800, 600};
  input.connectPreview = ToolsLayerInput::Line{{150, 100}, {400, 300}};
  // The drag runs from bottom right to top left, so the box must be normalised: x is min(300, 100)
  // = 100, y is min(200, 50) = 50, and the size is 200 by 150.
  input.selectionBox = ToolsLayerInput::Line{{300, 200}, {100, 50}};
  input.spacePreview = ToolsLayerInput::Line{{200, 120}, {260, 300}};
  // A guide is an axis, a position on it and a range along the other axis. The first is vertical
  // at x 40 from y 10 to 90, the second horizontal at y 70 from x 5 to 55.
  input.guides = {{"x", 40, 10, 90}, {"y", 70, 5, 55}};
  const SceneNode layer = toolsOf(f.model, input);
  EXPECT_EQ(childClasses(layer),
            (std::vector<std::string>{"varno-bpmn-connect-preview", "varno-bpmn-selection-box",
                                      "varno-bpmn-space-preview", "varno-bpmn-snap-guides"}));

  // An empty opacity means that the node must leave it unset, which differs from an explicit 1.
  // The space preview is a single group in the layer but supplies two rows here, its line and its
  // arrow.
  struct Case {
    std::string_view className;
    double width;
    std::vector<double> dashes;
    std::optional<double> opacity;
  };
  const Case cases[] = {{"varno-bpmn-connect-preview", 1.5, {5, 4}, std::nullopt},
                        {"varno-bpmn-selection-box", 1.2, {5, 4}, std::nullopt},
                        {"varno-bpmn-space-line", 1.4, {6, 4}, std::nullopt},
                        {"varno-bpmn-space-arrow", 1.4, {6, 4}, std::nullopt},
                        {"varno-bpmn-snap-guide", 1.1, {4, 4}, 0.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    const SceneNode* node = findByClass(layer, c.className);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->paint.stroke, theme().colors.selected);
    EXPECT_EQ(node->paint.strokeWidth, c.width);
    // With a non-scaling stroke the width counts in screen pixels, so these lines stay equally
    // thin at any zoom.
    EXPECT_TRUE(node->paint.nonScalingStroke);
    EXPECT_EQ(node->paint.dashArray, c.dashes);
    EXPECT_EQ(node->paint.opacity, c.opacity);
    // The previews lie under the pointer during a drag, so they must not catch its events.
    EXPECT_EQ(node->paint.pointerEvents, PointerEvents::None);
  }

  // The lookups from here on need no null check, because the loop above has already stopped the
  // test if one of these classes was absent.
  const SceneNode* connect = findByClass(layer, "varno-bpmn-connect-preview");
  EXPECT_EQ(connect->attribute("marker-end"), "url(#varno-sequence-arrow)");
  EXPECT_EQ(connect->numberAttribute("x2"), 400);
  const SceneNode* box = findByClass(layer, "varno-bpmn-selection-box");
  EXPECT_EQ(box->paint.fill, "#0ea5e914");
  EXPECT_EQ(box->numberAttribute("x"), 100);
  EXPECT_EQ(box->numberAttribute("y"), 50);
  EXPECT_EQ(box->numberAttribute("width"), 200);
  EXPECT_EQ(box->numberAttribute("height"), 150);
  const SceneNode* line = findByClass(layer, "varno-bpmn-space-line");
  EXPECT_EQ(line->numberAttribute("x1"), 200);
  // The space line ignores the drag's own y values and spans the visible area: from the view box
  // top at -20 to -20 + 600 = 580. Its x stays at the press, 200.
  EXPECT_EQ(line->numberAttribute("y1"), -20);
  EXPECT_EQ(line->numberAttribute("y2"), 580);
  const auto guides =
      findNodes(layer, [](const SceneNode& n) { return n.hasClass("varno-bpmn-snap-guide"); });
  ASSERT_EQ(guides.size(), 2u);
  EXPECT_EQ(guides[0]->numberAttribute("x1"), 40);
  EXPECT_EQ(guides[0]->numberAttribute("y2"), 90);
  EXPECT_EQ(guides[1]->numberAttribute("y1"), 70);
  EXPECT_EQ(guides[1]->numberAttribute("x2"), 55);
}

TEST(ToolsLayer, SpaceArrowHasAHeadOnlyWhenThePointerIsRightOfThePress) {
  Fixture f;
  struct Case {
    double pointerX;
    bool head;
  };
  // The last case has the pointer exactly at the press, x 200. It expects no head, so the
  // comparison must be strict.
  for (const Case c : {Case{260, true}, Case{140, false}, Case{200, false}}) {
    SCOPED_TRACE(c.pointerX);
    ToolsLayerInput input;
    input.spacePreview = ToolsLayerInput::Line{{200, 120}, {c.pointerX, 300}};
    const SceneNode layer = toolsOf(f.model, input);
    const SceneNode* arrow = findByClass(layer, "varno-bpmn-space-arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->numberAttribute("y2"), 120);  // level, at the press
    EXPECT_EQ(arrow->numberAttribute("x2"), c.pointerX);
    EXPECT_EQ(arrow->hasAttribute("marker-end"), c.head);
  }
}

// The handles' sizes in screen pixels at two zoom levels: diagram units scale with the units per
// pixel, while line widths stay the same.
TEST(ToolsLayer, HandlesKeepTheirScreenSizeAtEveryZoom) {
  Fixture f;
  // At 2.5 units per pixel the 14 pixel hit radius becomes 35 diagram units and the 5 pixel dot
  // 12.5, which look the same size on screen as at 1.
  for (const double u : {1.0, 2.5}) {
    SCOPED_TRACE(u);
    ToolsLayerInput input;
    input.unitsPerPixel = u;
    // A flow and a container are selected together, so both handle groups appear, with the flow's
    // first. The list of hit boxes further down keeps the same order.
    input.selectedFlowId = f.flow;
    input.selectedContainerId = f.lane;
    const SceneNode layer = toolsOf(f.model, input);
    EXPECT_EQ(childClasses(layer),
              (std::vector<std::string>{"varno-bpmn-connection-handles", "varno-bpmn-container-handles"}));

    const SceneNode* source = findByClass(layer, "varno-bpmn-route-control-group-source");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->attribute("aria-label"), "Move source docking");
    EXPECT_EQ(source->attribute("tabindex"), "0");
    ASSERT_FALSE(source->children.empty());
    // An SVG title gives the handle its tooltip. The container handles below are also read through
    // their first child, so the title has to stay in front.
    EXPECT_EQ(source->children[0].tag, "title");
    EXPECT_EQ(source->children[0].text, "Move source docking");
    const SceneNode* hit = findByClass(*source, "varno-bpmn-route-control-hit");
    const SceneNode* dot = findByClass(*source, "varno-bpmn-route-control");
    ASSERT_TRUE(hit && dot);
    EXPECT_DOUBLE_EQ(*hit->numberAttribute("rx"), 14 * u);
    EXPECT_DOUBLE_EQ(*dot->numberAttribute("rx"), 5 * u);
    EXPECT_EQ(dot->paint.strokeWidth, 1.4);
    EXPECT_EQ(dot->paint.fill, theme().colors.surface);
    EXPECT_EQ(dot->paint.stroke, theme().colors.selected);
    const Point first = f.model.flow(f.flow)->waypoints.front();
    EXPECT_EQ(dot->numberAttribute("cx"), first.x);

    // The lane is drawn from the pool's band edge (x 34) to 600, over y 0 … 200; its band is 34.
    struct Box {
      std::string_view className, name, tooltip;
      double x, y, width, height, radius;
    };
    // East and band are centred on the edge they drag, while the corner reaches 4 pixels past it.
    // At u = 2.5 the east handle starts at 600 - 10 = 590 and is 20 wide, the corner covers x 580
    // to 610, and the band handle is centred on the lane's band edge, 34 + 34 = 68.
    const Box boxes[] = {
        {"varno-bpmn-container-move-handle", "Move pool or lane", "Move pool or lane", 34 + 8 * u, 8 * u,
         16 * u, 16 * u, 3 * u},
        {"varno-bpmn-container-resize-east", "Resize width", "Resize width", 600 - 4 * u, 100 - 20 * u, 8 * u,
         40 * u, 4 * u},
        {"varno-bpmn-container-resize-corner", "Resize pool or lane", "Resize pool or lane", 600 - 8 * u,
         200 - 8 * u, 12 * u, 12 * u, 3 * u},
        {"varno-bpmn-container-label-resize-handle", "Resize pool or lane label", "Resize label band",
         34 + 34 - 4 * u, 100 - 18 * u, 8 * u, 36 * u, 4 * u},
    };
    for (const Box& b : boxes) {
      SCOPED_TRACE(b.className);
      const SceneNode* handle = findByClass(layer, b.className);
      ASSERT_NE(handle, nullptr);
      EXPECT_EQ(handle->attribute("aria-label"), b.name);
      EXPECT_EQ(handle->children.front().text, b.tooltip);
      const SceneNode* rect = findNode(*handle, [](const SceneNode& n) { return n.tag == "rect"; });
      ASSERT_NE(rect, nullptr);
      EXPECT_NEAR(*rect->numberAttribute("x"), b.x, 0.01);
      EXPECT_NEAR(*rect->numberAttribute("y"), b.y, 0.01);
      EXPECT_NEAR(*rect->numberAttribute("width"), b.width, 0.01);
      EXPECT_NEAR(*rect->numberAttribute("height"), b.height, 0.01);
      EXPECT_NEAR(*rect->numberAttribute("rx"), b.radius, 0.01);
      EXPECT_EQ(rect->paint.strokeWidth, 1.4);
    }

    // The hit boxes the editor presses against are the drawn ones.
    const std::vector<ToolsHandleBox> handles = toolsHandleBoxes(f.model, input);
    std::vector<std::string> names;
    for (const ToolsHandleBox& h : handles) names.push_back(h.handle);
    EXPECT_EQ(names, (std::vector<std::string>{"source", "target", "move", "east", "corner", "band"}));
    EXPECT_EQ(handles[0].targetId, f.flow);
    EXPECT_EQ(handles[2].targetId, f.lane);
    // The box of a docking handle encloses its hit circle, not the smaller visible dot, hence
    // twice the 14 pixel radius.
    EXPECT_NEAR(handles[0].box.width, 28 * u, 1e-9);
    EXPECT_NEAR(handles[3].box.x, 600 - 4 * u, 1e-9);
  }
}

TEST(ToolsLayer, HandlesAppearOnlyForWhatTheyCanDrag) {
  Fixture f;
  const std::string stub = addElement(f.model, "task", {700, 60, 100, 80});
  const std::string lonely = addFlow(f.model, f.other, stub);
  f.model.flow(lonely)->waypoints = {{10, 10}, {10, 10}};  // no two distinct points
  struct Case {
    std::string_view label;
    // The lambdas capture the fixture and the flow id by reference, which holds because they run
    // only inside this test.
    std::function<void(ToolsLayerInput&)> select;
    std::vector<std::string> handles;
  };
  const Case cases[] = {
      {"nothing selected", [](ToolsLayerInput&) {}, {}},
      {"routed flow", [&](ToolsLayerInput& in) { in.selectedFlowId = f.flow; }, {"source", "target"}},
      {"flow without two distinct points", [&](ToolsLayerInput& in) { in.selectedFlowId = lonely; }, {}},
      {"missing flow", [](ToolsLayerInput& in) { in.selectedFlowId = "gone"; }, {}},
      {"pool with a process",
       [&](ToolsLayerInput& in) { in.selectedContainerId = f.pool; },
       {"move", "east", "corner", "band"}},
      {"standalone pool",
       [&](ToolsLayerInput& in) { in.selectedContainerId = f.blackBox; },
       {"move", "east", "corner"}},
      {"lane",
       [&](ToolsLayerInput& in) { in.selectedContainerId = f.lane; },
       {"move", "east", "corner", "band"}},
      {"task as container", [&](ToolsLayerInput& in) { in.selectedContainerId = f.task; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ToolsLayerInput input;
    c.select(input);
    std::vector<std::string> names;
    for (const ToolsHandleBox& h : toolsHandleBoxes(f.model, input)) names.push_back(h.handle);
    EXPECT_EQ(names, c.handles);
    const SceneNode layer = toolsOf(f.model, input);
    // Source and target share the route-control-group class, so a routed flow counts as two.
    // Comparing this count with the hit boxes catches a handle that is drawn but cannot be
    // pressed, or the reverse.
    const auto drawn = findNodes(layer, [](const SceneNode& n) {
      return n.hasClass("varno-bpmn-route-control-group") || n.hasClass("varno-bpmn-container-move-handle") ||
             n.hasClass("varno-bpmn-container-resize-east") ||
             n.hasClass("varno-bpmn-container-resize-corner") ||
             n.hasClass("varno-bpmn-container-label-resize-handle");
    });
    EXPECT_EQ(drawn.size(), c.handles.size());
    // With no handles, not even an empty group may be left in the layer.
    EXPECT_EQ(layer.children.empty(), c.handles.empty());
  }
}

TEST(ToolsLayer, HandleAtAPointIsTheTopmostOneThatHoldsIt) {
  Fixture f;
  ToolsLayerInput input;
  input.selectedFlowId = f.flow;
  input.selectedContainerId = f.pool;
  const Point source = f.model.flow(f.flow)->waypoints.front();
  struct Case {
    Point at;
    std::optional<std::string> handle;
  };
  // The points assume one unit per pixel. For the docking circle of radius 14, an offset of 13
  // along x is inside, but (11, 11) is about 15.6 from the centre and misses although it lies
  // within the 28 wide box. The corner handle covers 592 to 604 by 192 to 204, so (603, 203) hits
  // it from outside the pool.
  const Case cases[] = {
      {source, "source"},
      {{source.x + 13, source.y}, "source"},
      {{source.x + 11, source.y + 11}, std::nullopt},  // inside the box, outside the circle
      {{12, 12}, "move"},
      {{600, 100}, "east"},
      {{603, 203}, "corner"},
      {{34, 100}, "band"},
      {{300, 300}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The leading colons are needed: inside varno, plain testing names the project's own test
    // helpers, not GoogleTest.
    SCOPED_TRACE(::testing::PrintToString(c.handle));
    const std::optional<ToolsHandleBox> hit = toolsHandleAt(f.model, input, c.at);
    EXPECT_EQ(hit ? std::optional<std::string>(hit->handle) : std::nullopt, c.handle);
  }
}

TEST(ToolsLayer, CreatePreviewIsAHiddenPictureOfTheShapeToBeMade) {
  Fixture f;
  struct Case {
    std::string_view label;
    // Three states: empty when no flow is under the pointer, otherwise whether that flow accepts
    // the shape. An empty stateClass below means that neither state class may be present.
    std::optional<bool> insertValid;
    std::string_view stateClass;
    std::string outline;
    double opacity;
  };
  const Case cases[] = {
      {"free", std::nullopt, "", theme().colors.selected, 0.62},
      {"over a flow that takes it", true, "is-insert-valid", theme().colors.accent, 0.62},
      {"over a flow that refuses it", false, "is-insert-invalid", theme().colors.end, 0.46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ToolsLayerInput input;
    ToolsLayerInput::CreatePreview preview;
    preview.descriptor.type = "userTask";
    // The descriptor has no name here, so this label becomes the text of the preview.
    preview.label = "User task";
    preview.at = {500, 300};
    preview.insertValid = c.insertValid;
    input.createPreview = preview;
    const SceneNode layer = toolsOf(f.model, input);
    ASSERT_EQ(layer.children.size(), 1u);
    const SceneNode& node = layer.children[0];
    EXPECT_TRUE(node.hasClass("varno-bpmn-create-preview"));
    EXPECT_TRUE(node.hasClass("varno-bpmn-type-userTask"));
    EXPECT_EQ(node.hasClass("is-insert-valid"), c.stateClass == "is-insert-valid");
    EXPECT_EQ(node.hasClass("is-insert-invalid"), c.stateClass == "is-insert-invalid");
    // The preview is not an element of the model, so it carries no element id, cannot take
    // keyboard focus and is hidden from assistive technology.
    EXPECT_FALSE(node.hasAttribute(kElementIdAttribute));
    EXPECT_FALSE(node.hasAttribute("tabindex"));
    EXPECT_EQ(node.attribute("aria-hidden"), "true");
    EXPECT_EQ(node.paint.pointerEvents, PointerEvents::None);
    EXPECT_EQ(node.paint.opacity, c.opacity);
    ASSERT_TRUE(node.paint.glow.has_value());
    // The glow keeps the selection colour in all three cases; only the outline, the opacity and
    // the state class tell them apart.
    EXPECT_EQ(node.paint.glow->color, theme().colors.selected);
    const SceneNode* box = findByClass(node, "varno-bpmn-activity-box");
    ASSERT_NE(box, nullptr);
    // The default size of a task, centred on the pointer.
    EXPECT_EQ(box->numberAttribute("x"), 440);
    EXPECT_EQ(box->numberAttribute("y"), 260);
    EXPECT_EQ(box->numberAttribute("width"), 120);
    EXPECT_EQ(box->paint.fill, "#eaf7fd");
    EXPECT_EQ(box->paint.stroke, c.outline);
    EXPECT_EQ(box->paint.strokeWidth, 1.8);
    EXPECT_EQ(box->paint.dashArray, (std::vector<double>{6, 4}));
    const SceneNode* label = findByClass(node, "varno-bpmn-label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "User task");
    EXPECT_EQ(label->paint.fill, "#036c9e");
  }
}

TEST(ToolsLayer, CreatePreviewTakesTheDescriptorsNameAndSize) {
  Fixture f;
  ToolsLayerInput input;
  ToolsLayerInput::CreatePreview preview;
  preview.descriptor.type = "endEvent";
  // Name and label differ on purpose: the drawn text must be "Done", which shows that a
  // descriptor's name wins over the label.
  preview.descriptor.name = "Done";
  preview.descriptor.width = 50;
  preview.descriptor.height = 50;
  preview.label = "End event";
  preview.at = {100, 100};
  input.createPreview = preview;
  const SceneNode layer = toolsOf(f.model, input);
  const SceneNode* circle = findByClass(layer, "varno-bpmn-event-outer");
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->numberAttribute("cx"), 100);
  EXPECT_EQ(circle->numberAttribute("r"), 24);  // half of 50, less 1
  EXPECT_EQ(findByClass(layer, "varno-bpmn-external-label")->text, "Done");
}

}  // namespace
}  // namespace varno
