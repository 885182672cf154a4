/*
 * Exercises the lane geometry on small models built in memory: which container holds what, which
 * lane lists a task, and how stacks, pools, content and flows follow a layout, move, resize or
 * band change. The functions edit the model in place, and the tests read the result back by id.
 * Even some lookups write: laneParent and siblingLanes record a pool they found by geometry, so
 * the order of calls within a test matters. The last test compares a whole model with a copy taken
 * before the change to check the reported ids.
 */
#include "editor/geometry/lanes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "editor/geometry/routing.h"
#include "lane_test_support.h"

namespace varno {
namespace {

using lane_testing::addTestLane;
using lane_testing::boundsOf;
using lane_testing::threeLanePool;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::addFlow;
using testing_support::addShape;

TEST(MinimumSize, ByCategory) {
  struct Case {
    const char* type;
    ShapeSize expected;
  };
  const Case cases[] = {{"participant", {240, 90}}, {"lane", {180, 48}},      {"textAnnotation", {90, 46}},
                        {"task", {36, 30}},         {"startEvent", {36, 30}}, {"group", {36, 30}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The shape is 10 x 10, smaller than each expected minimum, so its own size cannot pass for
    // the answer.
    EXPECT_EQ(minimumSize(testing_support::shape(c.type, {0, 0, 10, 10})), c.expected);
  }
}

// A pool with a lane L that has a child lane C, a task in C, a task outside the lanes and a
// data object in the pool; a second pool far away.
DiagramModel nestedPool() {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 300});
  addTestLane(model, "L", {34, 0, 566, 200}, "P");
  addTestLane(model, "C", {68, 0, 532, 100}, "", "L");
  addShape(model, "task", "inC", {100, 20, 120, 60});
  // The centre, y 250, is beneath L, which ends at 200, so this task is in the pool but in no
  // lane.
  addShape(model, "task", "below", {100, 220, 120, 60});
  addShape(model, "dataObjectReference", "data", {300, 120, 36, 50});
  addShape(model, "participant", "Q", {0, 400, 600, 200});
  addShape(model, "process", "proc", {0, 0, 2000, 2000});
  return model;
}

TEST(Containment, ContainedElementIdsByContainerKind) {
  DiagramModel model = nestedPool();
  EXPECT_THAT(containedElementIds(model, "P"), ElementsAre("L", "C", "inC", "below", "data"));
  // Content of the child lane C counts for L as well. The centre of data, y 145, is past C's
  // bottom edge at 100, so it counts for L but not for C.
  EXPECT_THAT(containedElementIds(model, "L"), ElementsAre("C", "inC", "data"));
  EXPECT_THAT(containedElementIds(model, "C"), ElementsAre("inC"));
  EXPECT_THAT(containedElementIds(model, "Q"), IsEmpty());
  // Another container holds only content, never pools or lanes.
  EXPECT_THAT(containedElementIds(model, "proc"), ElementsAre("inC", "below", "data"));
  EXPECT_THAT(containedElementIds(model, "missing"), IsEmpty());
}

TEST(Containment, ChildLanesOfPoolsAndLanes) {
  DiagramModel model = nestedPool();
  // A top-level lane recorded for P but lying outside it still counts; C is a child lane.
  addTestLane(model, "far", {34, 900, 566, 100}, "P");
  EXPECT_THAT(childLanes(model, "P"), ElementsAre("L", "far"));
  EXPECT_THAT(childLanes(model, "L"), ElementsAre("C"));
  EXPECT_THAT(childLanes(model, "C"), IsEmpty());
  EXPECT_THAT(childLanes(model, "inC"), IsEmpty());
}

TEST(Containment, ALaneOfAnotherPoolIsNeverAChildByGeometry) {
  DiagramModel model = nestedPool();
  addTestLane(model, "ofP", {34, 420, 566, 60}, "P");          // lies in Q, held by P
  addTestLane(model, "loose", {34, 480, 566, 60});             // lies in Q, held by none
  addTestLane(model, "lost", {34, 540, 566, 60}, "missing");  // names no pool
  // ofP keeps the pool it records although it lies in Q. A recorded pool that does not exist
  // counts as none, so lost is placed by geometry like loose.
  EXPECT_THAT(childLanes(model, "Q"), ElementsAre("loose", "lost"));
  EXPECT_THAT(childLanes(model, "P"), ElementsAre("L", "ofP"));
}

TEST(Containment, LaneParentPrefersRecordedRelations) {
  DiagramModel model = nestedPool();
  EXPECT_EQ(laneParent(model, "C")->id, "L");
  EXPECT_EQ(laneParent(model, "L")->id, "P");

  // Found by geometry (the smallest pool holding it), then stored and sticky.
  addTestLane(model, "free", {34, 420, 566, 100});
  EXPECT_EQ(laneParent(model, "free")->id, "Q");
  EXPECT_EQ(model.element("free")->parentPoolId, "Q");
  // At y 100 the lane lies inside P, yet Q stays its parent: once stored, the pool is no longer
  // looked up by position.
  model.element("free")->bounds.y = 100;
  EXPECT_EQ(laneParent(model, "free")->id, "Q");

  // A parent lane that no longer exists gives none; so do lanes outside every pool.
  addTestLane(model, "orphan", {34, 50, 100, 50}, "", "gone");
  EXPECT_EQ(laneParent(model, "orphan"), nullptr);
  addTestLane(model, "outside", {5000, 5000, 200, 50});
  EXPECT_EQ(laneParent(model, "outside"), nullptr);
  EXPECT_EQ(laneParent(model, "inC"), nullptr);
}

TEST(Containment, SiblingLanes) {
  DiagramModel model = threeLanePool();
  addTestLane(model, "unrecorded", {34, 250, 566, 40});  // inside P, no pool recorded yet
  addTestLane(model, "C1", {68, 0, 532, 50}, "", "L1");
  addTestLane(model, "C2", {68, 50, 532, 50}, "", "L1");
  addTestLane(model, "loose1", {2000, 0, 200, 50});
  addTestLane(model, "loose2", {2000, 100, 200, 50});

  EXPECT_THAT(siblingLanes(model, "L2"), ElementsAre("L1", "L2", "L3", "unrecorded"));
  // The siblingLanes call above stored this pool, so the check has to come after it.
  EXPECT_EQ(model.element("unrecorded")->parentPoolId, "P");
  EXPECT_THAT(siblingLanes(model, "C2"), ElementsAre("C1", "C2"));
  // Without a pool every top-level lane of the model is a sibling.
  EXPECT_THAT(siblingLanes(model, "loose1"), ElementsAre("L1", "L2", "L3", "unrecorded", "loose1", "loose2"));
  EXPECT_THAT(siblingLanes(model, "T1"), IsEmpty());
}

TEST(Containment, InnermostLaneIsTheSmallestHoldingTheCentre) {
  DiagramModel model = nestedPool();
  // The centre (160, 50) is inside both L and C; C wins with 532 x 100 against 566 x 200.
  EXPECT_EQ(innermostLane(model, "inC")->id, "C");
  EXPECT_EQ(innermostLane(model, "data")->id, "L");
  EXPECT_EQ(innermostLane(model, "below"), nullptr);
  // Equal areas: the earlier lane wins.
  addTestLane(model, "twinA", {1000, 0, 100, 100});
  addTestLane(model, "twinB", {1000, 0, 100, 100});
  addShape(model, "task", "t", {1010, 10, 50, 50});
  EXPECT_EQ(innermostLane(model, "t")->id, "twinA");
}

TEST(Membership, MovingATaskBetweenLanes) {
  DiagramModel model = threeLanePool();
  // A copy, because boundsOf returns a reference into the model that would show the pool's later
  // bounds and make the comparison pass for nothing.
  const Bounds pool = boundsOf(model, "P");
  ASSERT_NE(moveElement(model, "T1", {.dx = 0, .dy = 100}), nullptr);
  EXPECT_THAT(model.element("L1")->laneRefs, IsEmpty());
  // T1 goes from y 20 to 120, so its centre, 150, falls in L2 (100 to 200). It is added after the
  // tasks already listed there.
  EXPECT_THAT(model.element("L2")->laneRefs, ElementsAre("T2", "T1"));
  EXPECT_EQ(model.element("T1")->laneId, "L2");
  EXPECT_EQ(boundsOf(model, "P"), pool);

  // Out of every lane: listed nowhere; the pool does not follow.
  moveElement(model, "T1", {.dx = 1000});
  for (const char* lane : {"L1", "L2", "L3"})
    EXPECT_THAT(model.element(lane)->laneRefs, ::testing::Not(::testing::Contains("T1"))) << lane;
  // Being in no lane clears the stored lane as well as the lists; an old laneId would contradict
  // them.
  EXPECT_FALSE(model.element("T1")->laneId.has_value());
  EXPECT_EQ(boundsOf(model, "P"), pool);
}

TEST(Membership, ReassignKeepsOneEntryAndSkipsNonFlowNodes) {
  DiagramModel model = threeLanePool();
  // T1 lies in L1, so its first entry stays in place and the repeats go, as does the one in L2.
  // The entry x names no element and must be left alone.
  model.element("L1")->laneRefs = {"T1", "x", "T1", "T1"};
  model.element("L2")->laneRefs.push_back("T1");
  EXPECT_EQ(reassignLane(model, "T1")->id, "L1");
  EXPECT_THAT(model.element("L1")->laneRefs, ElementsAre("T1", "x"));
  EXPECT_THAT(model.element("L2")->laneRefs, ElementsAre("T2"));

  addShape(model, "dataStoreReference", "store", {300, 20, 50, 50});
  // The centre (325, 45) is inside L1, so it is the kind of element and not its place that gives
  // no lane here.
  EXPECT_EQ(reassignLane(model, "store"), nullptr);
  EXPECT_THAT(model.element("L1")->laneRefs, ElementsAre("T1", "x"));
  EXPECT_EQ(reassignLane(model, "missing"), nullptr);
}

TEST(Membership, TaskInsideAChildLaneIsListedOnlyThere) {
  DiagramModel model = threeLanePool();
  addTestLane(model, "C1", {68, 0, 532, 50}, "", "L1");
  addTestLane(model, "C2", {68, 50, 532, 50}, "", "L1");
  // The centre of T1 is at y 20 + 30 = 50, right on the border between C1 and C2. Their areas are
  // equal, and the earlier lane is expected.
  EXPECT_EQ(reassignLane(model, "T1")->id, "C1");
  EXPECT_THAT(model.element("C1")->laneRefs, ElementsAre("T1"));
  EXPECT_THAT(model.element("L1")->laneRefs, IsEmpty());
}

TEST(LaneStack, ImportedGapIsClosedAndLastLaneReachesTheBottom) {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 220});
  addTestLane(model, "A", {34, 0, 566, 100});
  addTestLane(model, "B", {34, 120, 566, 80});
  addShape(model, "task", "t", {100, 140, 120, 40});
  IdSet changed;
  layoutLaneStack(model, "P", changed);
  EXPECT_EQ(boundsOf(model, "A"), (Bounds{34, 0, 566, 100}));
  // B moves up by 20 to meet A at 100. As the last lane it then reaches the pool's bottom at 220,
  // so its height goes from 80 to 120.
  EXPECT_EQ(boundsOf(model, "B"), (Bounds{34, 100, 566, 120}));
  EXPECT_EQ(boundsOf(model, "t").y, 120);
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 600, 220}));
  EXPECT_TRUE(changed.contains("B") && changed.contains("t"));
  // A already sits at the top with its height kept; a lane that stays as it was is not reported.
  EXPECT_FALSE(changed.contains("A"));
}

