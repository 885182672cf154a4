#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/core/tool_options.h"
#include "editor/overlays/replace_menu.h"

namespace varno {

class BpmnEditor;

inline constexpr std::string_view kCreateFlyoutKind = "create-flyout";
inline constexpr std::string_view kCreateFlyoutClass = "varno-bpmn-create-flyout";
inline constexpr std::string_view kCreateOptionClass = "varno-bpmn-create-option";

// The entries of a flyout kind ("event", "task", "gateway"), each a full descriptor (type, name,
// label, icon, event definition); empty for other kinds.
std::vector<CreateToolDescriptor> createFlyoutEntries(std::string_view kind);
// "Choose task type", "Choose gateway type", else "Choose event type".
std::string createFlyoutTitle(std::string_view kind);
// The descriptor of a flyout row value ("create-" + type, as the rows carry it) within a kind;
// the first entry of that type. None when the kind has no such row.
std::optional<CreateToolDescriptor> createFlyoutDescriptor(std::string_view kind, std::string_view value);

// The flyout the editor has open, placed beside its palette button (`buttonRect`, shell
// pixels) with gap 7; none when no flyout is open.
std::optional<MenuPopoverModel> createFlyoutModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                                  const Bounds& buttonRect);

}  // namespace varno
