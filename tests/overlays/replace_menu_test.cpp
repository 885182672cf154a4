/*
 * Covers changing an element's type from the offered list to the applied change. The options come
 * from the connection rules for the element's present flows, opening stores them in the editor and
 * shows a menu in place of the context pad, and applying one replaces type and bounds in a single
 * undo step. The tests follow that path on a small process and record bus events to check what
 * listeners hear and in which order. An element without options never gets as far as an open menu.
 */
#include "editor/overlays/replace_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/context_pad.h"
#include "editor/overlays/editor_overlays.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::EventRecorder;
using testing::PointerFixture;
using ::testing::ElementsAre;

// startEvent_1 -> task_1 -> endEvent_1, with the ids at hand.
struct ReplaceFixture : PointerFixture {
  // The accessors rely on the process listing its start event, task and end event in that order.
  // They return copies of the ids, so an id stays usable after its element has been changed.
  ReplaceFixture() : PointerFixture(testing::smallProcess()) {}
  std::string start() { return model().elements[0].id; }
  std::string task() { return model().elements[1].id; }
  std::string end() { return model().elements[2].id; }
};

// Keeps the order of the options, which matters because the first one is the default that
// replaceSelectedElement applies.
std::vector<std::string> typesOf(const std::vector<ReplaceOption>& options) {
  std::vector<std::string> types;
  for (const ReplaceOption& option : options) types.push_back(option.type);
  return types;
}

TEST(ReplaceMenu, OffersTheTypesTheRulesAcceptWithTheCurrentConnections) {
  ReplaceFixture f;
  // The task has an outgoing flow to an end event: no end event, no event-based gateway.
  const std::vector<ReplaceOption> task = replaceOptionsForElement(*f.editor, f.task());
  // ElementsAre checks order and completeness, so a type added to the menu or moved within it has
  // to be changed here too.
  EXPECT_THAT(typesOf(task),
              ElementsAre("manualTask", "userTask", "serviceTask", "scriptTask", "businessRuleTask", "sendTask",
                          "receiveTask", "callActivity", "subProcess", "exclusiveGateway", "parallelGateway",
                          "inclusiveGateway", "intermediateThrowEvent"));
  EXPECT_EQ(task[1], (ReplaceOption{"userTask", "Agent/User task"}));
  EXPECT_EQ(task[2], (ReplaceOption{"serviceTask", "Service/auto task"}));
  EXPECT_EQ(task[8], (ReplaceOption{"subProcess", "Sub-process"}));
  EXPECT_EQ(task.back(), (ReplaceOption{"intermediateThrowEvent", "Intermediate event"}));
  // The current type is refused as well, so the menu offers changes only.
  EXPECT_FALSE(canReplaceWith(*f.editor, f.task(), "task"));
  EXPECT_FALSE(canReplaceWith(*f.editor, f.task(), "endEvent"));
  EXPECT_TRUE(canReplaceWith(*f.editor, f.task(), "parallelGateway"));

  // The start event leads into the task: no end event.
  EXPECT_EQ(replaceOptionsForElement(*f.editor, f.start()),
            (std::vector<ReplaceOption>{{"intermediateCatchEvent", "Intermediate catch"},
                                        {"intermediateThrowEvent", "Intermediate throw"}}));
  // An unknown id yields an empty list, the same answer as for an element that has no
  // alternatives.
  EXPECT_TRUE(replaceOptionsForElement(*f.editor, "missing").empty());
}

