/*
 * Tests the geometry of connections from the bottom up. sideFacing picks the side of a shape that
 * looks at a point, dockPoint turns a side into a position, and routeConnection joins two docks
 * with a straight, L, Z or U route. The last two tests cover the clean-up of point lists and the
 * check for simple routes. Shapes are built directly as records, so no model is needed.
 */
#include "editor/geometry/routing.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "geometry/routing_test_support.h"

namespace varno {
namespace {

using testing_support::shape;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both tasks measure 120 x 80, and the step between them is (300, 200), so each sees the other
// exactly along a diagonal.
const Bounds kTaskA{100, 100, 120, 80};
const Bounds kTaskB{400, 300, 120, 80};

TEST(Sides, NamesAndStandOffs) {
  EXPECT_EQ(sideName(Side::Left), "left");
  EXPECT_EQ(sideName(Side::Right), "right");
  EXPECT_EQ(sideName(Side::Top), "top");
  EXPECT_EQ(sideName(Side::Bottom), "bottom");
  EXPECT_EQ(standOffFor("messageFlow"), 12);
  EXPECT_EQ(standOffFor("sequenceFlow"), 0);
  EXPECT_EQ(standOffFor("association"), 0);
  EXPECT_EQ(standOffFor("dataInputAssociation"), 0);
}

// The offset from the centre is measured in half-widths and half-heights, and the larger one
// decides. Ties go to left or right, and a point at the centre gives right.
TEST(SideFacing, PicksTheSectorBetweenTheDiagonals) {
  struct Case {
    const char* what;
    Bounds bounds;
    Point point;
    Side expected;
  };
  // For the lower-left tie, (10, 240) is 150/60 = 2.5 half-widths and 100/40 = 2.5 half-heights
  // away, so left wins. On the 400 x 40 shape, (390, 38) gives 0.95 against 0.9 and is right,
  // while (380, 40) gives 0.9 against 1 and is bottom.
  const Case cases[] = {
      {"far right", kTaskA, {500, 150}, Side::Right},
      {"far left", kTaskA, {0, 130}, Side::Left},
      {"below", kTaskA, {160, 300}, Side::Bottom},
      {"above", kTaskA, {170, 0}, Side::Top},
      {"lower-right diagonal ties to right", kTaskA, {220, 180}, Side::Right},
      {"upper-left diagonal ties to left", kTaskA, {100, 100}, Side::Left},
      {"lower-left diagonal ties to left", kTaskA, {10, 240}, Side::Left},
      {"centre gives right", kTaskA, {160, 140}, Side::Right},
      {"wide shape: beside the diagonal", {0, 0, 400, 40}, {390, 38}, Side::Right},
      {"wide shape: below the diagonal", {0, 0, 400, 40}, {380, 40}, Side::Bottom},
      {"zero size counts as 1 x 1", {0, 0, 0, 0}, {0, 5}, Side::Bottom},
      {"non-finite point counts as the centre", kTaskA, {kNaN, kInf}, Side::Right},
      {"non-finite bounds count as 0", {kNaN, 0, 10, 10}, {5, -20}, Side::Top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sideFacing(shape("task", c.bounds), c.point), c.expected);
  }
}

// Gateways, events and automatically docked activities use the middle of a side, whereas the other
// shapes let the dock slide toward the aim but hold it off the corners. The stand-off then pushes
// the dock outward from the side.
TEST(DockPoint, FollowsTheRuleOfEachCategory) {
  struct Case {
    const char* what;
    std::string type;
    Bounds bounds;
    Point aim;
    double standOff;
    bool manual;
    std::optional<Side> side;
    Point expected;
  };
  // An aim at y = 290 lies above the document, so its dock stops 9 below the top corner, at 309;
  // the data store and the annotation stop 12 from theirs. The manual subprocess aim at y = 110 is
  // 10/80 = 0.125 down the side and snaps to the first sixth.
  const Case cases[] = {
      {"gateway right vertex", "exclusiveGateway", {400, 115, 50, 50}, {900, 150}, 0, false, {}, {450, 140}},
      {"gateway top vertex with stand-off",
       "parallelGateway",
       {400, 115, 50, 50},
       {430, 0},
       12,
       false,
       {},
       {425, 103}},
      {"gateway ignores manual flag",
       "exclusiveGateway",
       {400, 115, 50, 50},
       {401, 0},
       0,
       true,
       {},
       {425, 115}},
      {"event right", "startEvent", {100, 100, 36, 36}, {500, 100}, 0, false, {}, {136, 118}},
      {"event left with stand-off", "endEvent", {100, 100, 36, 36}, {0, 130}, 12, false, {}, {88, 118}},
      {"event bottom", "boundaryEvent", {100, 100, 36, 36}, {110, 400}, 0, false, {}, {118, 136}},
      {"activity middle of right", "task", kTaskA, {500, 110}, 0, false, {}, {220, 140}},
      {"activity middle of bottom", "userTask", kTaskA, {110, 400}, 0, false, {}, {160, 180}},
      {"activity with stand-off", "task", kTaskA, {500, 140}, 12, false, {}, {232, 140}},
      {"subprocess manual snaps to a sixth",
       "subProcess",
       kTaskA,
       {400, 110},
       0,
       true,
       {},
       {220, 100 + 80.0 / 6}},
      {"given side wins over the aim", "task", kTaskA, {500, 140}, 0, false, Side::Top, {160, 100}},
      {"document slides toward the aim",
       "dataObjectReference",
       {300, 300, 36, 50},
       {500, 290},
       0,
       false,
       {},
       {336, 309}},
      {"document inside its inset",
       "dataObjectReference",
       {300, 300, 36, 50},
       {500, 330},
       0,
       false,
       {},
       {336, 330}},
      {"data store bottom", "dataStoreReference", {0, 0, 76, 76}, {-100, 400}, 0, false, {}, {12, 76}},
      {"pool bottom with stand-off", "participant", {0, 0, 1100, 110}, {550, 200}, 12, false, {}, {550, 122}},
      {"annotation top stops at the inset",
       "textAnnotation",
       {275, 204, 170, 72},
       {260, 190},
       0,
       false,
       {},
       {287, 204}},
      {"group left", "group", {0, 0, 200, 200}, {-50, 100}, 0, false, {}, {0, 100}},
      {"zero-size shape docks at its position",
       "dataObjectReference",
       {10, 10, 0, 0},
       {100, 10},
       0,
       false,
       {},
       {10, 10}},
      {"non-finite bounds read as 0",
       "exclusiveGateway",
       {kNaN, 5, 20, 20},
       {100, 15},
       0,
       false,
       {},
       {20, 15}},
      {"non-finite aim reads as the centre",
       "dataObjectReference",
       {0, 0, 100, 100},
       {kNaN, -50},
       0,
       false,
       {},
       {50, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty side lets the aim choose it; a given side is used even when the aim lies elsewhere.
    const Point dock = dockPoint(shape(c.type, c.bounds), c.aim, c.standOff, c.manual, c.side);
    // Sixths such as 80 / 6 have no exact binary form, so the comparison allows for rounding in
    // the last places.
    EXPECT_DOUBLE_EQ(dock.x, c.expected.x);
    EXPECT_DOUBLE_EQ(dock.y, c.expected.y);
  }
}

TEST(DockPoint, ManualActivityDockSnapsToTheMiddleOrASixth) {
  // The top side of a 120-wide task at x = 100: sixths lie at 120, 140, 160, 180 and 200.
  struct Case {
    double fraction;
    double expectedX;
  };
  // From 0.375 to 0.625 the middle wins, even for 0.4, which is nearer to two sixths than to one
  // half. Outside that band the nearest sixth is taken, with the halfway values 0.25 and 0.75
  // going to the higher one. Fractions off the side, such as -3 and 4, end at the first and fifth
  // sixth, so a dock can't reach a corner.
  const Case cases[] = {
      {0.05, 120},  {0.2, 120},  {0.25, 140}, {0.3, 140},  {0.375, 160}, {0.4, 160},  {0.45, 160}, {0.6, 160},
      {0.625, 160}, {0.65, 180}, {0.7, 180},  {0.75, 200}, {0.8, 200},   {0.95, 200}, {-3, 120},   {4, 200},
  };
  const ElementRecord task = shape("task", kTaskA);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    const Point dock = dockPoint(task, {100 + c.fraction * 120, 50}, 0, true, Side::Top);
    EXPECT_DOUBLE_EQ(dock.x, c.expectedX);
    EXPECT_DOUBLE_EQ(dock.y, 100);
  }
  // Along a vertical side the fraction is taken over the height.
  const Point left = dockPoint(task, {0, 100 + 0.7 * 80}, 0, true, Side::Left);
  EXPECT_DOUBLE_EQ(left.x, 100);
  EXPECT_DOUBLE_EQ(left.y, 100 + 80 * 4.0 / 6);
}

// Each end picks its own side by facing the other shape, and the pair of sides decides the form of
// the route. Two opposite sides give a Z or a straight line, and a horizontal side with a vertical
// one gives an L.
TEST(RouteConnection, AutomaticRoutesBetweenShapes) {
  struct Case {
    const char* what;
    std::string sourceType;
    Bounds source;
    std::string targetType;
    Bounds target;
    double padding;
    Waypoints expected;
  };
  // The annotation's centre is 200/60 = 3.3 half-widths and 100/40 = 2.5 half-heights from the
  // task, so the task docks right. Seen from the annotation it is 200/85 = 2.4 against 100/36 =
  // 2.8, so that end docks on top, held at 275 + 12 = 287. In the vertical Z the bend lies
  // halfway: (180 + 400) / 2 = 290.
  const Case cases[] = {
      {"Z-route between tasks on a diagonal tie",
       "task",
       kTaskA,
       "task",
       kTaskB,
       0,
       {{220, 140}, {310, 140}, {310, 340}, {400, 340}}},
      {"L-route into an annotation's top",
       "task",
       kTaskA,
       "textAnnotation",
       {275, 204, 170, 72},
       0,
       {{220, 140}, {287, 140}, {287, 204}}},
      {"slanted I-route within the tolerance",
       "task",
       kTaskA,
       "task",
       {400, 102, 120, 80},
       0,
       {{220, 140}, {400, 142}}},
      {"vertical Z-route",
       "task",
       kTaskA,
       "task",
       {300, 400, 120, 80},
       0,
       {{160, 180}, {160, 290}, {360, 290}, {360, 400}}},
      {"same centre docks both on the right",
       "task",
       kTaskA,
       "exclusiveGateway",
       {135, 115, 50, 50},
       0,
       {{220, 140}, {185, 140}}},
      {"stacked pools with a message flow",
       "participant",
       {0, 0, 1100, 110},
       "participant",
       {0, 154, 1100, 110},
       12,
       {{550, 122}, {550, 142}}},
      {"L-route from an event into a task's top",
       "startEvent",
       {100, 122, 36, 36},
       "task",
       {300, 300, 120, 80},
       0,
       {{136, 140}, {360, 140}, {360, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ElementRecord source = shape(c.sourceType, c.source, "s");
    const ElementRecord target = shape(c.targetType, c.target, "t");
    RouteOptions options;
    options.padding = c.padding;
    EXPECT_EQ(routeConnection(&source, &target, options), c.expected);
  }
}

// Elements are passed as pointers, and a null at either end has to give an empty route.
TEST(RouteConnection, MissingShapesGiveNoRoute) {
  const ElementRecord a = shape("task", kTaskA);
  EXPECT_TRUE(routeConnection(nullptr, &a).empty());
  EXPECT_TRUE(routeConnection(&a, nullptr).empty());
  EXPECT_TRUE(routeConnection(nullptr, nullptr).empty());
}

// Fixed points are used as given, and the side each one lies on sets the direction of its first
// segment. Two docks on the same side need a U that goes around both shapes.
TEST(RouteConnection, FixedPointsGiveUAndLRoutes) {
  const ElementRecord a = shape("task", kTaskA, "a");
  const ElementRecord d = shape("task", {300, 400, 120, 80}, "d");
  struct Case {
    const char* what;
    Point fixedSource;
    Point fixedTarget;
    Waypoints expected;
  };
  // The U runs 56 beyond the outermost edge: 100 - 56 = 44 above or to the left, 480 + 56 = 536
  // below and 420 + 56 = 476 to the right. For the L-routes the corner takes one coordinate from
  // each dock.
  const Case cases[] = {
      {"both on top: U above the higher shape",
       {160, 100},
       {360, 400},
       {{160, 100}, {160, 44}, {360, 44}, {360, 400}}},
      {"both at the bottom: U below the lower shape",
       {160, 180},
       {360, 480},
       {{160, 180}, {160, 536}, {360, 536}, {360, 480}}},
      {"both right: U beyond the outer right edge",
       {220, 140},
       {420, 440},
       {{220, 140}, {476, 140}, {476, 440}, {420, 440}}},
      {"both left: U beyond the outer left edge",
       {100, 140},
       {300, 440},
       {{100, 140}, {44, 140}, {44, 440}, {300, 440}}},
      {"vertical source, horizontal target", {160, 180}, {300, 440}, {{160, 180}, {160, 440}, {300, 440}}},
      {"horizontal source, vertical target", {220, 140}, {360, 400}, {{220, 140}, {360, 140}, {360, 400}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RouteOptions options;
    options.fixedSourcePoint = c.fixedSource;
    options.fixedTargetPoint = c.fixedTarget;
    EXPECT_EQ(routeConnection(&a, &d, options), c.expected);
  }
}

TEST(RouteConnection, OptionsThatCannotBeUsedAreIgnored) {
  const ElementRecord a = shape("task", kTaskA, "a");
  const ElementRecord b = shape("task", kTaskB, "b");
  // The reference comes from the same function without options, so the test holds whatever the
  // automatic route looks like.
  const Waypoints automatic = routeConnection(&a, &b);
  RouteOptions options;
  // One non-finite coordinate is enough to discard the whole point, here for a control point and a
  // fixed point.
  options.sourceControlPoint = Point{kNaN, 10};
  options.fixedTargetPoint = Point{400, kInf};
  EXPECT_EQ(routeConnection(&a, &b, options), automatic);
}

// The docks differ by 2 in height. With the default tolerance that gives a slanted line, but a
// tolerance of 1 forces a Z with a step of 2 at x = 310.
TEST(RouteConnection, DirectToleranceDecidesTheIRoute) {
  const ElementRecord a = shape("task", kTaskA, "a");
  const ElementRecord c = shape("task", {400, 102, 120, 80}, "c");
  RouteOptions options;
  options.directTolerance = 1;
  EXPECT_EQ(routeConnection(&a, &c, options), (Waypoints{{220, 140}, {310, 140}, {310, 142}, {400, 142}}));
}

TEST(NormalizeWaypoints, DropsUnusableAndRepeatedPoints) {
  struct Case {
    const char* what;
    Waypoints input;
    Waypoints expected;
  };
  // A point is a repeat only if it is less than 0.01 away on both axes. In the 0.006 and 0.012
  // case the middle point is dropped, and the last one is measured from (0, 0), not from the
  // dropped point, so it stays. A slow drift therefore can't swallow a whole line.
  const Case cases[] = {
      {"empty", {}, {}},
      {"non-finite coordinates", {{kNaN, 0}, {1, 1}, {2, kInf}, {-kInf, 3}, {4, 4}}, {{1, 1}, {4, 4}}},
      {"near-duplicate on both axes", {{0, 0}, {0.009, -0.009}, {5, 0}}, {{0, 0}, {5, 0}}},
      {"0.01 apart on one axis is kept", {{0, 0}, {0.01, 0}}, {{0, 0}, {0.01, 0}}},
      {"compared with the last kept point", {{0, 0}, {0.006, 0}, {0.012, 0}}, {{0, 0}, {0.012, 0}}},
      {"collinear points stay", {{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {5, 0}, {10, 0}}},
      {"repeat after a NaN", {{1, 1}, {kNaN, kNaN}, {1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(normalizeWaypoints(c.input), c.expected);
  }
}

// Points are counted after unusable and repeated ones are gone, so five entries with one repeat
// pass as four. Segments may be off the axis by up to and including 0.01.
TEST(IsSimpleOrthogonalRoute, TwoToFourAxisAlignedPoints) {
  struct Case {
    const char* what;
    Waypoints points;
    bool expected;
  };
  const Case cases[] = {
      {"one point", {{0, 0}}, false},
      {"horizontal segment", {{0, 0}, {10, 0}}, true},
      {"slanted segment", {{0, 0}, {10, 2}}, false},
      {"off by 0.01 counts as straight", {{0, 0}, {10, 0.01}}, true},
      {"off by 0.02 does not", {{0, 0}, {10, 0.02}}, false},
      {"Z-route", {{220, 140}, {310, 140}, {310, 340}, {400, 340}}, true},
      {"five points", {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}}, false},
      {"a repeated point does not count", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {20, 10}}, true},
      {"a NaN point does not count", {{0, 0}, {kNaN, 3}, {0, 10}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isSimpleOrthogonalRoute(c.points), c.expected);
  }
}

}  // namespace
}  // namespace varno
