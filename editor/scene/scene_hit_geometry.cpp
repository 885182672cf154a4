/*
 * Decides whether a point touches a drawn node, working in the coordinates of the node's own
 * attributes. HitPaint::under carries paint down from parent to child, and its fill and stroke
 * answers tell hitsPrimitive which tests to run. Shapes are generally reduced to polylines, tested
 * by distance for the stroke and by winding number for the fill, while circles are solved directly
 * and text and images by their box. localHitBounds gives a box without the stroke, and
 * nestedViewport the map of an inner viewport.
 */
#include "editor/scene/scene_hit_geometry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "editor/scene/path_data.h"

namespace varno {

namespace {

// The fallback also covers a present attribute that does not read as a plain number, such as
// "50%".
double number(const SceneNode& node, std::string_view name, double fallback = 0) {
  return node.numberAttribute(name).value_or(fallback);
}

// The numbers of a list attribute ("points", "viewBox", a list-valued "x").
std::vector<double> numberList(std::string_view text) {
  std::vector<double> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r') {
      ++pos;
      continue;
    }
    // from_chars takes no plus sign. If the plus ends the text, the empty range that remains fails
    // to parse and ends the loop.
    if (c == '+') ++pos;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    // The numbers read before the first unreadable part are kept: "1 2 x 3" gives 1 and 2.
    if (ec != std::errc() || !std::isfinite(value)) break;
    out.push_back(value);
    // Reading goes on right behind the number, so separators are optional where a sign makes the
    // break clear: "10-5" gives 10 and -5.
    pos = static_cast<std::size_t>(end - text.data());
  }
  return out;
}

// The first number of an attribute that may hold a list (the x and y of text).
double firstNumber(const SceneNode& node, std::string_view name) {
  const SceneAttribute* a = node.findAttribute(name);
  if (!a) return 0;
  if (a->number) return *a->number;
  // numberAttribute would answer none for a list such as "10 20 30", so the text is read as a list
  // and its first number, 10, is taken.
  const auto list = numberList(a->text);
  return list.empty() ? 0 : list.front();
}

bool painted(const std::optional<std::string>& paint) { return paint && !paint->empty() && *paint != "none"; }

double distanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  // `t` is where the point projects onto the segment, 0 at a and 1 at b. A segment of no length
  // uses 0, which avoids the division and measures the distance to a.
  double t = lengthSquared == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
  // Clamping makes the ends round. For the segment (0, 0) to (10, 0), the point (5, 3) has t 0.5
  // and distance 3; the point (13, 4) has t 1.3, cut to 1, and distance 5.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool nearLines(Point p, const std::vector<Polyline>& lines, double tolerance) {
  for (const Polyline& line : lines) {
    const auto& pts = line.points;
    // A sub-path of one point has no piece to measure, so it is treated as a dot.
    if (pts.size() == 1 && std::hypot(p.x - pts[0].x, p.y - pts[0].y) <= tolerance) return true;
    for (std::size_t i = 1; i < pts.size(); ++i)
      if (distanceToSegment(p, pts[i - 1], pts[i]) <= tolerance) return true;
    // The closing piece is not in the list of points. With two points it would only retrace the
    // piece already tested.
    if (line.closed && pts.size() > 2 && distanceToSegment(p, pts.back(), pts.front()) <= tolerance)
      return true;
  }
  return false;
}

// Non-zero winding of the sub-paths (each closed for filling) around the point.
bool insideLines(Point p, const std::vector<Polyline>& lines) {
  int winding = 0;
  for (const Polyline& line : lines) {
    const auto& pts = line.points;
    // Fewer than three points enclose no area.
    if (pts.size() < 3) continue;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point a = pts[i];
      // The remainder joins the last point to the first, whatever the `closed` flag says.
      const Point b = pts[(i + 1) % pts.size()];
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      // An edge counts if it starts at or above the point's height in the drawing and ends
      // strictly below it, or the reverse, so a corner exactly at that height is not counted
      // twice. In the square (0, 0), (10, 0), (10, 10), (0, 10) with point (5, 5), the right edge
      // has cross 50 and adds 1; the left edge also has cross 50 but runs the other way and
      // changes nothing, leaving 1.
      if (a.y <= p.y) {
        if (b.y > p.y && cross > 0) ++winding;
      } else if (b.y <= p.y && cross < 0) {
        --winding;
      }
    }
  }
  // The sum runs over all sub-paths: an inner ring running against the outer one cancels it and
  // makes a hole, one running the same way does not.
  return winding != 0;
}

