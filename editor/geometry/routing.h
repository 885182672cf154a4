#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

enum class Side { Left, Right, Top, Bottom };

std::string_view sideName(Side side);
inline bool isHorizontalSide(Side s) { return s == Side::Left || s == Side::Right; }

inline constexpr double kStraightTolerance = 4;
inline constexpr double kUTurnOffset = 56;
inline constexpr double kMessageFlowStandOff = 12;

// Stand-off of a flow type: 12 for message flows, 0 otherwise.
double standOffFor(std::string_view flowType);

// Options of routeConnection.
struct RouteOptions {
  double padding = 0;  // the stand-off
  std::optional<Point> sourceControlPoint;
  std::optional<Point> targetControlPoint;
  std::optional<Point> fixedSourcePoint;
  std::optional<Point> fixedTargetPoint;
  double directTolerance = kStraightTolerance;
};

using BoundsById = std::unordered_map<std::string, Bounds, StringHash, std::equal_to<>>;

// The records an operation changed, for a caller that keeps a drawing of the model up to date
// (an id may repeat).
struct ChangedRecords {
  std::vector<std::string> elementIds;
  std::vector<std::string> flowIds;
};

// Options of the bulk re-route.
struct RouteFlowsOptions {
  bool force = false;
  std::optional<IdSet> elementIds;
  std::optional<IdSet> flowIds;
  bool preserveBends = true;
  const BoundsById* previousBoundsById = nullptr;
  // When set, receives the id of every flow whose waypoints changed.
  ChangedRecords* report = nullptr;
};

// The side of the element facing the point.
Side sideFacing(const ElementRecord& element, Point point);

// Where a connection meets the element when heading for `aim`.
Point dockPoint(const ElementRecord& element, Point aim, double standOff = 0, bool manualDock = false,
                std::optional<Side> side = std::nullopt);

// The waypoints between two elements; empty when either is missing.
Waypoints routeConnection(const ElementRecord* source, const ElementRecord* target,
                          const RouteOptions& options = {});

// Drops non-finite points and points within 0.01 of the last kept one on both axes.
Waypoints normalizeWaypoints(const Waypoints& points);

// Two to four points after normalising, every segment horizontal or vertical within 0.01.
bool isSimpleOrthogonalRoute(const Waypoints& points);

// Recomputes the waypoints of some or all flows in place; answers the model.
DiagramModel& routeFlows(DiagramModel& model, const RouteFlowsOptions& options = {});

// New waypoints for a flow one of whose end shapes changed, keeping its docks and bends.
Waypoints rerouteKeepingBends(const FlowRecord& flow, const ElementRecord* source,
                              const ElementRecord* target, const IdSet* changedIds, double standOff,
                              const BoundsById* previousBoundsById);

// Recomputes one flow from dragged endpoint controls; nothing when the flow does not exist or
// fewer than two usable points are given.
FlowRecord* rerouteFromEndpoints(DiagramModel& model, std::string_view flowId, const Waypoints& points,
                                 const RouteOptions& options = {});

// A snapshot of every element's bounds, for previousBoundsById.
BoundsById snapshotBounds(const DiagramModel& model);

// Every element's bounds kept in model order, without ids, so that a step that moves a few
// shapes of a big diagram does not build a map of all of them.
class BoundsBefore {
 public:
  explicit BoundsBefore(const DiagramModel& model);
  // The earlier bounds of the elements whose bounds differ now, by id: what snapshotBounds taken
  // before the change answers for every element a re-route looks up (an element left out has not
  // moved). The model must hold the same elements in the same order as when this was taken.
  BoundsById changedSince(const DiagramModel& model) const;

 private:
  std::vector<Bounds> bounds_;
};

}  // namespace varno
