#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/geometry_types.h"
#include "editor/core/tool_options.h"
#include "editor/geometry/container_snap.h"
#include "editor/model/diagram_model.h"

namespace varno {

// The state of each pointer drag, held in its own slot of the editor from the press to the
// release. Press and pointer points are diagram units; screen points are pixels of the canvas.

// Thresholds a drag must pass before it changes anything. They count screen pixels, so that a
// trembling hand clicks the same at every zoom: until the pointer has gone further than this
// from the press, the press is a click, moves nothing and records no undo step. The space tool
// and the label band count the horizontal distance only.
inline constexpr double kDragThresholdPixels = 4;
// Drags out of the palette, a create flyout or the context pad's append buttons start later.
inline constexpr double kCreateDragThresholdPixels = 6;

// True when the screen point lies further than the drag threshold from the screen press.
inline bool beyondDragThreshold(Point screenPress, Point screen) {
  return std::hypot(screen.x - screenPress.x, screen.y - screenPress.y) > kDragThresholdPixels;
}
// The same along the horizontal only.
inline bool beyondHorizontalDragThreshold(double screenPressX, double screenX) {
  return std::abs(screenX - screenPressX) > kDragThresholdPixels;
}

// The append ghost: a box of this many screen pixels centred on the pointer.
inline constexpr double kAppendGhostSize = 42;

// Moving shapes (select tool, press on an element that is not a pool or lane).
struct ShapeDragState {
  std::string elementId;              // the pressed element
  std::vector<std::string> movedIds;  // every element that moves with it
  Point press;
  Point screenPress;
  std::vector<Point> startCorners;  // top-left of each moved element at the press
  bool moved = false;
};

// The elements that may attract a moved pool or lane (those of the view at the press, but the
// container and what lies fully inside it), indexed by their edges so that a drag step looks
// only at the few near the proposed edges.
class SnapCandidateIndex {
 public:
  SnapCandidateIndex() = default;
  SnapCandidateIndex(const DiagramModel& model, const std::vector<const ElementRecord*>& viewElements,
                     std::string_view containerId, const Bounds& startBounds);
  // The candidates with a left or right edge within `reach` of the proposed left or right edge,
  // or a top or bottom edge within `reach` of the proposed top or bottom, in view order.
  std::vector<std::string> near(const Bounds& proposed, double reach) const;
  std::size_t size() const { return ids_.size(); }

 private:
  std::vector<std::string> ids_;                        // in view order
  std::vector<std::pair<double, std::size_t>> xEdges_;  // left and right edges, sorted
  std::vector<std::pair<double, std::size_t>> yEdges_;  // top and bottom edges, sorted
};

// Moving a pool or lane (label band, standalone pool body or move handle).
struct ContainerDragState {
  std::string containerId;
  Point screenPress;
  Point unitsPerPixel;
  Point startCorner;
  Bounds startBounds;
  bool moved = false;
  SnapCandidateIndex candidates;  // the elements that may attract it
};

// Resizing a pool or lane by its width ("east") or corner ("corner") handle.
struct ContainerResizeState {
  std::string containerId;
  std::string direction;
  Point screenPress;
  Point unitsPerPixel;
  Bounds startBounds;
  bool moved = false;
};

// Resizing the label band of a pool or lane.
struct LabelResizeState {
  std::string containerId;
  double screenX = 0;
  Point unitsPerPixel;
  double startWidth = 0;
  bool moved = false;
};

// Moving the label of a named flow.
struct LabelDragState {
  std::string flowId;
  Point press;
  Point screenPress;
  Bounds startLabel;
  bool moved = false;
};

// Moving the source or target end of the selected flow.
struct ConnectionDragState {
  std::string flowId;
  std::string handle;  // "source" or "target"
  Waypoints startWaypoints;
  Point press;
  Point screenPress;
  bool moved = false;
};

// Drawing a connection from the context pad's connect button.
struct ConnectDragState {
  std::string sourceId;
  Point pointer;
  Point press;
  Point screenPress;
  bool moved = false;
};

// The selection box and the space drag: press point and current pointer point.
struct SelectionDragState {
  Point press;
  Point screenPress;
  Point pointer;
  bool moved = false;
};
struct SpaceDragState {
  Point press;
  Point screenPress;
  Point pointer;
  bool moved = false;
};

// Guide lines shown while a pool or lane is moved.
struct SnapState {
  std::vector<SnapGuide> guides;
};

// Dragging a create button of the palette or a create flyout onto the drawing.
struct PaletteCreateDragState {
  CreateToolDescriptor descriptor;
  Point screenPress;
  bool started = false;
};

// Dragging an append button of the context pad. The ghost is shown centred on the pointer
// once the drag has started; the platform draws it from this state.
struct AppendDragState {
  std::string action;
  std::string sourceId;
  CreateToolDescriptor descriptor;  // its icon is the ghost's icon
  Point screenPress;
  Point screenPointer;
  bool started = false;  // the button's own click is swallowed once this is set
  bool ghostVisible() const { return started; }
};

// A press that is being followed but starts no drag of its own (a press on an element with a
// tool that does not drag it, on a flow, in view mode): its release is a click.
struct ClickPressState {
  Point screenPress;
  std::string targetId;          // the element or flow pressed, empty on blank canvas
  bool blank = false;            // the press was on blank canvas
  bool moved = false;            // the pointer went further than a click allows, or its drag started
  bool selectedOnPress = false;  // the press already selected the target
};

}  // namespace varno
