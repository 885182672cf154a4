#pragma once

#include <vector>

#include "base/geometry_types.h"

namespace varno {

// Gaps between a floating control and its anchor, in screen pixels.
inline constexpr double kContextPadGap = 12;  // context pad, replace menu, link editor
inline constexpr double kFlyoutGap = 7;       // create flyouts and the command popover
inline constexpr double kDefaultOverlayGap = 10;
// Space kept free inside the shell, and how close an overlay may come to an avoided rectangle.
inline constexpr double kDefaultOverlayMargin = 8;
inline constexpr double kOverlayClearance = 4;

struct OverlayPlacementOptions {
  std::vector<Bounds> avoid;  // rectangles the overlay must keep clear of
  double margin = kDefaultOverlayMargin;
  double gap = kDefaultOverlayGap;
};

// Where an overlay goes, relative to the shell's top-left corner, in whole pixels.
struct OverlayPosition {
  int left = 0;
  int top = 0;
  friend bool operator==(const OverlayPosition&, const OverlayPosition&) = default;
};

// The position of an overlay of the given size (each side at least 1) beside the anchor inside
// the shell (all in screen pixels): the first candidate side (right, left, below, above, then
// right and left top-aligned) that lies inside the shell less the margin and keeps 4 px clear of
// every avoided rectangle; else the candidates moved inside the shell, preferring one that
// clashes with nothing, then one that fits, then the first.
OverlayPosition placeOverlay(double width, double height, const Bounds& shell, const Bounds& anchor,
                             const OverlayPlacementOptions& options = {});

}  // namespace varno
