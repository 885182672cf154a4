/*
 * Derives what a pool, lane or gateway shows from its stored record, and changes fields that are
 * mirrored in attributes. A band depth comes from the requested value, the stored one or the
 * attribute, in that order, and is then clamped to the shape. The setters write field and
 * attribute together so the two agree, and a type change ends in keepWhatApplies, which strips the
 * kept content.
 */
#include "editor/model/element_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "editor/model/kept_content.h"

namespace varno {

namespace {

// Reads a number the way a lenient text field would; nothing when it is not a finite number.
std::optional<double> parseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be consumed, so "34px" yields nothing; the finite test turns away
  // "inf" and "nan", which from_chars accepts.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

double labelBandDepth(const ElementRecord& element, double extent, std::optional<double> requested) {
  std::optional<double> value = requested ? requested : element.labelWidth;
  if (!value) {
    if (const std::string* attr = element.attrs.find("varno:labelWidth")) value = parseNumber(*attr);
  }
  double depth = (value && std::isfinite(*value)) ? *value : kDefaultLabelWidth;
  // Zero, NaN and infinity become 34 here; a negative extent is raised to 34 by the next step.
  if (!(extent != 0) || !std::isfinite(extent)) extent = kDefaultLabelWidth;
  extent = std::max(kDefaultLabelWidth, extent);
  // The outer max keeps the upper bound at 24 or more, as std::clamp needs low <= high: an extent
  // of 34 halves to 17 and gives 24, while 200 gives 100, so a stored 120 becomes 100.
  const double upper = std::max(kMinLabelWidth, std::min(kMaxLabelWidth, extent / 2));
  return std::clamp(depth, kMinLabelWidth, upper);
}

double effectiveLabelWidth(const ElementRecord& element, std::optional<double> requested) {
  return labelBandDepth(element, element.bounds.width, requested);
}

bool gatewayMarkerVisible(const ElementRecord& element) {
  if (!element.di) return true;
  // Once the gateway has diagram data, a missing attribute counts as hidden.
  const std::string* attr = element.di->attrs.find("isMarkerVisible");
  return attr && *attr == "true";
}

void setDefaultFlow(ElementRecord& element, std::optional<std::string> flowId) {
  if (flowId && !flowId->empty()) {
    // The attribute is copied from the id before the next line moves the id away.
    element.attrs.set("default", *flowId);
    element.defaultFlowId = std::move(flowId);
  } else {
    element.defaultFlowId.reset();
    element.attrs.erase("default");
  }
}

void setLinkUrl(ElementRecord& element, std::string url) {
  if (url.empty()) {
    element.attrs.erase("varno:linkUrl");
  } else {
    element.attrs.set("varno:linkUrl", url);
  }
  element.linkUrl = std::move(url);
}

std::vector<std::string> changeElementType(ElementRecord& element, std::string newType) {
  // A copy, because setType overwrites the type that keepWhatApplies must compare with.
  const std::string oldType = element.type;
  element.setType(std::move(newType));
  if (element.category != Category::Event) element.eventDefinitions.clear();
  if (element.type != "endEvent") {
    element.linkUrl.reset();
    element.attrs.erase("varno:linkUrl");
  }
  return keepWhatApplies(element, oldType);
}

}  // namespace varno
