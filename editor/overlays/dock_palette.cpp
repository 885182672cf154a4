/*
 * Builds the model of the docked tool palette and carries out clicks and drags on its buttons. Two
 * constant tables drive everything: one lists the tools, the other the create buttons, and layout,
 * state marks and actions all look entries up there by action name. A click sets a tool, opens a
 * type flyout or arms the create tool in the editor; the next model built then reads that state
 * back to mark the current button. Buttons and divider are placed in the palette's own content,
 * and the palette's rectangle in the shell.
 */
#include "editor/overlays/dock_palette.h"

#include <algorithm>

#include "editor/core/bpmn_editor.h"

namespace varno {

namespace {

// One table row for either sort of button. An empty `type` marks a tool, and layoutGroup then
// gives the button no descriptor, flyout, armed or faded state.
struct PaletteEntry {
  std::string_view action;
  std::string_view label;
  std::string_view icon;
  // Create buttons: the type and name placed, the descriptor's label, and the type choice the
  // button belongs to (empty for a button that places its one type).
  std::string_view type = {};
  std::string_view name = {};
  std::string_view descriptorLabel = {};
  std::string_view flyout = {};
};

// Filled row by row into two columns: select and hand share the first row, connect stands alone in
// the third. The action strings are passed to the editor as tool names unchanged.
constexpr PaletteEntry kToolEntries[] = {
    {"select", "Select", "select"},           {"hand", "Hand tool", "hand"},
    {"lasso", "Select area", "lasso"},        {"space", "Create or remove space", "space"},
    {"connect", "Global connect", "connect"},
};

// The buttons with a type choice open their flyout on a click; their descriptor (the choice's
// usual type: a start event, a task named "New Task", an exclusive gateway) marks them as the
// current create button while a shape of their kind is armed.
constexpr PaletteEntry kCreateEntries[] = {
    {"create-event", "Create event", "startEvent", "startEvent", "Start", "Start event", "event"},
    {"create-task", "Create task", "task", "task", "New Task", "Task", "task"},
    {"create-gateway", "Create gateway", "exclusiveGateway", "exclusiveGateway", "Decision?",
     "Exclusive gateway", "gateway"},
    {"create-subprocess", "Create subprocess", "subProcess", "subProcess", "Subprocess", "Subprocess"},
    {"create-data-object", "Create data object", "dataObjectReference", "dataObjectReference", "Document",
     "Data object"},
    {"create-data-store", "Create data store", "dataStoreReference", "dataStoreReference", "Database",
     "Data store"},
    {"create-note", "Create note", "textAnnotation", "textAnnotation", "Note", "Text annotation"},
    {"create-pool", "Create pool", "participant", "participant", "Pool", "Pool"},
    {"create-lane", "Create lane", "lane", "lane", "Lane", "Lane"},
};

// Answers a pointer into the constant table, which stays valid for the whole run, or null for
// tools and unknown actions.
const PaletteEntry* createEntry(std::string_view action) {
  for (const PaletteEntry& entry : kCreateEntries)
    if (entry.action == action) return &entry;
  return nullptr;
}

// The label comes from `descriptorLabel`, not from the button's own label: the button reads
// "Create task" while its descriptor is labelled "Task". Meant for create entries, since a tool
// entry would give an empty type.
CreateToolDescriptor descriptorOf(const PaletteEntry& entry) {
  CreateToolDescriptor descriptor;
  descriptor.type = std::string(entry.type);
  descriptor.name = std::string(entry.name);
  descriptor.label = std::string(entry.descriptorLabel);
  descriptor.icon = std::string(entry.icon);
  descriptor.action = std::string(entry.action);
  return descriptor;
}

// The action the palette shows as current: the armed create button, else the active tool.
std::string currentPaletteAction(const BpmnEditor& editor) {
  // No button has the action "create", so while that tool is active the button must be found
  // through the action of the armed shape.
  if (editor.getActiveTool() == "create") return editor.createToolAction();
  return editor.getActiveTool();
}

// The tool name alone is not enough: without a descriptor that has a type, no button is marked
// armed and none is faded.
bool createArmed(const BpmnEditor& editor) {
  return editor.getActiveTool() == "create" && editor.createToolDescriptor() &&
         editor.createToolDescriptor()->type;
}

// Lays the entries out as a grid of two columns from `top`; answers the group.
template <std::size_t N>
PaletteGroupModel layoutGroup(std::string_view name, const PaletteEntry (&entries)[N], double left,
                              double top, double button, const BpmnEditor& editor) {
  PaletteGroupModel group;
  group.name = std::string(name);
  // The editor state is read once before the loop, since it is the same for every button of the
  // group.
  const std::string current = currentPaletteAction(editor);
  const bool armed = createArmed(editor);
  for (std::size_t i = 0; i < N; ++i) {
    const PaletteEntry& entry = entries[i];
    PaletteButtonModel model;
    model.action = std::string(entry.action);
    model.label = std::string(entry.label);
    model.icon = std::string(entry.icon);
    model.classes = std::string(kIconButtonClass) + " " + std::string(kDockButtonClassPrefix) + model.action;
    // Index 3 lands in column 1, row 1; with 38 px buttons and a gap of 5 it sits 43 px right of
    // and below the group's corner.
    const int column = static_cast<int>(i) % kPaletteColumns;
    const int row = static_cast<int>(i) / kPaletteColumns;
    model.rect = {left + column * (button + kPaletteButtonGap), top + row * (button + kPaletteButtonGap),
                  button, button};
    // An empty current action marks no button as active.
    model.active = !current.empty() && model.action == current;
    if (!entry.type.empty()) {
      model.descriptor = descriptorOf(entry);
      model.flyout = std::string(entry.flyout);
      model.armed = armed && model.active;
      // While a shape is armed, each create button other than the current one fades; tools are
      // left out by the check on the type.
      model.faded = armed && !model.active;
    }
    group.buttons.push_back(std::move(model));
  }
  // Rounds up so that an odd last button gets its own row: 5 tools take 3 rows, 9 create buttons
  // take 5. Gaps count between rows only, so 5 rows of 38 px are 210 px high.
  const int rows = static_cast<int>((N + kPaletteColumns - 1) / kPaletteColumns);
  group.rect = {left, top, kPaletteColumns * button + (kPaletteColumns - 1) * kPaletteButtonGap,
                rows * button + (rows - 1) * kPaletteButtonGap};
  return group;
}

}  // namespace

std::optional<DockPaletteModel> dockPaletteModel(const BpmnEditor& editor, double shellWidth,
                                                 double shellHeight, std::optional<double> windowWidth) {
  if (!editor.isEditMode()) return std::nullopt;
  DockPaletteModel palette;
  // The comparison is strict, so a window of exactly the limit keeps the normal layout.
  palette.compact = windowWidth.value_or(shellWidth) < kCompactWindowWidth;
  const double button = palette.compact ? kCompactButtonSize : kPaletteButtonSize;
  const double width = palette.compact ? kCompactDockPaletteWidth : kDockPaletteWidth;
  const double inner = kOverlayBorder + kDockPalettePadding;

  PaletteGroupModel tools = layoutGroup(kPaletteToolsGroup, kToolEntries, inner, inner, button, editor);
  // At normal size the tools are 3 * 38 + 2 * 5 = 124 px high, so the divider starts 131 px below
  // their top and the create group 139 px below it.
  const double dividerTop = tools.rect.y + tools.rect.height + kPaletteDividerSpacing;
  palette.divider = {inner, dividerTop, width - 2 * inner, kPaletteDividerWidth};
  const double createTop = dividerTop + kPaletteDividerWidth + kPaletteDividerSpacing;
  PaletteGroupModel create =
      layoutGroup(kPaletteCreateGroup, kCreateEntries, inner, createTop, button, editor);
  // The same inner margin closes the content at the bottom. The height is taken before the groups
  // are moved into the palette.
  palette.contentHeight = create.rect.y + create.rect.height + inner;
  palette.groups.push_back(std::move(tools));
  palette.groups.push_back(std::move(create));

  // The palette is cut to the room left, and contentHeight keeps the full size for scrolling. In a
  // shell 300 px high it gets at most 276 px; below 24 px the room stops at 0 instead of turning
  // negative.
  const double room = std::max(0.0, shellHeight - kDockPaletteBottomRoom);
  palette.rect = {kDockPaletteInset, kDockPaletteInset, width, std::min(palette.contentHeight, room)};
  return palette;
}

bool isPaletteToolAction(std::string_view action) {
  return std::any_of(std::begin(kToolEntries), std::end(kToolEntries),
                     [action](const PaletteEntry& entry) { return entry.action == action; });
}

// Also answers for buttons with a flyout, giving their usual type: "create-gateway" yields the
// exclusive gateway.
std::optional<CreateToolDescriptor> paletteCreateDescriptor(std::string_view action) {
  const PaletteEntry* entry = createEntry(action);
  if (!entry) return std::nullopt;
  return descriptorOf(*entry);
}

bool runDockPaletteClick(BpmnEditor& editor, std::string_view action) {
  if (isPaletteToolAction(action)) {
    editor.setActiveTool(action);
    return true;
  }
  const PaletteEntry* entry = createEntry(action);
  if (!entry) return false;
  // A button with a type choice arms nothing at this point; it hands its kind to the editor, and
  // createFlyoutModel builds the menu from that.
  if (!entry->flyout.empty()) {
    editor.openCreateFlyout(entry->flyout);
    return true;
  }
  editor.armCreateTool(descriptorOf(*entry));
  return true;
}

bool startDockPaletteDrag(BpmnEditor& editor, std::string_view action, const PointerInput& press) {
  const PaletteEntry* entry = createEntry(action);
  // The buttons with a type choice drag nothing: their flyout's rows do.
  if (!entry || !entry->flyout.empty()) return false;
  // Reached by create buttons that place one fixed type, such as subprocess or pool; tools have
  // already been turned away because createEntry finds none.
  editor.startPaletteCreateDrag(press, descriptorOf(*entry));
  return true;
}

}  // namespace varno
