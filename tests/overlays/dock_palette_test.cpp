/*
 * Checks the dock palette as a model built from editor state and a shell size: its buttons, its
 * two-column layout and its highlighting. Clicks and drags go into the editor, and the tests then
 * read the editor or a newly built palette to see what changed. An action string such as
 * create-task is the shared key between a button, its descriptor and the armed tool.
 */
#include "editor/overlays/dock_palette.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/core/bpmn_editor.h"
#include "editor/render/icons.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using ::testing::ElementsAre;

// An editor with the small process loaded. Passing false gives the viewer, for which there is no
// palette.
struct PaletteFixture : EditorFixture {
  explicit PaletteFixture(bool edit = true) : EditorFixture(edit) {
    editor->setCanvasRect({0, 0, 1000, 700});
    editor->importModel(testing::smallProcess());
  }
  // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
  // returns a model. Without a palette it records the failure and hands back a default model.
  DockPaletteModel model(double width = 1000, double height = 700) {
    std::optional<DockPaletteModel> palette = dockPaletteModel(*editor, width, height);
    EXPECT_TRUE(palette);
    return palette ? *palette : DockPaletteModel{};
  }
};

// The pointers lead into the palette's own vectors, so they hold only while that palette lives
// unchanged. Buttons keep the order of their groups, which the table comparison relies on.
std::vector<const PaletteButtonModel*> allButtons(const DockPaletteModel& palette) {
  std::vector<const PaletteButtonModel*> out;
  for (const PaletteGroupModel& group : palette.groups)
    for (const PaletteButtonModel& button : group.buttons) out.push_back(&button);
  return out;
}

// Gives null for an action that the palette lacks, so a caller that reads through the result at
// once needs an action known to be there.
const PaletteButtonModel* find(const DockPaletteModel& palette, std::string_view action) {
  for (const PaletteButtonModel* button : allButtons(palette))
    if (button->action == action) return button;
  return nullptr;
}

// An empty type marks a tool button, which has no descriptor; the other rows give what the
// descriptor must hold.
struct ButtonCase {
  std::string_view action, label, icon, type, name;
};

// The order is part of the check: row i is compared with the i-th button across both groups, five
// tools and then nine create buttons.
constexpr ButtonCase kButtonCases[] = {
    {"select", "Select", "select", "", ""},
    {"hand", "Hand tool", "hand", "", ""},
    {"lasso", "Select area", "lasso", "", ""},
    {"space", "Create or remove space", "space", "", ""},
    {"connect", "Global connect", "connect", "", ""},
    {"create-event", "Create event", "startEvent", "startEvent", "Start"},
    {"create-task", "Create task", "task", "task", "New Task"},
    {"create-gateway", "Create gateway", "exclusiveGateway", "exclusiveGateway", "Decision?"},
    {"create-subprocess", "Create subprocess", "subProcess", "subProcess", "Subprocess"},
    {"create-data-object", "Create data object", "dataObjectReference", "dataObjectReference", "Document"},
    {"create-data-store", "Create data store", "dataStoreReference", "dataStoreReference", "Database"},
    {"create-note", "Create note", "textAnnotation", "textAnnotation", "Note"},
    {"create-pool", "Create pool", "participant", "participant", "Pool"},
    {"create-lane", "Create lane", "lane", "lane", "Lane"},
};

TEST(DockPalette, HasTheToolsAndCreateButtonsInOrder) {
  PaletteFixture f;
  const DockPaletteModel palette = f.model();
  EXPECT_EQ(palette.kind, "dock-palette");
  EXPECT_EQ(palette.role, "toolbar");
  EXPECT_EQ(palette.accessibleName, "BPMN tools and objects");
  ASSERT_EQ(palette.groups.size(), 2u);
  EXPECT_EQ(palette.groups[0].name, "Tools");
  EXPECT_EQ(palette.groups[1].name, "Create BPMN object");
  EXPECT_EQ(palette.groups[0].buttons.size(), 5u);

  const std::vector<const PaletteButtonModel*> buttons = allButtons(palette);
  ASSERT_EQ(buttons.size(), std::size(kButtonCases));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const ButtonCase& c = kButtonCases[i];
    const PaletteButtonModel& b = *buttons[i];
    SCOPED_TRACE(std::string(c.action));
    EXPECT_EQ(b.action, c.action);
    EXPECT_EQ(b.label, c.label);
    EXPECT_EQ(b.icon, c.icon);
    EXPECT_NE(findIcon(b.icon), nullptr);
    EXPECT_EQ(b.classes, "varno-bpmn-icon-button varno-bpmn-dock-" + std::string(c.action));
    EXPECT_FALSE(b.disabled);
    EXPECT_EQ(isPaletteToolAction(c.action), c.type.empty());
    if (c.type.empty()) {
      EXPECT_FALSE(b.descriptor);
      continue;
    }
    ASSERT_TRUE(b.descriptor);
    EXPECT_EQ(b.descriptor->type, c.type);
    EXPECT_EQ(b.descriptor->name, c.name);
    EXPECT_EQ(b.descriptor->action, c.action);
    EXPECT_EQ(b.descriptor->icon, c.icon);
    // The armed descriptor leads back to its own button.
    EXPECT_EQ(createToolActionFor(*b.descriptor), c.action);
  }
  // The three buttons with a type choice name it.
  EXPECT_EQ(find(palette, "create-event")->flyout, "event");
  EXPECT_EQ(find(palette, "create-task")->flyout, "task");
  EXPECT_EQ(find(palette, "create-gateway")->flyout, "gateway");
  EXPECT_EQ(find(palette, "create-pool")->flyout, "");
}

