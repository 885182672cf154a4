/*
 * Exercises removal and type change on small hand-built models, checking what happens to the
 * records that referred to the one removed. The removal tests build a model, remove by id, inspect
 * the neighbours and run expectIndexed, which compares the lists with the id lookups. Records are
 * looked up by id again after a removal instead of being held across it.
 */
#include <gtest/gtest.h>

#include "editor/model/construction.h"
#include "editor/model/element_helpers.h"
#include "editor/model/removal.h"

namespace varno {
namespace {

// Checks that both indexes point at exactly the records of the lists.
void expectIndexed(const DiagramModel& model) {
  // Equal sizes rule out leftover index entries, which the loops below would miss because they
  // start from the lists. Comparing addresses rather than ids catches an entry that points at a
  // different record.
  ASSERT_EQ(model.elementsById.size(), model.elements.size());
  ASSERT_EQ(model.flowsById.size(), model.flows.size());
  for (const ElementRecord& e : model.elements) EXPECT_EQ(model.element(e.id), &e);
  for (const FlowRecord& f : model.flows) EXPECT_EQ(model.flow(f.id), &f);
}

// task -> gateway -> end, the first flow being the task's default.
DiagramModel chainWithDefault() {
  DiagramModel model;
  createElementRecord(model, {.id = "task"});
  createElementRecord(model, {.type = "exclusiveGateway", .id = "gw"});
  createElementRecord(model, {.type = "endEvent", .id = "end"});
  createFlowRecord(model, "task", "gw", "sequenceFlow", {.id = "f1"}, {});
  createFlowRecord(model, "gw", "end", "sequenceFlow", {.id = "f2"}, {});
  setDefaultFlow(*model.element("task"), "f1");
  return model;
}

TEST(RemoveElement, ClearsTheDefaultFlowOfTheElementBefore) {
  DiagramModel model = chainWithDefault();
  ASSERT_TRUE(removeElement(model, "gw"));
  const ElementRecord& task = *model.element("task");
  EXPECT_FALSE(task.defaultFlowId.has_value());
  // The default flow is held in three places: the record's field, the raw attribute and the
  // business object. Clearing just one would leave the others naming a flow that is gone.
  EXPECT_FALSE(task.attrs.contains("default"));
  EXPECT_FALSE(task.businessObject().defaultFlow.has_value());
  EXPECT_TRUE(task.outgoing.empty());
  EXPECT_TRUE(model.element("end")->incoming.empty());
  EXPECT_TRUE(model.flows.empty());
  // The id stays marked as used even though its element is gone.
  EXPECT_TRUE(model.usedIds.count("gw"));
  expectIndexed(model);
}

TEST(RemoveFlow, TakesItOutOfBothEndsAndTheDefault) {
  DiagramModel model = chainWithDefault();
  ASSERT_TRUE(removeFlow(model, "f1"));
  EXPECT_EQ(model.flow("f1"), nullptr);
  EXPECT_FALSE(model.element("task")->defaultFlowId.has_value());
  EXPECT_TRUE(model.element("task")->outgoing.empty());
  EXPECT_TRUE(model.element("gw")->incoming.empty());
  EXPECT_EQ(model.element("gw")->outgoing, std::vector<std::string>{"f2"});
  expectIndexed(model);
  // Removing the same id twice, or an unknown id, reports false and is not an error.
  EXPECT_FALSE(removeFlow(model, "f1"));
  EXPECT_FALSE(removeFlow(model, "nope"));
}

TEST(RemoveElement, RemovesOwnedDataAssociationsListedNowhere) {
  DiagramModel model;
  createElementRecord(model, {.id = "task"});
  createElementRecord(model, {.type = "dataObjectReference", .id = "data"});
  // As read from a file: owned by the task and listed by neither end.
  FlowRecord input;
  input.id = "in";
  input.type = "dataInputAssociation";
  input.sourceRef = "data";
  input.targetRef = "task";
  input.parentActivityRef = "task";
  // appendFlow stores the record without entering it in any incoming or outgoing list, so removal
  // can find it only through the flow's own reference fields.
  model.appendFlow(input);
  ASSERT_TRUE(removeElement(model, "task"));
  EXPECT_TRUE(model.flows.empty());
  expectIndexed(model);
}

TEST(RemoveElement, ContainersGoAloneAndReferencesToThemAreCleared) {
  DiagramModel model;
  createElementRecord(model, {.type = "participant", .id = "pool"});
  createElementRecord(model, {.type = "lane", .id = "lane"});
  createElementRecord(model, {.type = "lane", .id = "child", .parentLaneId = "lane"});
  createElementRecord(model, {.type = "subProcess", .id = "sub"});
  createElementRecord(model, {.id = "inner", .parentSubprocessId = "sub"});
  createElementRecord(model, {.id = "t"});
  model.element("lane")->laneRefs = {"t", "inner"};

  // Removing a subprocess leaves its inner element in place. The lane's list stays as it is
  // because it names "inner" and not "sub".
  ASSERT_TRUE(removeElement(model, "sub"));
  EXPECT_NE(model.element("inner"), nullptr);
  EXPECT_EQ(model.element("lane")->laneRefs, (std::vector<std::string>{"t", "inner"}));
  ASSERT_TRUE(removeElement(model, "t"));
  EXPECT_EQ(model.element("lane")->laneRefs, std::vector<std::string>{"inner"});
  ASSERT_TRUE(removeElement(model, "child"));
  EXPECT_TRUE(model.element("lane")->childLaneRefs.empty());
  ASSERT_TRUE(removeElement(model, "pool"));
  EXPECT_NE(model.element("lane"), nullptr);
  EXPECT_FALSE(removeElement(model, "pool"));
  expectIndexed(model);
}

TEST(ChangeElementType, DropsWhatTheNewTypeCannotCarry) {
  DiagramModel model;
  ElementRecord& end = createElementRecord(
      model, {.type = "endEvent", .eventDefinitions = {"terminateEventDefinition"}, .linkUrl = "https://a.b"});
  // The change goes through although validateChange refuses a terminate definition on a throw
  // event, so a caller who wants the rules applied has to ask them first.
  changeElementType(end, "intermediateThrowEvent");
  EXPECT_EQ(end.eventDefinitions.size(), 1u);  // kept between event types
  EXPECT_FALSE(end.linkUrl.has_value());
  changeElementType(end, "task");
  EXPECT_EQ(end.category, Category::Activity);
  EXPECT_TRUE(end.eventDefinitions.empty());
  EXPECT_FALSE(end.attrs.contains("varno:linkUrl"));
  EXPECT_EQ(end.businessObject().type, "bpmn:task");
}

}  // namespace
}  // namespace varno