Polyline ellipseLine(Point c, double rx, double ry) {
  constexpr int kPieces = 64;
  Polyline line;
  line.closed = true;
  line.points.reserve(kPieces);
  // The starting point is not repeated at the end; `closed` supplies the last piece.
  for (int i = 0; i < kPieces; ++i) {
    const double t = 2 * std::numbers::pi * i / kPieces;
    line.points.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
  }
  return line;
}

// The outline of a rectangle whose corners are rounded with radii (rx, ry).
Polyline roundedRectLine(double x, double y, double w, double h, double rx, double ry) {
  Polyline line;
  line.closed = true;
  // If either radius is 0 the corners are sharp, and four points are enough.
  if (rx <= 0 || ry <= 0) {
    line.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    return line;
  }
  constexpr int kPieces = 8;
  // The centres run from top right by way of bottom right and bottom left to top left, matching
  // the start angles below with y pointing down. The radii may not exceed half the sides, or
  // neighbouring corners would overlap; rectRadii sees to that.
  const std::array<Point, 4> centres{
      {{x + w - rx, y + ry}, {x + w - rx, y + h - ry}, {x + rx, y + h - ry}, {x + rx, y + ry}}};
  for (int corner = 0; corner < 4; ++corner) {
    const double from = (corner - 1) * std::numbers::pi / 2;  // -90°, 0°, 90°, 180°
    // Both ends of each quarter turn are included, 9 points per corner, so the straight sides
    // arise between the last point of one corner and the first of the next.
    for (int i = 0; i <= kPieces; ++i) {
      const double t = from + (std::numbers::pi / 2) * i / kPieces;
      line.points.push_back({centres[corner].x + rx * std::cos(t), centres[corner].y + ry * std::sin(t)});
    }
  }
  return line;
}

std::vector<Point> pairs(const std::vector<double>& values) {
  std::vector<Point> out;
  out.reserve(values.size() / 2);
  // An odd number at the end is dropped: five values give two points. Writing the test as i + 1
  // also keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) out.push_back({values[i], values[i + 1]});
  return out;
}

bool boxNear(const Bounds& box, Point p, double tolerance) {
  return p.x >= box.x - tolerance && p.x <= box.right() + tolerance && p.y >= box.y - tolerance &&
         p.y <= box.bottom() + tolerance;
}

std::optional<Bounds> boxAround(const std::vector<Point>& points) {
  if (points.empty()) return std::nullopt;
  double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
  for (Point p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // A single point or a straight horizontal or vertical line gives a box of zero width or height,
  // not none.
  return Bounds{minX, minY, maxX - minX, maxY - minY};
}

// A box around every point of a path, control points included (curves stay inside it); paths
// with arcs are measured by flattening.
std::optional<Bounds> pathBox(const PathData& path) {
  std::vector<Point> points;
  points.reserve(path.size() * 2);
  for (const PathSegment& s : path) {
    // The end and radii of an arc do not bound it directly, so one arc sends the whole path to
    // pathBounds.
    if (s.command == PathCommand::ArcTo) return pathBounds(path);
    // The box can be larger than the curve: from (0, 0) by control point (10, 20) to (20, 0) it is
    // 20 high, though the curve only reaches 10.
    if (s.command == PathCommand::QuadTo || s.command == PathCommand::CubicTo) points.push_back(s.c1);
    if (s.command == PathCommand::CubicTo) points.push_back(s.c2);
    points.push_back(s.end);
  }
  return boxAround(points);
}

std::size_t codePoints(std::string_view text) {
  // UTF-8 continuation bytes are left out, so a letter of several bytes counts once.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::optional<Bounds> textBox(const SceneNode& node, const HitPaint& paint) {
  if (node.text.empty()) return std::nullopt;
  const double size = paint.fontSize;
  const double x = firstNumber(node, "x");
  const double y = firstNumber(node, "y");
  // The width is an estimate of 0.56 of the font size per character, with no font measured. Four
  // characters at size 10 are 22.4 wide; anchored in the middle at x 100, the box starts at 88.8.
  const double width = static_cast<double>(codePoints(node.text)) * 0.56 * size;
  const double left = paint.textAnchor == TextAnchor::Middle ? x - width / 2
                      : paint.textAnchor == TextAnchor::End  ? x - width
                                                             : x;
  const bool centred = paint.dominantBaseline == DominantBaseline::Middle ||
                       paint.dominantBaseline == DominantBaseline::Central;
  // Otherwise y is taken as the baseline, with 0.8 of the size above it and 0.2 below. At size 10
  // and y 50 the box runs from 42 to 52, or from 45 to 55 when centred.
  const double top = centred ? y - size / 2 : y - 0.8 * size;
  return Bounds{left, top, width, size};
}

struct Radii {
  double rx = 0;
  double ry = 0;
};

// The corner radii of a rect: a missing one takes the other's value; both are clamped to half
// the side.
Radii rectRadii(const SceneNode& node, double w, double h) {
  auto rx = node.numberAttribute("rx");
  auto ry = node.numberAttribute("ry");
  // If both are missing both stay empty and become 0 below.
  if (!rx) rx = ry;
  if (!ry) ry = rx;
  // With w 100, h 20 and only rx 15 given, ry is first 15 and then cut to 10, while rx stays 15.
  // The sides must not be negative, since clamp needs its lower limit at or below its upper one;
  // hitsPrimitive checks this beforehand.
  return {std::clamp(rx.value_or(0), 0.0, w / 2), std::clamp(ry.value_or(0), 0.0, h / 2)};
}

}  // namespace

