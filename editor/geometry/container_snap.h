#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/container_orientation.h"
#include "editor/model/diagram_model.h"

namespace varno {

// How far beyond both elements a snap guide reaches.
inline constexpr double kSnapGuideOverhang = 16;
// Snap distance in screen pixels, and its limits in diagram units.
inline constexpr double kSnapDistancePixels = 8;
inline constexpr double kSnapMinDistance = 4;
inline constexpr double kSnapMaxDistance = 14;

// A guide line: axis "x" is a vertical line at x = value, "y" a horizontal one at y = value;
// from and to give its extent along the other axis.
struct SnapGuide {
  std::string axis;
  double value = 0;
  double from = 0;
  double to = 0;
  friend bool operator==(const SnapGuide&, const SnapGuide&) = default;
};

// Snapped bounds and the guides to draw (zero, one or two).
struct SnapResult {
  Bounds bounds;
  std::vector<SnapGuide> guides;
};

// The snap distance in diagram units for a view showing `viewUnitsPerPixel` diagram units per
// screen pixel (the larger of the two axes): 8 pixels, clamped to [4, 14].
double snapThreshold(double viewUnitsPerPixel);

// Snaps the proposed bounds of a dragged pool or lane to the nearest edges of the other elements
// of the view (`viewElementIds`, in view order); elements fully inside the container's bounds at
// drag start never attract it. Unknown containers answer the proposed bounds without guides.
SnapResult snapContainerBounds(const DiagramModel& model, std::string_view containerId,
                               const Bounds& proposed, const Bounds& dragStartBounds,
                               const std::vector<std::string>& viewElementIds, double viewUnitsPerPixel);

// The rectangle an element is drawn in: a lane reaching into its pool's band (left of it, or
// above it in a vertical pool) is drawn from the band edge; everything else at its stored bounds.
Bounds containerVisualBounds(const DiagramModel& model, const ElementRecord& element);

// True for a pool with no process, no lane inside and no flow node or data element centred
// inside; false for anything that is not a pool.
bool isStandalonePool(const DiagramModel& model, const ElementRecord& pool);

}  // namespace varno
