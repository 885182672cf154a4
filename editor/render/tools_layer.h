#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/geometry_types.h"
#include "editor/geometry/container_snap.h"
#include "editor/geometry/modeling_ops.h"
#include "editor/model/diagram_model.h"
#include "editor/render/theme.h"
#include "editor/scene/scene.h"

namespace varno {

// What the edit-mode tools layer shows: previews of the running gesture and the handles of the
// selected flow, pool or lane. Points are diagram units; screen sizes are converted with
// `unitsPerPixel` so that aids keep their screen size at every zoom.
struct ToolsLayerInput {
  double unitsPerPixel = 1;  // diagram units per screen pixel
  Bounds displayViewBox;     // the view box shown (the space line spans its height)

  struct Line {
    Point from;
    Point to;
    friend bool operator==(const Line&, const Line&) = default;
  };
  // Connect drag from the context pad: the centre of the source's bounds to the pointer.
  std::optional<Line> connectPreview;
  // Selection box: from the press point to the pointer.
  std::optional<Line> selectionBox;
  // Space drag: from the press point to the pointer.
  std::optional<Line> spacePreview;

  struct CreatePreview {
    ShapeDescriptor descriptor;       // type, name, event definitions, optional width and height
    std::string label;                // shown when the descriptor has no name
    Point at;                         // the pointer: the preview is centred on it
    std::optional<bool> insertValid;  // over a flow: whether the drop would insert
    friend bool operator==(const CreatePreview&, const CreatePreview&) = default;
  };
  std::optional<CreatePreview> createPreview;

  std::vector<SnapGuide> guides;
  // The selected flow (endpoint handles) and the selected pool or lane (container handles);
  // empty when none.
  std::string selectedFlowId;
  std::string selectedContainerId;

  friend bool operator==(const ToolsLayerInput&, const ToolsLayerInput&) = default;
};

// Fills the tools layer group (class "varno-bpmn-layer varno-bpmn-tools", already made) with, in
// order and each only when present: connect preview, selection box, space preview, create
// preview, snap guides, the handles of the selected flow, the handles of the selected pool or lane.
void fillToolsLayer(SceneNode& layer, const DiagramModel& model, const ToolsLayerInput& input,
                    const Theme& theme);

// One handle of the tools layer that a press can start a drag on.
struct ToolsHandleBox {
  std::string handle;    // "source" or "target" (flow ends); "move", "east", "corner" or "band"
  std::string targetId;  // the flow, pool or lane the handle belongs to
  Bounds box;            // where the handle takes the pointer, in diagram units
  bool round = false;    // the ellipse inscribed in `box` takes the pointer, not the whole box

  // True when the point lies on the handle (its edge included).
  bool contains(Point point) const;
  friend bool operator==(const ToolsHandleBox&, const ToolsHandleBox&) = default;
};

// The handles fillToolsLayer draws for the input, in drawing order (later ones on top): the
// endpoint handles of the selected flow, then the move, width, corner and band handles of the
// selected pool or lane.
std::vector<ToolsHandleBox> toolsHandleBoxes(const DiagramModel& model, const ToolsLayerInput& input);

// The topmost handle under the point (diagram units), or none.
std::optional<ToolsHandleBox> toolsHandleAt(const DiagramModel& model, const ToolsLayerInput& input,
                                            Point point);

}  // namespace varno
