/*
 * Checks how the editor pans, zooms and fits its view, which elements each subprocess level shows,
 * and what happens to open menus, selection and text fields when the level changes. The first
 * tests call the pure view-box functions with plain numbers; later ones drive a whole editor
 * through a fixture and read the result back from its view box, surface, model, history and
 * recorded events. Recorders are attached after the preparing calls where those calls could add
 * events of their own. The two-plane document, whose subprocess has its inside on a second diagram
 * or drawn in place, is the shared input of the level tests.
 */
#include "editor/core/navigation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/model/diagram_planes.h"
#include "tests/core/editor_test_support.h"
#include "tests/model/two_plane_fixture.h"

namespace varno {
namespace {

using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::EventRecorder;

// Compares field by field with a small tolerance, because the boxes come out of divisions and
// multiplications in floating point. Tests that expect a box to be carried over unchanged use
// plain equality instead.
void expectBounds(const Bounds& actual, const Bounds& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// ---- numbers

TEST(NavigationNumbers, DisplayedViewBoxScalesAboutTheCentre) {
  // The centre stays put while the size is divided by the scale. At scale 2 the box 1200 x 800
  // becomes 600 x 400 around the centre (600, 400), so its corner is (300, 200). At 0.5 it grows
  // to 2400 x 1600 and the corner goes negative.
  expectBounds(displayedViewBox({0, 0, 1200, 800}, 2), {300, 200, 600, 400});
  expectBounds(displayedViewBox({0, 0, 1200, 800}, 0.5), {-600, -400, 2400, 1600});
  expectBounds(displayedViewBox({10, 20, 300, 200}, 1), {10, 20, 300, 200});
}

TEST(NavigationNumbers, PixelsPerUnitAndScreenConversion) {
  const Bounds box{0, 0, 400, 400};
  const Bounds canvas{0, 0, 1000, 500};
  // The smaller of the two ratios wins so that the whole box fits: 1000 / 400 is 2.5, 500 / 400 is
  // 1.25, and the height decides.
  EXPECT_DOUBLE_EQ(pixelsPerUnit(box, 1000, 500), 1.25);
  // Drawn 500 pixels wide, centred with 250 pixels of margin on either side.
  expectBounds(clientRectForSvgBounds(box, box, canvas), {250, 0, 500, 500});
  // The inverse of the rectangle conversion: margin off first, then divide by the ratio. For x =
  // 250 that gives (250 - 250) / 1.25 = 0, and for x = 750 it gives 500 / 1.25 = 400, the right
  // edge of the box.
  const Point p = svgPointFromClient({250, 0}, box, canvas);
  EXPECT_DOUBLE_EQ(p.x, 0);
  EXPECT_DOUBLE_EQ(p.y, 0);
  const Point q = svgPointFromClient({750, 500}, box, {0, 0, 1000, 500});
  EXPECT_DOUBLE_EQ(q.x, 400);
  EXPECT_DOUBLE_EQ(q.y, 400);
  // The canvas's own screen position is taken off.
  const Point r = svgPointFromClient({350, 60}, box, {100, 60, 1000, 500});
  // 350 - 100 for the canvas position - 250 for the margin leaves 0, and 60 - 60 leaves 0
  // vertically.
  EXPECT_DOUBLE_EQ(r.x, 0);
  EXPECT_DOUBLE_EQ(r.y, 0);

  struct Case {
    const char* reason;
    Bounds box;
    double width, height, expected;
  };
  // Edge values that would otherwise give a zero, huge or vanishing ratio, on which later
  // divisions depend. A canvas with a zero side answers 1. A box of 0.5 units is measured as 1, so
  // 300 x 200 pixels give min(300, 200) = 200. For the huge box 10 / 1e9 is raised to the lower
  // limit.
  const Case cases[] = {
      {"canvas not laid out", {0, 0, 1200, 800}, 0, 0, 1},
      {"zero width only", {0, 0, 400, 200}, 0, 400, 1},
      {"tiny box counts as 1 unit", {0, 0, 0.5, 0.5}, 300, 200, 200},
      {"ratio never below 0.0001", {0, 0, 1e9, 1e9}, 10, 10, 0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_DOUBLE_EQ(pixelsPerUnit(c.box, c.width, c.height), c.expected);
  }
}

TEST(NavigationNumbers, FittedViewBoxKeepsTheMarginAndTheMinimumSize) {
  // The margin is 70 units on each side: 100 - 70 = 30 for the corner and 1000 + 140 = 1140 for
  // the width.
  expectBounds(fittedViewBox({100, 100, 1000, 500}), {30, 30, 1140, 640});
  // 36 + 140 is 176, below the minimum, so the size is raised to 320 x 240. The corner stays at
  // content minus margin, which means the extra room lies to the right and below and the content
  // is not centred.
  expectBounds(fittedViewBox({0, 0, 36, 36}), {-70, -70, 320, 240});
  expectBounds(fittedViewBox(kInitialViewBox), {-70, -70, 1340, 940});
}

// ---- the editor's view

class EditorNavigation : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so scale, view box and history start
  // afresh and no test sees another's view. The import also draws, which gives the editor the
  // surface that panning and markers need.
  void SetUp() override { f.editor->importModel(testing::smallProcess()); }
  EditorFixture f;
};

TEST_F(EditorNavigation, ZoomStepsAreClamped) {
  Canvas& canvas = f.editor->canvas();
  // Each step multiplies by 1.2, and 1.2 cubed is 1.728. From 3.5 a further step would reach 4.2
  // and is held at 4; from 0.2 a step out stays at 0.2.
  for (int i = 0; i < 3; ++i) f.editor->zoomIn();
  EXPECT_NEAR(f.editor->scale(), 1.728, 1e-12);
  canvas.zoom(3.5);
  f.editor->zoomIn();
  EXPECT_EQ(f.editor->scale(), 4);
  canvas.zoom(0.2);
  f.editor->zoomOut();
  EXPECT_EQ(f.editor->scale(), 0.2);
  // zoom answers the scale in force afterwards. Not-a-number and an unknown word leave it as it
  // was, here 0.2 from the step before, so these checks depend on running right after it. A number
  // above the range is pulled to 4.
  EXPECT_EQ(canvas.zoom(std::numeric_limits<double>::quiet_NaN()), 0.2);
  EXPECT_EQ(canvas.zoom("bigger"), 0.2);
  EXPECT_EQ(canvas.zoom(-3), 0.2);
  EXPECT_EQ(canvas.zoom(12), 4);
}

TEST_F(EditorNavigation, ZoomWritesTheRoundedDisplayedBoxWithoutAnEvent) {
  EventRecorder events(f.editor->eventBus(), testing::kEditorEvents);
  f.editor->canvas().viewbox({.x = 0, .y = 0, .width = 1200, .height = 800});
  f.editor->canvas().zoom(3);
  ASSERT_TRUE(f.editor->surface()->viewBox);
  // At scale 3 the size is 400 x 266.666..., and the corner is (600 - 200, 400 - 133.333...). The
  // surface receives these rounded to two decimals, and the comparison's tolerance is far too
  // small to accept the unrounded value.
  expectBounds(*f.editor->surface()->viewBox, {400, 266.67, 400, 266.67});
  EXPECT_TRUE(events.entries.empty());
}

TEST_F(EditorNavigation, FitFramesTheContentAtScaleOne) {
  f.editor->canvas().zoom(2);
  // Fitting drops the earlier zoom of 2 and answers the new scale. The content is 336 x 80: the
  // width becomes 336 + 140 = 476, while 80 + 140 = 220 is raised to the minimum height of 240.
  EXPECT_EQ(f.editor->canvas().zoom("fit-viewport"), 1);
  // Content spans (100, 80) to (436, 160).
  expectBounds(f.editor->viewBox(), {30, 10, 476, 240});

  EditorFixture empty;
  // A model without elements has no extent to frame, so the initial view box is fitted in its
  // place, with the same result as in the number test above.
  empty.editor->importModel(std::make_unique<DiagramModel>());
  expectBounds(empty.editor->viewBox(), {-70, -70, 1340, 940});

  auto single = std::make_unique<DiagramModel>();
  testing::addElement(*single, "startEvent", {0, 0, 36, 36});
  // The second import into the same editor fits again, so the view of the empty model does not
  // linger.
  empty.editor->importModel(std::move(single));
  expectBounds(empty.editor->viewBox(), {-70, -70, 320, 240});
}

// A process record may carry bounds although no shape was drawn for it. Counting those would
// stretch the fitted view around an invisible box, so the presence of shape data decides, not the
// bounds.
TEST(ContentBounds, ProcessesWithoutAShapeDoNotCount) {
  DiagramModel model;
  testing::addElement(model, "task", {500, 400, 100, 80});
  const std::string process = testing::addElement(model, "process", {150, 120, 120, 80});
  expectBounds(contentBounds(model), {500, 400, 100, 80});

  // One that the file gives a shape is part of the picture.
  model.element(process)->di = DiShape{.x = 150, .y = 120, .width = 120, .height = 80};
  // The union of both boxes: x runs from 150 to 600 and y from 120 to 480, hence 450 x 360.
  expectBounds(contentBounds(model), {150, 120, 450, 360});
}

TEST_F(EditorNavigation, ViewboxMergesGivenFieldsAndAnswersTheStoredBox) {
  Canvas& canvas = f.editor->canvas();
  canvas.zoom(2);
  const Bounds before = f.editor->viewBox();
  // Fields left out keep their stored value, and a non-finite one is treated as if left out, so
  // the infinite height does not reach the view box. The zoom of 2 is set beforehand to tell the
  // stored box from the displayed one, which would be half as large.
  const Bounds merged = canvas.viewbox({.x = 5, .height = std::numeric_limits<double>::infinity()});
  EXPECT_EQ(merged, (Bounds{5, before.y, before.width, before.height}));
  EXPECT_EQ(canvas.viewbox(), merged);  // stored, not displayed
}

TEST_F(EditorNavigation, WheelPansByPixelsOrZoomsWithControl) {
  f.editor->canvas().viewbox({.x = 0, .y = 0, .width = 400, .height = 400});
  f.editor->setCanvasRect({0, 0, 500, 500});  // 1.25 pixels per unit
  EventRecorder events(f.editor->eventBus(), {"canvas.pan", "canvas.zoom"});
  // A plain wheel moves the view and leaves the scale alone. Pixels are turned into diagram units
  // by the ratio of the canvas: 100 / 1.25 = 80.
  EXPECT_TRUE(f.editor->handleWheel({.deltaX = 0, .deltaY = 100}));
  EXPECT_DOUBLE_EQ(f.editor->viewBox().y, 80);
  EXPECT_EQ(f.editor->scale(), 1);

  // With control or meta held, just the sign of deltaY matters, not its size. Two steps out give 1
  // / 1.1 and then 1 / 1.21; the small -3 afterwards is one full step in, back to 1 / 1.1.
  EXPECT_TRUE(f.editor->handleWheel({.deltaX = 0, .deltaY = 100, .ctrl = true}));
  EXPECT_NEAR(f.editor->scale(), 1 / 1.1, 1e-12);
  EXPECT_TRUE(f.editor->handleWheel({.deltaX = 0, .deltaY = 0, .meta = true}));  // zero zooms out too
  EXPECT_NEAR(f.editor->scale(), 1 / 1.21, 1e-12);
  EXPECT_TRUE(f.editor->handleWheel({.deltaX = 0, .deltaY = -3, .ctrl = true}));
  EXPECT_NEAR(f.editor->scale(), 1 / 1.1, 1e-12);

  ASSERT_THAT(events.names(), ElementsAre("canvas.pan", "canvas.zoom", "canvas.zoom", "canvas.zoom"));
  EXPECT_EQ(events.entries[0].payload.get<Bounds>("viewbox")->y, 80);
  EXPECT_NEAR(*events.entries[3].payload.get<double>("scale"), 1 / 1.1, 1e-12);
}

TEST_F(EditorNavigation, PointerPanFollowsThePointerAndEndsWithAnEvent) {
  f.editor->canvas().viewbox({.x = 0, .y = 0, .width = 400, .height = 400});
  // The 400 x 400 box is limited by the canvas height, 500 / 400 = 1.25 pixels per unit, so one
  // pixel is 0.8 units.
  f.editor->setCanvasRect({0, 0, 1000, 500});  // 0.8 units per pixel
  EventRecorder events(f.editor->eventBus(), {"canvas.pan", "canvas.pan.end"});
  ASSERT_TRUE(
      f.editor->navigationPointerDown({.clientX = 500, .clientY = 200, .button = PointerButton::Middle}));
  EXPECT_TRUE(f.editor->surface()->panning);
  // The view moves against the pointer so that the diagram seems to stick to it. The pointer has
  // gone 100 pixels right and 50 up since the press, which gives x = -80 and y = 40.
  EXPECT_TRUE(f.editor->pan({.clientX = 600, .clientY = 150}));
  EXPECT_DOUBLE_EQ(f.editor->viewBox().x, -80);
  EXPECT_DOUBLE_EQ(f.editor->viewBox().y, 40);
  // Now 100 pixels left of the press point, so x is +80. The offset belongs to the press position;
  // the earlier move to 600 leaves no trace.
  EXPECT_TRUE(f.editor->pan({.clientX = 400, .clientY = 200}));
  EXPECT_DOUBLE_EQ(f.editor->viewBox().x, 80);
  EXPECT_TRUE(f.editor->endPan({}));
  EXPECT_FALSE(f.editor->panState());
  EXPECT_FALSE(f.editor->surface()->panning);
  // Once ended, further moves and a second end are refused, which also keeps the end event from
  // being sent twice. Unlike the wheel, the moves of a drag send no canvas.pan.
  EXPECT_FALSE(f.editor->pan({.clientX = 0, .clientY = 0}));
  EXPECT_FALSE(f.editor->endPan({}));
  ASSERT_THAT(events.names(), ElementsAre("canvas.pan.end"));
  EXPECT_EQ(*events.entries[0].payload.get<Bounds>("viewbox"), f.editor->viewBox());
}

TEST(EditorPanButtons, WhichPressesStartAPan) {
  struct Case {
    const char* reason;
    bool edit;
    std::string tool;
    PointerButton button;
    bool pans;
  };
  // The middle button pans whatever the mode or tool. The left button needs both edit mode and the
  // hand tool, so the view mode row selects the hand on purpose to show that the tool alone is not
  // enough.
  const Case cases[] = {
      {"middle button in view mode", false, "select", PointerButton::Middle, true},
      {"middle button in edit mode", true, "lasso", PointerButton::Middle, true},
      {"left button in view mode", false, "hand", PointerButton::Left, false},
      {"left button with the hand tool", true, "hand", PointerButton::Left, true},
      {"left button with the select tool", true, "select", PointerButton::Left, false},
      {"right button with the hand tool", true, "hand", PointerButton::Right, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EditorFixture f(c.edit);
    f.editor->importModel(testing::smallProcess());
    f.editor->setActiveTool(c.tool);
    EXPECT_EQ(f.editor->navigationPointerDown({.clientX = 10, .clientY = 10, .button = c.button}), c.pans);
  }
  EditorFixture undrawn;
  EXPECT_FALSE(undrawn.editor->startPan({.button = PointerButton::Middle}));  // no surface yet
}

TEST_F(EditorNavigation, DrillingDownShowsTheSubprocessContentAndDrillingUpFitsTheWhole) {
  DiagramModel& model = *f.editor->model();
  ElementDescriptor sub;
  sub.type = "subProcess";
  sub.bounds = Bounds{600, 300, 120, 80};
  const std::string empty = createElementRecord(model, sub).id;
  sub.bounds = Bounds{800, 300, 120, 80};
  const std::string full = createElementRecord(model, sub).id;
  ElementDescriptor child;
  child.type = "task";
  // The parent id puts the task inside the subprocess, not its position: the children lie far
  // outside the 120 x 80 box of their parent at (800, 300).
  child.parentSubprocessId = full;
  child.bounds = Bounds{1000, 1000, 100, 80};
  const std::string a = createElementRecord(model, child).id;
  child.bounds = Bounds{1200, 1000, 100, 80};
  const std::string b = createElementRecord(model, child).id;
  testing::addFlow(model, a, b);
  f.editor->fit();
  const Bounds whole = f.editor->viewBox();

  EventRecorder events(f.editor->eventBus(), {"subprocess.drilldown", "subprocess.drillup"});
  ASSERT_TRUE(f.editor->drillDownSubprocess(empty));
  // A subprocess with nothing inside shows itself, so the user does not land on a blank canvas.
  // Its 120 x 80 box with margins is 260 x 220, raised to the minimum 320 x 240.
  ASSERT_EQ(f.editor->visibleElements().size(), 1u);
  EXPECT_EQ(f.editor->visibleElements()[0]->id, empty);
  EXPECT_TRUE(f.editor->visibleFlows().empty());
  expectBounds(f.editor->viewBox(), {530, 230, 320, 240});

  ASSERT_TRUE(f.editor->drillDownSubprocess(full));  // replaces the level
  std::vector<std::string> ids;
  for (const ElementRecord* e : f.editor->visibleElements()) ids.push_back(e->id);
  EXPECT_THAT(ids, ElementsAre(a, b));
  ASSERT_EQ(f.editor->visibleFlows().size(), 1u);
  // The two tasks span 1000 to 1300 by 1000 to 1080; with margins that is 440 x 220, and the
  // height is raised to 240.
  expectBounds(f.editor->viewBox(), {930, 930, 440, 240});
  // An unknown id is refused and changes nothing: no event follows, and the later drill-up still
  // reports the full subprocess as the level it left.
  EXPECT_FALSE(f.editor->drillDownSubprocess("missing"));

  f.editor->drillUp();
  EXPECT_EQ(f.editor->model()->drilldownParent, "");
  EXPECT_EQ(f.editor->viewBox(), whole);
  EXPECT_EQ(f.editor->visibleFlows().size(), 3u);
  ASSERT_THAT(events.names(),
              ElementsAre("subprocess.drilldown", "subprocess.drilldown", "subprocess.drillup"));
  EXPECT_EQ(*events.entries[0].payload.get<const ElementRecord*>("element"),
            f.editor->model()->element(empty));
  // The drill-up event carries the id of the level being left. By then the model's own field is
  // already empty, so a listener has to take it from the payload.
  EXPECT_EQ(*events.entries[2].payload.get<std::string>("parent"), full);
}

// The ids in alphabetical order.
std::vector<std::string> sortedIds(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Ids of the drawn elements (processes and collaborations left out) and flows of a view, in
// alphabetical order.
std::vector<std::string> shownIds(const std::vector<const ElementRecord*>& elements,
                                  const std::vector<const FlowRecord*>& flows) {
  std::vector<std::string> ids;
  for (const ElementRecord* e : elements)
    if (e->category != Category::Container) ids.push_back(e->id);
  for (const FlowRecord* f : flows) ids.push_back(f->id);
  return sortedIds(std::move(ids));
}

TEST(PlaneVisibility, CollapsedSubprocessesKeepTheirInsideForTheDrillDownAndExpandedOnesShowItInPlace) {
  using Ids = std::vector<std::string>;
  const Ids mainOnly = sortedIds({"Start_1", "Sub_1", "End_1", "Flow_1", "Flow_2"});
  const Ids everything =
      sortedIds({"Start_1", "Sub_1", "End_1", "InnerStart", "InnerTask", "Flow_1", "Flow_2", "InnerFlow"});
  const Ids inside = sortedIds({"InnerStart", "InnerTask", "InnerFlow"});
  struct Case {
    const char* reason;
    const char* shapeAttrs;
    bool insideOnOwnPlane;
    Ids top;
  };
  // Two facts are combined: the expanded mark on the shape and the plane on which the inside is
  // drawn. The inside appears at the top level if it is drawn there and the shape is not marked
  // collapsed. An expanded mark does not pull in shapes from another plane.
  const Case cases[] = {
      {"marked collapsed, inside on its own plane", R"(isExpanded="false")", true, mainOnly},
      {"unmarked, inside on its own plane", "", true, mainOnly},
      {"marked expanded, yet inside on its own plane", R"(isExpanded="true")", true, mainOnly},
      {"marked collapsed, inside drawn on the main plane", R"(isExpanded="false")", false, mainOnly},
      {"marked expanded, inside drawn in place", R"(isExpanded="true")", false, everything},
      {"unmarked, inside drawn in place", "", false, everything},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const DiagramModel model = readBpmn(testing::twoPlaneDocument(c.shapeAttrs, c.insideOnOwnPlane));
    EXPECT_EQ(shownIds(visibleElements(model, ""), visibleFlows(model, "")), c.top);
    // Drilling in gives the same three ids in all the cases, and Sub_1 itself is not among them
    // because it has content to show.
    EXPECT_EQ(shownIds(visibleElements(model, "Sub_1"), visibleFlows(model, "Sub_1")), inside);
  }
}

TEST_F(EditorNavigation, DrillingIntoACollapsedSubprocessShowsItsOwnPlaneAndEditsStayThere) {
  f.editor->importXML(testing::twoPlaneDocument());
  const DiagramModel& model = *f.editor->model();
  const std::vector<std::string> mainIds = sortedIds({"Start_1", "Sub_1", "End_1", "Flow_1", "Flow_2"});
  EXPECT_EQ(shownIds(f.editor->visibleElements(), f.editor->visibleFlows()), mainIds);
  expectBounds(f.editor->contentBounds(), {100, 40, 536, 160});
  std::vector<Bounds> mainBounds;
  // Bounds are copied now, before any edit, to be compared after drilling up. Both diagrams use
  // overlapping coordinates, so an edit that went by position alone would disturb the main one.
  for (const char* id : {"Start_1", "Sub_1", "End_1"}) mainBounds.push_back(model.element(id)->bounds);

  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  EXPECT_EQ(shownIds(f.editor->visibleElements(), f.editor->visibleFlows()),
            sortedIds({"InnerStart", "InnerTask", "InnerFlow"}));
  expectBounds(f.editor->contentBounds(), {90, 280, 200, 80});
  expectBounds(f.editor->viewBox(), fittedViewBox({90, 280, 200, 80}));

  // Work on the inside: a move and a new shape.
  ASSERT_NE(f.editor->modeling().moveShape("InnerTask", {.dx = 50, .dy = 0}), nullptr);
  ShapeDescriptor end;
  end.type = "endEvent";
  const ElementRecord* made = f.editor->modeling().createShape(end, Point{400, 300});
  ASSERT_NE(made, nullptr);
  const std::string madeId = made->id;
  // A shape created while drilled in must land on the plane of the shown level. Otherwise it would
  // vanish from the view at once and turn up on the main diagram.
  EXPECT_EQ(PlaneLookup(model).planeOf(*model.element(madeId)), "Inside_plane");
  std::vector<std::string> drilled = shownIds(f.editor->visibleElements(), {});
  EXPECT_EQ(drilled, sortedIds({"InnerStart", "InnerTask", madeId}));
  // Space opened inside moves the inside only.
  f.editor->modeling().createSpace("InnerStart");
  // 190 is where the task started, 50 comes from the move above, and the rest is the default
  // amount of space opened to the right of InnerStart.
  EXPECT_DOUBLE_EQ(model.element("InnerTask")->bounds.x, 190 + 50 + kDefaultSpaceAmount);

  f.editor->drillUp();
  EXPECT_EQ(shownIds(f.editor->visibleElements(), f.editor->visibleFlows()), mainIds);
  expectBounds(f.editor->contentBounds(), {100, 40, 536, 160});
  std::vector<Bounds> after;
  for (const char* id : {"Start_1", "Sub_1", "End_1"}) after.push_back(model.element(id)->bounds);
  EXPECT_EQ(after, mainBounds);

  // The save keeps the inside on its own diagram.
  const std::string saved = f.editor->saveXML().xml;
  const std::size_t inside = saved.find("<bpmndi:BPMNDiagram id=\"Inside\"");
  // This has to stop the test, since the position for "not found" is the largest value and the
  // check that End_1 comes before the inside diagram would then pass without meaning anything.
  ASSERT_NE(inside, std::string::npos) << saved;
  EXPECT_GT(saved.find("bpmnElement=\"InnerTask\""), inside);
  EXPECT_GT(saved.find("bpmnElement=\"" + madeId + "\""), inside);
  EXPECT_LT(saved.find("bpmnElement=\"End_1\""), inside);
}

TEST_F(EditorNavigation, MovingAPoolOfTheMainDiagramLeavesTheShapesOfOtherDiagramsWhereTheyAre) {
  // The pool's box also covers the places where the subprocess's own diagram draws its inside.
  std::string text = testing::twoPlaneDocument();
  // The closing bracket is left out so that the tag's remaining attributes stay in place after the
  // replacement. The search text for the plane further down does include it, because the pool's
  // shape has to go in directly after the opening tag.
  const std::string process = "<bpmn:process id=\"Process_1\"";
  text.replace(text.find(process), process.size(),
               "<bpmn:collaboration id=\"Collab_1\"><bpmn:participant id=\"Pool_1\" processRef=\"Process_1\"/>"
               "</bpmn:collaboration>" +
                   process);
  const std::string poolShape =
      R"(<bpmndi:BPMNShape id="Pool_1_s" bpmnElement="Pool_1" isHorizontal="true">)"
      R"(<dc:Bounds x="40" y="0" width="700" height="400"/></bpmndi:BPMNShape>)";
  const std::string mainPlane = R"(bpmnElement="Process_1">)";
  text.insert(text.find(mainPlane) + mainPlane.size(), poolShape);
  f.editor->importXML(text);
  const DiagramModel& model = *f.editor->model();
  const Bounds start = model.element("Start_1")->bounds;
  const Bounds innerTask = model.element("InnerTask")->bounds;

  // The pool covers x 40 to 740 and y 0 to 400, and InnerTask at (190, 280) falls within that.
  // Start_1 must travel with the pool, while InnerTask, drawn on another diagram, must not.
  ASSERT_NE(f.editor->modeling().moveShape("Pool_1", {.dx = 100, .dy = 0}), nullptr);
  EXPECT_DOUBLE_EQ(model.element("Start_1")->bounds.x, start.x + 100);
  EXPECT_EQ(model.element("InnerTask")->bounds, innerTask);
}

TEST(PlaneVisibility, TheMainViewShowsTheMainDiagramAndACallActivityOpensTheDiagramOfWhatItCalls) {
  const std::filesystem::path file =
      std::filesystem::path(VARNO_SHARED_DIR) / "fixtures" / "miwg" / "reference" / "C.5.0.bpmn";
  // The sample file is looked up on disk, so its absence skips the test rather than failing it.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no BPMN interchange fixtures at " << file;
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const DiagramModel model = readBpmn(text);
  const std::string call = "_b9338c62-a257-47dd-8c2e-88b80b73c330";
  ASSERT_NE(model.element(call), nullptr);
  // The file's main diagram draws 44 shapes and 59 edges, the called process's diagram 6 and 6.
  struct Case {
    std::string drilldownParent;
    std::size_t shapes;
    std::size_t edges;
  };
  for (const Case& c : {Case{"", 44, 59}, Case{call, 6, 6}}) {
    SCOPED_TRACE(c.drilldownParent);
    std::size_t shapes = 0;
    // Visible elements can include records without a drawn shape, such as processes, so those with
    // shape data are counted; the bool adds 0 or 1.
    for (const ElementRecord* e : visibleElements(model, c.drilldownParent)) shapes += e->di.has_value();
    EXPECT_EQ(shapes, c.shapes);
    EXPECT_EQ(visibleFlows(model, c.drilldownParent).size(), c.edges);
  }
}

TEST_F(EditorNavigation, MarkersLiveOnDrawnNodesUntilTheNextDraw) {
  Canvas& canvas = f.editor->canvas();
  EXPECT_TRUE(canvas.addMarker("task_1", "is-highlighted"));
  // Flows take markers just as elements do, while an id that is not drawn is refused. Removing
  // tells whether there was anything to remove, hence false the second time.
  EXPECT_TRUE(canvas.addMarker("Flow_1", "is-highlighted"));
  EXPECT_FALSE(canvas.addMarker("missing", "is-highlighted"));
  EXPECT_THAT(canvas.markers("task_1"), ElementsAre("is-highlighted"));
  EXPECT_TRUE(canvas.removeMarker("Flow_1", "is-highlighted"));
  EXPECT_FALSE(canvas.removeMarker("Flow_1", "is-highlighted"));
  // Markers belong to the drawn nodes, and a redraw replaces those, so a caller that wants to keep
  // a marker has to add it again.
  f.editor->draw();
  EXPECT_TRUE(canvas.markers("task_1").empty());
}

TEST_F(EditorNavigation, ScreenConversionFollowsTheView) {
  f.editor->setCanvasRect({20, 40, 1000, 500});
  f.editor->canvas().viewbox({.x = 0, .y = 0, .width = 400, .height = 400});
  // Screen x 270 minus the canvas offset 20 and the margin 250 is 0. The other way round, 200 *
  // 1.25 + 250 + 20 = 520 and 200 * 1.25 + 40 = 290.
  const Point p = f.editor->svgPointFromClient({270, 40});
  EXPECT_DOUBLE_EQ(p.x, 0);
  EXPECT_DOUBLE_EQ(p.y, 0);
  expectBounds(f.editor->clientRectForSvgBounds({200, 200, 40, 40}), {520, 290, 50, 50});
  EXPECT_DOUBLE_EQ(f.editor->viewUnitsPerPixel().x, 0.8);
  f.editor->canvas().zoom(2);  // a box of 200 x 200 now fills 500 pixels
  // 500 pixels over 200 displayed units is 2.5 pixels per unit, and its inverse is 0.4. The
  // conversion therefore goes by the displayed box, not the stored one.
  EXPECT_DOUBLE_EQ(f.editor->viewUnitsPerPixel().y, 0.4);
}

// ---- what stays with the level the user leaves

// Every element and flow id of the model, in model order.
std::vector<std::string> allIds(const DiagramModel& model) {
  std::vector<std::string> ids;
  for (const ElementRecord& e : model.elements) ids.push_back(e.id);
  for (const FlowRecord& f : model.flows) ids.push_back(f.id);
  return ids;
}

// The keys that act on the selection, pressed one after another.
void pressSelectionKeys(BpmnEditor& editor) {
  // The keys count as handled even with nothing selected. The cut event comes last and answers
  // false, because by then nothing is left selected, either from the start or because the first
  // key deleted it.
  for (const KeyInput& key :
       {KeyInput{.key = "Delete"}, KeyInput{.key = "Backspace"}, KeyInput{.key = "x", .ctrl = true}})
    EXPECT_TRUE(editor.handleKeyboardShortcut(key)) << key.key;
  EXPECT_FALSE(editor.handleCutEvent());
}

TEST(LevelChange, TheSelectionKeepsOnlyWhatTheShownLevelHoldsAndKeysActOnNothingElse) {
  // The collapsed Sub_1 shows Start_1 -> Sub_1 -> End_1 at the top level and InnerStart ->
  // InnerTask inside; drawn in place, the top level shows everything.
  const std::string collapsed = testing::twoPlaneDocument();
  const std::string inPlace = testing::twoPlaneDocument(R"(isExpanded="true")", false);
  using Ids = std::vector<std::string>;
  struct Case {
    const char* reason;
    // A reference to one of the two texts above, which outlive the table.
    const std::string& xml;
    std::string levelBefore;
    Ids selected;
    std::string levelAfter;  // drilled into, or empty: drilled up
    Ids kept;
  };
  const Case cases[] = {
      {"a task of the top level, drilling down", collapsed, "", {"Start_1"}, "Sub_1", {}},
      {"a flow of the top level, drilling down", collapsed, "", {"Flow_1"}, "Sub_1", {}},
      {"the subprocess drilled into", collapsed, "", {"Sub_1"}, "Sub_1", {}},
      {"several of the top level", collapsed, "", {"Start_1", "End_1"}, "Sub_1", {}},
      {"a task inside, drilling up", collapsed, "Sub_1", {"InnerTask"}, "", {}},
      {"a flow inside, drilling up", collapsed, "Sub_1", {"InnerFlow"}, "", {}},
      {"several inside, drilling up", collapsed, "Sub_1", {"InnerStart", "InnerTask"}, "", {}},
      {"a task the inside shows as well", inPlace, "", {"InnerTask"}, "Sub_1", {"InnerTask"}},
      {"only the part the inside shows",
       inPlace,
       "",
       {"Start_1", "InnerStart", "InnerTask"},
       "Sub_1",
       {"InnerStart", "InnerTask"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EditorFixture f;
    f.editor->importXML(c.xml);
    if (!c.levelBefore.empty()) {
      ASSERT_TRUE(f.editor->drillDownSubprocess(c.levelBefore));
    }
    // One id goes through select and several through setSelection, so both ways of selecting are
    // followed across a level change.
    if (c.selected.size() == 1) {
      f.editor->select(c.selected[0]);
    } else {
      f.editor->setSelection(c.selected);
    }
    ASSERT_EQ(f.editor->selectedObjectIds(), c.selected);
    // Attached after selecting, so the entries counted below come from the level change alone.
    EventRecorder events(f.editor->eventBus(), {"selection.changed"});

    if (c.levelAfter.empty()) {
      f.editor->drillUp();
    } else {
      ASSERT_TRUE(f.editor->drillDownSubprocess(c.levelAfter));
    }
    const DiagramModel& model = *f.editor->model();
    EXPECT_EQ(f.editor->selectedObjectIds(), c.kept);
    EXPECT_EQ(model.selectedIds, c.kept);
    // The single id has to agree with the list: it is the last one kept, or empty. With InnerStart
    // and InnerTask kept, it is InnerTask.
    EXPECT_EQ(model.selectedId, c.kept.empty() ? std::string() : c.kept.back());
    // Told when it changed.
    ASSERT_EQ(events.entries.size(), c.kept == c.selected ? 0u : 1u);
    if (!events.entries.empty()) {
      EXPECT_EQ(*events.entries[0].payload.get<Ids>("ids"), c.kept);
    }

    // The keys take away what the view still shows as selected (with its flows), and nothing else.
    const Ids before = allIds(model);
    pressSelectionKeys(*f.editor);
    if (c.kept.empty()) {
      EXPECT_EQ(allIds(model), before);
    }
    // These three survive in all the cases, including those where they were selected before the
    // level changed. A key pressed inside must not delete something the user can no longer see.
    for (const ElementRecord* e : {model.element("Start_1"), model.element("Sub_1"), model.element("End_1")})
      EXPECT_NE(e, nullptr);
    for (const std::string& id : c.kept) EXPECT_EQ(model.element(id), nullptr) << id;
  }
}

TEST(LevelChange, ASelectionTheModelStillNamesOutsideTheViewIsNeverActedOn) {
  EditorFixture f;
  f.editor->importXML(testing::twoPlaneDocument());
  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  // As an older call may have left it: the model names elements of the top level.
  DiagramModel& model = *f.editor->model();
  // Written straight into the model, past the editor's own filtering, once with a single id and
  // once with two, since one and several selected elements may be handled on different paths.
  for (const std::vector<std::string>& stale :
       {std::vector<std::string>{"Start_1"}, std::vector<std::string>{"Start_1", "End_1"}}) {
    model.selectedIds = stale;
    model.selectedId = stale.back();
    EXPECT_TRUE(f.editor->selectedObjectIds().empty());
    EXPECT_FALSE(f.editor->multiSelectionContext());
    const std::vector<std::string> before = allIds(model);
    pressSelectionKeys(*f.editor);
    EXPECT_EQ(allIds(model), before);
  }
  // Nor is one selected, renamed or linked through the editor's calls.
  f.editor->setSelection({"Start_1", "InnerTask"});
  // The id outside the level is dropped and the rest of the request is still carried out.
  EXPECT_EQ(f.editor->selectedObjectIds(), std::vector<std::string>{"InnerTask"});
  EXPECT_FALSE(f.editor->openRenameEditor("Start_1"));
  EXPECT_FALSE(f.editor->openRenameEditor("Flow_1"));
  EXPECT_FALSE(f.editor->openLinkEditor("End_1"));
  // Accepted on the same level, which shows that the refusals above come from where the target
  // lies and not from renaming being impossible here.
  EXPECT_TRUE(f.editor->openRenameEditor("InnerTask"));
}

TEST(LevelChange, AnOpenRenameFieldAppliesWhatWasTypedThenCloses) {
  struct Case {
    const char* reason;
    std::string levelBefore;
    std::string target;
    // No value means that the user typed nothing, which differs from an empty text. The empty text
    // clears the name, while no value leaves it, as with "Check" in the last case.
    std::optional<std::string> typed;
    std::string levelAfter;
    std::string name;  // the target's name afterwards
  };
  const Case cases[] = {
      {"typed into, drilling down", "", "Start_1", "  Begin ", "Sub_1", "Begin"},
      {"typed into, drilling up", "Sub_1", "InnerTask", "Inspect", "", "Inspect"},
      {"a flow typed into", "", "Flow_2", "done", "Sub_1", "done"},
      {"emptied by the user", "Sub_1", "InnerTask", "", "", ""},
      {"opened but not typed into", "", "Sub_1", std::nullopt, "Sub_1", "Check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EditorFixture f;
    f.editor->importXML(testing::twoPlaneDocument());
    if (!c.levelBefore.empty()) {
      ASSERT_TRUE(f.editor->drillDownSubprocess(c.levelBefore));
    }
    ASSERT_TRUE(f.editor->openRenameEditor(c.target));
    if (c.typed) f.editor->noteRenameText(*c.typed);
    // Read after the field is open, so the difference later is what the level change itself added.
    const std::size_t steps = f.editor->history().size();

    if (c.levelAfter.empty()) {
      f.editor->drillUp();
    } else {
      ASSERT_TRUE(f.editor->drillDownSubprocess(c.levelAfter));
    }
    EXPECT_FALSE(f.editor->renameEditor());
    const DiagramModel& model = *f.editor->model();
    const std::string name =
        model.element(c.target) ? model.element(c.target)->name : model.flow(c.target)->name;
    EXPECT_EQ(name, c.name);
    // Applied as one undo step taken on the level it was typed on.
    const bool changed = c.typed && c.name != (c.target == "InnerTask" ? "Look" : "");
    ASSERT_EQ(f.editor->history().size(), steps + (changed ? 1 : 0));
    if (changed) {
      // The typed name is applied before the level switches. If the order were reversed, the step
      // would remember the new level and undoing it would show the wrong one.
      EXPECT_EQ(f.editor->history().back().restore()->drilldownParent, c.levelBefore);
    }
  }
}

TEST(LevelChange, LeavingALevelClosesItsMenusAndForgetsItsConnectSource) {
  EditorFixture f;
  f.editor->importXML(testing::twoPlaneDocument());
  f.editor->select("Start_1");
  f.editor->setReplaceMenuState(ReplaceMenuState{"Start_1", {"endEvent"}});
  f.editor->setActiveTool("style");
  f.editor->openCreateFlyout("task");
  ASSERT_TRUE(f.editor->openLinkEditor("End_1"));
  // Confirms that the later calls have not already closed the earlier menus; without this the
  // checks after drilling down could pass for the wrong reason.
  ASSERT_TRUE(f.editor->replaceMenuState());
  ASSERT_EQ(f.editor->commandPopover(), "style");
  EventRecorder events(f.editor->eventBus(), {"connect.cancel"});

  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_FALSE(f.editor->commandPopover());
  EXPECT_EQ(f.editor->createFlyout(), "");
  EXPECT_FALSE(f.editor->linkEditor());
  // In contrast to the rename field, the link editor closes without writing anything to its
  // element.
  EXPECT_FALSE(f.editor->model()->element("End_1")->linkUrl);

  // A connect source chosen on the inside is forgotten at the top level.
  f.editor->setActiveTool("connect");
  f.editor->handleGlobalConnectElement("InnerTask");
  ASSERT_EQ(f.editor->globalConnectSourceId(), "InnerTask");
  f.editor->drillUp();
  EXPECT_EQ(f.editor->globalConnectSourceId(), "");
  // One cancel in the whole test: drilling down had no source to forget, drilling up did.
  EXPECT_THAT(events.names(), ElementsAre("connect.cancel"));
  // A click on an element of the top level now chooses it as the source: nothing is connected.
  const std::size_t flows = f.editor->model()->flows.size();
  // Connecting takes two clicks, source and then target. With InnerTask forgotten this counts as
  // the first one; had it been kept, this click would have been the second, tying elements of
  // different levels together.
  f.editor->handleGlobalConnectElement("End_1");
  EXPECT_EQ(f.editor->model()->flows.size(), flows);
  EXPECT_EQ(f.editor->globalConnectSourceId(), "End_1");
}

TEST(LevelChange, AnUndoThatChangesTheLevelClosesTheMenusOfTheLevelLeft) {
  EditorFixture f;
  f.editor->importXML(testing::twoPlaneDocument());
  ASSERT_TRUE(f.editor->drillDownSubprocess("Sub_1"));
  ASSERT_NE(f.editor->modeling().moveShape("InnerTask", {.dx = 10, .dy = 0}), nullptr);  // taken inside
  f.editor->drillUp();
  f.editor->select("End_1");
  f.editor->setReplaceMenuState(ReplaceMenuState{"End_1", {"startEvent"}});
  ASSERT_TRUE(f.editor->openLinkEditor("End_1"));

  // The step for the move was recorded with Sub_1 as its level, so undoing it from the top level
  // takes the view inside. End_1 is not shown there, so its menu, link editor and selection have
  // to go, just as when drilling by hand.
  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->model()->drilldownParent, "Sub_1");
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_FALSE(f.editor->linkEditor());
  EXPECT_TRUE(f.editor->selectedObjectIds().empty());
}

TEST(LevelChange, ImportingAnotherDocumentClosesWhatWasOpenOverTheOldOne) {
  EditorFixture f;
  f.editor->importXML(testing::twoPlaneDocument());
  f.editor->select("Start_1");
  f.editor->setReplaceMenuState(ReplaceMenuState{"Start_1", {"endEvent"}});
  f.editor->openCreateFlyout("gateway");
  f.editor->setActiveTool("export");
  ASSERT_TRUE(f.editor->openLinkEditor("End_1"));
  ASSERT_TRUE(f.editor->openRenameEditor("Start_1"));
  // Text typed but not yet applied. Importing discards it, unlike a level change: the new
  // document's Start_1 keeps its empty name below, and the history starts empty.
  f.editor->noteRenameText("Typed");

  // The same document again: every id of the old one names an element of the new one.
  f.editor->importXML(testing::twoPlaneDocument());
  EXPECT_FALSE(f.editor->renameEditor());
  EXPECT_FALSE(f.editor->linkEditor());
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_FALSE(f.editor->commandPopover());
  EXPECT_EQ(f.editor->createFlyout(), "");
  EXPECT_EQ(f.editor->model()->element("Start_1")->name, "");
  EXPECT_TRUE(f.editor->history().empty());
}

}  // namespace
}  // namespace varno
