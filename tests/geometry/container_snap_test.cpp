/*
 * Checks the snapping of a dragged container to nearby edges, the drawn box of lanes beside a
 * pool's label band, and which pools count as standalone. The snap tests share one scene and give
 * snapContainerBounds the proposed box, the box at drag start, the ids in view and the zoom. They
 * look at the moved box and, where it matters, at the guide lines that explain the move. The other
 * tests compare results with numbers worked out from the pool boxes.
 */
#include "editor/geometry/container_snap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "lane_test_support.h"

namespace varno {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the type's own
// namespace and outside the unnamed one below.
inline void PrintTo(const SnapGuide& g, std::ostream* os) {
  *os << g.axis << "=" << g.value << " [" << g.from << ", " << g.to << "]";
}

namespace {

using lane_testing::addTestLane;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::addShape;

TEST(SnapThreshold, EightPixelsClampedToFourAndFourteenUnits) {
  // 0.25 units per pixel gives 8 * 0.25 = 2, which is raised to 4; 3 gives 24, which is cut to 14.
  // NaN yields the same 8 as one unit per pixel.
  const std::pair<double, double> cases[] = {
      {1, 8}, {1.25, 10}, {0.25, 4}, {3, 14}, {std::numeric_limits<double>::quiet_NaN(), 8}};
  for (const auto& [units, expected] : cases) {
    SCOPED_TRACE(units);
    EXPECT_EQ(snapThreshold(units), expected);
  }
}

// Pool Q at (40, 40, 600, 200); a lane L being dragged (at drag start (200, 400, 500, 100))
// with a task inside it.
struct SnapScene {
  DiagramModel model;
  // Lists the dragged lane and its task on purpose, so the snapping itself has to leave them out
  // as targets.
  std::vector<std::string> view{"Q", "L", "inside"};
  // Declared with its value so that it is set before the constructor body adds the lane with it.
  Bounds start{200, 400, 500, 100};
  SnapScene() {
    addShape(model, "participant", "Q", {40, 40, 600, 200});
    addTestLane(model, "L", start);
    addShape(model, "task", "inside", {205, 420, 120, 60});
  }
};

TEST(SnapContainer, LeftEdgeJumpsToANearbyPoolEdgeWithAGuide) {
  struct Case {
    double unitsPerPixel;
    bool snaps;
  };
  // 5 units away: within 8 pixels at 1.25 units per pixel (10), not at 0.5 (4).
  const Case cases[] = {{1.25, true}, {0.5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unitsPerPixel);
    SnapScene s;
    const SnapResult r =
        snapContainerBounds(s.model, "L", {45, 330, 500, 100}, s.start, s.view, c.unitsPerPixel);
    if (c.snaps) {
      EXPECT_EQ(r.bounds, (Bounds{40, 330, 500, 100}));
      // The guide spans both boxes and 16 beyond them: from the pool's top at 40 - 16 = 24 to the
      // lane's bottom at 430 + 16 = 446.
      EXPECT_THAT(r.guides, ElementsAre(SnapGuide{"x", 40, 24, 446}));
    } else {
      EXPECT_EQ(r.bounds, (Bounds{45, 330, 500, 100}));
      EXPECT_THAT(r.guides, IsEmpty());
    }
  }
}

TEST(SnapContainer, BothAxesAndTheThresholdItself) {
  SnapScene s;
  // Right edge 632 is 8 from Q's right 640 (exactly the threshold); top 236 is 4 from Q's bottom.
  const SnapResult r = snapContainerBounds(s.model, "L", {132, 236, 500, 100}, s.start, s.view, 1);
  EXPECT_EQ(r.bounds, (Bounds{140, 240, 500, 100}));
  // The extents come from the proposed box, not the snapped one: the x guide ends at 236 + 100 +
  // 16 = 352, although the lane's bottom moves on to 340.
  EXPECT_THAT(r.guides, ElementsAre(SnapGuide{"x", 640, 24, 352}, SnapGuide{"y", 240, 24, 656}));
}

TEST(SnapContainer, OwnContentNeverAttracts) {
  SnapScene s;
  // The task inside the lane at drag start has its left edge 2 away.
  const SnapResult r = snapContainerBounds(s.model, "L", {203, 400, 500, 100}, s.start, s.view, 1);
  EXPECT_EQ(r.bounds, (Bounds{203, 400, 500, 100}));
  // L is in the view list too, with its stored left edge 3 away and its stored top exactly at 400,
  // so an empty guide list shows that the lane does not attract itself either.
  EXPECT_THAT(r.guides, IsEmpty());
}

TEST(SnapContainer, ClosestPairWinsAndEarlierPairsWinTies) {
  SnapScene s;
  addShape(s.model, "task", "a", {48, 600, 50, 50});   // left edge 3 right of the proposed left
  addShape(s.model, "task", "b", {42, 700, 50, 50});   // left edge 3 left of it: a tie
  addShape(s.model, "task", "c", {900, 800, 46, 50});  // right edge 946: 1 from the proposed right
  const Bounds proposed{45, 1000, 900, 100};
  // Edge a asks for a shift of 3 and b for -3, so the order of the view list decides between 48
  // and 42. c asks for a shift of 1 and wins although it comes last, giving 45 + 1 = 46.
  EXPECT_EQ(snapContainerBounds(s.model, "L", proposed, s.start, {"a", "b"}, 1).bounds.x, 48);
  EXPECT_EQ(snapContainerBounds(s.model, "L", proposed, s.start, {"b", "a"}, 1).bounds.x, 42);
  EXPECT_EQ(snapContainerBounds(s.model, "L", proposed, s.start, {"a", "b", "c"}, 1).bounds.x, 46);
  // Elements outside the view list and unknown ids are ignored.
  EXPECT_EQ(snapContainerBounds(s.model, "L", proposed, s.start, {"missing"}, 1).bounds, proposed);
  EXPECT_EQ(snapContainerBounds(s.model, "missing", proposed, s.start, s.view, 1).bounds, proposed);
}

TEST(ContainerVisualBounds, LanesStartAtTheirPoolsBandEdge) {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 300});
  // The label band is 34 wide for P, which sets no labelWidth; the 60 here moves W's band edge to
  // x 1060.
  addShape(model, "participant", "W", {1000, 0, 600, 300}).labelWidth = 60;
  struct Case {
    const char* label;
    Bounds stored;
    Bounds drawn;
  };
  // A lane that starts left of the band edge is cut there and keeps its right edge: 600 stays
  // while the width falls to 566. The narrow lane would be left with 50 - 34 = 16, so a minimum
  // width of 80 applies. 33.995 is 0.005 short of the edge, close enough to be left as it is.
  const Case cases[] = {
      {"from the pool's left edge", {0, 0, 600, 100}, {34, 0, 566, 100}},
      {"at the band edge", {34, 100, 566, 100}, {34, 100, 566, 100}},
      {"within the tolerance", {33.995, 100, 566, 100}, {33.995, 100, 566, 100}},
      {"narrow", {0, 200, 50, 100}, {34, 200, 80, 100}},
      {"wider band", {1000, 0, 600, 100}, {1060, 0, 540, 100}},
      {"in no pool", {3000, 0, 600, 100}, {3000, 0, 600, 100}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Lanes from earlier cases stay in the model, so each one needs an id of its own.
    const ElementRecord& lane = addTestLane(model, "lane" + std::to_string(n++), c.stored);
    EXPECT_EQ(containerVisualBounds(model, lane), c.drawn);
  }
  const ElementRecord& task = addShape(model, "task", "t", {0, 0, 120, 80});
  // The cut applies to lanes: a task lying across the band keeps its box, and so does the pool.
  EXPECT_EQ(containerVisualBounds(model, task), (Bounds{0, 0, 120, 80}));
  EXPECT_EQ(containerVisualBounds(model, *model.element("P")), (Bounds{0, 0, 600, 300}));
}

TEST(StandalonePool, OnlyEmptyPoolsWithoutProcess) {
  struct Case {
    const char* label;
    std::function<void(DiagramModel&)> add;
    bool standalone;
  };
  // Nodes count by their centre: the task at x 550 has its centre at 550 + 60 = 610, outside the
  // pool's 600. A lane has to lie wholly inside, so the one ending at 730 does not count although
  // its centre, 380, is in the pool. Annotations and groups are ignored even when inside, while a
  // process reference is enough without any content.
  const Case cases[] = {
      {"empty", [](DiagramModel&) {}, true},
      {"with a process", [](DiagramModel& m) { m.element("P")->processRef = "Process_1"; }, false},
      {"with a lane",
       [](DiagramModel& m) {
         addTestLane(m, "l", {30, 0, 570, 100});
       },
       false},
      {"with a task",
       [](DiagramModel& m) {
         addShape(m, "task", "t", {100, 100, 120, 80});
       },
       false},
      {"with an event",
       [](DiagramModel& m) {
         addShape(m, "startEvent", "e", {100, 100, 36, 36});
       },
       false},
      {"with a data store",
       [](DiagramModel& m) {
         addShape(m, "dataStoreReference", "d", {100, 100, 50, 50});
       },
       false},
      {"with an annotation",
       [](DiagramModel& m) {
         addShape(m, "textAnnotation", "a", {100, 100, 100, 40});
       },
       true},
      {"with a group",
       [](DiagramModel& m) {
         addShape(m, "group", "g", {100, 100, 100, 40});
       },
       true},
      {"task centred outside",
       [](DiagramModel& m) {
         addShape(m, "task", "t", {550, 100, 120, 80});
       },
       true},
      {"lane sticking out",
       [](DiagramModel& m) {
         addTestLane(m, "l", {30, 0, 700, 100});
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiagramModel model;
    addShape(model, "participant", "P", {0, 0, 600, 300});
    c.add(model);
    EXPECT_EQ(isStandalonePool(model, *model.element("P")), c.standalone);
  }
  DiagramModel model;
  // A task is not a standalone pool, even as the sole element of its model.
  EXPECT_FALSE(isStandalonePool(model, addShape(model, "task", "t", {0, 0, 10, 10})));
}

}  // namespace
}  // namespace varno
