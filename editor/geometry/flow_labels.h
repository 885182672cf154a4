#pragma once

#include <optional>
#include <string>

#include "editor/model/diagram_model.h"

namespace varno {

// The point halfway along the flow's normalised path; (0, 0) for an empty path.
Point flowMiddlePoint(const FlowRecord& flow);
Point pathMiddlePoint(const Waypoints& points);

// The label box drawn when none is stored: beside the path's middle.
Bounds flowLabelBounds(const FlowRecord& flow);

// The box a label move starts from when none is stored: beside the middle waypoint.
Bounds defaultFlowLabelBounds(const FlowRecord& flow);

// A label move: a delta (dx, dy) or a position (x, y), with optional width and height.
struct LabelPlacement {
  std::optional<double> dx;
  std::optional<double> dy;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
};

// Stores a label box for the flow; nothing when no flow has that id.
FlowRecord* moveFlowLabel(DiagramModel& model, std::string_view flowId, const LabelPlacement& placement);

}  // namespace varno
