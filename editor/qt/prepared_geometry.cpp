/*
 * Converts scene path data and point lists into shapes that Qt can draw, and measures them.
 * toPainterPath handles general paths, while straightOutline offers a plain polyline for simple
 * ones and returns nothing for the rest, so a caller needs another way to draw those. lineEnds
 * finds the end points of a path and the directions there, which angleOf turns into degrees. The
 * functions keep no state between calls.
 */
#include "editor/qt/prepared_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace varno {

namespace {

bool nonZero(Point v) { return std::abs(v.x) > 1e-9 || std::abs(v.y) > 1e-9; }

// Appends a point to a polyline, first dropping the last point when it lies on the straight
// piece from the one before to the new point (it then adds nothing to the line).
void appendCorner(QPolygonF& points, QPointF p) {
  const qsizetype n = points.size();
  if (n >= 2) {
    const QPointF a = points[n - 2], b = points[n - 1];
    const QPointF ab = b - a, ap = p - a;
    const double cross = ab.x() * ap.y() - ab.y() * ap.x();
    const double dot = ab.x() * ap.x() + ab.y() * ap.y();
    const double lengths = ap.x() * ap.x() + ap.y() * ap.y();
    // The cross product is compared with the squared length, so the tolerance does not depend on
    // scale. With (0,0), (5,0) and new point (10,0), cross is 0 and dot is 50 out of 100, so (5,0)
    // goes. With new point (3,0), dot is 15 against 9, so the turning point (5,0) stays.
    if (std::abs(cross) <= 1e-9 * lengths && dot >= 0 && dot <= lengths) points.removeLast();
  }
  points.append(p);
}
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

std::vector<Point> parsePoints(std::string_view text) {
  std::vector<double> numbers;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p >= end) break;
    // from_chars does not accept a leading plus sign.
    if (*p == '+') ++p;
    double value = 0;
    auto [next, ec] = std::from_chars(p, end, value);
    // Reading stops at the first text that is not a number, and the numbers before it are kept.
    if (ec != std::errc() || next == p) break;
    numbers.push_back(value);
    p = next;
  }
  std::vector<Point> points;
  // A last number without a partner is dropped: "10,20 30" gives the single point (10,20).
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
  return points;
}

QPainterPath toPainterPath(const PathData& data) {
  QPainterPath path;
  // Qt's default is the odd-even rule, which would leave holes where parts of the same direction
  // overlap.
  path.setFillRule(Qt::WindingFill);
  for (const PathSegment& s : data) {
    switch (s.command) {
      case PathCommand::MoveTo:
        path.moveTo(s.end.x, s.end.y);
        break;
      case PathCommand::LineTo:
        path.lineTo(s.end.x, s.end.y);
        break;
      case PathCommand::QuadTo:
        path.quadTo(s.c1.x, s.c1.y, s.end.x, s.end.y);
        break;
      case PathCommand::CubicTo:
        path.cubicTo(s.c1.x, s.c1.y, s.c2.x, s.c2.y, s.end.x, s.end.y);
        break;
      case PathCommand::ArcTo:
        path.lineTo(s.end.x, s.end.y);
        break;  // arcs are turned into cubics first
      case PathCommand::Close:
        path.closeSubpath();
        break;
    }
  }
  return path;
}

