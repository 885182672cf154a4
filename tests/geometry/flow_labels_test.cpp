/*
 * Checks where a flow's label goes while it has no stored box, and how moving it stores one. Two
 * anchors are in play: the point halfway along the path's length, and the middle waypoint, from
 * which a first move starts. Both use the same offset of 8 right and 24 up and the same width
 * rule. Many of the expected numbers trace back to one Z-shaped route.
 */
#include "editor/geometry/flow_labels.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "editor/geometry/routing.h"
#include "geometry/routing_test_support.h"

namespace varno {
namespace {

using testing_support::addFlow;
using testing_support::addShape;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs from the right side of a task at (100, 100) to the left side of one at (400, 300), both 120
// x 80, which later tests add as A and B.
const Waypoints kZRoute{{220, 140}, {310, 140}, {310, 340}, {400, 340}};

TEST(PathMiddlePoint, HalfwayAlongThePath) {
  struct Case {
    const char* what;
    Waypoints path;
    Point expected;
  };
  // In the bend case half of 20 is 10, which ends exactly on the second point. In the case after
  // it half of 60 is 30: the first segment uses 10, and the other 20 lie along the second.
  const Case cases[] = {
      {"empty path", {}, {0, 0}},
      {"one point", {{7, 9}}, {7, 9}},
      {"one segment", {{0, 0}, {100, 50}}, {50, 25}},
      {"Z-route: 90 + 200 + 90, middle of the vertical", kZRoute, {310, 240}},
      {"half length exactly at a bend", {{0, 0}, {10, 0}, {10, 10}}, {10, 0}},
      {"inside a later segment", {{0, 0}, {10, 0}, {10, 50}}, {10, 20}},
      {"unusable and repeated points are ignored", {{0, 0}, {kNaN, 5}, {0, 0.001}, {0, 40}}, {0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Point p = pathMiddlePoint(c.path);
    EXPECT_DOUBLE_EQ(p.x, c.expected.x);
    EXPECT_DOUBLE_EQ(p.y, c.expected.y);
  }
  FlowRecord flow;
  flow.waypoints = kZRoute;
  EXPECT_EQ(flowMiddlePoint(flow), (Point{310, 240}));
}

TEST(FlowLabelBounds, BesideThePathMiddleAsWideAsTheText) {
  struct Case {
    const char* what;
    std::string id;
    std::string name;
    double expectedWidth;
  };
  // "Yes" gives 3 * 7 = 21, raised to the minimum of 48, and 40 characters give 280, cut to 180.
  // Four surrogate pairs are 8 units, hence 56; counting bytes would give 112, and counting code
  // points would fall back to 48.
  const Case cases[] = {
      {"short name gets the minimum", "Flow_1", "Yes", 48},
      {"7 per character", "Flow_1", "Approved!!", 70},
      {"UTF-16 units, not bytes", "Flow_1", "Không đồng ý nữa", 112},
      {"surrogate pairs count twice", "Flow_1",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 56},
      {"long name is capped", "Flow_1", std::string(40, 'x'), 180},
      {"empty name measures the id", "SequenceFlow_0abc", "", 119},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowRecord flow;
    flow.id = c.id;
    flow.name = c.name;
    flow.waypoints = kZRoute;
    // The path middle (310, 240) plus the offset (8, -24) gives (318, 216).
    EXPECT_EQ(flowLabelBounds(flow), (Bounds{318, 216, c.expectedWidth, 18}));
  }
}

TEST(DefaultFlowLabelBounds, BesideTheMiddleWaypoint) {
  struct Case {
    const char* what;
    Waypoints path;
    Point anchor;
  };
  // The anchor is the waypoint at index n / 2, rounded down: 2 and 3 points give index 1, and 4
  // give index 2. In the last case dropping the repeated and the NaN point leaves three, so index
  // 1 is (50, 0).
  const Case cases[] = {
      {"no waypoints", {}, {0, 0}},
      {"two points take the second", {{0, 0}, {100, 0}}, {100, 0}},
      {"three points take the bend", {{0, 0}, {100, 0}, {100, 60}}, {100, 0}},
      {"four points take the third", kZRoute, {310, 340}},
      {"counted after normalising", {{0, 0}, {0, 0}, {kNaN, 1}, {50, 0}, {50, 50}}, {50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowRecord flow;
    flow.name = "Yes";
    flow.waypoints = c.path;
    EXPECT_EQ(defaultFlowLabelBounds(flow), (Bounds{c.anchor.x + 8, c.anchor.y - 24, 48, 18}));
  }
}

TEST(MoveFlowLabel, StoresTheMovedBox) {
  struct Case {
    const char* what;
    std::optional<Bounds> stored;
    LabelPlacement placement;
    Bounds expected;
  };
  // Without a stored box the move starts from (318, 316, 48 x 18), beside the third waypoint.
  const Bounds stored{500, 500, 100, 30};
  // A delta rules out the position for both axes: with dx alone, y stays at 316 instead of going
  // to 0. A NaN delta does not count as one, so in the last case x 7 applies, while y and width
  // keep their stored values.
  const Case cases[] = {
      {"delta from the default box", std::nullopt, {.dx = 10, .dy = -6}, {328, 310, 48, 18}},
      {"one delta alone", std::nullopt, {.dy = 4}, {318, 320, 48, 18}},
      {"delta wins over a position", std::nullopt, {.dx = 2, .x = 0, .y = 0}, {320, 316, 48, 18}},
      {"position", std::nullopt, {.x = 10, .y = 20}, {10, 20, 48, 18}},
      {"one coordinate of a position", std::nullopt, {.y = 20}, {318, 20, 48, 18}},
      {"delta from a stored box", stored, {.dx = 5, .dy = 5}, {505, 505, 100, 30}},
      {"size with minimums", stored, {.width = 10, .height = 5}, {500, 500, 24, 12}},
      {"size taken as given", stored, {.width = 90, .height = 40}, {500, 500, 90, 40}},
      {"non-finite values are not used", stored, {.dx = kNaN, .x = 7, .width = kNaN}, {7, 500, 100, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiagramModel model;
    addShape(model, "task", "A", {100, 100, 120, 80});
    addShape(model, "task", "B", {400, 300, 120, 80});
    FlowRecord& created = addFlow(model, "f", "A", "B", kZRoute);
    created.name = "Yes";
    created.labelBounds = c.stored;
    FlowRecord* flow = moveFlowLabel(model, "f", c.placement);
    // These have to stop the test, because the lines after them dereference the pointer and the
    // optional.
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->labelBounds);
    EXPECT_EQ(*flow->labelBounds, c.expected);
  }
}

TEST(MoveFlowLabel, MissingFlowGivesNothing) {
  DiagramModel model;
  // An unknown id gives a null pointer, so callers must test the result before using it.
  EXPECT_EQ(moveFlowLabel(model, "nope", {.dx = 1}), nullptr);
}

TEST(FlowLabelBounds, UnstoredLabelFollowsTheReroutedPath) {
  DiagramModel model;
  addShape(model, "task", "A", {100, 100, 120, 80});
  addShape(model, "task", "B", {400, 300, 120, 80});
  addFlow(model, "f", "A", "B", kZRoute).name = "Yes";
  const Bounds before = flowLabelBounds(*model.flow("f"));

  // Taken before B moves, so it holds the old boxes. The options keep just a pointer to it, so it
  // has to outlive the routeFlows call.
  const BoundsById previous = snapshotBounds(model);
  model.element("B")->bounds.y += 100;
  RouteFlowsOptions options;
  options.force = true;
  options.elementIds = IdSet{"B"};
  options.previousBoundsById = &previous;
  routeFlows(model, options);

  const FlowRecord& flow = *model.flow("f");
  EXPECT_FALSE(flow.labelBounds);
  EXPECT_EQ(before, (Bounds{318, 216, 48, 18}));
  // B's side middle drops from 340 to 440, so the new path measures 90 + 300 + 90 = 480. Half is
  // 240, which is 150 down the vertical at y 290, and 290 - 24 = 266.
  EXPECT_EQ(flowLabelBounds(flow), (Bounds{318, 266, 48, 18}));
}

}  // namespace
}  // namespace varno
