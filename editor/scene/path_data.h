#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/scene/scene_transform.h"

namespace varno {

// The kinds of absolute path segments; shorthand and relative commands of path data are turned
// into these (H and V into LineTo, S into CubicTo, T into QuadTo).
enum class PathCommand { MoveTo, LineTo, QuadTo, CubicTo, ArcTo, Close };

// One absolute segment. MoveTo and LineTo use `end`; QuadTo `c1` and `end`; CubicTo `c1`, `c2`
// and `end`; ArcTo the radii, x-axis rotation (degrees), the two flags and `end`; Close has
// `end` = the start of its sub-path.
struct PathSegment {
  PathCommand command = PathCommand::MoveTo;
  Point c1;
  Point c2;
  Point end;
  double rx = 0;
  double ry = 0;
  double rotation = 0;
  bool largeArc = false;
  bool sweep = false;
  friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

using PathData = std::vector<PathSegment>;

// The segments of SVG path data, absolute. As SVG readers do, a malformed part ends the path:
// the segments before it are answered. Data not starting with a move-to answers nothing.
PathData parsePathData(std::string_view text);

// Path data text of the segments: absolute commands and numbers separated by single blanks,
// numbers written by formatCoordinate ("M 4 6 L 20 6 Z").
std::string formatPathData(const PathData& path);

// The same path with every elliptic arc replaced by cubic Bézier segments (at most a quarter
// turn each); the other segments are kept.
PathData arcsToCubics(const PathData& path);

// The image of the path under the map. Arcs stay arcs under maps that keep circles circles
// (uniform scale, turn, move); under any other map they are turned into cubic segments first.
PathData transformPath(const PathData& path, const Affine& map);

// A sub-path flattened into straight pieces.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};

// The sub-paths as polylines, curves cut into `piecesPerCurve` straight pieces each.
std::vector<Polyline> flattenPath(const PathData& path, int piecesPerCurve = 16);

// The box around the flattened path, or none for a path without points.
std::optional<Bounds> pathBounds(const PathData& path);

}  // namespace varno
