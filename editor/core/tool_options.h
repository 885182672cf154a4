#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/geometry/modeling_ops.h"

namespace varno {

// What the create tool places: a shape descriptor with the palette's label, icon and action.
struct CreateToolDescriptor : ShapeDescriptor {
  std::string label;
  std::string icon;
  std::string action;  // the palette button it comes from, empty when none
};

// Options of a tool change.
struct ToolOptions {
  std::optional<CreateToolDescriptor> descriptor;  // what the create tool will place
};

// The palette action an armed descriptor belongs to: its own action when that names a palette
// create button, else the create button of its type's category; empty when none fits.
std::string createToolActionFor(const CreateToolDescriptor& descriptor);

}  // namespace varno