TEST(ReplaceMenu, OpensNothingWithoutOptions) {
  // A gateway joining and splitting may become no other gateway type.
  auto model = testing::smallProcess();
  const std::string gateway = addElement(*model, "exclusiveGateway", {600, 300, 50, 50});
  // Two incoming and two outgoing flows make the gateway join and split at once; the tasks stand
  // at y = 250 and 370 on either side of it.
  for (int i = 0; i < 2; ++i) {
    addFlow(*model, addElement(*model, "task", {400, 250.0 + 120 * i, 100, 80}), gateway);
    addFlow(*model, gateway, addElement(*model, "task", {750, 250.0 + 120 * i, 100, 80}));
  }
  const std::string note = addElement(*model, "textAnnotation", {100, 400, 100, 30});
  // The editor takes over the model here and the local pointer is empty afterwards, so the ids had
  // to be collected before this line.
  PointerFixture f(std::move(model));
  EventRecorder events(f.editor->eventBus(), {"replace.menu.open"});
  EXPECT_TRUE(replaceOptionsForElement(*f.editor, note).empty());
  EXPECT_FALSE(openReplaceMenu(*f.editor, note));

  f.editor->select(gateway);
  EXPECT_TRUE(replaceOptionsForElement(*f.editor, gateway).empty());
  // The pad's action refuses like the direct call does: it stores no menu state and sends no
  // event, so listeners never hear of an empty menu.
  EXPECT_FALSE(handleContextAction(*f.editor, "replace").performed);
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_TRUE(events.entries.empty());
  EXPECT_FALSE(replaceSelectedElement(*f.editor, gateway));
}

TEST(ReplaceMenu, OpensAndShowsInsteadOfThePad) {
  ReplaceFixture f;
  f.editor->select(f.task());
  int changes = 0;
  // Counts redraw notices. The checks ask for more than zero because the number of notices for one
  // action is not fixed.
  const auto stop = f.editor->onDrawingChanged([&] { ++changes; });
  EventRecorder events(f.editor->eventBus(), {"replace.menu.open"});
  const std::optional<std::vector<ReplaceOption>> options = openReplaceMenu(*f.editor, f.task());
  ASSERT_TRUE(options);
  EXPECT_EQ(*options, replaceOptionsForElement(*f.editor, f.task()));
  EXPECT_GT(changes, 0);
  ASSERT_TRUE(f.editor->replaceMenuState());
  EXPECT_EQ(f.editor->replaceMenuState()->id, f.task());
  // The editor's state keeps just the type names; the labels come from the option list.
  EXPECT_EQ(f.editor->replaceMenuState()->options, typesOf(*options));
  ASSERT_EQ(events.entries.size(), 1u);
  EXPECT_EQ(*events.entries[0].payload.get<std::vector<ReplaceOption>>("options"), *options);

  // Pad and menu are chosen when the overlays are computed, so although the task is still selected
  // only the menu appears.
  const EditorOverlaysModel overlays = syncEditorOverlays(*f.editor, {.width = 1200, .height = 800});
  EXPECT_FALSE(overlays.contextPad);
  ASSERT_TRUE(overlays.replaceMenu);
  const MenuPopoverModel& menu = *overlays.replaceMenu;
  EXPECT_EQ(menu.kind, "replace-menu");
  EXPECT_EQ(menu.role, "menu");
  EXPECT_EQ(menu.accessibleName, "Change BPMN type");
  EXPECT_EQ(menu.forId, f.task());
  EXPECT_EQ(menu.title, "Change type");
  EXPECT_EQ(menu.titleClass, "varno-bpmn-menu-title");
  EXPECT_EQ(menu.rowClasses, "varno-bpmn-menu-row");
  ASSERT_EQ(menu.rows.size(), options->size());
  EXPECT_EQ(menu.rows[1].value, "userTask");
  EXPECT_EQ(menu.rows[1].icon, "userTask");
  EXPECT_EQ(menu.rows[1].label, "Agent/User task");
  // The 288 px menu less 8 px on both sides leaves 272 for its contents. The title ends at 8 + 22
  // = 30, and with 2 px between entries the rows start at 32 and follow each other every 36 + 2 =
  // 38 px.
  EXPECT_EQ(menu.titleRect, (Bounds{8, 8, 272, 22}));
  EXPECT_EQ(menu.rows[0].rect, (Bounds{8, 32, 272, 36}));
  EXPECT_EQ(menu.rows[1].rect, (Bounds{8, 70, 272, 36}));
  // 13 rows scroll inside at most 420 px, or the shell height less 20.
  EXPECT_EQ(menu.contentHeight, 32 + 13 * 36 + 12 * 2 + 8);
  EXPECT_EQ(menu.rect.width, 288);
  EXPECT_EQ(menu.rect.height, 420);
  EXPECT_EQ(menu.rect.x, 300 + 12);  // right of the task
  EXPECT_EQ(syncEditorOverlays(*f.editor, {.width = 1200, .height = 300}).replaceMenu->rect.height, 280);

  // Selecting closes it and brings the pad back.
  f.editor->select(f.task());
  // Selecting the very element that is already selected is enough to close the menu.
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_TRUE(syncEditorOverlays(*f.editor, {.width = 1200, .height = 800}).contextPad);
  // Closing tells the listeners.
  openReplaceMenu(*f.editor, f.task());
  // Reset so that the notices from opening the menu cannot satisfy the check on closing it.
  changes = 0;
  closeReplaceMenu(*f.editor);
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_GT(changes, 0);
  // Ends the subscription while `changes`, which the callback captures by reference, still exists.
  stop();
}

