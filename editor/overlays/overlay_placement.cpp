/*
 * Chooses where a floating box goes by testing six spots around its anchor in order of preference.
 * The spots are first tried as they stand, then pushed into the shell and tried again, with
 * freedom from clashes ranked above fitting. Some position is returned in every case, so callers
 * have no failure to handle.
 */
#include "editor/overlays/overlay_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varno {

namespace {

struct Candidate {
  double left = 0;
  double top = 0;
};

// Whole pixels, halves rounded up as screen layout rounds them.
int wholePixels(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

OverlayPosition placeOverlay(double width, double height, const Bounds& shell, const Bounds& anchor,
                             const OverlayPlacementOptions& options) {
  const double w = std::max(1.0, width);
  const double h = std::max(1.0, height);
  const double m = options.margin;
  const double g = options.gap;
  const double middleTop = anchor.y + anchor.height / 2 - h / 2;
  const double middleLeft = anchor.x + anchor.width / 2 - w / 2;
  const std::array<Candidate, 6> candidates{{
      {anchor.right() + g, middleTop},
      {anchor.x - w - g, middleTop},
      {middleLeft, anchor.bottom() + g},
      {middleLeft, anchor.y - h - g},
      {anchor.right() + g, anchor.y},
      {anchor.x - w - g, anchor.y},
  }};

  const auto fits = [&](const Candidate& c) {
    return c.left >= shell.x + m && c.top >= shell.y + m && c.left + w <= shell.right() - m &&
           c.top + h <= shell.bottom() - m;
  };
  // Overlapping a rectangle, or closer to it than the clearance, is a clash.
  const auto clashes = [&](const Candidate& c) {
    // The comparisons are strict, so exactly 4 px of space is accepted: beside a rectangle ending
    // at 100, a left edge of 104 is clear and 103 clashes.
    return std::any_of(options.avoid.begin(), options.avoid.end(), [&](const Bounds& r) {
      return c.left < r.right() + kOverlayClearance && c.left + w > r.x - kOverlayClearance &&
             c.top < r.bottom() + kOverlayClearance && c.top + h > r.y - kOverlayClearance;
    });
  };
  // The shell's origin is subtracted before rounding, so the rounded value is the one the caller
  // gets: 12.5 becomes 13.
  const auto position = [&](const Candidate& c) {
    return OverlayPosition{wholePixels(c.left - shell.x), wholePixels(c.top - shell.y)};
  };

  for (const Candidate& c : candidates)
    if (fits(c) && !clashes(c)) return position(c);

  std::array<Candidate, 6> moved = candidates;
  const double minLeft = shell.x + m;
  // Keeps the limits in order for std::clamp. In a shell too narrow for the box, both limits equal
  // the left margin and the box overflows on the right.
  const double maxLeft = std::max(minLeft, shell.right() - w - m);
  const double minTop = shell.y + m;
  const double maxTop = std::max(minTop, shell.bottom() - h - m);
  for (Candidate& c : moved) {
    c.left = std::clamp(c.left, minLeft, maxLeft);
    c.top = std::clamp(c.top, minTop, maxTop);
  }
  for (const Candidate& c : moved)
    if (!clashes(c)) return position(c);
  for (const Candidate& c : moved)
    if (fits(c)) return position(c);
  // Reached when the box and its margins are larger than the shell.
  return position(moved.front());
}

}  // namespace varno
