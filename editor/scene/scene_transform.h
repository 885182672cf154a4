#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/geometry_types.h"

namespace varno {

// A 2-D affine map in the form of an SVG transform matrix(a b c d e f):
// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;

  // The map that moves by (dx, dy).
  static Affine translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
  // The map that scales by (sx, sy) about the origin.
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // The map that turns by `degrees` (clockwise on screen, y pointing down) about the origin.
  static Affine rotation(double degrees);

  // The image of the point.
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // The image of a vector (no translation).
  Point applyVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // This map applied after `inner`: (this * inner)(p) = this(inner(p)).
  Affine operator*(const Affine& inner) const;
  // The inverse map, or none when the map squashes the plane onto a line or a point.
  std::optional<Affine> inverse() const;
  // The factor by which the map scales lengths on average: sqrt(|determinant|).
  double lengthScale() const;
  // True for the identity map.
  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }

  friend bool operator==(const Affine&, const Affine&) = default;
};

// The map of an SVG transform list ("translate(10 20) scale(0.5)", matrix, rotate with an
// optional centre, skewX, skewY); none when the text is malformed. Empty text is the identity.
std::optional<Affine> parseTransform(std::string_view text);

// "translate(x y) scale(s)" with numbers written by formatCoordinate: the transform that places
// a drawing of a grid at (x, y) at `s` times its size.
std::string translateScaleTransform(double x, double y, double s);

}  // namespace varno
