/*
 * Finds which handle a press would hit by asking the tools layer for the handle box under the
 * point, then turning that box's name into a HandleKind. It does no geometry itself, so hit areas
 * follow the layer's own layout.
 */
#include "editor/core/pointer_handles.h"

#include "editor/render/tools_layer.h"

namespace varno {

HandleKind handleAt(const DiagramModel& model, const std::string& selectedFlowId,
                    const std::string& selectedContainerId, Point point, double unitsPerPixel) {
  ToolsLayerInput input;
  input.unitsPerPixel = unitsPerPixel;
  input.selectedFlowId = selectedFlowId;
  input.selectedContainerId = selectedContainerId;
  const std::optional<ToolsHandleBox> handle = toolsHandleAt(model, input, point);
  if (!handle) return HandleKind::None;
  if (handle->handle == "source") return HandleKind::FlowSource;
  if (handle->handle == "target") return HandleKind::FlowTarget;
  if (handle->handle == "move") return HandleKind::ContainerMove;
  if (handle->handle == "east") return HandleKind::ContainerEast;
  if (handle->handle == "corner") return HandleKind::ContainerCorner;
  if (handle->handle == "band") return HandleKind::LabelBand;
  // A handle name not listed above counts as no handle, so a new handle in the tools layer needs
  // its own branch here.
  return HandleKind::None;
}

}  // namespace varno
