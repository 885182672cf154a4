/*
 * Converts between diagram coordinates and screen pixels, and works out which part of the diagram
 * is shown. A stored view box and a zoom scale give the displayed box; that box and the canvas
 * rectangle give one uniform scale plus offsets that centre the drawing. Both mapping directions
 * use the same transform, so they undo each other as long as the caller passes the same two boxes.
 * Nothing here keeps state.
 */
#include "editor/core/navigation.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"

namespace varno {

namespace {

// Size of the canvas used for the drawing transform: a side of 0 counts as the box's side.
struct Transform {
  double k = 1;
  double offsetX = 0;  // screen x of the displayed box's left edge
  double offsetY = 0;
};

// The smaller axis ratio sets k, and the spare room on the other axis is split evenly. A 400 x 300
// box on an 800 x 900 canvas at the origin gives k = min(2, 3) = 2, offsetX 0 and offsetY (900 -
// 600) / 2 = 150.
Transform drawingTransform(const Bounds& displayed, const Bounds& canvas) {
  const double width = canvas.width > 0 ? canvas.width : displayed.width;
  const double height = canvas.height > 0 ? canvas.height : displayed.height;
  Transform t;
  t.k = pixelsPerUnit(displayed, canvas.width, canvas.height);
  t.offsetX = canvas.x + (width - displayed.width * t.k) / 2;
  t.offsetY = canvas.y + (height - displayed.height * t.k) / 2;
  return t;
}

}  // namespace

double clampScale(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }

// The scale must not be zero; clampScale keeps it at 0.2 or more. A box of 800 x 600 at (0, 0)
// with scale 2 becomes 400 x 300 at (200, 150), so the centre stays at (400, 300).
Bounds displayedViewBox(const Bounds& viewBox, double scale) {
  const double width = viewBox.width / scale;
  const double height = viewBox.height / scale;
  return {viewBox.centerX() - width / 2, viewBox.centerY() - height / 2, width, height};
}

double pixelsPerUnit(const Bounds& box, double canvasWidth, double canvasHeight) {
  const double width = canvasWidth > 0 ? canvasWidth : box.width;
  const double height = canvasHeight > 0 ? canvasHeight : box.height;
  // The two floors keep the result above zero even for an empty box or canvas, which matters
  // because svgPointFromClient divides by it.
  const double kx = std::max(0.0001, width / std::max(1.0, box.width));
  const double ky = std::max(0.0001, height / std::max(1.0, box.height));
  return std::min(kx, ky);
}

Point svgPointFromClient(Point client, const Bounds& displayed, const Bounds& canvas) {
  const Transform t = drawingTransform(displayed, canvas);
  return {displayed.x + (client.x - t.offsetX) / t.k, displayed.y + (client.y - t.offsetY) / t.k};
}

Bounds clientRectForSvgBounds(const Bounds& bounds, const Bounds& displayed, const Bounds& canvas) {
  const Transform t = drawingTransform(displayed, canvas);
  return {t.offsetX + (bounds.x - displayed.x) * t.k, t.offsetY + (bounds.y - displayed.y) * t.k,
          bounds.width * t.k, bounds.height * t.k};
}

// Content of 100 x 50 at (0, 0) gives x and y of -70 and a size of 320 x 240, since 240 and 190
// fall below the minimums.
Bounds fittedViewBox(const Bounds& content) {
  return {content.x - kFitMargin, content.y - kFitMargin,
          std::max(kMinFitWidth, content.width + 2 * kFitMargin),
          std::max(kMinFitHeight, content.height + 2 * kFitMargin)};
}

Bounds roundedViewBox(const Bounds& box) {
  return {roundCoordinate(box.x), roundCoordinate(box.y), roundCoordinate(box.width),
          roundCoordinate(box.height)};
}

}  // namespace varno
