// Drag thresholds count screen pixels: a press whose pointer trembles by a few pixels is a click
// at every zoom, and a drag of a few more pixels moves at every zoom.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/geometry/flow_labels.h"
#include "editor/model/element_helpers.h"
#include "editor/render/tools_layer.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::EventRecorder;
using testing::PointerFixture;

// Three tasks in a row, two tasks joined by a named flow below them, and far to the right a pool
// holding a task, whose edges line up with nothing else.
struct ThresholdScene {
  // The tests move this pointer into the fixture, which leaves it null here. The ids below stay
  // usable, so the cases look elements up in the editor's model.
  std::unique_ptr<DiagramModel> model = std::make_unique<DiagramModel>();
  std::string task1, task2, task3, from, to, flow, pool, inner;
  ThresholdScene() {
    DiagramModel& m = *model;
    task1 = addElement(m, "task", {100, 100, 100, 80});
    task2 = addElement(m, "task", {300, 100, 100, 80});
    task3 = addElement(m, "task", {500, 100, 100, 80});
    from = addElement(m, "task", {100, 300, 100, 80});
    to = addElement(m, "task", {400, 300, 100, 80});
    flow = addFlow(m, from, to);
    m.flow(flow)->name = "yes";
    // Runs from the middle of `from`'s right edge (100 + 100, 300 + 40) to the middle of `to`'s
    // left edge (400, 300 + 40).
    m.flow(flow)->waypoints = {{200, 340}, {400, 340}};
    pool = addElement(m, "participant", {1000, 600, 500, 150});
    inner = addElement(m, "task", {1200, 630, 100, 80});
  }
};

// Shows the diagram at the zoom with the view centred on the diagram point.
void viewAt(BpmnEditor& editor, double zoom, Point centre) {
  // Zoom first: the viewbox read next must have the size that belongs to the new zoom.
  editor.canvas().zoom(zoom);
  const Bounds stored = editor.canvas().viewbox();
  // The top-left corner lies half the visible size back from the centre: a view of 800 by 600
  // centred on (350, 140) starts at (-50, -160).
  editor.canvas().viewbox({.x = centre.x - stored.width / 2, .y = centre.y - stored.height / 2});
}

// The centre of the named handle the tools layer draws now.
Point handleCentre(const BpmnEditor& editor, const std::string& handle) {
  // The boxes follow from the current model and tools layer input, so the caller selects the
  // element that owns the handle first.
  for (const ToolsHandleBox& box : toolsHandleBoxes(*editor.model(), editor.toolsLayerInput()))
    if (box.handle == handle) return box.box.center();
  // A non-fatal failure, because a function returning a value cannot use the ASSERT macros. The
  // test is marked failed and goes on with a default point.
  ADD_FAILURE() << "no " << handle << " handle";
  return {};
}

// The pointer at a diagram point, moved by a number of screen pixels.
PointerInput pointerAt(const BpmnEditor& editor, Point diagram, Point pixels, bool shift) {
  // The diagram point is converted at the current zoom and the pixels are added afterwards, so an
  // offset has the same length on screen at every zoom.
  PointerInput input = testing::clientAt(editor, diagram);
  input.clientX += pixels.x;
  input.clientY += pixels.y;
  input.shift = shift;
  return input;
}

// The selection list and the selected id.
struct Selection {
  // Empty when a flow is selected: the flow cases expect its id in `id` alone.
  std::vector<std::string> ids;
  // With several shapes selected the cases expect the last of the list here, such as task3 for
  // task1 and task3. Empty when nothing is selected.
  std::string id;
};

