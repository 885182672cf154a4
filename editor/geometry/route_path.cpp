/*
 * Turns waypoints into SVG path text: the points are normalized, then walked three at a time, and
 * each middle point becomes either a plain corner or a line followed by a quadratic curve that has
 * the corner as its control point.
 */
#include "editor/geometry/route_path.h"

#include <algorithm>
#include <cmath>

#include "editor/geometry/routing.h"
#include "base/number_format.h"

namespace varno {

namespace {

constexpr double kMinCornerSegment = 1;
constexpr double kCollinearTolerance = 0.01;

void appendCommand(std::string& path, char command, std::initializer_list<Point> points) {
  if (!path.empty()) path.push_back(' ');
  path.push_back(command);
  for (const Point& p : points) {
    path.push_back(' ');
    path += formatCoordinate(p.x);
    path.push_back(' ');
    path += formatCoordinate(p.y);
  }
}

}  // namespace

double cornerRadiusFor(std::string_view flowType) {
  const bool association =
      flowType == "association" || flowType == "dataInputAssociation" || flowType == "dataOutputAssociation";
  return association ? kAssociationCornerRadius : kFlowCornerRadius;
}

std::string roundedRoutePath(const Waypoints& points, double radius) {
  const Waypoints route = normalizeWaypoints(points);
  std::string path;
  if (route.empty()) return path;
  appendCommand(path, 'M', {route.front()});
  if (route.size() == 1) return path;
  // A negative or non-finite radius draws sharp corners.
  const double wanted = std::isfinite(radius) && radius > 0 ? radius : 0;
  for (std::size_t i = 1; i + 1 < route.size(); ++i) {
    const Point a = route[i - 1];
    const Point b = route[i];
    const Point c = route[i + 1];
    const double ab = std::hypot(b.x - a.x, b.y - a.y);
    const double bc = std::hypot(c.x - b.x, c.y - b.y);
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    // Legs under 1 long and near-straight corners stay sharp. The length test also keeps the
    // divisions by ab and bc below away from zero.
    if (wanted == 0 || ab < kMinCornerSegment || bc < kMinCornerSegment ||
        std::abs(cross) < kCollinearTolerance) {
      appendCommand(path, 'L', {b});
      continue;
    }
    // Half of each leg is the limit, so the curves at both ends of a shared leg cannot overlap.
    // Radius 10 with legs of 12 and 50 gives 6.
    const double r = std::min({wanted, ab / 2, bc / 2});
    const Point enter{b.x - r * (b.x - a.x) / ab, b.y - r * (b.y - a.y) / ab};
    const Point leave{b.x + r * (c.x - b.x) / bc, b.y + r * (c.y - b.y) / bc};
    appendCommand(path, 'L', {enter});
    appendCommand(path, 'Q', {b, leave});
  }
  appendCommand(path, 'L', {route.back()});
  return path;
}

}  // namespace varno
