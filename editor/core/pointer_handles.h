#pragma once

#include <optional>
#include <string>

#include "base/geometry_types.h"
#include "editor/model/diagram_model.h"

namespace varno {

// The handles the tools layer draws for the selected flow or pool or lane, and where they take
// the pointer. Sizes are screen pixels turned into diagram units with `unitsPerPixel`, so that
// the handles keep their size at every zoom.

enum class HandleKind {
  None,
  FlowSource,
  FlowTarget,
  ContainerMove,
  ContainerEast,
  ContainerCorner,
  LabelBand
};

// The pressable boxes of a pool's or lane's handles, placed on its drawn rectangle: the move
// handle 8 px inside the top-left corner (16 x 16), the width handle centred on the right edge
// (8 x 40), the corner handle with its top-left 8 px inside the bottom-right corner (12 x 12) and,
// for lanes and pools that are not standalone, the band handle centred on the band's right edge
// (8 x 36).
struct ContainerHandleBoxes {
  Bounds move;
  Bounds east;
  Bounds corner;
  std::optional<Bounds> band;
};
ContainerHandleBoxes containerHandleBoxes(const DiagramModel& model, const ElementRecord& container,
                                          double unitsPerPixel);

// Radius of the invisible hit circle around each endpoint handle of the selected flow.
inline constexpr double kEndpointHitRadiusPixels = 14;

// The handle under a diagram point: the endpoint handles of `selectedFlowId` (drawn when the flow
// has two distinct waypoints) and the handles of `selectedContainerId`; the handle drawn last wins.
HandleKind handleAt(const DiagramModel& model, const std::string& selectedFlowId,
                    const std::string& selectedContainerId, Point point, double unitsPerPixel);

// The flow's waypoints as its endpoint handles see them: normalised, and only when it has at
// least two distinct points.
std::optional<Waypoints> handleWaypoints(const FlowRecord& flow);

}  // namespace varno
