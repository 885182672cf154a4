/*
 * Turns arrow keys into a step of 1 or -1 and walks that way round a ring of items until it meets
 * an enabled one.
 */
#include "editor/overlays/overlay_keyboard.h"

namespace varno {

int overlayArrowStep(std::string_view key) {
  if (key == "ArrowDown" || key == "ArrowRight") return 1;
  if (key == "ArrowUp" || key == "ArrowLeft") return -1;
  return 0;
}

std::optional<std::size_t> nextOverlayFocus(const std::vector<bool>& enabled, std::size_t current, int step) {
  const std::size_t count = enabled.size();
  if (current >= count || step == 0) return std::nullopt;
  std::size_t index = current;
  // The last of the `count` tries lands on `current` itself, which ends the search.
  for (std::size_t tried = 0; tried < count; ++tried) {
    // Adding count first keeps the unsigned index from going below zero: from 0 of 4, (0 + 3) % 4
    // is 3.
    index = step > 0 ? (index + 1) % count : (index + count - 1) % count;
    if (enabled[index]) return index;
  }
  return std::nullopt;
}

}  // namespace varno
