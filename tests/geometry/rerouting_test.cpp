// Re-routing of existing flows: bulk runs, moved shapes and dragged endpoints.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "editor/geometry/routing.h"
#include "geometry/routing_test_support.h"

namespace varno {
namespace {

using testing_support::addFlow;
using testing_support::addLooseFlow;
using testing_support::addShape;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Centres (160, 140) and (460, 340) lie 300 and 200 apart, which is 5 half-widths and 5
// half-heights. The pair therefore sits exactly on the diagonal, and the tie goes to the left and
// right sides.
const Bounds kTaskA{100, 100, 120, 80};
const Bounds kTaskB{400, 300, 120, 80};

// Tasks A, B and C with f1 A→B and f3 A→C unrouted and f2 B→C routed by hand.
DiagramModel threeTaskModel() {
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addShape(model, "task", "B", kTaskB);
  addShape(model, "task", "C", {700, 100, 120, 80});
  addFlow(model, "f1", "A", "B");
  // Leaves the middle of B's top, turns at C's height and enters the middle of C's left side. The
  // automatic route looks different, so a test can tell whether f2 was touched.
  addFlow(model, "f2", "B", "C", {{460, 300}, {460, 140}, {700, 140}});
  addFlow(model, "f3", "A", "C");
  return model;
}

// Right middle of A to left middle of B, with the bend halfway: (220 + 400) / 2 = 310.
const Waypoints kRouteAB{{220, 140}, {310, 140}, {310, 340}, {400, 340}};
const Waypoints kRouteBC{{520, 340}, {610, 340}, {610, 140}, {700, 140}};
// A and C have their centres at the same height, so a single straight segment is enough.
const Waypoints kRouteAC{{220, 140}, {700, 140}};
const Waypoints kHandRouteBC{{460, 300}, {460, 140}, {700, 140}};

TEST(RouteFlows, ChoosesTheFlowsToRoute) {
  struct Case {
    const char* what;
    RouteFlowsOptions options;
    Waypoints f1, f2, f3;
  };
  RouteFlowsOptions unforced;
  RouteFlowsOptions onlyF3;
  // f1 is just as unrouted as f3 but is not named here, so it has to stay empty.
  onlyF3.flowIds = IdSet{"f3"};
  RouteFlowsOptions forced;
  forced.force = true;
  // Forcing reaches only flows with an end in elementIds: f2 and f3 touch C, while f1 runs from A
  // to B and stays empty.
  RouteFlowsOptions forcedAroundC;
  forcedAroundC.force = true;
  forcedAroundC.elementIds = IdSet{"C"};
  forcedAroundC.preserveBends = false;
  // No earlier bounds are passed and the docks of f2 still fit, so its hand-drawn route comes back
  // unchanged. f3 has no bends to keep and is routed afresh.
  RouteFlowsOptions keepingBendsAroundC = forcedAroundC;
  keepingBendsAroundC.preserveBends = true;
  RouteFlowsOptions noElements;
  noElements.force = true;
  // A set that is present but empty selects no flow, unlike an unset one, which lets the forced
  // run reach all three.
  noElements.elementIds = IdSet{};
  const Case cases[] = {
      {"unforced fills only the unrouted flows", unforced, kRouteAB, kHandRouteBC, kRouteAC},
      {"flowIds limits the run", onlyF3, {}, kHandRouteBC, kRouteAC},
      {"forced without elements routes every flow afresh", forced, kRouteAB, kRouteBC, kRouteAC},
      {"forced around C without bends", forcedAroundC, {}, kRouteBC, kRouteAC},
      {"forced around C keeps the docks of an untouched route",
       keepingBendsAroundC,
       {},
       kHandRouteBC,
       kRouteAC},
      {"an empty element set touches nothing", noElements, {}, kHandRouteBC, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // routeFlows changes the model in place, so each case needs a fresh one.
    DiagramModel model = threeTaskModel();
    // The returned reference must be the very model passed in, not a copy.
    EXPECT_EQ(&routeFlows(model, c.options), &model);
    EXPECT_EQ(model.flow("f1")->waypoints, c.f1);
    EXPECT_EQ(model.flow("f2")->waypoints, c.f2);
    EXPECT_EQ(model.flow("f3")->waypoints, c.f3);
  }
}

// The pools leave a gap of 44 from y = 110 to 154. A stand-off of 12 at both ends gives 122 and
// 142, and x is the middle of the 1100 width.
TEST(RouteFlows, MessageFlowsStandOffTheirShapes) {
  DiagramModel model;
  addShape(model, "participant", "P1", {0, 0, 1100, 110});
  addShape(model, "participant", "P2", {0, 154, 1100, 110});
  addFlow(model, "m", "P1", "P2", {}, "messageFlow");
  routeFlows(model);
  EXPECT_EQ(model.flow("m")->waypoints, (Waypoints{{550, 122}, {550, 142}}));
}

// An unforced run leaves a flow with a missing end as it is, with or without points. A forced run
// that includes its remaining shape clears the points, because no route can be computed.
TEST(RouteFlows, BrokenReferencesKeepTheirWaypointsUntilForced) {
  const Waypoints imported{{10, 10}, {50, 10}};
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addLooseFlow(model, "routed", "A", "ghost", imported);
  addLooseFlow(model, "unrouted", "ghost", "A", {});

  routeFlows(model);
  EXPECT_EQ(model.flow("routed")->waypoints, imported);
  EXPECT_TRUE(model.flow("unrouted")->waypoints.empty());

  struct Case {
    const char* what;
    bool preserveBends;
  };
  for (const Case c : {Case{"fresh", false}, Case{"keeping bends", true}}) {
    SCOPED_TRACE(c.what);
    DiagramModel copy = model;
    RouteFlowsOptions options;
    options.force = true;
    // A is the source of one flow and the target of the other, so this single id selects both.
    options.elementIds = IdSet{"A"};
    options.preserveBends = c.preserveBends;
    routeFlows(copy, options);
    EXPECT_TRUE(copy.flow("routed")->waypoints.empty());
    EXPECT_TRUE(copy.flow("unrouted")->waypoints.empty());
  }
}

// Moves an element and re-routes its flows the way a drag does.
void moveAndReroute(DiagramModel& model, const std::string& id, double dx, double dy) {
  // Must be taken before the bounds change: the old position is what tells where on its side an
  // end was docked.
  const BoundsById before = snapshotBounds(model);
  ElementRecord* element = model.element(id);
  element->bounds.x += dx;
  element->bounds.y += dy;
  RouteFlowsOptions options;
  options.force = true;
  options.elementIds = IdSet{id};
  // The options hold only a pointer, so the snapshot has to outlive the call to routeFlows.
  options.previousBoundsById = &before;
  routeFlows(model, options);
}

// The dock keeps its fraction of the side, here 20 of 80, while the bend is worked out again from
// the two docks. The route may thus lose its bend and gain it back as the task moves on.
TEST(RouteFlows, MovedTaskKeepsItsDockAndTurnsZIntoI) {
  struct Case {
    double dy;
    Waypoints expected;
  };
  // The gateway vertex stays at y = 155 and the task dock is at 105 + dy. At 50 both are level, at
  // 52 they differ by 2 and a slightly slanted line is accepted, and at 60 the difference of 10
  // brings the Z back.
  const Case cases[] = {
      {0, {{220, 105}, {310, 105}, {310, 155}, {400, 155}}},
      {30, {{220, 135}, {310, 135}, {310, 155}, {400, 155}}},
      {50, {{220, 155}, {400, 155}}},
      {52, {{220, 157}, {400, 155}}},
      {60, {{220, 165}, {310, 165}, {310, 155}, {400, 155}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    DiagramModel model;
    addShape(model, "task", "T", {100, 85, 120, 80});
    addShape(model, "exclusiveGateway", "G", {400, 130, 50, 50});
    // The task end sits a quarter down its right side, the gateway end on its left vertex.
    addFlow(model, "f", "T", "G", {{220, 105}, {310, 105}, {310, 155}, {400, 155}});
    moveAndReroute(model, "T", 0, c.dy);
    EXPECT_EQ(model.flow("f")->waypoints, c.expected);
  }
}

// Six points are too many for a simple route, so it is patched, not rebuilt. The end moves by (20,
// 10) to (420, 350), and its neighbour follows only in y, from 340 to 350, which keeps the last
// segment horizontal.
TEST(RouteFlows, SixImportedWaypointsChangeOnlyAtTheMovedEnd) {
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addShape(model, "task", "B", kTaskB);
  addFlow(model, "f", "A", "B", {{220, 140}, {260, 140}, {260, 240}, {350, 240}, {350, 340}, {400, 340}});
  moveAndReroute(model, "B", 20, 10);
  EXPECT_EQ(model.flow("f")->waypoints,
            (Waypoints{{220, 140}, {260, 140}, {260, 240}, {350, 240}, {350, 350}, {420, 350}}));
}

// The dock at 300 of 600 is half the width, so it moves to 350 with the pool, still 12 below its
// edge. The other end stays at 300, which turns the straight line into a Z bending at (112 + 188)
// / 2 = 150.
TEST(RouteFlows, MovedPoolKeepsItsMessageFlowFraction) {
  DiagramModel model;
  addShape(model, "participant", "P1", {0, 0, 600, 100});
  addShape(model, "participant", "P2", {0, 200, 600, 100});
  addFlow(model, "m", "P1", "P2", {{300, 112}, {300, 188}}, "messageFlow");
  moveAndReroute(model, "P1", 50, 0);
  EXPECT_EQ(model.flow("m")->waypoints, (Waypoints{{350, 112}, {350, 150}, {300, 150}, {300, 188}}));
}

// A stored label holds absolute bounds. Moving B re-routes f2, yet the label must stay where it
// was put.
TEST(RouteFlows, StoredLabelsDoNotFollowReroutes) {
  DiagramModel model = threeTaskModel();
  const Bounds label{600, 200, 60, 18};
  model.flow("f2")->labelBounds = label;
  moveAndReroute(model, "B", 0, 40);
  ASSERT_TRUE(model.flow("f2")->labelBounds);
  EXPECT_EQ(*model.flow("f2")->labelBounds, label);
}

// Calls the function directly, with shapes already at their new place and the earlier bounds given
// separately. B has not moved and is in neither the changed set nor the earlier bounds.
TEST(RerouteKeepingBends, EndsAndFallbacks) {
  DiagramModel model;
  addShape(model, "task", "A", {100, 130, 120, 80});             // moved 30 down
  addShape(model, "exclusiveGateway", "G", {420, 330, 50, 50});  // moved (20, 30)
  addShape(model, "task", "B", kTaskB);
  const ElementRecord* a = model.element("A");
  const ElementRecord* g = model.element("G");
  const ElementRecord* b = model.element("B");
  // Expected values built with this pin the target end at its stored dock, so only the source end
  // is chosen afresh.
  RouteOptions dockedTarget;
  dockedTarget.fixedTargetPoint = Point{400, 340};
  BoundsById before{{"A", kTaskA}, {"G", {400, 300, 50, 50}}};
  const IdSet changed{"A", "G"};
  struct Case {
    const char* what;
    const ElementRecord* source;
    const ElementRecord* target;
    Waypoints stored;
    bool passChanged;
    Waypoints expected;
  };
  // In the long routes the point next to a re-docked end shifts along one axis to keep its segment
  // straight. For the fraction case, x = 105 is 5/120 along the top, below a sixth, so the dock
  // goes to 100 + 20 = 120 and its neighbour takes x = 120 too. The gateway's left vertex moves
  // from (400, 325) to (420, 355), and the neighbour takes y = 355.
  const Case cases[] = {
      {"missing source", nullptr, b, {{1, 1}, {2, 2}}, true, {}},
      {"fewer than two points route afresh", a, b, {{220, 140}}, true, routeConnection(a, b)},
      {"an end far from its shape docks automatically",
       a,
       b,
       {{150, 30}, {310, 30}, {310, 340}, {400, 340}},
       true,
       routeConnection(a, b, dockedTarget)},
      {"far end of a long route docks toward its neighbour",
       a,
       b,
       {{150, 30}, {150, 20}, {260, 20}, {260, 340}, {400, 340}},
       true,
       {{160, 130}, {160, 20}, {260, 20}, {260, 340}, {400, 340}}},
      {"activity dock fraction is kept within the sixths",
       a,
       b,
       {{105, 100}, {105, 60}, {260, 60}, {260, 340}, {400, 340}},
       true,
       {{120, 130}, {120, 60}, {260, 60}, {260, 340}, {400, 340}}},
      {"gateway end stays on its vertex",
       b,
       g,
       {{520, 340}, {540, 340}, {540, 250}, {350, 250}, {350, 325}, {400, 325}},
       true,
       {{520, 340}, {540, 340}, {540, 250}, {350, 250}, {350, 355}, {420, 355}}},
      {"no changed set leaves a long route alone",
       a,
       b,
       {{220, 140}, {260, 140}, {260, 240}, {350, 240}, {400, 340}},
       false,
       {{220, 140}, {260, 140}, {260, 240}, {350, 240}, {400, 340}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowRecord flow;
    flow.waypoints = c.stored;
    EXPECT_EQ(rerouteKeepingBends(flow, c.source, c.target, c.passChanged ? &changed : nullptr, 0, &before),
              c.expected);
  }
}

// The dragged end docks where its pointer aims, the other end stays fixed, and the route between
// them is built anew from the sides the two docks lie on.
TEST(RerouteFromEndpoints, DraggedHandlesRebuildTheRoute) {
  DiagramModel model;
  addShape(model, "task", "T", kTaskA);
  addShape(model, "exclusiveGateway", "G", {400, 115, 50, 50});  // left vertex (400, 140)
  addShape(model, "exclusiveGateway", "H", {135, 300, 50, 50});  // top vertex (160, 300)
  addFlow(model, "toG", "T", "G", {{220, 140}, {400, 140}});
  addFlow(model, "toH", "T", "H", {{160, 180}, {160, 300}});
  struct Case {
    const char* what;
    std::string flow;
    bool sourceHandle;
    Point pointer;
    Point otherDock;
    Waypoints expected;
  };
  // Pointer x = 130 is 30/120 = 0.25 along the top and snaps to two sixths, x = 140. At 165 the
  // fraction is about 0.54, inside the middle band, so the dock is 160. At 200 it is exactly five
  // sixths, and with both docks on top the U runs at y = 44, which is 56 above the task.
  const Case cases[] = {
      {"source to a sixth of the top, gateway on its left vertex: L",
       "toG",
       true,
       {130, 60},
       {400, 140},
       {{140, 100}, {140, 140}, {400, 140}}},
      {"source inside the middle band",
       "toG",
       true,
       {165, 60},
       {400, 140},
       {{160, 100}, {160, 140}, {400, 140}}},
      {"source to the top, gateway on its top vertex: U",
       "toH",
       true,
       {200, 60},
       {160, 300},
       {{200, 100}, {200, 44}, {160, 44}, {160, 300}}},
      {"target handle moves the gateway end to the facing vertex",
       "toG",
       false,
       {425, 60},
       {220, 140},
       {{220, 140}, {425, 140}, {425, 115}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy because a successful call overwrites the flow's waypoints.
    DiagramModel copy = model;
    RouteOptions options;
    Waypoints points;
    // The pointer goes in as the control point of the dragged end and the other end is fixed at
    // its present dock; the point list holds the same two positions in source to target order.
    if (c.sourceHandle) {
      options.sourceControlPoint = c.pointer;
      options.fixedTargetPoint = c.otherDock;
      points = {c.pointer, c.otherDock};
    } else {
      options.targetControlPoint = c.pointer;
      options.fixedSourcePoint = c.otherDock;
      points = {c.otherDock, c.pointer};
    }
    FlowRecord* flow = rerouteFromEndpoints(copy, c.flow, points, options);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->waypoints, c.expected);
  }
}

// With both shapes present, the given points only have to be usable; the result is the automatic
// route, and the middle point (5, 5) leaves no trace.
TEST(RerouteFromEndpoints, WithoutOptionsGivesTheAutomaticRoute) {
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addShape(model, "task", "B", kTaskB);
  addFlow(model, "f", "A", "B", {{0, 0}, {1, 1}});
  FlowRecord* flow = rerouteFromEndpoints(model, "f", {{0, 0}, {5, 5}, {1000, 1000}});
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->waypoints, kRouteAB);
}

TEST(RerouteFromEndpoints, UsesTheFlowsOwnStandOff) {
  DiagramModel model;
  addShape(model, "participant", "P1", {0, 0, 1100, 110});
  addShape(model, "participant", "P2", {0, 154, 1100, 110});
  addFlow(model, "m", "P1", "P2", {{0, 0}, {1, 1}}, "messageFlow");
  RouteOptions options;
  options.padding = 0;
  // The padding of 0 is overruled by the message flow's stand-off, hence 122 and 142 in place of
  // the pool edges.
  FlowRecord* flow = rerouteFromEndpoints(model, "m", {{550, 110}, {550, 154}}, options);
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->waypoints, (Waypoints{{550, 122}, {550, 142}}));
}

TEST(RerouteFromEndpoints, MissingEndKeepsTheGivenPoints) {
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addLooseFlow(model, "toGhost", "A", "ghost", {{220, 140}, {300, 140}});
  addLooseFlow(model, "ghosts", "x", "y", {{0, 0}, {1, 0}});

  // Only A exists, so only the first point is docked. (500, 500) faces A's bottom side and lies
  // beyond its right end, so the dock stops at five sixths: 100 + 100 = 200. The NaN point is
  // dropped and the others stay as given.
  FlowRecord* flow = rerouteFromEndpoints(model, "toGhost", {{500, 500}, {300, 130}, {kNaN, 1}, {600, 700}});
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->waypoints, (Waypoints{{200, 180}, {300, 130}, {600, 700}}));

  // Neither end has a shape to dock on. (5, 5.001) is within 0.01 of the point before it on both
  // axes and is dropped as a repeat.
  flow = rerouteFromEndpoints(model, "ghosts", {{5, 5}, {5, 5.001}, {9, 9}});
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->waypoints, (Waypoints{{5, 5}, {9, 9}}));
}

// Refusal means a null result and an untouched flow, so a caller can ignore it without restoring
// anything.
TEST(RerouteFromEndpoints, RefusesWithoutTwoUsablePoints) {
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addShape(model, "task", "B", kTaskB);
  addFlow(model, "f", "A", "B", kRouteAB);
  addLooseFlow(model, "toGhost", "A", "ghost", {{220, 140}, {300, 140}});

  EXPECT_EQ(rerouteFromEndpoints(model, "nope", {{0, 0}, {10, 10}}), nullptr);
  EXPECT_EQ(rerouteFromEndpoints(model, "f", {{0, 0}}), nullptr);
  // Three points are given, but one repeats the first and one is NaN, which leaves a single usable
  // point.
  EXPECT_EQ(rerouteFromEndpoints(model, "f", {{0, 0}, {0.001, 0}, {kNaN, 4}}), nullptr);
  EXPECT_EQ(model.flow("f")->waypoints, kRouteAB);
  // The source dock lands on the only other point: no line would remain, so the route stays.
  EXPECT_EQ(rerouteFromEndpoints(model, "toGhost", {{300, 500}, {200, 180}}), nullptr);
  EXPECT_EQ(model.flow("toGhost")->waypoints, (Waypoints{{220, 140}, {300, 140}}));
}

// The snapshot is keyed by element id and takes in elements without any flow.
TEST(SnapshotBounds, HoldsEveryElement) {
  DiagramModel model;
  addShape(model, "task", "A", kTaskA);
  addShape(model, "startEvent", "S", {1, 2, 36, 36});
  const BoundsById snapshot = snapshotBounds(model);
  ASSERT_EQ(snapshot.size(), 2u);
  EXPECT_EQ(snapshot.at("A"), kTaskA);
  EXPECT_EQ(snapshot.at("S"), (Bounds{1, 2, 36, 36}));
}

}  // namespace
}  // namespace varno
