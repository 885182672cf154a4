#pragma once

#include <optional>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/render/visibility.h"

namespace varno {

inline constexpr double kMinScale = 0.2;
inline constexpr double kMaxScale = 4;
inline constexpr double kZoomButtonStep = 1.2;
inline constexpr double kWheelZoomStep = 1.1;
// Space left around the content when fitting, and the smallest fitted view box.
inline constexpr double kFitMargin = 70;
inline constexpr double kMinFitWidth = 320;
inline constexpr double kMinFitHeight = 240;

// Mouse buttons as pointer input names them.
enum class PointerButton { Left, Middle, Right, Other };

// A pointer press, move or release over the canvas, in screen pixels.
struct PointerInput {
  double clientX = 0;
  double clientY = 0;
  PointerButton button = PointerButton::Left;
  bool shift = false;
  bool ctrl = false;
  bool meta = false;
  bool alt = false;
};

// A wheel turn over the canvas; every delta counts as pixels.
struct WheelInput {
  double deltaX = 0;
  double deltaY = 0;
  bool ctrl = false;
  bool meta = false;
};

// A pointer pan under way: where it started and the view units per pixel at its start.
struct PanState {
  Point startPointer;
  double startX = 0;
  double startY = 0;
  Point unitsPerPixel{1, 1};
};

// The zoom factor limited to [0.2, 4].
double clampScale(double scale);

// The box actually shown: centred on the stored box, its size divided by the scale.
Bounds displayedViewBox(const Bounds& viewBox, double scale);

// Screen pixels per diagram unit when `box` is shown uniformly inside a canvas of the given
// size: min(width / max(1, box width), height / max(1, box height)), each ratio at least
// 0.0001, a canvas side of 0 counting as the box's side.
double pixelsPerUnit(const Bounds& box, double canvasWidth, double canvasHeight);

// The diagram point under a screen point, `canvas` being the canvas's screen rectangle.
Point svgPointFromClient(Point client, const Bounds& displayed, const Bounds& canvas);

// The screen rectangle where a diagram box is drawn.
Bounds clientRectForSvgBounds(const Bounds& bounds, const Bounds& displayed, const Bounds& canvas);

// The stored view box that fits content bounds: the content less 70 on every side, at least
// 320 x 240 (growing right and down from the content's corner less the margin).
Bounds fittedViewBox(const Bounds& content);

// The view box rounded to two decimals, as it is written to the drawing surface.
Bounds roundedViewBox(const Bounds& box);

}  // namespace varno
