/*
 * Exercises opening and closing space across a diagram: a line is placed on one axis, shapes
 * beyond it shift by the amount, containers spanning it change size, and flows are adjusted to
 * match. Most tests build a small model, call applySpace once and compare both the returned
 * SpaceResult and the changed model. The waypoint step is also tested alone through
 * shiftWaypointsForSpace, which takes the ids of the moved elements and the line's position
 * directly. The id lists in the results are compared in order, and that order matches the one in
 * which the shapes were added.
 */
#include "editor/geometry/space_tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lane_test_support.h"

namespace varno {
namespace {

using lane_testing::addTestLane;
using lane_testing::boundsOf;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::addFlow;
using testing_support::addShape;

// Ordering comparisons with NaN are false, so a plain "smaller than the minimum" check lets it
// through; the rejection tests use it both as an amount and as an origin coordinate.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Pool (40, 40, 980, 160) with task A (100, 100) and task B (400, 100), 120 x 80, and the
// flow f from A to B.
DiagramModel twoTasksInAPool() {
  // With A as the target the line falls on its far edge: x = 100 + 120 = 220 for horizontal space,
  // y = 100 + 80 = 180 for vertical space. The flow docks at y 140, the middle of both tasks, so
  // horizontal space leaves it straight.
  DiagramModel model;
  addShape(model, "participant", "P", {40, 40, 980, 160});
  addShape(model, "task", "A", {100, 100, 120, 80});
  addShape(model, "task", "B", {400, 100, 120, 80});
  addFlow(model, "f", "A", "B", {{220, 140}, {400, 140}});
  return model;
}

// Without an origin the line comes from the target's far edge; a request that has neither origin
// nor target is rejected.
SpaceRequest along(double amount, SpaceAxis axis = SpaceAxis::X, std::optional<Point> origin = std::nullopt) {
  return SpaceRequest{axis, amount, origin};
}

// With the line at x 220, B goes from 400 to 540 or 260, and the pool's width changes by the same
// 140, from 980 to 1120 or 840. Closing by 140 stays clear of the limits on shrinking, so the full
// amount is applied.
TEST(SpaceTool, OpensAndClosesSpaceBesideATask) {
  struct Case {
    const char* label;
    double amount;
    double bX;
    double poolWidth;
  };
  const Case cases[] = {{"create", 140, 540, 1120}, {"remove", -140, 260, 840}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model = twoTasksInAPool();
    const SpaceResult r = applySpace(model, "A", along(c.amount));
    EXPECT_THAT(r.moved, ElementsAre("B"));
    EXPECT_THAT(r.resized, ElementsAre("P"));
    EXPECT_EQ(r.amount, c.amount);
    EXPECT_EQ(r.axis, SpaceAxis::X);
    // The reported origin is A's bottom right corner, (100 + 120, 100 + 80), though the X axis
    // needs just its x.
    EXPECT_EQ(r.origin, (Point{220, 180}));
    EXPECT_EQ(boundsOf(model, "A"), (Bounds{100, 100, 120, 80}));
    EXPECT_EQ(boundsOf(model, "B"), (Bounds{c.bX, 100, 120, 80}));
    EXPECT_EQ(boundsOf(model, "P"), (Bounds{40, 40, c.poolWidth, 160}));
    // The flow keeps its shape; its docks follow both tasks.
    EXPECT_THAT(model.flow("f")->waypoints, ElementsAre(Point{220, 140}, Point{c.bX, 140}));
  }
}

// A shrinking pool stops at the largest of three limits. Content: 350 + 12 - 40 = 322, where the
// plain sum would give 500 - 300 = 200. Line: 520 + 12 - 40 = 492 instead of 300. Minimum: 240
// instead of 100, as the line itself would allow 100 + 12 - 40 = 72. Growing meets no limit: 300 +
// 60 = 360.
TEST(SpaceTool, SpanningContainersKeepRoomForContentLineAndMinimum) {
  struct Case {
    const char* label;
    Bounds pool;
    double amount;
    Point origin;
    double width;
  };
  const Case cases[] = {
      // A task left of the line reaching to x 350 keeps the pool at least to 362.
      {"content", {40, 40, 500, 300}, -300, {220, 0}, 322},
      {"line", {40, 40, 800, 300}, -500, {520, 0}, 492},
      {"minimum", {40, 40, 300, 160}, -200, {100, 0}, 240},
      {"grows", {40, 40, 300, 160}, 60, {100, 0}, 360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model;
    addShape(model, "participant", "P", c.pool);
    // D's centre is at x 200, so it stays for the lines at 220 and 520 but moves for those at 100.
    // In these last two cases it also lies below the pool, whose bottom edge is at y 200.
    addShape(model, "task", "D", {50, 250, 300, 60});
    const SpaceResult r = applySpace(model, "", along(c.amount, SpaceAxis::X, c.origin));
    // The moved list is not checked because it differs between the cases: D is in it when the line
    // is at 100.
    EXPECT_THAT(r.resized, ElementsAre("P"));
    EXPECT_EQ(boundsOf(model, "P").width, c.width);
  }
}

// The comparison includes equality: a task at x 250 has its centre at 290 when 80 wide and stays,
// but at 300 when 100 wide and moves. This rule is for tasks; a pool that spans the line is
// resized instead.
TEST(SpaceTool, StraddlingShapesMoveWhenTheirCentreIsOnOrBeyondTheLine) {
  struct Case {
    const char* label;
    Bounds task;
    bool moves;
  };
  const Case cases[] = {{"left of the line", {100, 100, 120, 80}, false},
                        {"centre left of the line", {250, 100, 80, 80}, false},
                        {"centre on the line", {250, 100, 100, 80}, true},
                        {"centre beyond the line", {280, 100, 120, 80}, true},
                        {"starting on the line", {300, 100, 120, 80}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model;
    addShape(model, "task", "t", c.task);
    const SpaceResult r = applySpace(model, "", along(50, SpaceAxis::X, Point{300, 0}));
    EXPECT_EQ(boundsOf(model, "t").x, c.task.x + (c.moves ? 50 : 0));
    EXPECT_EQ(r.moved.size(), c.moves ? 1u : 0u);
  }
}

// The line at 560 crosses P, which is resized, while Q starts at 600 and is moved whole with its
// lane and task. Q must not appear among the resized as well, or it would be both shifted and
// stretched.
TEST(SpaceTool, PoolBeyondTheLineMovesWithEverythingInIt) {
  DiagramModel model = twoTasksInAPool();
  addShape(model, "participant", "Q", {600, 300, 500, 200});
  addTestLane(model, "QL", {634, 300, 466, 200}, "Q");
  addShape(model, "task", "inQ", {700, 350, 120, 80});
  const SpaceResult r = applySpace(model, "", along(100, SpaceAxis::X, Point{560, 0}));
  EXPECT_THAT(r.moved, ElementsAre("Q", "QL", "inQ"));
  EXPECT_THAT(r.resized, ElementsAre("P"));
  EXPECT_EQ(boundsOf(model, "Q").x, 700);
  EXPECT_EQ(boundsOf(model, "QL").x, 734);
  EXPECT_EQ(boundsOf(model, "inQ").x, 800);
  // B ends at 520, short of the line, so it stays although its pool grows.
  EXPECT_EQ(boundsOf(model, "B").x, 400);
}

// The line is at x 220. B and C both move, so g is shifted as a unit, including its points at x
// 150; shifting just the points beyond the line would distort it.
TEST(SpaceTool, FlowsMovedWholeOrLeftAlone) {
  DiagramModel model = twoTasksInAPool();
  addShape(model, "task", "C", {600, 300, 120, 80});
  addShape(model, "task", "X", {100, 300, 120, 80});
  // Both ends beyond the line: every point moves, also those left of it, and the label.
  FlowRecord& g = addFlow(model, "g", "B", "C", {{460, 180}, {460, 400}, {150, 400}, {150, 340}, {600, 340}});
  g.labelBounds = Bounds{100, 390, 50, 18};
  // A pool that only grows and a shape that stays: untouched.
  addFlow(model, "m", "P", "X", {{160, 212}, {160, 288}}, "messageFlow");
  // This label starts beyond the line, so it moves from 300 to 440 although A, the flow's source,
  // stays.
  model.flow("f")->labelBounds = Bounds{300, 110, 50, 18};

  applySpace(model, "A", along(140));
  EXPECT_THAT(model.flow("g")->waypoints, ElementsAre(Point{600, 180}, Point{600, 400}, Point{290, 400},
                                                      Point{290, 340}, Point{740, 340}));
  EXPECT_EQ(model.flow("g")->labelBounds->x, 240);
  EXPECT_THAT(model.flow("m")->waypoints, ElementsAre(Point{160, 212}, Point{160, 288}));
  EXPECT_EQ(model.flow("f")->labelBounds->x, 440);
}

// The first point sits exactly on the line at 220 and must stay there, while the five points
// beyond it gain 140. The first segment therefore stretches from 80 to 220 long and the other
// segments keep their lengths.
TEST(SpaceTool, BentFlowFromTheTargetStaysDockedOnIt) {
  DiagramModel model = twoTasksInAPool();
  // Six points: the bends are kept, the end at A (on the line) stays on A.
  model.flow("f")->waypoints = {{220, 140}, {300, 140}, {300, 60}, {350, 60}, {350, 140}, {400, 140}};
  applySpace(model, "A", along(140));
  EXPECT_THAT(model.flow("f")->waypoints, ElementsAre(Point{220, 140}, Point{440, 140}, Point{440, 60},
                                                      Point{490, 60}, Point{490, 140}, Point{540, 140}));
}

// The line is A's bottom edge, y 180. B ends at that same y and stays, while the pool spans the
// line and grows from 160 to 260 high.
TEST(SpaceTool, VerticalSpaceBelowATask) {
  DiagramModel model = twoTasksInAPool();
  addShape(model, "task", "low", {100, 300, 120, 80});
  const SpaceResult r = applySpace(model, "A", along(100, SpaceAxis::Y));
  EXPECT_THAT(r.moved, ElementsAre("low"));
  EXPECT_EQ(boundsOf(model, "low").y, 400);
  EXPECT_EQ(boundsOf(model, "B").y, 100);
  EXPECT_EQ(boundsOf(model, "P").height, 260);
  EXPECT_EQ(r.axis, SpaceAxis::Y);
}

// An origin alone is enough, with an empty target id. The line at x 300 lies between the tasks,
// and the given point is reported back unchanged, including the y that the X axis does not use.
TEST(SpaceTool, LeftwardDragFromAPoint) {
  DiagramModel model = twoTasksInAPool();
  const SpaceResult r = applySpace(model, "", along(-100, SpaceAxis::X, Point{300, 150}));
  EXPECT_THAT(r.moved, ElementsAre("B"));
  EXPECT_EQ(boundsOf(model, "B").x, 300);
  EXPECT_EQ(boundsOf(model, "P").width, 880);
  EXPECT_EQ(r.origin, (Point{300, 150}));
}

// An explicit origin takes precedence over the target's edge, so the line is at x 0 and all three
// shapes lie beyond it. P is therefore moved, not resized, and B is held back just because it is
// the target, even though its pool shifts.
TEST(SpaceTool, TheTargetNeverMoves) {
  DiagramModel model = twoTasksInAPool();
  const SpaceResult r = applySpace(model, "B", along(140, SpaceAxis::X, Point{0, 0}));
  EXPECT_THAT(r.moved, ElementsAre("P", "A"));
  EXPECT_EQ(boundsOf(model, "B").x, 400);
  EXPECT_EQ(boundsOf(model, "A").x, 240);
}

TEST(SpaceTool, RequestsThatCannotApplyChangeNothing) {
  struct Case {
    const char* label;
    const char* target;
    SpaceRequest request;
  };
  const Case cases[] = {
      {"zero", "A", along(0)},
      {"below 0.01", "A", along(0.005)},
      {"not a number", "A", along(kNaN)},
      {"infinite", "A", along(std::numeric_limits<double>::infinity())},
      {"no target, no origin", "", along(140)},
      {"unknown target", "nope", along(140)},
      {"origin not finite", "", along(140, SpaceAxis::Y, Point{0, kNaN})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model = twoTasksInAPool();
    // Comparing against a full copy also catches a request that is rejected after part of the
    // model has already changed.
    const DiagramModel before = model;
    const SpaceResult r = applySpace(model, c.target, c.request);
    // A rejected request still reports the axis it asked for; the other fields keep their
    // defaults, so the amount and origin of the request must not leak into the result.
    SpaceResult empty;
    empty.axis = c.request.axis;
    EXPECT_EQ(r, empty);
    EXPECT_EQ(model.elements, before.elements);
    EXPECT_EQ(model.flows, before.flows);
  }
}

// The set of moved ids decides the treatment. With one end moved, points beyond 220 shift
// whichever way the flow runs, as ab and ba show. With both ends moved, the point of bc at x 100
// shifts too, to 240. With neither moved, aa keeps even its point at 300.
TEST(ShiftWaypointsForSpace, PointsBeyondTheLineOrWholeFlows) {
  DiagramModel model;
  addShape(model, "task", "A", {100, 100, 120, 80});
  addShape(model, "task", "B", {400, 100, 120, 80});
  addShape(model, "task", "C", {600, 100, 120, 80});
  addFlow(model, "ab", "A", "B", {{220, 140}, {300, 140}, {300, 200}, {400, 200}});
  addFlow(model, "ba", "B", "A", {{400, 200}, {300, 200}, {300, 140}, {220, 140}});
  addFlow(model, "bc", "B", "C", {{520, 140}, {100, 140}, {600, 140}});
  addFlow(model, "aa", "A", "A", {{220, 140}, {300, 140}});
  shiftWaypointsForSpace(model, IdSet{"B", "C"}, 220, SpaceAxis::X, 140);
  EXPECT_THAT(model.flow("ab")->waypoints,
              ElementsAre(Point{220, 140}, Point{440, 140}, Point{440, 200}, Point{540, 200}));
  EXPECT_THAT(model.flow("ba")->waypoints,
              ElementsAre(Point{540, 200}, Point{440, 200}, Point{440, 140}, Point{220, 140}));
  EXPECT_THAT(model.flow("bc")->waypoints, ElementsAre(Point{660, 140}, Point{240, 140}, Point{740, 140}));
  EXPECT_THAT(model.flow("aa")->waypoints, ElementsAre(Point{220, 140}, Point{300, 140}));
}

// Text other than "y", including an empty string, falls back to the X axis rather than failing.
TEST(SpaceAxisText, OnlyYIsVertical) {
  EXPECT_EQ(spaceAxisFromText("y"), SpaceAxis::Y);
  EXPECT_EQ(spaceAxisFromText("x"), SpaceAxis::X);
  EXPECT_EQ(spaceAxisFromText("z"), SpaceAxis::X);
  EXPECT_EQ(spaceAxisFromText(""), SpaceAxis::X);
  EXPECT_EQ(spaceAxisName(SpaceAxis::Y), "y");
  EXPECT_EQ(spaceAxisName(SpaceAxis::X), "x");
}

}  // namespace
}  // namespace varno
