#pragma once

// Where the rename field and the link editor go and what they show, from the editor's state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"

namespace varno {

class BpmnEditor;

inline constexpr std::string_view kRenameEditorClass = "varno-bpmn-rename-editor";
inline constexpr std::string_view kRenameEditorName = "Rename BPMN element";
inline constexpr double kRenameFieldHeight = 36;

inline constexpr std::string_view kLinkEditorKind = "link-editor";
inline constexpr std::string_view kLinkEditorClass = "varno-bpmn-link-editor";
inline constexpr std::string_view kLinkEditorName = "End event link";
inline constexpr std::string_view kLinkEditorFieldName = "End event URL";
inline constexpr std::string_view kLinkEditorFieldClass = "varno-bpmn-link-editor-field";
inline constexpr std::string_view kLinkEditorActionsClass = "varno-bpmn-link-editor-actions";
inline constexpr std::string_view kLinkEditorPlaceholder = "https://varno.dev/…";
inline constexpr std::string_view kLinkEditorInvalidMessage = "Use a valid HTTP or HTTPS URL.";
inline constexpr double kLinkEditorWidth = 320;
inline constexpr double kLinkEditorHeight = 104;

// The rename field's box relative to the shell's top-left corner: 8 px per character of the text
// (of the placeholder when the text is empty) plus 42, at least 260, kept between 220 and
// min(360, max(220, shell width - 16)); 36 high; centred on the anchor (shell pixels) and kept
// 8 px inside the shell.
Bounds renameFieldRect(std::string_view text, std::string_view placeholder, Point anchor, double shellWidth,
                       double shellHeight);

// The open rename field: its marks, the name it starts with, the target id as placeholder and
// its place in the shell.
struct RenameFieldModel {
  std::string targetId;
  bool isFlow = false;
  std::string className = std::string(kRenameEditorClass);
  std::string accessibleName = std::string(kRenameEditorName);
  std::string text;         // the target's name when the field opened
  std::string placeholder;  // the target's id
  Bounds rect;              // relative to the shell's top-left corner
};

// The rename field the editor has open, or none (none also when its target is gone or out of view).
std::optional<RenameFieldModel> renameFieldModel(const BpmnEditor& editor, double shellWidth, double shellHeight);

// A button of the link editor's action row.
struct LinkEditorButtonModel {
  std::string value;  // "cancel" or "apply"
  std::string label;
  bool primary = false;
  Bounds rect;  // relative to the popover
};

// The link editor popover of an end event.
struct LinkEditorModel {
  std::string kind = std::string(kLinkEditorKind);
  std::string className = std::string(kLinkEditorClass);
  std::string role = "dialog";
  std::string accessibleName = std::string(kLinkEditorName);
  std::string eventId;
  std::string fieldClass = std::string(kLinkEditorFieldClass);
  std::string fieldAccessibleName = std::string(kLinkEditorFieldName);
  std::string fieldPlaceholder = std::string(kLinkEditorPlaceholder);
  std::string fieldValue;  // the event's link when the popover opened
  std::string actionsClass = std::string(kLinkEditorActionsClass);
  Bounds fieldRect;        // relative to the popover
  Bounds messageRect;      // where a refusal is shown, under the field
  Bounds actionsRect;      // the button row
  std::vector<LinkEditorButtonModel> buttons;  // "Cancel", then "Apply" (primary)
  Bounds rect;  // relative to the shell's top-left corner
};

// The link editor the editor has open, beside the end event's screen box (gap 12) and clear of
// `avoid` (shell pixels, such as the context pad); none while it is closed or the event is gone or
// out of view.
std::optional<LinkEditorModel> linkEditorModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                               const std::vector<Bounds>& avoid = {});

}  // namespace varno