TEST(DockPalette, OnlyInEditMode) {
  // Calls the builder directly, since the fixture's model() would report a missing palette as a
  // failure.
  PaletteFixture f(false);
  EXPECT_FALSE(dockPaletteModel(*f.editor, 1000, 700));
}

TEST(DockPalette, LaysTwoColumnGridsOutWithADivider) {
  struct LayoutCase {
    // The window width decides when it is given, and the shell width stands in otherwise. The
    // limit lies at 640: a shell of 639 is compact, while a window of 640 is not, even with a
    // shell of 600.
    double shellWidth;
    std::optional<double> windowWidth;
    bool compact;
    double width, button, contentHeight;
  };
  // Border and padding 8; three rows of tools, divider with 7 on each side, five rows of objects.
  const LayoutCase cases[] = {
      {1000, std::nullopt, false, 96, 38, 8 + 124 + 15 + 210 + 8},
      {639, std::nullopt, true, 104, 42, 8 + 136 + 15 + 230 + 8},
      {1000, 600, true, 104, 42, 8 + 136 + 15 + 230 + 8},
      {600, 640, false, 96, 38, 8 + 124 + 15 + 210 + 8},
  };
  PaletteFixture f;
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.shellWidth);
    const DockPaletteModel palette = *dockPaletteModel(*f.editor, c.shellWidth, 700, c.windowWidth);
    EXPECT_EQ(palette.compact, c.compact);
    EXPECT_EQ(palette.rect, (Bounds{12, 12, c.width, c.contentHeight}));
    EXPECT_EQ(palette.contentHeight, c.contentHeight);
    // Distance from one button to the next, 43 or 47. The grid fills row by row, so connect, the
    // fifth tool, comes first in the third row, at 8 + 2 * 43 = 94 with the smaller buttons.
    const double step = c.button + 5;
    EXPECT_EQ(find(palette, "select")->rect, (Bounds{8, 8, c.button, c.button}));
    EXPECT_EQ(find(palette, "hand")->rect, (Bounds{8 + step, 8, c.button, c.button}));
    EXPECT_EQ(find(palette, "connect")->rect, (Bounds{8, 8 + 2 * step, c.button, c.button}));
    // With 38 px buttons the tools end at 132, the line lies at 139 and, being 1 high, leaves 7
    // before the create group at 147. Lane, the ninth object, then starts at 147 + 4 * 43 = 319
    // and ends at 357, 8 above the end of the content at 365.
    const double toolsBottom = 8 + 3 * c.button + 2 * 5;
    EXPECT_EQ(palette.groups[0].rect, (Bounds{8, 8, 2 * c.button + 5, toolsBottom - 8}));
    EXPECT_EQ(palette.divider, (Bounds{8, toolsBottom + 7, c.width - 16, 1}));
    const double createTop = toolsBottom + 15;
    EXPECT_EQ(palette.groups[1].rect.y, createTop);
    EXPECT_EQ(find(palette, "create-event")->rect, (Bounds{8, createTop, c.button, c.button}));
    EXPECT_EQ(find(palette, "create-lane")->rect, (Bounds{8, createTop + 4 * step, c.button, c.button}));
  }
  // A low shell cuts the palette 24 px above its bottom; the content scrolls.
  const DockPaletteModel low = f.model(1000, 300);
  EXPECT_EQ(low.rect.height, 276);
  EXPECT_EQ(low.contentHeight, 365);
}

