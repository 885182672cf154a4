#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

inline constexpr double kDefaultLabelWidth = 34;
inline constexpr double kMinLabelWidth = 24;
inline constexpr double kMaxLabelWidth = 140;

// Depth of the name band of a pool or lane `extent` long across the band: the stored value (or
// `requested` when given), clamped to [24, max(24, min(140, extent / 2))].
double labelBandDepth(const ElementRecord& element, double extent, std::optional<double> requested = std::nullopt);

// Width of the name band of a pool or lane: labelBandDepth across its width.
double effectiveLabelWidth(const ElementRecord& element, std::optional<double> requested = std::nullopt);

// Whether an exclusive gateway shows its cross marker.
bool gatewayMarkerVisible(const ElementRecord& element);

// True for flow nodes (activities, events, gateways, subprocesses).
inline bool isFlowNode(const ElementRecord& e) { return isFlowNodeCategory(e.category); }

// Sets or clears the default flow in all its mirrored places at once.
void setDefaultFlow(ElementRecord& element, std::optional<std::string> flowId);

// Sets or clears the end-event link and its attribute mirror (empty clears the attribute).
void setLinkUrl(ElementRecord& element, std::string url);

// Changes the type and drops what the new type cannot carry: event definitions off events,
// the link off anything but end events, kept attributes and child elements of other kinds.
// Answers the ids defined in the kept content it dropped, whose references the caller clears.
std::vector<std::string> changeElementType(ElementRecord& element, std::string newType);

}  // namespace varno