HitTagKind hitTagKind(std::string_view tag) {
  // The first letter picks the candidates, so a tag is compared with at most three names. An empty
  // tag falls to the default.
  switch (tag.empty() ? '\0' : tag.front()) {
    case 'g':
      return tag == "g" ? HitTagKind::Container : HitTagKind::Skipped;
    case 'a':
      return tag == "a" ? HitTagKind::Container : HitTagKind::Skipped;
    case 's':
      return tag == "svg" ? HitTagKind::Container : HitTagKind::Skipped;
    case 'r':
      return tag == "rect" ? HitTagKind::Shape : HitTagKind::Skipped;
    case 'c':
      return tag == "circle" ? HitTagKind::Shape : HitTagKind::Skipped;
    case 'e':
      return tag == "ellipse" ? HitTagKind::Shape : HitTagKind::Skipped;
    case 'l':
      return tag == "line" ? HitTagKind::Shape : HitTagKind::Skipped;
    case 'p':
      return tag == "path" || tag == "polygon" || tag == "polyline" ? HitTagKind::Shape : HitTagKind::Skipped;
    case 't':
      return tag == "text" || tag == "tspan" ? HitTagKind::Shape : HitTagKind::Skipped;
    case 'i':
      return tag == "image" ? HitTagKind::Shape : HitTagKind::Skipped;
    default:
      return HitTagKind::Skipped;
  }
}

HitPaint HitPaint::under(const Paint& own) const {
  // Starts from the surrounding paint; a value the node does not set itself stays inherited.
  HitPaint out = *this;
  if (own.pointerEvents) out.events = *own.pointerEvents;
  // An own fill of "none" switches the inherited fill off, whereas an absent fill leaves it alone.
  if (own.fill) out.fillPainted = painted(own.fill);
  if (own.stroke) out.strokePainted = painted(own.stroke);
  if (own.strokeWidth) out.strokeWidth = *own.strokeWidth;
  if (own.fontSize) out.fontSize = *own.fontSize;
  if (own.textAnchor) out.textAnchor = *own.textAnchor;
  // These last two are not inherited: they come from the node's own paint alone, whatever
  // surrounds it.
  out.nonScalingStroke = own.nonScalingStroke;
  out.dominantBaseline = own.dominantBaseline.value_or(DominantBaseline::Auto);
  return out;
}

bool HitPaint::fillCounts() const {
  // All and Fill count even where nothing is painted; Painted needs a visible fill.
  return events == PointerEvents::All || events == PointerEvents::Fill ||
         (events == PointerEvents::Painted && fillPainted);
}

bool HitPaint::strokeCounts() const {
  // A width of 0 or less rules the stroke out under every event setting.
  return strokeWidth > 0 && (events == PointerEvents::All || events == PointerEvents::Stroke ||
                             (events == PointerEvents::Painted && strokePainted));
}

Affine nestedViewport(const SceneNode& node) {
  const Affine place = Affine::translation(number(node, "x"), number(node, "y"));
  const std::string* viewBox = node.textAttribute("viewBox");
  if (!viewBox) return place;
  const auto box = numberList(*viewBox);
  // A view box that is not four numbers, or has no area, leaves just the move to x and y; this
  // check also guards the divisions below.
  if (box.size() != 4 || box[2] <= 0 || box[3] <= 0) return place;
  const double width = number(node, "width", box[2]);
  const double height = number(node, "height", box[3]);
  // The smaller ratio fits the whole box in without distortion, and the room left over is split
  // evenly. A box of 100 by 50 in a 200 by 200 viewport gets scale 2, dx 0 and dy 50.
  const double scale = std::min(width / box[2], height / box[3]);
  const double dx = (width - box[2] * scale) / 2;
  const double dy = (height - box[3] * scale) / 2;
  // The product works from the right: the box origin goes to zero, then come the scale, the
  // centring and the placing.
  return place * Affine::translation(dx, dy) * Affine::scaling(scale, scale) *
         Affine::translation(-box[0], -box[1]);
}

