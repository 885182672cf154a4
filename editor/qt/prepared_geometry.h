#pragma once

// Reading the geometry of scene nodes for painting: point lists, path data as painter paths or
// straight outlines, and where a line's ends point for its markers.

#include <QPainterPath>
#include <QPolygonF>
#include <optional>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/scene/path_data.h"

namespace varno {

// The numbers of a list such as a points attribute ("x,y x,y …") or a view box, in pairs; an
// odd last number is dropped.
std::vector<Point> parsePoints(std::string_view text);

// The path as a painter path (arcs must have been turned into cubics).
QPainterPath toPainterPath(const PathData& data);

// The corners of an outline whose corners are rounded, left sharp: the points of its straight
// pieces and the corners the roundings cut, and how far a rounding reaches from its corner at
// most (empty points when nothing is rounded).
struct SharpCorners {
  QPolygonF points;
  double reach = 0;
};

// One sub-path of straight pieces as a polygon (closed, then `closed` is set) or, when not
// filled, a polyline with its rounded corners cut into short pieces; none for anything else.
// A polyline with rounded corners also gives them sharp into `sharp` when asked.
std::optional<QPolygonF> straightOutline(const PathData& data, bool filled, bool& closed,
                                         SharpCorners* sharp = nullptr);

// The area a polygon encloses (its pieces crossing or not, the absolute of the signed sum).
double polygonArea(const QPolygonF& points);

// Where a line starts and ends and the direction it has there, for its line-end markers.
struct LineEnds {
  Point start;
  Point startDirection;
  Point end;
  Point endDirection;
  bool valid = false;
};
LineEnds lineEnds(const PathData& data);

// The angle of a direction in degrees, clockwise from the x axis on screen.
double angleOf(Point direction);

}  // namespace varno
