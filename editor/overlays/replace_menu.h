#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/overlays/command_dock.h"

namespace varno {

class BpmnEditor;
struct ElementRecord;

inline constexpr std::string_view kReplaceMenuKind = "replace-menu";
inline constexpr std::string_view kReplaceMenuName = "Change BPMN type";
inline constexpr std::string_view kReplaceMenuTitle = "Change type";
inline constexpr std::string_view kMenuTitleClass = "varno-bpmn-menu-title";
inline constexpr std::string_view kMenuRowClass = "varno-bpmn-menu-row";

// Sizes of popover menus in screen pixels.
inline constexpr double kMenuWidth = 288;
inline constexpr double kReplaceMenuMaxHeight = 420;
inline constexpr double kReplaceMenuBottomRoom = 20;  // the menu is at most the shell height minus this
inline constexpr double kFlyoutMaxHeight = 460;
inline constexpr double kMenuPadding = 7;
inline constexpr double kMenuRowHeight = 36;
inline constexpr double kFlyoutRowHeight = 40;
inline constexpr double kMenuTitleHeight = 22;
inline constexpr double kMenuRowGap = 2;

// One option of the replace menu.
struct ReplaceOption {
  std::string type;
  std::string label;
  friend bool operator==(const ReplaceOption&, const ReplaceOption&) = default;
};

// The options for an element: none without bounds; else its category's list without its own
// type and without the types the model's rules refuse with its current connections.
std::vector<ReplaceOption> replaceOptionsForElement(const BpmnEditor& editor, std::string_view elementId);
// The type differs from the element's and the rules accept it.
bool canReplaceWith(const BpmnEditor& editor, std::string_view elementId, std::string_view type);
// Records the menu as open for the element (redraws, fires "replace.menu.open"); answers the
// options, none (nothing opened) when there are none or the view does not show the element.
std::optional<std::vector<ReplaceOption>> openReplaceMenu(BpmnEditor& editor, std::string_view elementId);
// Closes the menu (the pad comes back).
void closeReplaceMenu(BpmnEditor& editor);
// Changes the element's type in one undo step "element.change" (new bounds of the type's default
// size around the centre when the category changes or becomes event or gateway), closes the
// menu and fires "replace.type.changed". Answers the element, or null when refused or when the
// view does not show the element.
ElementRecord* applyReplaceType(BpmnEditor& editor, std::string_view elementId, std::string_view type);
// Applies the element's first option; null when it has none.
ElementRecord* replaceSelectedElement(BpmnEditor& editor, std::string_view elementId);

// A popover menu (the replace menu and the create flyouts): its marks, title and rows.
struct MenuPopoverModel {
  std::string kind;
  std::string classes;   // including "varno-bpmn-popover"
  std::string role = "menu";
  std::string accessibleName;
  std::string forId;     // the replace menu's element; the flyout's kind
  std::string title;
  std::string titleClass = std::string(kMenuTitleClass);
  std::string rowClasses = std::string(kMenuRowClass);  // every row; flyouts add "varno-bpmn-create-option"
  std::vector<MenuRowModel> rows;  // rects relative to the popover's content
  Bounds titleRect;      // relative to the popover's content
  double contentHeight = 0;  // more than rect.height when it scrolls
  Bounds rect;           // relative to the shell's top-left corner
};

// Lays a menu's title and rows out (each row `rowHeight` high) and sizes it: 288 px wide, at
// most `maxHeight` high (then its content scrolls). Leaves the menu's place (rect.x, rect.y) alone.
void layoutMenuPopover(MenuPopoverModel& menu, double rowHeight, double maxHeight);

// The open replace menu (from the editor's replaceMenuState) for an element that still exists
// and is in view, placed beside it with gap 12 keeping clear of `avoid`; none otherwise.
std::optional<MenuPopoverModel> replaceMenuModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                                 const std::vector<Bounds>& avoid);

}  // namespace varno
