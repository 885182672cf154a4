/*
 * Checks the list of object types that opens from the palette's event, task and gateway buttons,
 * first as data and then as a laid-out popover. The kind string picks the entries and the title, a
 * row value leads back to a descriptor, and an armed descriptor leads back to its palette button.
 * The last test follows the whole path: a palette click changes editor state, and a sync turns
 * that state into the popover model.
 */
#include "editor/overlays/create_flyout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/dock_palette.h"
#include "editor/overlays/editor_overlays.h"
#include "editor/render/icons.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::PointerFixture;

// One expected entry at a position of a kind's list. An empty definition means that the entry must
// carry no event definition, as for the plain start and end events.
struct EntryCase {
  std::string_view kind;
  std::size_t index;
  std::string_view type, name, label, icon, definition;
};

TEST(CreateFlyout, EntriesAreFullDescriptors) {
  EXPECT_EQ(createFlyoutEntries("event").size(), 12u);
  EXPECT_EQ(createFlyoutEntries("task").size(), 9u);
  EXPECT_EQ(createFlyoutEntries("gateway").size(), 5u);
  EXPECT_TRUE(createFlyoutEntries("pool").empty());
  const EntryCase cases[] = {
      {"event", 0, "startEvent", "Start", "Start event", "startEvent", ""},
      {"event", 2, "intermediateCatchEvent", "Timer", "Timer catch event", "event-timer", "TimerEventDefinition"},
      {"event", 5, "intermediateCatchEvent", "Condition", "Conditional catch event", "event-conditional",
       "ConditionalEventDefinition"},
      {"event", 8, "intermediateThrowEvent", "Link", "Link throw event", "event-link-throw", "LinkEventDefinition"},
      {"event", 10, "endEvent", "Terminate", "Terminate end event", "event-terminate", "TerminateEventDefinition"},
      {"event", 11, "endEvent", "End", "End event", "endEvent", ""},
      {"task", 5, "businessRuleTask", "Business rule", "Business rule task", "businessRuleTask", ""},
      {"task", 8, "callActivity", "Call activity", "Call activity", "callActivity", ""},
      {"gateway", 0, "exclusiveGateway", "Decision?", "Exclusive gateway", "exclusiveGateway", ""},
      {"gateway", 3, "eventBasedGateway", "Event decision", "Event-based gateway", "eventBasedGateway", ""},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.index));
    // Copies the entry, since at() hands out a reference into a list that may be gone after this
    // statement. An index past the end throws, which fails the test.
    const CreateToolDescriptor entry = createFlyoutEntries(c.kind).at(c.index);
    EXPECT_EQ(entry.type, c.type);
    EXPECT_EQ(entry.name, c.name);
    EXPECT_EQ(entry.label, c.label);
    EXPECT_EQ(entry.icon, c.icon);
    if (c.definition.empty()) {
      EXPECT_TRUE(entry.eventDefinitions.empty());
    } else {
      ASSERT_EQ(entry.eventDefinitions.size(), 1u);
      EXPECT_EQ(entry.eventDefinitions[0].type, c.definition);
    }
  }
  // Goes through the complete lists, so an icon name without an icon fails even for an entry that
  // the table above leaves out.
  for (std::string_view kind : {"event", "task", "gateway"})
    for (const CreateToolDescriptor& entry : createFlyoutEntries(kind)) EXPECT_NE(findIcon(entry.icon), nullptr) << entry.icon;
}

TEST(CreateFlyout, TitlesAndRowValues) {
  EXPECT_EQ(createFlyoutTitle("task"), "Choose task type");
  EXPECT_EQ(createFlyoutTitle("gateway"), "Choose gateway type");
  EXPECT_EQ(createFlyoutTitle("event"), "Choose event type");
  // The event title is also the fallback for an unknown kind.
  EXPECT_EQ(createFlyoutTitle("anything"), "Choose event type");

  // A row value names the first entry of its type.
  const std::optional<CreateToolDescriptor> message =
      createFlyoutDescriptor("event", "create-intermediateCatchEvent");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->name, "Message");
  EXPECT_EQ(createFlyoutDescriptor("task", "create-sendTask")->label, "Send task");
  // The lookup stays within the given kind, so an event type is not found under task, and a value
  // counts only with its create- prefix.
  EXPECT_FALSE(createFlyoutDescriptor("task", "create-startEvent"));
  EXPECT_FALSE(createFlyoutDescriptor("task", "sendTask"));
}