TEST(LaneStack, ContainerGrowsForContentAndNestedStacksFollow) {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 200});
  addTestLane(model, "A", {34, 0, 566, 100});
  addTestLane(model, "B", {34, 100, 566, 100});
  addTestLane(model, "B1", {68, 100, 532, 40}, "", "B");
  addTestLane(model, "B2", {68, 150, 532, 30}, "", "B");
  addShape(model, "task", "low", {100, 160, 120, 80});  // bottom 240: beyond the pool
  IdSet changed;
  layoutLaneStack(model, "P", changed);
  // The pool grows to the content + 12; B and its last child end there too.
  EXPECT_EQ(boundsOf(model, "P").bottom(), 252);
  EXPECT_EQ(boundsOf(model, "B").bottom(), 252);
  EXPECT_EQ(boundsOf(model, "B2").y, 140);
  EXPECT_EQ(boundsOf(model, "B2").bottom(), 252);
}

// A and B name each other as parent lane, so following parents or children would go round for ever
// without a stop. No bounds are checked; the test passes when the three calls return.
TEST(LaneStack, ParentLaneLoopDoesNotHang) {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 200});
  addTestLane(model, "A", {34, 0, 566, 100}, "", "B");
  addTestLane(model, "B", {34, 100, 566, 100}, "", "A");
  IdSet changed;
  layoutLaneStack(model, "A", changed);
  fitLaneParent(model, "A", changed);
  syncLaneWidths(model, "A", changed);
  SUCCEED();
}

