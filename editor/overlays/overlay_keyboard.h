#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace varno {

// The focus step of an arrow key inside a floating control: +1 for "ArrowDown" and
// "ArrowRight", -1 for "ArrowUp" and "ArrowLeft", 0 for any other key.
int overlayArrowStep(std::string_view key);

// The item the focus moves to from `current` by `step` among the enabled items, wrapping
// around at both ends (back to `current` when it is the only enabled one); none when `current`
// is not an item, the step is 0 or no item is enabled.
std::optional<std::size_t> nextOverlayFocus(const std::vector<bool>& enabled, std::size_t current, int step);

}  // namespace varno
