/*
 * Works out what part of the diagram is shown and how it maps to the screen. visibleElements picks
 * the records for the current drill-down level, and contentBounds measures them for a box that
 * fittedViewBox can widen and displayedViewBox can zoom. pixelsPerUnit gives one scale for both
 * axes, and the two conversions between screen and diagram share it through drawingTransform, so
 * each undoes the other. Nothing is stored between calls.
 */
#include "editor/view/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/model/number_format.h"

namespace varno {

namespace {

// Size of the canvas used for the drawing transform: a side of 0 counts as the box's side.
struct Transform {
  double k = 1;
  double offsetX = 0;  // screen x of the displayed box's left edge
  double offsetY = 0;
};

// Scales the box evenly and splits the spare room between opposite sides. A 200x100 box on a
// 400x400 canvas at 0,0 gets k = min(2, 4) = 2, offsetX 0 and offsetY (400 - 200) / 2 = 100.
Transform drawingTransform(const Bounds& displayed, const Bounds& canvas) {
  const double width = canvas.width > 0 ? canvas.width : displayed.width;
  const double height = canvas.height > 0 ? canvas.height : displayed.height;
  Transform t;
  t.k = pixelsPerUnit(displayed, canvas.width, canvas.height);
  t.offsetX = canvas.x + (width - displayed.width * t.k) / 2;
  t.offsetY = canvas.y + (height - displayed.height * t.k) / 2;
  return t;
}

const ElementRecord* drilledParent(const DiagramModel& model) {
  return model.drilldownParent.empty() ? nullptr : model.element(model.drilldownParent);
}

}  // namespace

double clampScale(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }

// Zooms about the centre; scale must not be 0. A 400x200 box at 0,0 with scale 2 becomes 200x100
// at 100,50.
Bounds displayedViewBox(const Bounds& viewBox, double scale) {
  const double width = viewBox.width / scale;
  const double height = viewBox.height / scale;
  return {viewBox.centerX() - width / 2, viewBox.centerY() - height / 2, width, height};
}

// The smaller ratio wins so that the whole box fits. The floors keep the result above zero,
// because svgPointFromClient divides by it.
double pixelsPerUnit(const Bounds& box, double canvasWidth, double canvasHeight) {
  const double width = canvasWidth > 0 ? canvasWidth : box.width;
  const double height = canvasHeight > 0 ? canvasHeight : box.height;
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

// The minimum sizes apply after the margins and leave the top left corner alone, so the extra room
// falls to the right and below.
Bounds fittedViewBox(const Bounds& content) {
  return {content.x - kFitMargin, content.y - kFitMargin,
          std::max(kMinFitWidth, content.width + 2 * kFitMargin),
          std::max(kMinFitHeight, content.height + 2 * kFitMargin)};
}

// The pointers lead into model.elements and go stale when its records move or are removed.
std::vector<const ElementRecord*> visibleElements(const DiagramModel& model) {
  std::vector<const ElementRecord*> out;
  const ElementRecord* parent = drilledParent(model);
  if (!parent) {
    // At the top level, and also when the drilled-into subprocess no longer exists.
    for (const ElementRecord& e : model.elements)
      if (!e.isDeclaration) out.push_back(&e);
    return out;
  }
  const IdSet children(parent->subprocessChildren.begin(), parent->subprocessChildren.end());
  for (const ElementRecord& e : model.elements)
    if (!e.isDeclaration && children.contains(e.id)) out.push_back(&e);
  // A subprocess without visible children shows itself, so the view is not blank.
  if (out.empty()) out.push_back(parent);
  return out;
}

std::vector<const FlowRecord*> visibleFlows(const DiagramModel& model) {
  std::vector<const FlowRecord*> out;
  if (!drilledParent(model)) {
    for (const FlowRecord& f : model.flows) out.push_back(&f);
    return out;
  }
  // Inside a subprocess both ends must be visible, so a flow that crosses its border is left out.
  IdSet visible;
  for (const ElementRecord* e : visibleElements(model)) visible.insert(e->id);
  for (const FlowRecord& f : model.flows)
    if (visible.contains(f.sourceRef) && visible.contains(f.targetRef)) out.push_back(&f);
  return out;
}

Bounds contentBounds(const DiagramModel& model) {
  const std::vector<const ElementRecord*> elements = visibleElements(model);
  // The edges start inside out, so the first usable element sets all four; left > right at the end
  // means there was none.
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  for (const ElementRecord* e : elements) {
    // A process or collaboration without a shape in the file is never drawn: the place the
    // reader gave it must not pull the view away from the diagram.
    if (e->category == Category::Container && !e->di) continue;
    const Bounds& b = e->bounds;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !std::isfinite(b.height))
      continue;
    // Both edges enter each comparison, so a negative width or height still gives a proper box.
    left = std::min({left, b.x, b.right()});
    top = std::min({top, b.y, b.bottom()});
    right = std::max({right, b.x, b.right()});
    bottom = std::max({bottom, b.y, b.bottom()});
  }
  if (left > right) return kInitialViewBox;  // no element with usable bounds
  return {left, top, right - left, bottom - top};
}

Bounds roundedViewBox(const Bounds& box) {
  return {roundCoordinate(box.x), roundCoordinate(box.y), roundCoordinate(box.width),
          roundCoordinate(box.height)};
}

}  // namespace varno