TEST(LaneResize, MiddleLaneTallerPushesTheLanesBelow) {
  DiagramModel model = threeLanePool();
  addFlow(model, "f", "T2", "T3", {{160, 180}, {160, 220}});
  ASSERT_NE(resizeElement(model, "L2", {.height = 140}), nullptr);
  EXPECT_EQ(boundsOf(model, "L2"), (Bounds{34, 100, 566, 140}));
  // L2 grows downwards by 40 from its fixed top edge, so T2 stays while L3, T3 and the pool's
  // bottom edge shift by 40.
  EXPECT_EQ(boundsOf(model, "L3"), (Bounds{34, 240, 566, 100}));
  EXPECT_EQ(boundsOf(model, "T3").y, 260);
  EXPECT_EQ(boundsOf(model, "T2").y, 120);
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 600, 340}));
  // The flow to the moved task follows it.
  EXPECT_EQ(model.flow("f")->waypoints.back(), (Point{160, 260}));
}

TEST(LaneResize, ShorteningTheLastLaneBelowItsContent) {
  DiagramModel model = threeLanePool();  // T3 ends at 280
  resizeElement(model, "L3", {.height = 50});
  // A height of 50 would end the lane at 250, above the end of T3. Content wins: 280 + 12 = 292,
  // and the pool shrinks from 300 to match.
  EXPECT_EQ(boundsOf(model, "P").bottom(), 292);
  EXPECT_EQ(boundsOf(model, "L3").y, 200);
  EXPECT_EQ(boundsOf(model, "L3").bottom(), 292);
}

