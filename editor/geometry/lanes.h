#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/geometry/routing.h"
#include "editor/model/diagram_model.h"

namespace varno {

// Minimum sizes by category.
inline constexpr double kMinPoolWidth = 240;
inline constexpr double kMinPoolHeight = 90;
inline constexpr double kMinLaneWidth = 180;
inline constexpr double kMinLaneHeight = 48;
inline constexpr double kMinAnnotationWidth = 90;
inline constexpr double kMinAnnotationHeight = 46;
inline constexpr double kMinShapeWidth = 36;
inline constexpr double kMinShapeHeight = 30;

// Margins kept between lane edges and the content inside.
inline constexpr double kLaneContentMarginY = 12;
inline constexpr double kLaneContentMarginX = 16;
// Narrowest lane re-aligned under a resized container or made by a split.
inline constexpr double kRealignedLaneMinWidth = 80;
// Lanes made by addLane.
inline constexpr double kNewLaneMinHeight = 54;
inline constexpr double kNewLaneMinWidth = 120;
// Gap between a pool and the pool appended below it.
inline constexpr double kAppendedPoolGap = 44;
// Differences up to this are no change.
inline constexpr double kLayoutTolerance = 0.01;

// Width and height of a shape.
struct ShapeSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const ShapeSize&, const ShapeSize&) = default;
};

// The smallest size the element may be resized to (pool 240 x 90, lane 180 x 48,
// annotation 90 x 46, anything else 36 x 30).
ShapeSize minimumSize(const ElementRecord& element);

// ---- Containment and lane relations ----

// Ids of the elements a pool, lane or other container holds, in model order; empty when the
// container does not exist. The container itself is never included.
std::vector<std::string> containedElementIds(const DiagramModel& model, std::string_view containerId);

// Ids of the direct child lanes of a pool or lane, in model order; empty for anything else.
std::vector<std::string> childLanes(const DiagramModel& model, std::string_view containerId);
// Whether the lane names a pool of the model as its own.
bool hasOwnPool(const DiagramModel& model, const ElementRecord& lane);

// The parent lane or pool of a lane, or nothing. A pool found by geometry is stored in the
// lane's parentPoolId, which wins over geometry from then on.
ElementRecord* laneParent(DiagramModel& model, std::string_view laneId);

// Ids of the lanes sharing the lane's parent, the lane itself included, in model order.
// Top-level lanes found inside the parent pool get that pool as parentPoolId.
std::vector<std::string> siblingLanes(DiagramModel& model, std::string_view laneId);

// The smallest lane containing the element's centre (earlier lane on ties), or nothing.
ElementRecord* innermostLane(DiagramModel& model, std::string_view elementId);
const ElementRecord* innermostLane(const DiagramModel& model, std::string_view elementId);

// Lists a flow node in exactly its innermost lane and sets its laneId; answers that lane, or
// nothing (no lane, or the element is missing or not a flow node).
ElementRecord* reassignLane(DiagramModel& model, std::string_view nodeId);

// ---- Keeping membership up to date ----

// Lists each of the flow nodes in exactly its innermost lane and sets its laneId, as reassignLane
// does one node after another, with one look at the model's lanes; ids that name no flow node are
// passed over. With `report`, adds the lanes whose lists changed and the nodes whose lane changed.
void reassignLanes(DiagramModel& model, const std::vector<std::string>& nodeIds,
                   ChangedRecords* report = nullptr);

// Gives a pool that holds a lane or a flow node and names no process a process of its own (a
// "process" record with a fresh "Process_n" id, marked as made for the pool), and takes such a
// made process back from a pool that holds neither any more. A pool naming a process the file
// defined is left alone.
void settlePoolProcess(DiagramModel& model, std::string_view poolId, ChangedRecords* report = nullptr);

// Removes a process the editor made for a pool once no pool names it.
void releaseMadeProcess(DiagramModel& model, std::string_view processId);

// After an edit moved, resized, made or removed the elements `changedIds` (`before`: the bounds
// each had before the edit, where it existed; a removed one's under its id): lists the moved flow
// nodes, and every flow node where a changed lane was or is, in its innermost lane (reassignLanes;
// a node still in the lane it was assigned to, which lists it, is left as it is); settles the
// process of every pool the change touched (settlePoolProcess); and a moved flow node read in one
// process that now lies in the pool of another is saved in that pool's process.
void settlePlacement(DiagramModel& model, const std::vector<std::string>& changedIds,
                     const BoundsById& before, ChangedRecords* report = nullptr);

