#include "editor/render/tools_layer.h"

namespace varno {

void fillToolsLayer(SceneNode& /*layer*/, const DiagramModel& /*model*/, const ToolsLayerInput& /*input*/,
                    const Theme& /*theme*/) {
  // Filled in by the tools-layer drawing (in progress).
}

}  // namespace varno
