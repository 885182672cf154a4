/*
 * Chooses the palette button that matches an armed create tool. The descriptor's own action is
 * tried first, and its element type is used only when that action is not a known create button.
 */
#include "editor/core/tool_options.h"

#include <array>

#include "editor/model/categories.h"

namespace varno {

std::string createToolActionFor(const CreateToolDescriptor& descriptor) {
  static constexpr std::array<std::string_view, 9> kCreateButtons = {
      "create-event",      "create-task", "create-gateway", "create-subprocess", "create-data-object",
      "create-data-store", "create-note", "create-pool",    "create-lane"};
  // An exact match wins even if the type disagrees: "create-task" on a gateway type still answers
  // "create-task". An empty or unlisted action falls through to the type.
  for (std::string_view action : kCreateButtons)
    if (descriptor.action == action) return std::string(action);
  if (!descriptor.type) return {};
  switch (categoryOf(*descriptor.type)) {
    case Category::Event:
      return "create-event";
    case Category::Activity:
      return "create-task";
    case Category::Gateway:
      return "create-gateway";
    case Category::Subprocess:
      return "create-subprocess";
    case Category::Document:
      return "create-data-object";
    case Category::Database:
      return "create-data-store";
    case Category::Annotation:
      return "create-note";
    case Category::Pool:
      return "create-pool";
    case Category::Lane:
      return "create-lane";
    // Categories without a create button give an empty string, the same answer as a descriptor
    // with no type.
    default:
      return {};
  }
}

}  // namespace varno