// One gesture with both its outcomes: the first test ends it as a click and checks `clicked` and
// `tool`, the second drags and checks the `drag...` fields. The cases are filled in by position,
// so the order of the fields matters.
struct ThresholdCase {
  std::string name;
  // Selects and arms what the press needs; answers the diagram point pressed. The view already
  // shows the zoom, centred on `near`.
  std::function<Point(BpmnEditor&, const ThresholdScene&)> prepare;
  // Needed before `prepare` runs, since the view is set first. It only has to be close to the
  // press: the handle cases give a pool edge or corner and learn the exact point later.
  Point near;
  bool shift = false;
  // What the click leaves selected, and the tool after it.
  std::function<Selection(const ThresholdScene&)> clicked;
  std::string tool = "select";
  // What a drag by `delta` (diagram units) does; `before` is the model at the press.
  std::function<void(const DiagramModel& after, const DiagramModel& before, const ThresholdScene&,
                     Point delta)>
      dragged;
  std::size_t dragSteps = 1;  // undo steps the drag records
  // Must be recorded at least once during the drag. The value "selection.changed" also makes the
  // drag test check the selection box.
  std::string dragEvent;      // fired by the drag
};

// The id must be in the model, since the lookup result is dereferenced directly.
Point corner(const DiagramModel& model, const std::string& id) {
  const Bounds& b = model.element(id)->bounds;
  return {b.x, b.y};
}

// Compares positions, not sizes. The tolerance absorbs rounding, as the distance has gone from
// pixels to diagram units and back.
void expectMovedBy(const DiagramModel& after, const DiagramModel& before, const std::vector<std::string>& ids,
                   Point delta) {
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    EXPECT_NEAR(corner(after, id).x, corner(before, id).x + delta.x, 1e-6);
    EXPECT_NEAR(corner(after, id).y, corner(before, id).y + delta.y, 1e-6);
  }
}