std::optional<QPolygonF> straightOutline(const PathData& data, bool filled, bool& closed,
                                         SharpCorners* sharp) {
  constexpr int kPiecesPerCorner = 8;
  closed = false;
  if (data.empty() || data.front().command != PathCommand::MoveTo) return std::nullopt;
  bool curved = false;
  for (std::size_t i = 1; i < data.size(); ++i) {
    const PathCommand c = data[i].command;
    // Close is accepted only as the last segment; an earlier one, or a second MoveTo, falls
    // through to the rejection below.
    if (c == PathCommand::Close && i + 1 == data.size()) {
      closed = true;
    } else if (c == PathCommand::QuadTo) {
      curved = true;
    } else if (c != PathCommand::LineTo) {
      return std::nullopt;
    }
  }
  // What passes is either a closed outline of straight lines or an open, unfilled one that may
  // hold quadratic curves.
  if (closed ? curved : filled) return std::nullopt;
  QPolygonF points;
  points.reserve(static_cast<qsizetype>(data.size()) + (curved ? 64 : 0));
  Point current = data.front().end;
  points.append(QPointF(current.x, current.y));
  if (sharp) {
    sharp->points.clear();
    sharp->reach = 0;
    // Without curves `sharp` stays empty with reach 0, since the result already has the true
    // corners.
    if (curved) {
      sharp->points.reserve(static_cast<qsizetype>(data.size()) * 2);
      sharp->points.append(QPointF(current.x, current.y));
    }
  }
  for (std::size_t i = 1; i < data.size(); ++i) {
    const PathSegment& s = data[i];
    if (sharp && curved && (s.command == PathCommand::QuadTo || s.command == PathCommand::LineTo)) {
      if (s.command == PathCommand::QuadTo) {
        // The control point stands in for the rounded corner. For a line from (0,0) to (90,0), a
        // curve with control (100,0) to (100,10) and a line to (100,50), appendCorner removes both
        // curve ends, leaving (0,0), (100,0), (100,50), and reach is 10.
        appendCorner(sharp->points, QPointF(s.c1.x, s.c1.y));
        sharp->reach = std::max({sharp->reach, std::hypot(s.c1.x - current.x, s.c1.y - current.y),
                                 std::hypot(s.end.x - s.c1.x, s.end.y - s.c1.y)});
      }
      appendCorner(sharp->points, QPointF(s.end.x, s.end.y));
    }
    if (s.command == PathCommand::QuadTo) {
      // Starts at step 1 because the curve's first point is already in the list. In the example
      // above, step 4 has t = 0.5 and gives (97.5, 2.5).
      for (int step = 1; step <= kPiecesPerCorner; ++step) {
        const double t = static_cast<double>(step) / kPiecesPerCorner, u = 1 - t;
        points.append(QPointF(u * u * current.x + 2 * u * t * s.c1.x + t * t * s.end.x,
                              u * u * current.y + 2 * u * t * s.c1.y + t * t * s.end.y));
      }
    } else if (s.command == PathCommand::LineTo) {
      points.append(QPointF(s.end.x, s.end.y));
    }
    current = s.end;
  }
  return points;
}

// Shoelace formula, with the last point joined to the first. The absolute value makes the winding
// direction irrelevant: a 10 by 4 rectangle sums to 80 either way round and gives 40. An empty
// list gives 0.
double polygonArea(const QPolygonF& points) {
  double twice = 0;
  for (qsizetype i = 0, n = points.size(); i < n; ++i) {
    const QPointF& a = points[i];
    const QPointF& b = points[(i + 1) % n];
    twice += a.x() * b.y() - b.x() * a.y();
  }
  return std::abs(twice) / 2;
}

// The start comes from the first segment that has a direction and the end from the last one, so
// zero-length segments do not disturb either. Both directions point along the travel of the path
// and are not normalised.
LineEnds lineEnds(const PathData& data) {
  LineEnds ends;
  Point current;
  Point subpathStart;
  bool haveStart = false;
  for (const PathSegment& s : data) {
    if (s.command == PathCommand::MoveTo) {
      current = subpathStart = s.end;
      // Until a direction is found, both ends follow the latest MoveTo; a path without any length
      // keeps that point and stays invalid.
      if (!haveStart) ends.start = ends.end = s.end;
      continue;
    }
    const Point to = s.command == PathCommand::Close ? subpathStart : s.end;
    // The directions at the segment's ends come from its first and last distinct control points.
    Point controls[4];
    std::size_t count = 0;
    controls[count++] = current;
    if (s.command == PathCommand::QuadTo) controls[count++] = s.c1;
    if (s.command == PathCommand::CubicTo) {
      controls[count++] = s.c1;
      controls[count++] = s.c2;
    }
    controls[count++] = to;
    Point startDir, endDir;
    // A control point that coincides with the segment's start gives no direction, so the next one
    // is tried; the loop after it does the same backwards from the end.
    for (std::size_t i = 1; i < count && !nonZero(startDir); ++i) startDir = minus(controls[i], current);
    for (std::size_t i = count - 1; i-- > 0 && !nonZero(endDir);) endDir = minus(to, controls[i]);
    if (nonZero(startDir) && !haveStart) {
      ends.start = current;
      ends.startDirection = startDir;
      haveStart = true;
    }
    if (nonZero(endDir)) {
      ends.end = to;
      ends.endDirection = endDir;
    }
    current = to;
  }
  ends.valid = haveStart;
  return ends;
}

// Gives degrees from -180 to 180; (0,1) gives 90, which is a clockwise turn where y grows
// downwards.
double angleOf(Point direction) { return std::atan2(direction.y, direction.x) * 180 / std::numbers::pi; }

}  // namespace varno