std::optional<Bounds> localHitBounds(const SceneNode& node, const HitPaint& paint) {
  const std::string& tag = node.tag;
  // Text alone needs the paint here, for its font size, anchor and baseline.
  if (tag == "text" || tag == "tspan") return textBox(node, paint);
  if (tag == "rect" || tag == "image") {
    const Bounds box{number(node, "x"), number(node, "y"), number(node, "width"), number(node, "height")};
    if (box.width <= 0 || box.height <= 0) return std::nullopt;
    return box;
  }
  if (tag == "circle" || tag == "ellipse") {
    const Point c{number(node, "cx"), number(node, "cy")};
    const double rx = tag == "circle" ? number(node, "r") : number(node, "rx");
    const double ry = tag == "circle" ? rx : number(node, "ry");
    if (rx <= 0 || ry <= 0) return std::nullopt;
    return Bounds{c.x - rx, c.y - ry, 2 * rx, 2 * ry};
  }
  if (tag == "line") {
    return boxAround({{number(node, "x1"), number(node, "y1")}, {number(node, "x2"), number(node, "y2")}});
  }
  if (tag == "polygon" || tag == "polyline") {
    const std::string* points = node.textAttribute("points");
    return points ? boxAround(pairs(numberList(*points))) : std::nullopt;
  }
  if (tag == "path") {
    const std::string* d = node.textAttribute("d");
    return d ? pathBox(parsePathData(*d)) : std::nullopt;
  }
  return std::nullopt;
}

bool hitsPrimitive(const SceneNode& node, const HitPaint& paint, Point p, double strokeTolerance) {
  const bool fillCounts = paint.fillCounts();
  const bool strokeCounts = paint.strokeCounts();
  if (!fillCounts && !strokeCounts) return false;
  // The reach of the stroke comes wholly from the caller's tolerance; strokeWidth only decides
  // whether the stroke counts. Without a stroke the early box tests get no margin.
  const double tolerance = strokeCounts ? strokeTolerance : 0;
  const std::string& tag = node.tag;

  if (tag == "text" || tag == "tspan" || tag == "image") {
    // Text and images are hit anywhere in their box, whether it was the fill or the stroke that
    // counted.
    auto box = localHitBounds(node, paint);
    return box && box->contains(p);
  }
  std::vector<Polyline> lines;
  bool fillable = true;
  if (tag == "rect") {
    const double x = number(node, "x"), y = number(node, "y");
    const double w = number(node, "width"), h = number(node, "height");
    // The box test turns away far points before any outline is built.
    if (w <= 0 || h <= 0 || !boxNear({x, y, w, h}, p, tolerance)) return false;
    const Radii radii = rectRadii(node, w, h);
    lines.push_back(roundedRectLine(x, y, w, h, radii.rx, radii.ry));
  } else if (tag == "circle" || tag == "ellipse") {
    const Point c{number(node, "cx"), number(node, "cy")};
    const double rx = tag == "circle" ? number(node, "r") : number(node, "rx");
    const double ry = tag == "circle" ? rx : number(node, "ry");
    if (rx <= 0 || ry <= 0 || !boxNear({c.x - rx, c.y - ry, 2 * rx, 2 * ry}, p, tolerance)) return false;
    if (rx == ry) {  // a circle needs no outline of pieces
      const double distance = std::hypot(p.x - c.x, p.y - c.y);
      // With radius 10 and tolerance 2, a point at distance 11.5 hits only by the stroke and one
      // at distance 7 only by the fill.
      return (strokeCounts && std::abs(distance - rx) <= tolerance) || (fillCounts && distance <= rx);
    }
    lines.push_back(ellipseLine(c, rx, ry));
  } else if (tag == "line") {
    fillable = false;
    lines.push_back(Polyline{
        {{number(node, "x1"), number(node, "y1")}, {number(node, "x2"), number(node, "y2")}}, false});
  } else if (tag == "polygon" || tag == "polyline") {
    const std::string* points = node.textAttribute("points");
    if (!points) return false;
    // The flag matters to the stroke alone: a polyline lacks the closing piece there, but both are
    // closed for filling.
    Polyline line{pairs(numberList(*points)), tag == "polygon"};
    if (line.points.empty()) return false;
    lines.push_back(std::move(line));
  } else if (tag == "path") {
    const std::string* d = node.textAttribute("d");
    if (!d) return false;
    const PathData path = parsePathData(*d);
    if (path.empty()) return false;
    lines = flattenPath(path);
  } else {
    return false;
  }
  // The stroke is tested first because it may reach outside the filled area, where the winding
  // test would say no.
  if (strokeCounts && nearLines(p, lines, tolerance)) return true;
  return fillCounts && fillable && insideLines(p, lines);
}

}  // namespace varno
