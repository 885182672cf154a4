#pragma once

#include <string>

#include "base/geometry_types.h"
#include "editor/model/diagram_model.h"

namespace varno {

// The handles the tools layer draws for the selected flow or pool or lane, by what a press on
// them starts.
enum class HandleKind {
  None,
  FlowSource,
  FlowTarget,
  ContainerMove,
  ContainerEast,
  ContainerCorner,
  LabelBand
};

// The handle under a diagram point: the endpoint handles of `selectedFlowId` (drawn when the flow
// has two distinct waypoints) and the handles of `selectedContainerId`, placed exactly as the
// tools layer draws them at `unitsPerPixel`; the handle drawn last wins.
HandleKind handleAt(const DiagramModel& model, const std::string& selectedFlowId,
                    const std::string& selectedContainerId, Point point, double unitsPerPixel);

}  // namespace varno