TEST(ReplaceMenu, AppliesATypeWithItsBoundsInOneStep) {
  struct Case {
    std::string from;  // type the task is first given (without a step)
    std::string to;
    Bounds bounds;
  };
  // The task sits at {200, 80, 100, 80}, centred on (250, 120).
  const Case cases[] = {
      {"task", "exclusiveGateway", {225, 95, 50, 50}},
      {"userTask", "serviceTask", {200, 80, 100, 80}},
      {"task", "intermediateThrowEvent", {232, 102, 36, 36}},
      // A subprocess is a category of its own: the default size of one.
      {"task", "subProcess", {190, 80, 120, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    ReplaceFixture f;
    // Writing the type straight into the record prepares the case without an undo step.
    f.model().element(f.task())->type = c.from;
    f.editor->select(f.task());
    ASSERT_TRUE(openReplaceMenu(*f.editor, f.task()));
    // Recording starts after the menu has opened, so only the events of the replacement itself are
    // compared.
    EventRecorder events(f.editor->eventBus(), {"history.changed", "replace.type.changed"});
    const std::size_t steps = f.editor->history().size();
    ElementRecord* changed = applyReplaceType(*f.editor, f.task(), c.to);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->type, c.to);
    EXPECT_EQ(changed->bounds, c.bounds);
    // Type and bounds change together and must be undone together, hence exactly one more step.
    EXPECT_EQ(f.editor->history().size(), steps + 1);
    EXPECT_FALSE(f.editor->replaceMenuState());
    // Listeners to the type change run when the step is already in the history.
    ASSERT_THAT(events.names(), ElementsAre("history.changed", "replace.type.changed"));
    EXPECT_EQ(*events.entries[0].payload.get<std::string>("reason"), "element.change");
    EXPECT_EQ(*events.entries[1].payload.get<std::string>("type"), c.to);
    // The event carries the same record that the call returned, not a copy of it.
    EXPECT_EQ(*events.entries[1].payload.get<const ElementRecord*>("element"), changed);
  }
}

TEST(ReplaceMenu, RefusalsChangeNothingAndTheFirstOptionApplies) {
  ReplaceFixture f;
  const std::size_t steps = f.editor->history().size();
  // The three refusals differ: the type it already has, a type its outgoing flow forbids, and an
  // element that does not exist.
  EXPECT_FALSE(applyReplaceType(*f.editor, f.task(), "task"));
  EXPECT_FALSE(applyReplaceType(*f.editor, f.task(), "endEvent"));
  EXPECT_FALSE(applyReplaceType(*f.editor, "missing", "task"));
  EXPECT_EQ(f.editor->history().size(), steps);
  EXPECT_EQ(f.model().element(f.task())->type, "task");

  // The element is given by id and was never selected here; the first entry of its option list is
  // applied.
  ElementRecord* first = replaceSelectedElement(*f.editor, f.task());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->type, "manualTask");
}

}  // namespace
}  // namespace varno
