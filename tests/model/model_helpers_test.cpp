/*
 * Covers the small functions that build and question a diagram model: type categories, default
 * places, free ids, label widths, gateway markers, event definitions, and the creation of elements
 * and flows. The pure functions are run over tables of inputs and results. The tests of ids and
 * records start from an empty DiagramModel and fill it through createElementRecord and
 * createFlowRecord, so the order of those calls decides the generated ids they expect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/model/construction.h"
#include "editor/model/element_helpers.h"
#include "editor/model/event_definitions.h"
#include "editor/model/ids.h"
#include "editor/model/removal.h"

namespace varno {
namespace {

// The last rows show the fallback: an empty or unknown type is a plain shape, and so is
// adHocSubProcess, although subProcess and transaction count as subprocesses. Categories are
// compared by name, which covers categoryName as well.
TEST(CategoryOf, FollowsTheOrderedTests) {
  struct Case {
    std::string_view type;
    std::string_view category;
  };
  const Case cases[] = {
      {"participant", "pool"},
      {"lane", "lane"},
      {"process", "container"},
      {"collaboration", "container"},
      {"startEvent", "event"},
      {"boundaryEvent", "event"},
      {"exclusiveGateway", "gateway"},
      {"eventBasedGateway", "gateway"},
      {"subProcess", "subprocess"},
      {"transaction", "subprocess"},
      {"task", "activity"},
      {"userTask", "activity"},
      {"callActivity", "activity"},
      {"choreographyTask", "activity"},
      {"dataObject", "document"},
      {"dataObjectReference", "document"},
      {"dataStoreReference", "database"},
      {"textAnnotation", "annotation"},
      {"group", "group"},
      {"adHocSubProcess", "shape"},
      {"", "shape"},
      {"somethingElse", "shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type));
    EXPECT_EQ(categoryName(categoryOf(c.type)), c.category);
  }
}

// These entries pin the ends of one list and chosen positions of the other, so a type inserted
// before one of those positions in allTypes shows up as a shift. A swap between two unpinned
// entries would not be noticed.
TEST(TypeLists, HaveTheirMembersInOrder) {
  EXPECT_EQ(shapeTypes.front(), "startEvent");
  EXPECT_EQ(shapeTypes.back(), "group");
  EXPECT_EQ(allTypes[0], "process");
  EXPECT_EQ(allTypes[4], "startEvent");
  EXPECT_EQ(allTypes[30], "sequenceFlow");
  EXPECT_EQ(allTypes[34], "dataOutputAssociation");
}

TEST(DefaultBounds, UsesTheGridOrTheContainerRows) {
  struct Case {
    std::string_view type;
    std::size_t index;
    Bounds expected;
  };
  // Apart from the participant and lane rows, places come from a grid of five columns that starts
  // at 150, 120, with steps of 190 across and 130 down. Index 7 is column 2 of row 1, so x is 150
  // + 2 * 190 = 530 and y is 120 + 130 = 250. Index 4 is the last column, at 910, and index 5
  // wraps back to x 150. The size depends on the type.
  const Case cases[] = {
      {"task", 7, {530, 250, 120, 80}},
      {"participant", 2, {40, 280, 1100, 110}},
      {"lane", 1, {70, 155, 1040, 90}},
      {"startEvent", 0, {150, 120, 36, 36}},
      {"parallelGateway", 5, {150, 250, 50, 50}},
      {"dataObjectReference", 4, {910, 120, 72, 82}},
      {"dataStoreReference", 3, {720, 120, 76, 76}},
      {"textAnnotation", 1, {340, 120, 170, 72}},
      {"group", 0, {150, 120, 120, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type));
    EXPECT_EQ(defaultBounds(c.type, c.index), c.expected);
  }
}

TEST(NextFreeId, SkipsIdsUsedEarlierAndCleansThePrefix) {
  DiagramModel model;
  createElementRecord(model, {.type = "task"});
  createElementRecord(model, {.type = "task"});
  createElementRecord(model, {.type = "task"});
  // The highest id is removed on purpose: a search through the present elements alone would hand
  // out task_3 again, but an id once used stays taken.
  ASSERT_TRUE(removeElement(model, "task_3"));
  EXPECT_EQ(nextFreeId(model, "task"), "task_4");
  // The space and the exclamation mark each become an underscore, and the separator before the
  // number adds another, hence the two in a row.
  EXPECT_EQ(nextFreeId(model, "my type!"), "my_type__1");
  EXPECT_EQ(nextFreeId(model, ""), "Element_1");
  EXPECT_EQ(nextFreeId(model, "Flow"), "Flow_1");
}

// No element is called task_1 here, only a flow, so the result task_2 shows that elements and
// flows share one set of ids.
TEST(NextFreeId, AvoidsFlowIdsToo) {
  DiagramModel model;
  createElementRecord(model, {.id = "a"});
  createElementRecord(model, {.id = "b"});
  createFlowRecord(model, "a", "b", "sequenceFlow", {.id = "task_1"}, {});
  EXPECT_EQ(nextFreeId(model, "task"), "task_2");
}

TEST(EffectiveLabelWidth, ClampsToTheBandLimits) {
  struct Case {
    double width;
    std::optional<double> labelWidth;
    std::optional<std::string> attr;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The result lies between 24 and an upper bound of half the lane's width, itself at most 140 and
  // at least 24. A width of 60 gives a bound of 30, so 50 is cut to 30, and a width of 40 would
  // give 20, so the bound stays at 24. With no usable number in the field or the attribute, as
  // with nan or the text wide, the starting value is 34.
  const Case cases[] = {
      {1000, std::nullopt, std::nullopt, 34},
      {1000, 500, std::nullopt, 140},
      {1000, 10, std::nullopt, 24},
      {40, 34, std::nullopt, 24},
      {60, 50, std::nullopt, 30},
      {0, std::nullopt, std::nullopt, 24},  // width 0 counts as 34: upper bound max(24, 17)
      {1000, std::nullopt, "80", 80},
      {1000, std::nullopt, "wide", 34},
      {1000, nan, std::nullopt, 34},
      {1000, 60, "90", 60},  // the stored number wins over the attribute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ElementRecord lane;
    lane.setType("lane");
    lane.bounds = {0, 0, c.width, 100};
    lane.labelWidth = c.labelWidth;
    // The attribute is set only when the row has one, so that a missing attribute and an
    // unreadable one are tested apart.
    if (c.attr) lane.attrs.set("varno:labelWidth", *c.attr);
    EXPECT_DOUBLE_EQ(effectiveLabelWidth(lane), c.expected);
  }
}

TEST(GatewayMarkerVisible, DependsOnTheShapeReadFromTheFile) {
  ElementRecord gateway;
  gateway.setType("exclusiveGateway");
  EXPECT_TRUE(gatewayMarkerVisible(gateway));  // made in the editor
  // An empty DiShape stands for a shape that was read without the attribute. Its mere presence
  // turns the default from visible to hidden.
  gateway.di = DiShape{};
  EXPECT_FALSE(gatewayMarkerVisible(gateway));  // read without the attribute
  gateway.di->attrs.set("isMarkerVisible", "true");
  EXPECT_TRUE(gatewayMarkerVisible(gateway));
  // Only the exact lower-case text true counts.
  gateway.di->attrs.set("isMarkerVisible", "TRUE");
  EXPECT_FALSE(gatewayMarkerVisible(gateway));
}

TEST(NormaliseEventDefinitions, KeepsDefinitionNamesInOrder) {
  // Six inputs give four results. Everything up to the last colon is dropped and the first letter
  // is made lower case, so x:y:SignalEventDefinition becomes signalEventDefinition. The entries
  // task and the empty string aren't event definitions and fall out, while the second timer stays,
  // as duplicates are kept.
  const auto result = normaliseEventDefinitions(std::vector<EventDefinitionInput>{
      "bpmn:TimerEventDefinition",
      {"messageEventDefinition", {{"messageRef", "m1"}}},
      "task",
      "x:y:SignalEventDefinition",
      "timerEventDefinition",
      "",
  });
  // The size is asserted first because the lines below index the result up to 3.
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0].type, "timerEventDefinition");
  EXPECT_EQ(result[1].type, "messageEventDefinition");
  EXPECT_EQ(result[1].attrs.get("messageRef"), "m1");
  EXPECT_EQ(result[2].type, "signalEventDefinition");
  EXPECT_EQ(result[3].type, "timerEventDefinition");
  EXPECT_EQ(normaliseEventDefinitions(EventDefinitionInput("TerminateEventDefinition")).at(0).type,
            "terminateEventDefinition");
}

TEST(CreateElementRecord, FillsEveryFieldAndLinksParents) {
  DiagramModel model;
  // Ids are kept instead of records, and the records are looked up after the last creation, when
  // the parents have had their children added. The designated initialisers must follow the order
  // in which ElementDescriptor declares its fields, so reordering those breaks these calls.
  const std::string sub = createElementRecord(model, {.type = "subProcess"}).id;
  EXPECT_EQ(sub, "subProcess_1");
  EXPECT_EQ(model.element(sub)->bounds, defaultBounds("subProcess", 0));
  const std::string lane = createElementRecord(model, {.type = "lane", .bounds = Bounds{0, 0, 600, 100}}).id;
  // The parent is given as the literal lane_1, which is right only because the lane above is the
  // first one made in this model.
  const std::string child = createElementRecord(model, {.type = "lane",
                                                        .name = "Child",
                                                        .labelWidth = 50.004,
                                                        .parentLaneId = "lane_1",
                                                        .bounds = Bounds{30, 0, 570, 50}})
                                .id;
  const std::string inner = createElementRecord(model, {.type = "endEvent",
                                                        .eventDefinitions = {"bpmn:TerminateEventDefinition"},
                                                        .parentSubprocessId = "subProcess_1",
                                                        .linkUrl = "https://example.com"})
                                .id;
  const ElementRecord& c = *model.element(child);
  // The attribute holds the rounded text, 50 for 50.004, while the field checked next keeps the
  // exact number.
  EXPECT_EQ(c.attrs.get("varno:labelWidth"), "50");
  EXPECT_DOUBLE_EQ(*c.labelWidth, 50.004);
  EXPECT_EQ(c.attrs.get("varno:parentLaneRef"), "lane_1");
  EXPECT_EQ(c.attrs.get("name"), "Child");
  const ElementRecord& i = *model.element(inner);
  EXPECT_EQ(i.attrs.get("varno:linkUrl"), "https://example.com");
  EXPECT_EQ(i.businessObject().type, "bpmn:endEvent");
  ASSERT_EQ(i.eventDefinitions.size(), 1u);

  // The parents were never touched directly: creating a child that names its parent is what adds
  // it to the parent's list.
  EXPECT_EQ(model.element(sub)->subprocessChildren, std::vector<std::string>{"endEvent_1"});
  EXPECT_EQ(model.element(lane)->childLaneRefs, std::vector<std::string>{"lane_2"});
  EXPECT_EQ(model.usedIds.size(), 4u);
}

TEST(CreateElementRecord, NeverDuplicatesAnExistingId) {
  DiagramModel model;
  createElementRecord(model, {.id = "Same"});
  // A taken id is replaced, not refused. The new one is built from the type, and task_1 shows that
  // an element without a type is a task.
  EXPECT_EQ(createElementRecord(model, {.id = "Same"}).id, "task_1");
  EXPECT_EQ(model.elements.size(), 2u);
}

TEST(CreateFlowRecord, ListsTheFlowAtBothEndsAndOwnsDataAssociations) {
  DiagramModel model;
  createElementRecord(model, {.id = "t"});
  createElementRecord(model, {.type = "dataObjectReference", .id = "d"});
  createElementRecord(model, {.type = "participant", .id = "p"});
  // The returned pointers are read after more flows have been added, so this test relies on flow
  // records keeping their place in memory.
  FlowRecord* input = createFlowRecord(model, "d", "t", "dataInputAssociation", {}, {});
  FlowRecord* output = createFlowRecord(model, "t", "d", "dataOutputAssociation", {}, {});
  FlowRecord* message = createFlowRecord(model, "t", "p", "messageFlow", {.name = "m"}, {});
  ASSERT_TRUE(input && output && message);
  EXPECT_EQ(input->id, "Flow_1");
  // A data association belongs to its activity whichever way it runs: t is the target of the input
  // and the source of the output. Both share the Flow numbering, while message flows count
  // separately under MsgFlow.
  EXPECT_EQ(input->parentActivityRef, "t");
  EXPECT_EQ(output->id, "Flow_2");
  EXPECT_EQ(output->parentActivityRef, "t");
  EXPECT_EQ(message->id, "MsgFlow_1");
  EXPECT_EQ(message->attrs.get("name"), "m");
  EXPECT_EQ(model.element("t")->outgoing, (std::vector<std::string>{"Flow_2", "MsgFlow_1"}));
  EXPECT_EQ(model.element("t")->incoming, std::vector<std::string>{"Flow_1"});
  // An unknown end gives a null pointer and must leave nothing behind, which is why the count
  // below is still three.
  EXPECT_EQ(createFlowRecord(model, "t", "missing", "sequenceFlow", {}, {}), nullptr);
  EXPECT_EQ(model.flows.size(), 3u);
}

}  // namespace
}  // namespace varno
