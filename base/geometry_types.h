#pragma once

#include <vector>

namespace varno {

// A point in diagram units (x to the right, y downward).
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// An axis-aligned rectangle in diagram units; (x, y) is the top-left corner.
struct Bounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  double centerX() const { return x + width / 2; }
  double centerY() const { return y + height / 2; }
  Point center() const { return {centerX(), centerY()}; }
  // Width times height, negative dimensions counting as zero.
  double area() const { return (width > 0 ? width : 0) * (height > 0 ? height : 0); }
  // True when the point lies inside or on the border.
  bool contains(Point p) const { return p.x >= x && p.x <= right() && p.y >= y && p.y <= bottom(); }
  // True when all four edges of `inner` lie inside or on these bounds.
  bool containsFully(const Bounds& inner) const {
    return inner.x >= x && inner.right() <= right() && inner.y >= y && inner.bottom() <= bottom();
  }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

using Waypoints = std::vector<Point>;

}  // namespace varno
