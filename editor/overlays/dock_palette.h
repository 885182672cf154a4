#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/core/tool_options.h"
#include "editor/overlays/command_dock.h"

namespace varno {

class BpmnEditor;
struct PointerInput;

inline constexpr std::string_view kDockPaletteKind = "dock-palette";
inline constexpr std::string_view kDockPaletteName = "BPMN tools and objects";
inline constexpr std::string_view kPaletteToolsGroup = "Tools";
inline constexpr std::string_view kPaletteCreateGroup = "Create BPMN object";
inline constexpr std::string_view kDockButtonClassPrefix = "varno-bpmn-dock-";

// Sizes of the dock palette in screen pixels.
inline constexpr double kDockPaletteInset = 12;  // from the shell's top and left edges
inline constexpr double kDockPaletteWidth = 96;
inline constexpr double kCompactDockPaletteWidth = 104;
inline constexpr double kPaletteButtonSize = 38;
inline constexpr double kPaletteButtonGap = 5;
inline constexpr double kDockPalettePadding = 7;
inline constexpr double kPaletteDividerSpacing = 7;
inline constexpr double kPaletteDividerWidth = 1;
inline constexpr int kPaletteColumns = 2;
// Room the palette leaves below itself before it scrolls.
inline constexpr double kDockPaletteBottomRoom = 24;
// Opacity of the create buttons other than the current one while the create tool is armed.
inline constexpr double kFadedCreateOpacity = 0.48;

// One button of the dock palette.
struct PaletteButtonModel : IconButtonModel {
  bool active = false;  // the current palette action: shown active and reported pressed
  bool faded = false;   // another create button while the create tool is armed
  bool armed = false;   // the create button of the armed create tool
  std::string flyout;   // "event", "task" or "gateway" for the buttons with a type choice
  std::optional<CreateToolDescriptor> descriptor;  // what a create button places
};

// A control group of the palette: its name, its buttons and its box in the palette's content.
struct PaletteGroupModel {
  std::string name;
  std::vector<PaletteButtonModel> buttons;
  Bounds rect;
};

// The dock palette: its marks, the groups "Tools" and "Create BPMN object" with the divider
// between them, and where it sits in the shell.
struct DockPaletteModel {
  std::string kind = std::string(kDockPaletteKind);
  std::string role = "toolbar";
  std::string accessibleName = std::string(kDockPaletteName);
  std::vector<PaletteGroupModel> groups;
  Bounds divider;            // relative to the palette's content
  double contentHeight = 0;  // the whole content; more than rect.height when it scrolls
  bool compact = false;      // the narrow-window layout
  Bounds rect;               // relative to the shell's top-left corner
};

// The dock palette of an editor in "edit" mode inside a shell of that size (none in "view"
// mode): the tool and create buttons with the states of the active tool, 12 px from the top
// left, at most the shell height minus 24 px high. Below 640 px of window width (the shell's
// width when no window width is given) the buttons grow to 42 px and the palette to 104 px.
std::optional<DockPaletteModel> dockPaletteModel(const BpmnEditor& editor, double shellWidth,
                                                 double shellHeight,
                                                 std::optional<double> windowWidth = std::nullopt);

// True for the actions of the "Tools" group.
bool isPaletteToolAction(std::string_view action);

// The descriptor a create button places, or none for a tool or an unknown action.
std::optional<CreateToolDescriptor> paletteCreateDescriptor(std::string_view action);

// Performs a click on a palette button: a tool button sets its tool (closing an open flyout),
// a create button with a type choice opens its flyout (editor.openCreateFlyout), any other
// create button arms the create tool with its descriptor. Answers whether the action was known.
bool runDockPaletteClick(BpmnEditor& editor, std::string_view action);

// A press on a create button without a type choice at `press` (canvas pixels): starts the
// palette drag of its descriptor. Answers whether a drag was started.
bool startDockPaletteDrag(BpmnEditor& editor, std::string_view action, const PointerInput& press);

}  // namespace varno