TEST(LaneResize, WidthChangesGiveAllLanesOneRightEdge) {
  struct Case {
    const char* label;
    double width;
    double right;
  };
  // A task in L2 ends at x 520, so no lane may end left of 536.
  const Case cases[] = {
      {"narrower than content", 200, 536}, {"below the minimum", 10, 536}, {"wider", 800, 834}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model = threeLanePool();
    addShape(model, "task", "far", {400, 130, 120, 40});
    resizeElement(model, "L1", {.width = c.width});
    EXPECT_EQ(boundsOf(model, "P").right(), c.right);
    for (const char* lane : {"L1", "L2", "L3"}) {
      EXPECT_EQ(boundsOf(model, lane).x, 34) << lane;
      EXPECT_EQ(boundsOf(model, lane).right(), c.right) << lane;
    }
  }
}

TEST(LaneResize, ChildLanesFollowTheWidthOfTheirParent) {
  DiagramModel model = threeLanePool();
  addTestLane(model, "C1", {68, 0, 532, 50}, "", "L1");
  addTestLane(model, "C2", {68, 50, 532, 50}, "", "L1");
  resizeElement(model, "L2", {.width = 700});
  // Widening L2 moves the right edge of its sibling L1 to 34 + 700 = 734, and L1's child lanes
  // follow. C1 keeps its left edge at 68, which leaves 734 - 68 = 666.
  EXPECT_EQ(boundsOf(model, "C1"), (Bounds{68, 0, 666, 50}));
  EXPECT_EQ(boundsOf(model, "C2").right(), 734);
}

TEST(PoolResize, LanesFollowAndTheStackLimitsTheHeight) {
  DiagramModel model = threeLanePool();
  resizeElement(model, "P", {.width = 900, .height = 150});
  // Lanes re-aligned to the new width; the last lane keeps at least 48 and its content + 12.
  EXPECT_EQ(boundsOf(model, "L1"), (Bounds{34, 0, 866, 100}));
  EXPECT_EQ(boundsOf(model, "L3").y, 200);
  // The asked height of 150 cannot hold the stack. L3 starts at 200, so its minimum would end at
  // 248 and its content needs 280 + 12 = 292; the larger one sets the pool's height.
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 900, 292}));
  EXPECT_EQ(boundsOf(model, "L3").bottom(), 292);

  resizeElement(model, "P", {.height = 400});
  // Extra height goes to the last lane alone, which now runs from 200 to 400.
  EXPECT_EQ(boundsOf(model, "L3").bottom(), 400);
  // Never below the minimum size; unknown ids give none.
  resizeElement(model, "T1", {.width = 5, .height = 5});
  EXPECT_EQ(boundsOf(model, "T1").width, 36);
  EXPECT_EQ(boundsOf(model, "T1").height, 30);
  EXPECT_EQ(resizeElement(model, "missing", {.width = 100}), nullptr);
}

