/*
 * Exercises the operations that add lanes and pools and split lanes, working directly on small
 * models without reading or writing files. Adding a lane shares out the pool's height again and
 * moves the content along; splitting gives a lane children and hands its listed nodes over to
 * them. The tests fix exact coordinates, names and parent links, because the model stores these
 * side by side and they have to agree. Refused calls must return null or an empty list and leave
 * the number of elements as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/geometry/lanes.h"
#include "lane_test_support.h"

namespace varno {
namespace {

using lane_testing::addTestLane;
using lane_testing::boundsOf;
using lane_testing::threeLanePool;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing_support::addFlow;
using testing_support::addShape;

// Ids of all top-level lanes, top to bottom.
std::vector<std::string> stackOrder(const DiagramModel& model) {
  // Holds pointers into the model's elements just for sorting and returns copies of the ids, so
  // the result stays usable when the model changes later. Lanes with the same top keep their
  // stored order.
  std::vector<const ElementRecord*> lanes;
  for (const auto& e : model.elements)
    if (e.category == Category::Lane && !e.parentLaneId) lanes.push_back(&e);
  std::stable_sort(lanes.begin(), lanes.end(),
                   [](const ElementRecord* a, const ElementRecord* b) { return a->bounds.y < b->bounds.y; });
  std::vector<std::string> ids;
  for (const auto* lane : lanes) ids.push_back(lane->id);
  return ids;
}

// With a lane as target, "above" inserts before it, and "below" or an empty position after it.
// With the pool as target the new lane goes to the bottom, even when "above" is asked for. An
// empty name becomes "New Lane".
TEST(AddLane, InsertPositions) {
  struct Case {
    const char* target;
    const char* position;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"L2", "above", {"L1", "lane_1", "L2", "L3"}},
      {"L2", "below", {"L1", "L2", "lane_1", "L3"}},
      {"L2", "", {"L1", "L2", "lane_1", "L3"}},
      {"L1", "above", {"lane_1", "L1", "L2", "L3"}},
      {"L3", "", {"L1", "L2", "L3", "lane_1"}},
      {"P", "", {"L1", "L2", "L3", "lane_1"}},
      {"P", "above", {"L1", "L2", "L3", "lane_1"}},
      // Next to a child lane, which is not one of the pool's lanes: at the top.
      {"C", "below", {"lane_1", "L1", "L2", "L3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.position);
    DiagramModel model = threeLanePool();
    // C is a child of L2, so it doesn't appear in the expected orders; it is there to be the
    // target of the last case.
    addTestLane(model, "C", {68, 100, 532, 50}, "", "L2");
    ElementRecord* lane = addLane(model, c.target, "", c.position);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->name, "New Lane");
    EXPECT_EQ(lane->parentPoolId, "P");
    EXPECT_THAT(stackOrder(model), ElementsAreArray(c.order));
  }
}

// Four lanes share the 300 of the pool, 75 each, so the new lane starts at 75 and L2 moves to 150.
// Tasks move with their lanes and stay 20 below the lane's top: T2 is at 150 + 20 and T3 at 225 +
// 20.
TEST(AddLane, AboveTheMiddleLaneOfA300HighPool) {
  DiagramModel model = threeLanePool();
  addFlow(model, "f", "T1", "T3", {{160, 80}, {160, 220}});
  ElementRecord* lane = addLane(model, "L2", "Review", "above");
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->name, "Review");
  EXPECT_EQ(lane->bounds, (Bounds{34, 75, 566, 75}));
  EXPECT_EQ(boundsOf(model, "L1"), (Bounds{34, 0, 566, 75}));
  EXPECT_EQ(boundsOf(model, "L2"), (Bounds{34, 150, 566, 75}));
  EXPECT_EQ(boundsOf(model, "L3"), (Bounds{34, 225, 566, 75}));
  // Content keeps its place inside its lane.
  EXPECT_EQ(boundsOf(model, "T1").y, 20);
  EXPECT_EQ(boundsOf(model, "T2").y, 170);
  EXPECT_EQ(boundsOf(model, "T3").y, 245);
  EXPECT_EQ(boundsOf(model, "P"), (Bounds{0, 0, 600, 300}));
  // The flow's end was at y 220 and has to follow T3 down by 25, or it would come away from the
  // task.
  EXPECT_EQ(model.flow("f")->waypoints.back(), (Point{160, 245}));
}

// An equal share would be 160 / 4 = 40, below the minimum, so each lane gets 54. The fourth starts
// at 3 * 54 = 162 and ends at 216, beyond the pool's 160: addLane leaves the pool's own height as
// it is.
TEST(AddLane, ShortPoolGetsLanesOfAtLeast54) {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 160});
  addTestLane(model, "L1", {34, 0, 566, 50});
  addTestLane(model, "L2", {34, 50, 566, 50});
  addTestLane(model, "L3", {34, 100, 566, 60});
  ElementRecord* lane = addLane(model, "P");
  ASSERT_NE(lane, nullptr);
  EXPECT_EQ(lane->bounds, (Bounds{34, 162, 566, 54}));
  EXPECT_EQ(boundsOf(model, "L2"), (Bounds{34, 54, 566, 54}));
  EXPECT_EQ(lane->bounds.bottom(), 216);
  EXPECT_EQ(boundsOf(model, "P").height, 160);
}

// Three targets that lead to no pool: a task, a lane standing on its own at x 2000, and an unknown
// id.
TEST(AddLane, NeedsAPool) {
  DiagramModel model = threeLanePool();
  addTestLane(model, "free", {2000, 0, 300, 100});
  const std::size_t count = model.elements.size();
  EXPECT_EQ(addLane(model, "T1"), nullptr);
  EXPECT_EQ(addLane(model, "free"), nullptr);
  EXPECT_EQ(addLane(model, "missing"), nullptr);
  EXPECT_EQ(model.elements.size(), count);
}

// The source ends at 40 + 160 = 200 and the new pool starts 44 below that, at 244, with the same
// x, width and height. It has no process yet. The final count of 4 is P, t and the two pools
// added; the refused calls add nothing.
TEST(AppendPool, BelowTheSourceWithItsSize) {
  DiagramModel model;
  addShape(model, "participant", "P", {40, 40, 980, 160});
  addShape(model, "task", "t", {100, 80, 120, 80});
  ElementRecord* pool = appendPool(model, "P");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->type, "participant");
  EXPECT_EQ(pool->name, "New Pool");
  EXPECT_EQ(pool->bounds, (Bounds{40, 244, 980, 160}));
  EXPECT_FALSE(pool->processRef.has_value());
  EXPECT_EQ(appendPool(model, "P", "Supplier")->name, "Supplier");
  EXPECT_EQ(appendPool(model, "t"), nullptr);
  EXPECT_EQ(appendPool(model, "missing"), nullptr);
  EXPECT_EQ(model.elements.size(), 4u);
}

// A missing count or NaN gives 2, fractions are cut off so 2.9 gives 2, and values outside the
// range go to the nearer end, infinity included.
TEST(SplitLane, CountIsClampedToTwoToFour) {
  struct Case {
    std::optional<double> count;
    std::size_t made;
  };
  const Case cases[] = {{std::nullopt, 2},
                        {1, 2},
                        {2, 2},
                        {3, 3},
                        {4, 4},
                        {7, 4},
                        {2.9, 2},
                        {std::numeric_limits<double>::quiet_NaN(), 2},
                        {std::numeric_limits<double>::infinity(), 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count ? std::to_string(*c.count) : "none");
    DiagramModel model;
    addTestLane(model, "L", {34, 0, 566, 120}).name = "Sales";
    const auto children = splitLane(model, "L", c.count);
    ASSERT_EQ(children.size(), c.made);
    // Children share the height evenly, so three of them get 40 each, at 0, 40 and 80. They start
    // 34 further right than the parent and are 34 narrower: 566 - 34 = 532.
    const double h = 120.0 / static_cast<double>(c.made);
    for (std::size_t k = 0; k < c.made; ++k) {
      const ElementRecord& child = *model.element(children[k]);
      EXPECT_EQ(child.name, "Sales " + std::to_string(k + 1));
      EXPECT_EQ(child.parentLaneId, "L");
      // The parent link is kept both as a field and as an attribute, and the parent lists the
      // children in order; the three have to agree.
      EXPECT_EQ(child.attrs.get("varno:parentLaneRef"), "L");
      EXPECT_EQ(child.bounds, (Bounds{68, h * static_cast<double>(k), 532, h}));
    }
    EXPECT_THAT(model.element("L")->childLaneRefs, ElementsAreArray(children));
    EXPECT_EQ(model.lastLaneSplitError, "");
  }
}

TEST(SplitLane, ListedNodesGoToTheChildHoldingTheirCentre) {
  DiagramModel model;
  addTestLane(model, "L", {34, 100, 100, 120});          // narrow: children 80 wide, named after the id
  addShape(model, "task", "top", {50, 100, 40, 20});     // centre y 110 -> first
  addShape(model, "task", "middle", {50, 150, 40, 40});  // centre y 170 -> second
  addShape(model, "task", "above", {50, 0, 40, 20});     // outside above -> first
  addShape(model, "task", "beyond", {50, 400, 40, 20});  // outside below -> last
  // The list is untidy on purpose: "gone" has no element and "top" appears twice. After the split
  // the first must have vanished and the second must be listed once.
  model.element("L")->laneRefs = {"top", "gone", "middle", "above", "beyond", "top"};

  const auto children = splitLane(model, "L", 2);
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(model.element(children[0])->name, "L 1");
  // Two children of 60 split 100 to 220 at y 160. The width would be 100 - 34 = 66, so the minimum
  // of 80 applies.
  EXPECT_EQ(model.element(children[0])->bounds, (Bounds{68, 100, 80, 60}));
  EXPECT_THAT(model.element(children[0])->laneRefs, ElementsAre("top", "above"));
  EXPECT_THAT(model.element(children[1])->laneRefs, ElementsAre("middle", "beyond"));
  // Each node's own laneId has to change along with the lists, and the parent's list ends up
  // empty, so a node isn't claimed by two levels at once.
  EXPECT_EQ(model.element("middle")->laneId, children[1]);
  EXPECT_THAT(model.element("L")->laneRefs, IsEmpty());
}

// A wrong type and an unknown id give the same message, and no lane is added. The successful split
// at the end must clear that message, so callers can read it after a call without meeting an old
// error.
TEST(SplitLane, RefusesAnythingButALane) {
  DiagramModel model = threeLanePool();
  const std::size_t count = model.elements.size();
  EXPECT_THAT(splitLane(model, "T1"), IsEmpty());
  EXPECT_EQ(model.lastLaneSplitError, "Select a BPMN lane before splitting.");
  EXPECT_THAT(splitLane(model, "missing", 3), IsEmpty());
  EXPECT_EQ(model.lastLaneSplitError, "Select a BPMN lane before splitting.");
  EXPECT_EQ(model.elements.size(), count);
  EXPECT_EQ(splitLane(model, "L1").size(), 2u);
  EXPECT_EQ(model.lastLaneSplitError, "");
}

}  // namespace
}  // namespace varno
