#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// Space opened by the modeling operations and the context pad.
inline constexpr double kDefaultSpaceAmount = 140;
// Room kept beyond the content and beyond the line by a spanning pool or lane.
inline constexpr double kSpaceContainerMargin = 12;
// How far the space drag must go before it counts.
inline constexpr double kSpaceDragThreshold = 4;

enum class SpaceAxis { X, Y };

// "y" is the vertical axis; anything else counts as "x".
SpaceAxis spaceAxisFromText(std::string_view text);
// "x" or "y".
std::string_view spaceAxisName(SpaceAxis axis);

// What to open or close: along `axis`, by `amount` (positive opens), beyond the line through
// `origin` (or, without one, the target's bottom-right corner).
struct SpaceRequest {
  SpaceAxis axis = SpaceAxis::X;
  double amount = 0;
  std::optional<Point> origin;
};

// What applySpace did: ids shifted (model order), pools and lanes resized, and the request.
struct SpaceResult {
  std::vector<std::string> moved;
  std::vector<std::string> resized;
  double amount = 0;
  SpaceAxis axis = SpaceAxis::X;
  std::optional<Point> origin;
  friend bool operator==(const SpaceResult&, const SpaceResult&) = default;
};

// Shifts everything beyond the line, grows or shrinks the pools and lanes spanning it and
// re-routes the flows of moved shapes. `targetId` names the element the space is opened at
// (empty or unknown: none; it never moves). Answers the empty result when the amount is not
// finite, below 0.01 in size, or no line can be found.
SpaceResult applySpace(DiagramModel& model, std::string_view targetId, const SpaceRequest& request);

// Shifts the waypoints and stored label boxes of the flows touching moved elements: the whole
// flow when both ends moved, else only the points at or beyond the line.
void shiftWaypointsForSpace(DiagramModel& model, const IdSet& movedIds, double line, SpaceAxis axis,
                            double amount);

}  // namespace varno
