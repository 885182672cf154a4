#include "editor/model/container_orientation.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "editor/model/attribute_number.h"
#include "editor/model/element_helpers.h"

namespace varno {

namespace {

bool isPoolOrLane(const ElementRecord& element) {
  return element.category == Category::Pool || element.category == Category::Lane;
}

// The band width the element asks for: its stored value, else its attribute, else nothing.
std::optional<double> requestedBand(const ElementRecord& element) {
  if (element.labelWidth) return element.labelWidth;
  const std::string* attr = element.attrs.find("varno:labelWidth");
  if (!attr || attr->empty()) return std::nullopt;
  return readAttributeNumber(*attr);
}

}  // namespace

bool isVerticalContainer(const ElementRecord& element) {
  if (!isPoolOrLane(element) || !element.di) return false;
  const std::string* horizontal = element.di->attrs.find("isHorizontal");
  return horizontal && *horizontal == "false";
}

void setVerticalContainer(ElementRecord& element, bool vertical) {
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
  if (!isVerticalContainer(element)) return effectiveLabelWidth(element);
  const std::optional<double> requested = requestedBand(element);
  const double band = requested && std::isfinite(*requested) ? *requested : kDefaultLabelWidth;
  double across = element.bounds.height;
  if (!(across != 0) || !std::isfinite(across)) across = kDefaultLabelWidth;
  across = std::max(kDefaultLabelWidth, across);
  const double upper = std::max(kMinLabelWidth, std::min(kMaxLabelWidth, across / 2));
  return std::clamp(band, kMinLabelWidth, upper);
}

}  // namespace varno
