#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/overlays/command_dock.h"

namespace varno {

class BpmnEditor;

inline constexpr std::string_view kContextPadKind = "context-pad";
inline constexpr std::string_view kContextPadName = "BPMN object actions";
inline constexpr std::string_view kContextButtonClassPrefix = "varno-bpmn-context-";
inline constexpr std::string_view kColorPanelClass = "varno-bpmn-context-color-panel";
inline constexpr std::string_view kColorPanelName = "Object color";
inline constexpr std::string_view kColorSwatchClass = "varno-bpmn-color-swatch";

// Sizes of the context pad in screen pixels.
inline constexpr double kContextPadPadding = 6;   // inner spacing
inline constexpr double kContextPadGroupGap = 6;  // between groups (a divider sits in the gap)
inline constexpr double kContextButtonSize = 34;
inline constexpr double kContextButtonGap = 4;    // between buttons of a group's grid
inline constexpr double kSwatchSize = 24;
inline constexpr double kSwatchGap = 5;

// What an overlay is shown for: two or more selected elements, the selected flow or the
// selected element.
struct OverlayTarget {
  enum class Kind { Multi, Flow, Element };
  Kind kind = Kind::Element;
  std::string id;                // the flow or element; the multi-selection's stand-in id
  std::vector<std::string> ids;  // the selected elements of a multi-selection
  friend bool operator==(const OverlayTarget&, const OverlayTarget&) = default;
};

// The target of the context pad: the multi-selection, else the selected flow, else the selected
// element; none when nothing the view shows is selected or the selection is a process or
// collaboration.
std::optional<OverlayTarget> overlayTargetOf(const BpmnEditor& editor);

// The actions the pad offers for the target, before grouping (empty: no pad).
std::vector<std::string> contextPadActions(const BpmnEditor& editor, const OverlayTarget& target);
// The offered actions in the pad's three groups, each in the group's order, empty groups left out.
std::vector<std::vector<std::string>> contextPadGroups(const std::vector<std::string>& actions);
// Label and icon of an action ("Append task", …); an action without an entry is its own label
// and icon, except the older "add-lane" and "split-lane" icons.
std::string contextActionLabel(std::string_view action);
std::string contextActionIcon(std::string_view action);

// One entry of the "result" of a multi-selection delete in "contextPad.action".
struct ContextPadRemoval {
  std::string id;
  bool removed = true;
  friend bool operator==(const ContextPadRemoval&, const ContextPadRemoval&) = default;
};

// What performing a pad action asks of the platform layer besides the model change.
struct ContextActionResult {
  bool performed = false;   // the action was offered for the target and ran ("replace": a menu opened)
  std::string openRename;   // "rename": the id whose rename field to open
  std::string openLink;     // "link-end": the end event whose link editor to open
};

// Performs an action of the pad on the current target (fires "contextPad.action").
ContextActionResult handleContextAction(BpmnEditor& editor, std::string_view action);

// The six colour swatches, in order.
struct ColorSwatch {
  std::string_view fill;
  std::string_view stroke;
  std::string_view text;
};
const std::array<ColorSwatch, 6>& colorSwatches();

// Applies swatch `number` (1 to 6) to the ids that name elements the view shows: they become the
// selection and get the colours in one undo step "element.color"; fires "selection.color.changed".
// Answers false when no such id is given or the number is out of range.
bool applySelectionColor(BpmnEditor& editor, const std::vector<std::string>& ids, int number);

// The screen rectangle (canvas pixels) an overlay for the target is placed beside: the
// multi-selection's bounds, a 2 x 2 box around a flow's middle point, an element's drawn node.
std::optional<Bounds> overlayAnchorFor(const BpmnEditor& editor, const OverlayTarget& target);

// One swatch button of the colour panel.
struct SwatchButtonModel {
  int number = 1;
  std::string fill;
  std::string stroke;
  std::string accessibleName;  // "Apply color 1"
  std::string tooltip;         // "Apply #ffffff"
  std::string classes = std::string(kColorSwatchClass);
  Bounds rect;  // relative to the panel's top-left corner
};

// The colour panel: six swatches in two columns.
struct ColorPanelModel {
  std::string classes = std::string(kColorPanelClass);
  std::string role = "group";
  std::string accessibleName = std::string(kColorPanelName);
  std::vector<SwatchButtonModel> swatches;
  Bounds rect;  // relative to the containing popover's top-left corner
};

// A control group of the pad.
struct PadGroupModel {
  std::string name;          // "Actions 1", …
  bool singleAction = false;  // class "is-single-action"
  std::vector<IconButtonModel> buttons;  // rects relative to the pad
  Bounds rect;               // relative to the pad
};

// The context pad: its groups, the colour panel (not for flows) and its place.
struct ContextPadModel {
  std::string kind = std::string(kContextPadKind);
  std::string classes = "varno-bpmn-popover varno-bpmn-context-pad";
  std::string role = "toolbar";
  std::string accessibleName = std::string(kContextPadName);
  std::string contextFor;  // the target id
  OverlayTarget target;
  std::vector<PadGroupModel> groups;
  // Relative to the pad: one on the right of each group that something follows (the next group
  // or the colour panel).
  std::vector<Bounds> dividers;
  std::optional<ColorPanelModel> colors;
  Bounds rect;  // relative to the shell's top-left corner
};

// The pad for a target inside a shell of that size, placed beside the target's anchor with gap
// 12 while keeping clear of `avoid` (handles, docks, brand link; shell pixels). Below 640 px of
// window width (the shell's width when no window width is given) its buttons grow to 42 px.
std::optional<ContextPadModel> contextPadModel(const BpmnEditor& editor, const OverlayTarget& target,
                                               double shellWidth, double shellHeight,
                                               const std::vector<Bounds>& avoid,
                                               std::optional<double> windowWidth = std::nullopt);

// A rectangle of the drawing (diagram units) in shell pixels (relative to the canvas).
Bounds shellRectForDiagramBounds(const BpmnEditor& editor, const Bounds& bounds);

// The colour panel laid out at the origin (used by the pad and the style popover).
ColorPanelModel colorPanelModel();

}  // namespace varno
