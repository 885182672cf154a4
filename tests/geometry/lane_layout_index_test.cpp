/*
 * Checks the lane index and the batch stack layout against the plain functions that work on ids.
 * The index answers with positions in model.elements, which idsAt turns back into ids so that both
 * answers can be compared in order. After content moves, the index is told through moved before it
 * is asked again. The stack tests lay out one container after the other in one copy of a model and
 * use the batch call on another, then compare bounds and changed ids.
 */
#include "editor/geometry/lane_layout_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/geometry/lane_support.h"
#include "editor/geometry/lanes.h"
#include "lane_test_support.h"

namespace varno {
namespace {

using lane_support::LaneLayoutIndex;
using lane_testing::addTestLane;
using testing_support::addShape;

std::vector<std::string> idsAt(const DiagramModel& model, const std::vector<std::size_t>& positions) {
  std::vector<std::string> ids;
  for (std::size_t p : positions) ids.push_back(model.elements[p].id);
  return ids;
}

// Two pools: P with lane A (child lanes A1, A2) and lane B, Q with lane C. Content in model order
// across them, one centre on a lane border, one outside every lane, data and an annotation.
DiagramModel twoPools() {
  DiagramModel model;
  addShape(model, "participant", "P", {0, 0, 600, 400});
  addShape(model, "task", "inA1", {100, 20, 100, 60});
  addTestLane(model, "A", {34, 0, 566, 200}, "P");
  addTestLane(model, "B", {34, 220, 566, 180}, "P");
  addShape(model, "dataObjectReference", "onBorder", {300, 82, 36, 36});  // centre y 100
  // A2 comes before A1 in the model although it lies below it, so an answer sorted by y instead of
  // model order would differ.
  addTestLane(model, "A2", {68, 100, 532, 100}, "", "A");
  addTestLane(model, "A1", {68, 0, 532, 100}, "", "A");
  addShape(model, "task", "inB", {100, 250, 100, 60});
  addShape(model, "participant", "Q", {0, 500, 600, 200});
  addTestLane(model, "C", {34, 500, 566, 200});
  addShape(model, "textAnnotation", "note", {400, 560, 100, 40});
  addShape(model, "task", "nowhere", {700, 50, 100, 60});
  addShape(model, "process", "proc", {0, 0, 2000, 2000});
  return model;
}

// The index answers what childLanes and containedElementIds answer, in the same order.
void expectSameAnswers(const DiagramModel& model, LaneLayoutIndex& index) {
  // One vector serves both queries in all rounds, so a query has to replace what it finds there;
  // appended positions would break the comparison.
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < model.elements.size(); ++p) {
    const std::string& id = model.elements[p].id;
    SCOPED_TRACE(id);
    index.childLanes(p, out);
    EXPECT_EQ(idsAt(model, out), childLanes(model, id));
    if (model.elements[p].category != Category::Lane) continue;
    index.laneContents(p, out);
    EXPECT_EQ(idsAt(model, out), containedElementIds(model, id));
  }
}

TEST(LaneLayoutIndex, AnswersAsTheModelScans) {
  DiagramModel model = twoPools();
  LaneLayoutIndex index(model);
  ASSERT_TRUE(index.usable());
  expectSameAnswers(model, index);

  std::vector<std::size_t> out;
  index.laneContents(*index.position("A"), out);
  // inA1 counts for A although the child lane A1 holds it too. The centre of inB, y 280, is below
  // A's bottom edge at 200.
  EXPECT_EQ(idsAt(model, out), (std::vector<std::string>{"inA1", "onBorder", "A2", "A1"}));
  index.childLanes(*index.position("P"), out);
  EXPECT_EQ(idsAt(model, out), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(index.position("missing"));
}

TEST(LaneLayoutIndex, GivesNoPoolALaneAnotherPoolHolds) {
  DiagramModel model = twoPools();
  addTestLane(model, "ofP", {34, 520, 566, 60}, "P");  // lies in Q, held by P
  addTestLane(model, "lost", {34, 600, 566, 60}, "missing");
  LaneLayoutIndex index(model);
  ASSERT_TRUE(index.usable());
  expectSameAnswers(model, index);
  std::vector<std::size_t> out;
  index.childLanes(*index.position("Q"), out);
  // C and lost name no existing pool and are placed by where they lie; ofP lies at y 520 to 580
  // inside Q but stays with its recorded pool P.
  EXPECT_EQ(idsAt(model, out), (std::vector<std::string>{"C", "lost"}));
}

TEST(LaneLayoutIndex, FollowsMovedContent) {
  DiagramModel model = twoPools();
  LaneLayoutIndex index(model);
  // Into another lane, out of all lanes, onto a border, and a lane that grows over content.
  const std::vector<std::pair<std::string, double>> moves = {
      {"inA1", 250}, {"inB", 900}, {"note", -460}, {"nowhere", 0}};
  for (const auto& [id, dy] : moves) {
    // The bounds change first, because moved gets just a position and no new place. inA1 goes from
    // y 20 to 270, its centre to 300, which is inside B (220 to 400).
    model.element(id)->bounds.y += dy;
    index.moved(*index.position(id));
  }
  model.element("C")->bounds.height = 400;
  expectSameAnswers(model, index);
}

TEST(LaneLayoutIndex, RefusesModelsWithARepeatedId) {
  DiagramModel model = twoPools();
  // Copied by value, since push_back may reallocate the elements and leave a reference into them
  // dangling.
  ElementRecord copy = *model.element("inB");
  model.elements.push_back(copy);  // the lookup still leads to the first
  EXPECT_FALSE(LaneLayoutIndex(model).usable());
}

// Models whose stacks need work: gaps, nested stacks that grow, content shared by lanes,
// a later pool that reaches into an earlier one, a parent loop and a repeated id.
struct StackCase {
  const char* name;
  // A function rather than a stored model, so that a case can give two equal, independent models.
  std::function<DiagramModel()> build;
};

const StackCase kStackCases[] = {
    {"gaps and content",
     [] {
       DiagramModel model;
       addShape(model, "participant", "P", {0, 0, 600, 300});
       addTestLane(model, "L1", {34, 0, 566, 80});
       addTestLane(model, "L3", {34, 200, 566, 60});
       addTestLane(model, "L2", {34, 100, 566, 80});
       addShape(model, "task", "t2", {100, 110, 100, 60});
       addShape(model, "task", "t3", {100, 230, 100, 60});
       addShape(model, "task", "low", {300, 320, 100, 60});
       return model;
     }},
    {"nested stacks grow",
     [] {
       DiagramModel model;
       addShape(model, "participant", "P", {0, 0, 600, 200});
       addTestLane(model, "A", {34, 0, 566, 100});
       addTestLane(model, "B", {34, 120, 566, 80});
       addTestLane(model, "B2", {68, 170, 532, 20}, "", "B");
       addTestLane(model, "B1", {68, 120, 532, 30}, "", "B");
       addShape(model, "task", "deep", {100, 175, 100, 90});
       // The centre of deep is at y 220, below B's bottom edge at 200, so this list is what ties
       // it to B; missing names no element.
       model.element("B")->laneRefs = {"deep", "missing"};
       return model;
     }},
    {"pools one above the other",
     [] {
       DiagramModel model;
       for (int p = 0; p < 3; ++p) {
         const std::string n = std::to_string(p);
         const double top = 250.0 * p;
         addShape(model, "participant", "P" + n, {0, top, 600, 200});
         addTestLane(model, "P" + n + "a", {34, top, 566, 90});
         addTestLane(model, "P" + n + "b", {34, top + 110, 566, 90});
         // T0 runs from y 130 to 280 and crosses the top of the next pool at 250, while its
         // centre, 205, lies in the gap between the two.
         addShape(model, "task", "T" + n, {100, top + 130, 100, 150});  // reaches the next pool
       }
       return model;
     }},
    {"parent loop",
     [] {
       DiagramModel model;
       addShape(model, "participant", "P", {0, 0, 600, 200});
       addTestLane(model, "A", {34, 0, 566, 100}, "", "B");
       addTestLane(model, "B", {34, 110, 566, 100}, "", "A");
       addTestLane(model, "C", {34, 0, 566, 90}, "P");
       return model;
     }},
    {"repeated id",
     [] {
       DiagramModel model;
       addShape(model, "participant", "P", {0, 0, 600, 300});
       addTestLane(model, "L1", {34, 0, 566, 100});
       addTestLane(model, "L2", {34, 120, 566, 100});
       addShape(model, "task", "t", {100, 130, 100, 60});
       ElementRecord copy = *model.element("t");
       // The copy's centre, y 50, lies in L1 and that of the first t, y 160, in L2, so one id
       // stands for content of two lanes.
       copy.bounds.y = 20;
       model.elements.push_back(copy);
       return model;
     }},
};

TEST(LayoutLaneStacks, SameAsOneContainerAfterTheOther) {
  for (const StackCase& c : kStackCases) {
    SCOPED_TRACE(c.name);
    DiagramModel expected = c.build();
    std::vector<std::string> containers;
    for (const ElementRecord& e : expected.elements)
      if (e.category == Category::Pool || e.category == Category::Lane) containers.push_back(e.id);
    containers.push_back("missing");
    IdSet expectedChanged;
    // A later container starts from the bounds the earlier ones left, and the changed ids add up
    // over the calls.
    for (const std::string& id : containers) layoutLaneStack(expected, id, expectedChanged);

    DiagramModel actual = c.build();
    IdSet changed;
    lane_support::layoutLaneStacks(actual, containers, changed);
    EXPECT_EQ(changed, expectedChanged);
    // Stops here on a mismatch, as the loop reads both lists with one index. Comparing by position
    // also keeps apart two elements that share an id.
    ASSERT_EQ(actual.elements.size(), expected.elements.size());
    for (std::size_t i = 0; i < actual.elements.size(); ++i) {
      SCOPED_TRACE(actual.elements[i].id);
      EXPECT_EQ(actual.elements[i].bounds, expected.elements[i].bounds);
    }
  }
}

TEST(LayoutLaneStacks, ClosesGapsAndDocksTheLastLane) {
  DiagramModel model = kStackCases[0].build();
  IdSet changed;
  lane_support::layoutLaneStacks(model, {"P"}, changed);
  // L2 closes the gap of 20 below L1; L3 then moves up by 40, 20 for its own gap and 20 for L2's.
  // The tasks go with their lanes.
  EXPECT_EQ(model.element("L2")->bounds.y, 80);
  EXPECT_EQ(model.element("t2")->bounds.y, 90);
  EXPECT_EQ(model.element("L3")->bounds.y, 160);
  EXPECT_EQ(model.element("t3")->bounds.y, 190);
  // "low" is outside every lane and the pool: it neither moves nor stretches anything.
  EXPECT_EQ(model.element("low")->bounds.y, 320);
  EXPECT_EQ(model.element("L3")->bounds.bottom(), 300);
  EXPECT_EQ(model.element("P")->bounds.height, 300);
}

}  // namespace
}  // namespace varno