TEST(LaneMove, DraggingLaneTwoAboveLaneOne) {
  DiagramModel model = threeLanePool();
  ASSERT_NE(moveElement(model, "L2", {.dy = -120}), nullptr);
  // The lane dragged to the top keeps its new place and the stack is rebuilt from there: L1 starts
  // at -20 + 100 = 80 and L3 at 180. Tasks move by the same distance as their lanes, T1 by 80 and
  // T3 by -20.
  EXPECT_EQ(boundsOf(model, "L2").y, -20);
  EXPECT_EQ(boundsOf(model, "T2").y, 0);
  EXPECT_EQ(boundsOf(model, "L1").y, 80);
  EXPECT_EQ(boundsOf(model, "T1").y, 100);
  EXPECT_EQ(boundsOf(model, "L3").y, 180);
  EXPECT_EQ(boundsOf(model, "T3").y, 200);
  EXPECT_EQ(boundsOf(model, "P").bottom(), 280);
  EXPECT_EQ(boundsOf(model, "L3").bottom(), 280);
}

TEST(LaneMove, DraggedLaneBelowTheTopReturnsToTheStackWithItsContent) {
  DiagramModel model = threeLanePool();
  moveElement(model, "L2", {.dy = 30});
  // At y 130 the lane still sits between L1 at 0 and L3 at 200, so the order holds and closing the
  // gap takes it back to 100. T2 has to make both steps, 120 to 150 and back.
  EXPECT_EQ(boundsOf(model, "L2").y, 100);
  EXPECT_EQ(boundsOf(model, "T2").y, 120);
  EXPECT_EQ(boundsOf(model, "L3").y, 200);
  EXPECT_EQ(boundsOf(model, "T3").y, 220);
}

TEST(ElementMove, PoolsCarryTheirContentAndFlowsFollow) {
  DiagramModel model = threeLanePool();
  addShape(model, "task", "outside", {700, 20, 120, 60});
  addFlow(model, "f", "T1", "outside", {{220, 50}, {700, 50}});
  ASSERT_NE(moveElement(model, "P", {.x = 10, .y = 50}), nullptr);
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{10, 50, 600, 300}));
  // The target position is turned into a shift of (10, 50), which lanes and tasks in the pool
  // share.
  EXPECT_EQ(boundsOf(model, "L3"), (Bounds{44, 250, 566, 100}));
  EXPECT_EQ(boundsOf(model, "T1"), (Bounds{110, 70, 120, 60}));
  EXPECT_EQ(boundsOf(model, "outside").x, 700);
  // The flow's start goes with T1 by the same shift, while its end stays at the task outside the
  // pool.
  EXPECT_EQ(model.flow("f")->waypoints.front(), (Point{230, 100}));
  EXPECT_EQ(model.flow("f")->waypoints.back(), (Point{700, 50}));
}

TEST(ElementMove, ZeroDisplacementAndMissingIds) {
  DiagramModel model = threeLanePool();
  // The bend at (170, 100) is off the straight line between the tasks, so a needless new route
  // would show up in the comparison.
  addFlow(model, "f", "T1", "T2", {{160, 80}, {170, 100}, {160, 120}});
  const Waypoints before = model.flow("f")->waypoints;
  EXPECT_EQ(moveElement(model, "T1", {.x = 100, .y = 20})->id, "T1");
  EXPECT_EQ(moveElement(model, "T1", {.dx = 0})->id, "T1");
  EXPECT_EQ(model.flow("f")->waypoints, before);
  EXPECT_EQ(moveElement(model, "missing", {.dx = 5}), nullptr);
  // A position with one coordinate keeps the other.
  moveElement(model, "T1", {.y = 30});
  EXPECT_EQ(boundsOf(model, "T1"), (Bounds{100, 30, 120, 60}));
}