// The actions shown active, the faded ones and the armed one, for a state of the tools.
struct StateCase {
  std::string_view tool;
  std::optional<std::string_view> armedType;  // a descriptor without a palette action
  std::string_view active;
  bool faded;  // the other create buttons fade
};

// A type without a button of its own lights the button of its category, so an armed userTask shows
// on create-task.
TEST(DockPalette, MarksTheCurrentPaletteAction) {
  const StateCase cases[] = {
      {"select", std::nullopt, "select", false},
      {"hand", std::nullopt, "hand", false},
      {"lasso", std::nullopt, "lasso", false},
      {"space", std::nullopt, "space", false},
      {"connect", std::nullopt, "connect", false},
      {"create", "userTask", "create-task", true},
      {"create", "intermediateCatchEvent", "create-event", true},
      {"create", "dataStoreReference", "create-data-store", true},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + std::string(c.armedType.value_or("")));
    // A fresh editor for each case keeps the tool of one case from reaching the next.
    PaletteFixture f;
    ToolOptions options;
    if (c.armedType) {
      CreateToolDescriptor descriptor;
      descriptor.type = std::string(*c.armedType);
      options.descriptor = descriptor;
    }
    f.editor->setActiveTool(c.tool, options);
    const DockPaletteModel palette = f.model();
    for (const PaletteButtonModel* b : allButtons(palette)) {
      SCOPED_TRACE(b->action);
      const bool current = b->action == c.active;
      EXPECT_EQ(b->active, current);
      const bool create = b->descriptor.has_value();
      // Fading is for create buttons alone; the tools do not fade even while an object type is
      // armed.
      EXPECT_EQ(b->faded, c.faded && create && !current);
      // The armed mark goes further than active: hand is active when chosen, but only the button
      // of an armed type is also armed.
      EXPECT_EQ(b->armed, c.faded && current);
    }
  }
}

TEST(DockPalette, ClicksSetToolsAndArmTheCreateTool) {
  PaletteFixture f;
  EXPECT_TRUE(runDockPaletteClick(*f.editor, "lasso"));
  EXPECT_EQ(f.editor->getActiveTool(), "lasso");
  EXPECT_TRUE(runDockPaletteClick(*f.editor, "create-pool"));
  EXPECT_EQ(f.editor->getActiveTool(), "create");
  ASSERT_TRUE(f.editor->createToolDescriptor());
  EXPECT_EQ(f.editor->createToolDescriptor()->type, "participant");
  EXPECT_EQ(f.editor->createToolAction(), "create-pool");
  // The temporary model lives until the whole expression is done, long enough to read through the
  // pointer from find.
  EXPECT_EQ(find(f.model(), "create-pool")->armed, true);
  EXPECT_TRUE(runDockPaletteClick(*f.editor, "select"));
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_FALSE(runDockPaletteClick(*f.editor, "create-nothing"));
  EXPECT_EQ(f.editor->getActiveTool(), "select");
  EXPECT_FALSE(paletteCreateDescriptor("hand"));
}

TEST(DockPalette, ButtonsWithATypeChoiceOpenTheirFlyout) {
  // One editor serves all three kinds, so each click also has to replace the flyout left open by
  // the one before.
  PaletteFixture f;
  for (std::string_view kind : {"event", "task", "gateway"}) {
    const std::string action = "create-" + std::string(kind);
    SCOPED_TRACE(action);
    EXPECT_TRUE(runDockPaletteClick(*f.editor, action));
    EXPECT_EQ(f.editor->createFlyout(), kind);
    EXPECT_EQ(f.editor->getActiveTool(), "select");  // nothing armed
    // A press on a button with a type choice must not start a drag, because no type has been
    // chosen yet.
    EXPECT_FALSE(startDockPaletteDrag(*f.editor, action, PointerInput{}));
    EXPECT_FALSE(f.editor->paletteCreateDragState());
  }
  // The other create buttons arm on a click (closing the flyout) and drag on a press.
  EXPECT_TRUE(runDockPaletteClick(*f.editor, "create-note"));
  EXPECT_EQ(f.editor->createFlyout(), "");
  EXPECT_EQ(f.editor->createToolAction(), "create-note");
  EXPECT_TRUE(startDockPaletteDrag(*f.editor, "create-data-store", PointerInput{}));
  EXPECT_TRUE(f.editor->paletteCreateDragState());
}

}  // namespace
}  // namespace varno
