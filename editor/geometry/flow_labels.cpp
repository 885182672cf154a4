/*
 * Places the text boxes of flows and stores the boxes that users move. A box is derived from an
 * anchor on the normalised path, either the point at half its length or its middle waypoint, and
 * sized from the flow's text. Moving a label starts from the stored box if there is one, and from
 * then on the stored box is the base of further moves.
 */
#include "editor/geometry/flow_labels.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "editor/geometry/routing.h"

namespace varno {

namespace {

constexpr double kLabelOffsetX = 8;
// With a height of 18, this puts the bottom of the box 6 units above the anchor.
constexpr double kLabelOffsetY = -24;
constexpr double kLabelCharWidth = 7;
constexpr double kLabelMinWidth = 48;
constexpr double kLabelMaxWidth = 180;
constexpr double kLabelHeight = 18;
constexpr double kMovedLabelMinWidth = 24;
constexpr double kMovedLabelMinHeight = 12;

// The default box beside `anchor`, as wide as the flow's name (or id) needs.
Bounds labelBoxAt(const FlowRecord& flow, Point anchor) {
  const std::string_view text = flow.name.empty() ? std::string_view(flow.id) : std::string_view(flow.name);
  // Seven UTF-16 units need 49; six or fewer get the minimum of 48, and 26 or more the maximum of
  // 180.
  const double width = std::max(
      kLabelMinWidth, std::min(kLabelMaxWidth, kLabelCharWidth * static_cast<double>(utf16_length(text))));
  return {anchor.x + kLabelOffsetX, anchor.y + kLabelOffsetY, width, kLabelHeight};
}

std::optional<double> finiteValue(const std::optional<double>& value) {
  if (value && std::isfinite(*value)) return value;
  return std::nullopt;
}

}  // namespace

Point pathMiddlePoint(const Waypoints& points) {
  const Waypoints path = normalizeWaypoints(points);
  if (path.empty()) return {0, 0};
  if (path.size() == 1) return path.front();
  double total = 0;
  for (std::size_t i = 1; i < path.size(); ++i)
    total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  // Walks half the length along the path: for (0, 0), (100, 0), (100, 50) the half is 75, which
  // ends on the first segment at (75, 0).
  double remaining = total / 2;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Point a = path[i - 1];
    const Point b = path[i];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (remaining > length) {
      remaining -= length;
      continue;
    }
    // A segment without length would otherwise divide zero by zero.
    const double t = length > 0 ? remaining / length : 0;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  return path.back();
}

Point flowMiddlePoint(const FlowRecord& flow) { return pathMiddlePoint(flow.waypoints); }

Bounds flowLabelBounds(const FlowRecord& flow) { return labelBoxAt(flow, flowMiddlePoint(flow)); }

Bounds defaultFlowLabelBounds(const FlowRecord& flow) {
  const Waypoints path = normalizeWaypoints(flow.waypoints);
  // Of two waypoints this picks the second, of three the middle one.
  const Point anchor = path.empty() ? Point{0, 0} : path[path.size() / 2];
  return labelBoxAt(flow, anchor);
}

FlowRecord* moveFlowLabel(DiagramModel& model, std::string_view flowId, const LabelPlacement& placement) {
  FlowRecord* flow = model.flow(flowId);
  if (!flow) return nullptr;
  Bounds box = flow->labelBounds ? *flow->labelBounds : defaultFlowLabelBounds(*flow);
  // Non-finite placement values count as not given, so a label never lands at NaN.
  const auto dx = finiteValue(placement.dx);
  const auto dy = finiteValue(placement.dy);
  // One delta is enough to make the move relative: the other counts as zero, and x and y are
  // ignored.
  if (dx || dy) {
    box.x += dx.value_or(0);
    box.y += dy.value_or(0);
  } else {
    box.x = finiteValue(placement.x).value_or(box.x);
    box.y = finiteValue(placement.y).value_or(box.y);
  }
  // The minimum also applies to a width kept from the earlier box.
  box.width = std::max(kMovedLabelMinWidth, finiteValue(placement.width).value_or(box.width));
  box.height = std::max(kMovedLabelMinHeight, finiteValue(placement.height).value_or(box.height));
  flow->labelBounds = box;
  return flow;
}

}  // namespace varno
