/*
 * Keeps the direction of pools and lanes in the isHorizontal attribute of their diagram shape, and
 * measures the name band along the matching side.
 */
#include "editor/model/container_orientation.h"

#include "editor/model/element_helpers.h"

namespace varno {

namespace {

bool isPoolOrLane(const ElementRecord& element) {
  return element.category == Category::Pool || element.category == Category::Lane;
}

}  // namespace

bool isVerticalContainer(const ElementRecord& element) {
  if (!isPoolOrLane(element) || !element.di) return false;
  return element.di->attrs.is("isHorizontal", "false");
}

void setVerticalContainer(ElementRecord& element, bool vertical) {
  // An element without a shape counts as horizontal, so asking for horizontal there creates
  // nothing.
  if (!isPoolOrLane(element) || isVerticalContainer(element) == vertical) return;
  if (!element.di) {
    if (!vertical) return;
    DiShape shape;
    shape.id = element.id + "_di";
    shape.bpmnElement = element.id;
    element.di = std::move(shape);
  }
  element.di->attrs.set("isHorizontal", vertical ? "false" : "true");
}

double containerBandDepth(const ElementRecord& element) {
  // A pool 600 wide and 250 high is measured against 600 when horizontal and against 250 when
  // vertical.
  return labelBandDepth(element, isVerticalContainer(element) ? element.bounds.height : element.bounds.width);
}

}  // namespace varno