// The helpers below are captured by value, so the returned cases do not depend on this function's
// locals.
std::vector<ThresholdCase> thresholdCases() {
  const auto rowSelected = [](BpmnEditor& editor, const ThresholdScene& s) {
    editor.setSelection({s.task1, s.task2, s.task3});
  };
  const auto movesRow = [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s,
                           Point delta) {
    expectMovedBy(after, before, {s.task1, s.task2, s.task3}, delta);
  };
  const auto poolHandle = [](std::string handle) {
    return [handle](BpmnEditor& editor, const ThresholdScene& s) {
      // Selecting comes first, because handleCentre finds just the handles drawn for the current
      // selection.
      editor.select(s.pool);
      return handleCentre(editor, handle);
    };
  };
  const auto onlyPool = [](const ThresholdScene& s) { return Selection{{s.pool}, s.pool}; };
  const auto nothing = [](const ThresholdScene&) { return Selection{}; };
  const auto theFlow = [](const ThresholdScene& s) { return Selection{{}, s.flow}; };
  return {
      {"plain click on one of three selected tasks",
       [=](BpmnEditor& editor, const ThresholdScene& s) {
         rowSelected(editor, s);
         return Point{350, 140};  // task_2's centre
       },
       {350, 140},
       false,
       [](const ThresholdScene& s) {
         // The click narrows the selection to the pressed task, yet a drag from the same press
         // moves all three. The press alone must therefore not drop the other two.
         return Selection{{s.task2}, s.task2};
       },
       "select",
       movesRow,
       1,
       "shape.move.end"},
      {"shift-click on one of three selected tasks",
       [=](BpmnEditor& editor, const ThresholdScene& s) {
         rowSelected(editor, s);
         return Point{350, 140};  // task_2's centre
       },
       {350, 140},
       true,
       [](const ThresholdScene& s) {
         // Shift takes the pressed task out of the selection, but on a click only: the drag, with
         // shift held too, still carries task2 along with the others.
         return Selection{{s.task1, s.task3}, s.task3};
       },
       "select",
       movesRow,
       1,
       "shape.move.end"},
      {"shift-click on a task beside two selected ones",
       [=](BpmnEditor& editor, const ThresholdScene& s) {
         editor.setSelection({s.task1, s.task2});
         return Point{550, 140};  // task_3's centre
       },
       {550, 140},
       true,
       [](const ThresholdScene& s) {
         // The pressed task joins the two selected before it. In the drag it moves with them,
         // though it was not selected when the press began.
         return Selection{{s.task1, s.task2, s.task3}, s.task3};
       },
       "select",
       movesRow,
       1,
       "shape.move.end"},
      {"selection box on blank canvas",
       [](BpmnEditor& editor, const ThresholdScene& s) {
         // Something has to be selected beforehand, or the expected empty selection would not show
         // that the click clears it.
         editor.select(s.task1);
         // Blank canvas: right of task1 (ends at x 200), left of task2 (starts at 300), below the
         // row (ends at y 180) and above the flow's tasks (start at 300).
         return Point{250, 240};
       },
       {250, 240},
       false,
       nothing,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene&, Point) {
         EXPECT_EQ(after.elements, before.elements);
       },
       0,
       "selection.changed"},
      {"lasso on blank canvas",
       [](BpmnEditor& editor, const ThresholdScene& s) {
         editor.select(s.task1);
         // The tool expected after the click is "select", so a lasso that ends without a box is
         // put away as well.
         editor.setActiveTool("lasso");
         return Point{250, 240};
       },
       {250, 240},
       false,
       nothing,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene&, Point) {
         EXPECT_EQ(after.elements, before.elements);
       },
       0,
       "selection.changed"},
      {"space tool",
       [](BpmnEditor& editor, const ThresholdScene&) {
         editor.setActiveTool("space");
         return Point{250, 240};
       },
       {250, 240},
       false,
       nothing,
       "space",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         // The drag goes further across than down, and the shift expected is purely horizontal:
         // task2 and task3 start right of the press at x 250 and take delta.x, while task1, from
         // 100 to 200, stays.
         expectMovedBy(after, before, {s.task2, s.task3}, {delta.x, 0});
         expectMovedBy(after, before, {s.task1}, {0, 0});
       },
       1,
       "space.created"},
      {"source end of the selected flow",
       [](BpmnEditor& editor, const ThresholdScene& s) {
         editor.select(s.flow);
         return editor.model()->flow(s.flow)->waypoints.front();
       },
       {200, 340},
       false,
       theFlow,
       "select",
       // A few pixels beside its docking the end routes the same: the drag shows in the undo
       // step it records and in the flow staying docked on both tasks.
       [](const DiagramModel& after, const DiagramModel&, const ThresholdScene& s, Point) {
         const Waypoints& points = after.flow(s.flow)->waypoints;
         // Stops this check before front() and back() are called on a list that might be empty.
         ASSERT_GE(points.size(), 2u);
         EXPECT_EQ(points.front(), (Point{200, 340}));
         EXPECT_EQ(points.back(), (Point{400, 340}));
       },
       1,
       "connection.waypoints.changed"},
      {"label of a flow",
       [](BpmnEditor& editor, const ThresholdScene& s) {
         return flowLabelBounds(*editor.model()->flow(s.flow)).center();
       },
       {300, 320},
       false,
       theFlow,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         const Bounds label = flowLabelBounds(*before.flow(s.flow));
         // The scene sets no label bounds, so the drag must have stored them. The assertion also
         // guards the dereference below.
         ASSERT_TRUE(after.flow(s.flow)->labelBounds);
         const Bounds& moved = *after.flow(s.flow)->labelBounds;
         EXPECT_NEAR(moved.x, label.x + delta.x, 1e-6);
         EXPECT_NEAR(moved.y, label.y + delta.y, 1e-6);
       },
       1,
       "connection.label.changed"},
      {"label band of a pool",
       [](BpmnEditor& editor, const ThresholdScene& s) {
         const Bounds& b = editor.model()->element(s.pool)->bounds;
         // Ten units inside the pool's left edge at half its height: (1000 + 10, 600 + 75), well
         // away from the inner task at x 1200.
         return Point{b.x + 10, b.center().y};
       },
       {1010, 675},
       false,
       onlyPool,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         // The task inside must travel with its pool.
         expectMovedBy(after, before, {s.pool, s.inner}, delta);
       },
       1,
       "shape.move.end"},
      {"move handle of a pool",
       poolHandle("move"),
       {1000, 600},
       false,
       onlyPool,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         expectMovedBy(after, before, {s.pool, s.inner}, delta);
       },
       1,
       "shape.move.end"},
      {"width handle of a pool",
       poolHandle("east"),
       {1500, 675},
       false,
       onlyPool,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         // The east handle follows the pointer across, so delta.y is left out of the expectation.
         EXPECT_NEAR(after.element(s.pool)->bounds.width, before.element(s.pool)->bounds.width + delta.x,
                     1e-6);
       },
       1,
       "shape.resize.end"},
      {"corner handle of a pool",
       poolHandle("corner"),
       {1500, 750},
       false,
       onlyPool,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         const Bounds& was = before.element(s.pool)->bounds;
         EXPECT_NEAR(after.element(s.pool)->bounds.width, was.width + delta.x, 1e-6);
         EXPECT_NEAR(after.element(s.pool)->bounds.height, was.height + delta.y, 1e-6);
       },
       1,
       "shape.resize.end"},
      {"band handle of a pool",
       poolHandle("band"),
       {1030, 675},
       false,
       onlyPool,
       "select",
       [](const DiagramModel& after, const DiagramModel& before, const ThresholdScene& s, Point delta) {
         EXPECT_NEAR(effectiveLabelWidth(*after.element(s.pool)),
                     effectiveLabelWidth(*before.element(s.pool)) + delta.x, 1e-6);
       },
       1,
       "container.label.resize.end"},
  };
}