// Goes the way back from an entry to its button, once through the editor's armed tool and once
// from the descriptor alone.
TEST(CreateFlyout, ArmedEntriesBelongToTheirPaletteButton) {
  PointerFixture f(testing::smallProcess());
  for (std::string_view kind : {"event", "task", "gateway"}) {
    const std::string button = "create-" + std::string(kind);
    // Taken by value because the loop clears the action of its own copy further down.
    for (CreateToolDescriptor entry : createFlyoutEntries(kind)) {
      SCOPED_TRACE(entry.label);
      f.editor->armCreateTool(entry);
      EXPECT_EQ(f.editor->createToolAction(), button);
      // Also by the category of the type alone.
      entry.action.clear();
      EXPECT_EQ(createToolActionFor(entry), button);
    }
  }
}

TEST(CreateFlyout, OpensFromItsPaletteButtonBesideIt) {
  PointerFixture f(testing::smallProcess());
  const OverlayShell shell{.width = 1200, .height = 800};
  EXPECT_FALSE(syncEditorOverlays(*f.editor, shell).createFlyout);
  ASSERT_TRUE(runDockPaletteClick(*f.editor, "create-task"));
  EXPECT_EQ(f.editor->createFlyout(), "task");
  // Opening the flyout arms nothing, so the active tool is still select.
  EXPECT_EQ(f.editor->getActiveTool(), "select");

  const EditorOverlaysModel overlays = syncEditorOverlays(*f.editor, shell);
  ASSERT_TRUE(overlays.createFlyout);
  const MenuPopoverModel& flyout = *overlays.createFlyout;
  EXPECT_EQ(flyout.kind, "create-flyout");
  EXPECT_EQ(flyout.classes, "varno-bpmn-popover varno-bpmn-create-flyout");
  EXPECT_EQ(flyout.role, "menu");
  EXPECT_EQ(flyout.accessibleName, "Create task");
  EXPECT_EQ(flyout.forId, "task");
  EXPECT_EQ(flyout.title, "Choose task type");
  EXPECT_EQ(flyout.rowClasses, "varno-bpmn-menu-row varno-bpmn-create-option");
  ASSERT_EQ(flyout.rows.size(), 9u);
  EXPECT_EQ(flyout.rows[2].value, "create-userTask");
  EXPECT_EQ(flyout.rows[2].label, "User task");
  EXPECT_EQ(flyout.rows[2].icon, "userTask");
  EXPECT_EQ(flyout.rows[0].rect, (Bounds{8, 32, 272, 40}));
  // Rows start at 32, are 40 high with gaps of 2, and 8 follows the last: nine rows need 32 + 360
  // + 16 + 8 = 416. That is below the 460 limit, so this popover shows its full content.
  EXPECT_EQ(flyout.contentHeight, 32 + 9 * 40 + 8 * 2 + 8);
  EXPECT_EQ(flyout.rect.height, flyout.contentHeight);
  // Right of the palette in the "Create task" button's row, 7 px away: it hides no palette button.
  const DockPaletteModel& palette = *overlays.palette;
  const PaletteButtonModel* button = nullptr;
  for (const PaletteButtonModel& b : palette.groups[1].buttons)
    if (b.action == "create-task") button = &b;
  ASSERT_TRUE(button);
  EXPECT_EQ(flyout.rect.x, palette.rect.right() + 7);

  // Twelve event rows scroll inside 460 px.
  runDockPaletteClick(*f.editor, "create-event");
  // The event click replaces the open task flyout without closing it first. By the same sum twelve
  // rows need 32 + 480 + 22 + 8 = 542, so the height stops at 460 while contentHeight keeps the
  // full extent.
  const MenuPopoverModel events = *syncEditorOverlays(*f.editor, shell).createFlyout;
  EXPECT_EQ(events.title, "Choose event type");
  EXPECT_EQ(events.rect.height, 460);
  EXPECT_GT(events.contentHeight, 460);

  // A tool click closes it.
  runDockPaletteClick(*f.editor, "hand");
  EXPECT_EQ(f.editor->createFlyout(), "");
  EXPECT_FALSE(syncEditorOverlays(*f.editor, shell).createFlyout);
}

}  // namespace
}  // namespace varno