TEST(LabelBand, SetsTheClampedWidthAndRealignsLanes) {
  DiagramModel model = threeLanePool();
  ASSERT_NE(setLabelBandWidth(model, "P", 60.456), nullptr);
  EXPECT_EQ(model.element("P")->labelWidth, 60.456);
  // The number keeps its full precision, while the attribute holds it as text rounded to two
  // decimals.
  EXPECT_EQ(model.element("P")->attrs.get("varno:labelWidth"), "60.46");
  // The lanes start where the band ends and keep their right edge, so they get narrower while the
  // pool stays as it is.
  EXPECT_DOUBLE_EQ(boundsOf(model, "L2").x, 60.456);
  EXPECT_DOUBLE_EQ(boundsOf(model, "L2").right(), 600);
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 600, 300}));

  setLabelBandWidth(model, "P", 500);
  // The width is held between 24 and 140, for a pool and a lane alike. An element of another kind
  // gives null and gets no width.
  EXPECT_EQ(model.element("P")->labelWidth, 140);
  setLabelBandWidth(model, "L1", 5);
  EXPECT_EQ(model.element("L1")->labelWidth, 24);
  EXPECT_EQ(setLabelBandWidth(model, "T1", 50), nullptr);
  EXPECT_FALSE(model.element("T1")->labelWidth.has_value());
  EXPECT_EQ(setLabelBandWidth(model, "missing", 50), nullptr);
}

// What a move, resize or band change reports holds every element and flow it changed (what a
// drawing kept up to date looks at), and the element it was asked for.
TEST(ChangeReport, NamesEveryChangedRecord) {
  struct Case {
    const char* label;
    std::function<void(DiagramModel&, ChangedRecords&)> apply;
  };
  const Case cases[] = {
      {"move a task across lanes",
       [](DiagramModel& m, ChangedRecords& r) { moveElement(m, "T1", {.dy = 110}, &r); }},
      {"move a lane", [](DiagramModel& m, ChangedRecords& r) { moveElement(m, "L2", {.dy = -120}, &r); }},
      {"move the pool",
       [](DiagramModel& m, ChangedRecords& r) { moveElement(m, "P", {.dx = 30, .dy = 12}, &r); }},
      {"resize a lane",
       [](DiagramModel& m, ChangedRecords& r) { resizeElement(m, "L1", {.height = 160}, &r); }},
      {"resize the pool",
       [](DiagramModel& m, ChangedRecords& r) { resizeElement(m, "P", {.width = 700, .height = 360}, &r); }},
      {"widen the band", [](DiagramModel& m, ChangedRecords& r) { setLabelBandWidth(m, "P", 60, &r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model = threeLanePool();
    addFlow(model, "F1", "T1", "T2");
    addFlow(model, "F2", "T2", "T3");
    addShape(model, "task", "far", {900, 20, 120, 60});
    addFlow(model, "F3", "T3", "far");
    // Routes are set before the copy is taken, so the differences found later come from the tested
    // change alone.
    routeFlows(model);
    const DiagramModel before = model;
    ChangedRecords report;
    c.apply(model, report);
    const std::set<std::string> elements(report.elementIds.begin(), report.elementIds.end());
    const std::set<std::string> flows(report.flowIds.begin(), report.flowIds.end());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < model.elements.size(); ++i) {
      // Both models are read with one index, which relies on a change keeping the number and order
      // of records. The check goes one way: a record that changed must be reported, but reporting
      // an unchanged one is allowed, except for far below.
      if (model.elements[i] == before.elements[i]) continue;
      ++changed;
      EXPECT_TRUE(elements.contains(model.elements[i].id)) << model.elements[i].id;
    }
    for (std::size_t i = 0; i < model.flows.size(); ++i) {
      if (model.flows[i] == before.flows[i]) continue;
      ++changed;
      EXPECT_TRUE(flows.contains(model.flows[i].id)) << model.flows[i].id;
    }
    // Without a change the loops above would check nothing and the case would pass without proof.
    EXPECT_GT(changed, 0u);
    // This task is outside the pool and stays put, though its flow F3 may be rerouted when T3
    // moves.
    EXPECT_FALSE(elements.contains("far"));
  }
}

}  // namespace
}  // namespace varno
