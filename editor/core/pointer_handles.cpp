#include "editor/core/pointer_handles.h"

#include <cmath>

#include "editor/geometry/container_snap.h"
#include "editor/geometry/routing.h"
#include "editor/model/element_helpers.h"

namespace varno {

namespace {

bool within(Point p, Point centre, double radius) {
  return std::hypot(p.x - centre.x, p.y - centre.y) <= radius;
}

}  // namespace

ContainerHandleBoxes containerHandleBoxes(const DiagramModel& model, const ElementRecord& container,
                                          double unitsPerPixel) {
  const double u = unitsPerPixel;
  const Bounds r = containerVisualBounds(model, container);
  ContainerHandleBoxes boxes;
  boxes.move = {r.x + 8 * u, r.y + 8 * u, 16 * u, 16 * u};
  boxes.east = {r.right() - 4 * u, r.centerY() - 20 * u, 8 * u, 40 * u};
  boxes.corner = {r.right() - 8 * u, r.bottom() - 8 * u, 12 * u, 12 * u};
  const bool banded = container.category == Category::Lane ||
                      (container.category == Category::Pool && !isStandalonePool(model, container));
  if (banded) {
    const double edge = r.x + effectiveLabelWidth(container);
    boxes.band = Bounds{edge - 4 * u, r.centerY() - 18 * u, 8 * u, 36 * u};
  }
  return boxes;
}

std::optional<Waypoints> handleWaypoints(const FlowRecord& flow) {
  Waypoints points = normalizeWaypoints(flow.waypoints);
  if (points.size() < 2) return std::nullopt;
  const Point& a = points.front();
  const Point& b = points.back();
  if (std::abs(a.x - b.x) <= 0.01 && std::abs(a.y - b.y) <= 0.01) return std::nullopt;
  return points;
}

HandleKind handleAt(const DiagramModel& model, const std::string& selectedFlowId,
                    const std::string& selectedContainerId, Point point, double unitsPerPixel) {
  if (const ElementRecord* container = model.element(selectedContainerId)) {
    const ContainerHandleBoxes boxes = containerHandleBoxes(model, *container, unitsPerPixel);
    if (boxes.band && boxes.band->contains(point)) return HandleKind::LabelBand;
    if (boxes.corner.contains(point)) return HandleKind::ContainerCorner;
    if (boxes.east.contains(point)) return HandleKind::ContainerEast;
    if (boxes.move.contains(point)) return HandleKind::ContainerMove;
  }
  if (const FlowRecord* flow = model.flow(selectedFlowId)) {
    if (const auto points = handleWaypoints(*flow)) {
      const double radius = kEndpointHitRadiusPixels * unitsPerPixel;
      if (within(point, points->back(), radius)) return HandleKind::FlowTarget;
      if (within(point, points->front(), radius)) return HandleKind::FlowSource;
    }
  }
  return HandleKind::None;
}

}  // namespace varno