// Zooms on both sides of 1 expose a threshold counted in diagram units. With zoom as pixels per
// unit and a limit of 4 units, 3 pixels at 0.6 are 5 units and would drag, while 6 pixels at 4 are
// 1.5 units and would not.
const double kZooms[] = {0.6, 1, 4};

// Every point of the tremble lies `pixels` from the press; the release too.
std::vector<Point> tremble(double pixels) {
  // The third point keeps the distance because 0.6² + 0.8² = 1: for 3 pixels it is (-1.8, 2.4).
  // The last entry is the release.
  return {{pixels, 0}, {0, -pixels}, {-0.6 * pixels, 0.8 * pixels}, {pixels, 0}};
}

TEST(PointerThreshold, APressTremblingByUpToThreePixelsIsAClickAtEveryZoom) {
  for (const ThresholdCase& c : thresholdCases()) {
    for (const double zoom : kZooms) {
      for (const double pixels : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(c.name + " at zoom " + std::to_string(zoom) + ", " + std::to_string(pixels) + " px");
        // A new scene and editor for each combination, so no selection, tool or history carries
        // over.
        ThresholdScene scene;
        PointerFixture f(std::move(scene.model));
        viewAt(*f.editor, zoom, c.near);
        const Point press = c.prepare(*f.editor, scene);
        // Preparing may select or change tools. Clearing the history, copying the model and
        // starting the recorder come after it, so that the checks see the gesture alone.
        f.editor->resetHistory();
        const DiagramModel before = f.model();
        EventRecorder events(f.editor->eventBus(),
                             {"history.changed", "space.created", "space.removed", "selection.changed"});

        f.editor->pointerDown(pointerAt(*f.editor, press, {0, 0}, c.shift));
        const std::vector<Point> path = tremble(pixels);
        // Stops one short of the end, as the last point goes to pointerUp.
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
          f.editor->pointerMove(pointerAt(*f.editor, press, path[i], c.shift));
        f.editor->pointerUp(pointerAt(*f.editor, press, path.back(), c.shift));

        // Nothing moved, no undo step; the click did what a click does.
        EXPECT_EQ(f.model().elements, before.elements);
        EXPECT_EQ(f.model().flows, before.flows);
        EXPECT_TRUE(f.editor->history().empty());
        EXPECT_FALSE(f.editor->pointerDragActive());
        for (const auto& entry : events.entries) {
          EXPECT_NE(entry.name, "history.changed");
          EXPECT_NE(entry.name, "space.created");
          EXPECT_NE(entry.name, "space.removed");
          // A click may well fire selection.changed, so the event itself is allowed. Bounds in its
          // payload are what mark a selection box, as the drag test below reads them.
          EXPECT_FALSE(entry.payload.get<Bounds>("bounds")) << "a selection box was drawn";
        }
        const Selection clicked = c.clicked(scene);
        EXPECT_EQ(f.model().selectedIds, clicked.ids);
        EXPECT_EQ(f.model().selectedId, clicked.id);
        EXPECT_EQ(f.editor->getActiveTool(), c.tool);
      }
    }
  }
}