// ---- Lane stack ----
// Lanes of a horizontal container stack downward; those of a vertical one (isHorizontal="false")
// stand side by side from left to right, and every "top", "bottom", "height" and "width" below
// is then read across: left, right, width and height.

// Lays out the child lanes of a pool or lane as a gap-free stack whose last lane ends at the
// container's bottom (growing the container when content needs it); ids it moves or resizes
// go into `changed`.
void layoutLaneStack(DiagramModel& model, std::string_view containerId, IdSet& changed);

// Moves a lane and what it contains (less `excluded`) by dy along its stack; ignored below 0.01.
void shiftLane(DiagramModel& model, std::string_view laneId, double dy, IdSet& changed,
               const IdSet& excluded);

// Closes the stack of the lane's siblings by top y, then fits the parent to it.
void restackSiblingLanes(DiagramModel& model, std::string_view laneId, IdSet& changed, const IdSet& excluded);

// Fits the lane's parent height to its lanes and content, lays out its stack and goes on up
// to the pool.
void fitLaneParent(DiagramModel& model, std::string_view laneId, IdSet& changed);

// Gives the lane's parent and all its sibling lanes one right edge after a width change,
// never left of the parent's content + 16; goes on up through parent lanes.
void syncLaneWidths(DiagramModel& model, std::string_view laneId, IdSet& changed);

// Moves the lanes below after the lane's height changed from `before`, restacks and refits.
void applyLaneHeightChange(DiagramModel& model, std::string_view laneId, const Bounds& before, IdSet& changed,
                           const IdSet& excluded);

// ---- Moving, resizing and the label band ----

// A move: a delta (dx, dy) when either is given, else a position (x, y); missing parts keep
// the current value.
struct MovePlacement {
  std::optional<double> dx;
  std::optional<double> dy;
  std::optional<double> x;
  std::optional<double> y;
};

// Moves an element (a pool or lane with its content), restacks lanes or reassigns the lane of a
// flow node, and re-routes; answers the element, or nothing when it does not exist. With `report`,
// adds the ids of the records the move changed to it (this element, anything it moved or resized,
// the lanes listing a moved flow node before and after, the re-routed flows); the same holds for
// the two functions below.
ElementRecord* moveElement(DiagramModel& model, std::string_view id, const MovePlacement& placement,
                           ChangedRecords* report = nullptr);

// New bounds fields; missing ones keep the current value.
struct ResizeRequest {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
};

// Resizes an element (never below its minimum size, read across for a vertical pool or lane),
// keeps its lanes and stack in shape and re-routes; answers the element, or nothing when it does
// not exist.
ElementRecord* resizeElement(DiagramModel& model, std::string_view id, const ResizeRequest& size,
                             ChangedRecords* report = nullptr);

// Sets the label band width of a pool or lane (clamped) and re-aligns the lanes inside;
// answers the element, or nothing when it is missing or not a pool or lane.
ElementRecord* setLabelBandWidth(DiagramModel& model, std::string_view id, double width,
                                 ChangedRecords* report = nullptr);

// ---- Adding and splitting ----
// In a vertical pool or lane new lanes stand side by side and are vertical themselves, and an
// appended pool stands to the right of its source.

// Adds a lane to the pool of a pool or lane target. `position` is "above", "below" or
// "bottom"; empty means "below" for a lane and "bottom" for a pool. An empty name gives
// "New Lane". Answers the new lane, or nothing when no pool is found.
ElementRecord* addLane(DiagramModel& model, std::string_view targetId, std::string_view name = {},
                       std::string_view position = {});

// Adds a pool of the same size 44 below a pool (empty name gives "New Pool"); answers it, or
// nothing when the source is not a pool.
ElementRecord* appendPool(DiagramModel& model, std::string_view sourceId, std::string_view name = {});

// The reason recorded when splitLane is given something other than a lane.
inline constexpr std::string_view kLaneSplitError = "Select a BPMN lane before splitting.";

// Splits a lane into 2 to 4 child lanes (2 when no count or not a number) and hands its
// listed nodes to them; answers the new lane ids, empty (with lastLaneSplitError set) when the
// element is not a lane.
std::vector<std::string> splitLane(DiagramModel& model, std::string_view laneId,
                                   std::optional<double> count = std::nullopt);

}  // namespace varno