TEST(PointerThreshold, ADragOfSixPixelsMovesAtEveryZoom) {
  // Six pixels away; more than four of them across, for the drags that count only those.
  const Point drag{4.8, 3.6};
  for (const ThresholdCase& c : thresholdCases()) {
    for (const double zoom : kZooms) {
      SCOPED_TRACE(c.name + " at zoom " + std::to_string(zoom));
      ThresholdScene scene;
      PointerFixture f(std::move(scene.model));
      viewAt(*f.editor, zoom, c.near);
      const Point press = c.prepare(*f.editor, scene);
      f.editor->resetHistory();
      const DiagramModel before = f.model();
      const double units = f.editor->viewUnitsPerPixel().x;
      // The pixel drag in diagram units: at a quarter unit per pixel, (4.8, 3.6) becomes (1.2,
      // 0.9).
      const Point delta{drag.x * units, drag.y * units};
      EventRecorder events(f.editor->eventBus(), {c.dragEvent});

      f.editor->pointerDown(pointerAt(*f.editor, press, {0, 0}, c.shift));
      // Half way is (2.4, 1.8), 3 pixels from the press and still within a click. The drag starts
      // with the next move, yet the checks expect the full distance from the press.
      f.editor->pointerMove(pointerAt(*f.editor, press, {drag.x / 2, drag.y / 2}, c.shift));
      f.editor->pointerMove(pointerAt(*f.editor, press, drag, c.shift));
      f.editor->pointerUp(pointerAt(*f.editor, press, drag, c.shift));

      c.dragged(f.model(), before, scene, delta);
      EXPECT_EQ(f.editor->history().size(), c.dragSteps);
      EXPECT_FALSE(f.editor->pointerDragActive());
      EXPECT_FALSE(events.entries.empty()) << c.dragEvent;
      // The second condition keeps back() off an empty list; the expectation above does not stop
      // the test.
      if (c.dragEvent == "selection.changed" && !events.entries.empty()) {
        // The box spans the press and the release.
        const Bounds* box = events.entries.back().payload.get<Bounds>("bounds");
        EXPECT_TRUE(box) << "no selection box";
        if (box) {
          // The drag runs right and down, so the box's size equals delta without a change of sign.
          EXPECT_NEAR(box->width, delta.x, 1e-6);
          EXPECT_NEAR(box->height, delta.y, 1e-6);
        }
        EXPECT_EQ(f.editor->getActiveTool(), "select");
      }
    }
  }
}

TEST(PointerThreshold, AConnectDragFromThePadStartsAfterFourPixelsAtEveryZoom) {
  for (const double zoom : kZooms) {
    for (const double pixels : {3.0, 5.0}) {
      SCOPED_TRACE("zoom " + std::to_string(zoom) + ", " + std::to_string(pixels) + " px");
      ThresholdScene scene;
      PointerFixture f(std::move(scene.model));
      viewAt(*f.editor, zoom, {150, 140});
      f.editor->select(scene.task1);
      const Point at{150, 140};
      f.editor->startContextConnectDrag(pointerAt(*f.editor, at, {0, 0}, false));
      // The connect drag has a state from the start, before the pointer moves; `moved` in it tells
      // whether the threshold was passed.
      ASSERT_TRUE(f.editor->connectDragState());
      f.editor->pointerMove(pointerAt(*f.editor, at, {0, pixels}, false));
      // False at 3 pixels and true at 5; a distance of exactly 4 is not tried.
      EXPECT_EQ(f.editor->connectDragState()->moved, pixels > 4);
      f.editor->pointerUp(pointerAt(*f.editor, at, {0, pixels}, false));
      // The one flow is the scene's own. Even 5 pixels at zoom 0.6, some 8 units, end at about y
      // 148, inside task1 (100 to 180), so the drop adds no flow.
      EXPECT_EQ(f.model().flows.size(), 1u);  // dropped on its own source
    }
  }
}

}  // namespace
}  // namespace varno
