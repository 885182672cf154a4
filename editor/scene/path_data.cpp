/*
 * Reads SVG path text into a list of absolute segments, writes such a list back as text, and
 * transforms, flattens and measures it. When parsing, the reader supplies numbers and flags while
 * the builder resolves relative and shorthand commands against the current point, so the later
 * functions meet only six absolute segment kinds. Flattening first turns arcs into cubics, and
 * bounds are taken from the flattened points. A segment stores no start point: each function that
 * needs one carries the previous end along, so segment order matters and a close segment must hold
 * the start of its subpath as its end.
 */
#include "editor/scene/path_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/number_format.h"

namespace varno {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the tokens of path data: command letters, numbers and arc flags.
class PathReader {
 public:
  explicit PathReader(std::string_view text) : text_(text) {}

  void skipBlanks() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }
  // Moves past blanks before testing, so after a false result the next take() returns a non-blank
  // character.
  bool atEnd() {
    skipBlanks();
    return pos_ >= text_.size();
  }
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  // Does not check the end of the text; call it only after atEnd() has returned false.
  char take() { return text_[pos_++]; }

  // True when a number (after blanks and at most one comma) comes next.
  bool numberAhead() {
    // Looks ahead with a copy of the position, so nothing is consumed whatever the answer.
    std::size_t p = pos_;
    while (p < text_.size() && isBlank(text_[p])) ++p;
    if (p < text_.size() && text_[p] == ',') ++p;
    while (p < text_.size() && isBlank(text_[p])) ++p;
    if (p >= text_.size()) return false;
    const char c = text_[p];
    // Only the first character is tested. Text such as "-x" passes here and then fails in
    // number(), which is how the parser notices a malformed repeated set.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }

  // Reads the longest number at the position, so numbers may touch: "10-5" gives 10 and -5, and
  // "1.5.5" gives 1.5 and 0.5. On failure the position stays after the separator, before any sign.
  std::optional<double> number() {
    skipSeparator();
    const char* begin = text_.data() + pos_;
    const char* end = text_.data() + text_.size();
    bool plus = false;
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by hand.
    if (begin < end && *begin == '+') {
      plus = true;
      ++begin;
    }
    // Without this test "+-5" would be read as -5, because from_chars would accept the minus left
    // after the plus.
    if (begin < end && (*begin == '-' || *begin == '+') && plus) return std::nullopt;
    double value = 0;
    auto [next, ec] = std::from_chars(begin, end, value);
    // from_chars also understands "inf" and "nan"; the finite test keeps them out of the
    // coordinates.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    pos_ = static_cast<std::size_t>(next - text_.data());
    return value;
  }

  std::optional<Point> point() {
    auto x = number();
    if (!x) return std::nullopt;
    auto y = number();
    if (!y) return std::nullopt;
    return Point{*x, *y};
  }

  // An arc flag: a single "0" or "1", which needs no separator after it.
  std::optional<bool> flag() {
    skipSeparator();
    if (pos_ >= text_.size() || (text_[pos_] != '0' && text_[pos_] != '1')) return std::nullopt;
    // Consumes exactly one character, so in "0015" two flag() calls give false and false and
    // number() then reads 15.
    return text_[pos_++] == '1';
  }

 private:
  void skipSeparator() {
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    skipBlanks();
  }

  // A view, not a copy: the text must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
};

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point reflect(Point control, Point about) { return {2 * about.x - control.x, 2 * about.y - control.y}; }

// Reads one argument set of `command` (a path letter) and appends its segment; false when the
// arguments are malformed.
class PathBuilder {
 public:
  // Appends only after the whole argument set has been read, so a malformed set leaves the path,
  // the current point and the remembered control point as they were.
  bool step(PathReader& in, char command) {
    const bool relative = command >= 'a' && command <= 'z';
    // Absolute commands use a zero origin, which lets at() serve both letter cases.
    const Point origin = relative ? current_ : Point{};
    auto at = [&](Point p) { return add(origin, p); };
    PathSegment s;
    switch (command) {
      case 'M':
      case 'm': {
        auto p = in.point();
        if (!p) return false;
        s.command = PathCommand::MoveTo;
        s.end = at(*p);
        // Remembered for close(), which brings the current point back here.
        start_ = s.end;
        break;
      }
      case 'L':
      case 'l': {
        auto p = in.point();
        if (!p) return false;
        s.command = PathCommand::LineTo;
        s.end = at(*p);
        break;
      }
      case 'H':
      case 'h': {
        auto x = in.number();
        if (!x) return false;
        s.command = PathCommand::LineTo;
        // Only x is given; y stays that of the current point. The vertical case below mirrors
        // this.
        s.end = {relative ? current_.x + *x : *x, current_.y};
        break;
      }
      case 'V':
      case 'v': {
        auto y = in.number();
        if (!y) return false;
        s.command = PathCommand::LineTo;
        s.end = {current_.x, relative ? current_.y + *y : *y};
        break;
      }
      case 'C':
      case 'c':
      case 'S':
      case 's': {
        const bool smooth = command == 'S' || command == 's';
        std::optional<Point> c1;
        if (!smooth) c1 = in.point();
        auto c2 = in.point();
        auto p = c2 ? in.point() : std::nullopt;
        if ((!smooth && !c1) || !c2 || !p) return false;
        s.command = PathCommand::CubicTo;
        // The shorthand mirrors the previous cubic's second control point about the current point:
        // control (8, 2) and current (10, 0) give (12, -2). After any other kind of segment the
        // first control point is the current point itself.
        if (smooth)
          s.c1 = lastCommand_ == PathCommand::CubicTo ? reflect(lastControl_, current_) : current_;
        else
          s.c1 = at(*c1);
        s.c2 = at(*c2);
        s.end = at(*p);
        break;
      }
      case 'Q':
      case 'q':
      case 'T':
      case 't': {
        const bool smooth = command == 'T' || command == 't';
        std::optional<Point> c1;
        if (!smooth) c1 = in.point();
        auto p = (smooth || c1) ? in.point() : std::nullopt;
        if ((!smooth && !c1) || !p) return false;
        s.command = PathCommand::QuadTo;
        // Same rule as for cubics, but only a preceding quadratic counts. The mirrored point is
        // stored by push(), so a run of T commands keeps reflecting from one to the next.
        if (smooth)
          s.c1 = lastCommand_ == PathCommand::QuadTo ? reflect(lastControl_, current_) : current_;
        else
          s.c1 = at(*c1);
        s.end = at(*p);
        break;
      }
      case 'A':
      case 'a': {
        // Each value is read only if the one before it succeeded, so testing the final point
        // covers all of them.
        auto rx = in.number();
        auto ry = rx ? in.number() : std::nullopt;
        auto rotation = ry ? in.number() : std::nullopt;
        auto large = rotation ? in.flag() : std::nullopt;
        auto sweep = large ? in.flag() : std::nullopt;
        auto p = sweep ? in.point() : std::nullopt;
        if (!p) return false;
        s.command = PathCommand::ArcTo;
        s.rx = std::abs(*rx);
        s.ry = std::abs(*ry);
        s.rotation = *rotation;
        s.largeArc = *large;
        s.sweep = *sweep;
        s.end = at(*p);
        break;
      }
      default:
        return false;
    }
    push(s);
    return true;
  }

  void close() {
    PathSegment s;
    s.command = PathCommand::Close;
    // Storing the subpath start makes the next segment begin there, even when no move-to follows
    // the close.
    s.end = start_;
    push(s);
  }

  PathData take() { return std::move(out_); }

 private:
  void push(const PathSegment& s) {
    out_.push_back(s);
    lastCommand_ = s.command;
    // Keeps the control point nearest the segment's end, the one a following shorthand reflects.
    // For lines, arcs and closes the value is not used, since step() checks lastCommand_ first.
    lastControl_ = s.command == PathCommand::CubicTo ? s.c2 : s.c1;
    current_ = s.end;
  }

  PathData out_;
  Point current_;
  Point start_;
  PathCommand lastCommand_ = PathCommand::MoveTo;
  Point lastControl_;
};

bool isPathCommandLetter(char c) {
  switch (c) {
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'H':
    case 'h':
    case 'V':
    case 'v':
    case 'C':
    case 'c':
    case 'S':
    case 's':
    case 'Q':
    case 'q':
    case 'T':
    case 't':
    case 'A':
    case 'a':
    case 'Z':
    case 'z':
      return true;
    default:
      return false;
  }
}

void appendPoint(std::string& out, Point p) {
  out.push_back(' ');
  out += formatCoordinate(p.x);
  out.push_back(' ');
  out += formatCoordinate(p.y);
}

// Signed angle from u to v, between -pi and pi, from their cross and dot products: (1, 0) to (0,
// 1) gives pi/2.
double vectorAngle(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Appends the cubic segments of one elliptic arc from `from` (SVG's endpoint parameterisation).
void appendArcAsCubics(PathData& out, Point from, const PathSegment& arc) {
  const Point to = arc.end;
  // An arc that ends where it starts draws nothing, so no segment is added.
  if (from == to) return;
  double rx = std::abs(arc.rx);
  double ry = std::abs(arc.ry);
  // With a zero radius the arc is a straight line; this also keeps the divisions below away from
  // zero.
  if (rx == 0 || ry == 0) {
    PathSegment line;
    line.command = PathCommand::LineTo;
    line.end = to;
    out.push_back(line);
    return;
  }
  const double phi = arc.rotation * std::numbers::pi / 180.0;
  const double cosPhi = std::cos(phi);
  const double sinPhi = std::sin(phi);
  // Half the chord, next turned into the ellipse's own axes, where the chord's midpoint is the
  // origin.
  const double dx2 = (from.x - to.x) / 2;
  const double dy2 = (from.y - to.y) / 2;
  const double x1p = cosPhi * dx2 + sinPhi * dy2;
  const double y1p = -sinPhi * dx2 + cosPhi * dy2;
  // Above 1 the ellipse is too small to reach both ends, and both radii grow by the same factor
  // until it just fits. A chord of 10 with radii 3 gives 25/9, so the radii become 5.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After the radii have grown the numerator should be zero, but rounding can make it slightly
  // negative; the clamp keeps the square root from giving NaN.
  double coefficient = denominator == 0 ? 0 : std::sqrt(std::max(0.0, numerator / denominator));
  // Two ellipses of this size pass through both ends; the two flags together choose the centre.
  if (arc.largeArc == arc.sweep) coefficient = -coefficient;
  const double cxp = coefficient * rx * y1p / ry;
  const double cyp = -coefficient * ry * x1p / rx;
  const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;
  const double theta1 = vectorAngle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double delta = vectorAngle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // The angle found is the shorter way round. A full turn is added or taken off when its sign
  // disagrees with the sweep flag: with sweep set, -pi/2 becomes 3*pi/2.
  if (!arc.sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (arc.sweep && delta < 0) delta += 2 * std::numbers::pi;

  // Each cubic covers at most a quarter turn. The small subtraction keeps rounding from adding a
  // piece, so a half circle gives two, not three.
  const int pieces =
      std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = delta / pieces;
  // Control distance as a fraction of the tangent, about 0.5523 for a quarter turn. It takes the
  // sign of the step, so arcs running the other way need no separate case.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto pointAt = [&](double t) {
    const double ex = rx * std::cos(t);
    const double ey = ry * std::sin(t);
    return Point{cx + cosPhi * ex - sinPhi * ey, cy + sinPhi * ex + cosPhi * ey};
  };
  auto tangentAt = [&](double t) {
    const double ex = -rx * std::sin(t);
    const double ey = ry * std::cos(t);
    return Point{cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey};
  };
  for (int i = 0; i < pieces; ++i) {
    const double t1 = theta1 + step * i;
    const double t2 = t1 + step;
    const Point p1 = pointAt(t1);
    const Point d1 = tangentAt(t1);
    const Point d2 = tangentAt(t2);
    PathSegment cubic;
    cubic.command = PathCommand::CubicTo;
    // The last piece ends on the given point rather than a computed one, so the next segment joins
    // without a gap.
    cubic.end = i + 1 == pieces ? to : pointAt(t2);
    cubic.c1 = {p1.x + k * d1.x, p1.y + k * d1.y};
    cubic.c2 = {cubic.end.x - k * d2.x, cubic.end.y - k * d2.y};
    out.push_back(cubic);
  }
}

// True for maps that only turn, scale evenly and move. A scale of 2 by 1 fails, and so does a
// mirroring, which would reverse an arc's sweep.
bool keepsCircles(const Affine& m) {
  constexpr double eps = 1e-9;
  return std::abs(m.a - m.d) < eps && std::abs(m.b + m.c) < eps;
}

}  // namespace

// Stops at the first error and returns the segments read before it: "M 0 0 L 10 10 L x" gives the
// move and one line.
PathData parsePathData(std::string_view text) {
  PathReader in(text);
  PathBuilder builder;
  bool first = true;
  while (!in.atEnd()) {
    const char command = in.take();
    if (!isPathCommandLetter(command)) break;
    // A path must open with a move-to; otherwise the result is empty.
    if (first && command != 'M' && command != 'm') return {};
    first = false;
    // Close takes no arguments, so a number after it is met as a command on the next round and
    // ends the parsing.
    if (command == 'Z' || command == 'z') {
      builder.close();
      continue;
    }
    if (!builder.step(in, command)) break;
    // Further argument sets repeat the command; after a move-to they are line-to.
    char repeated = command == 'M' ? 'L' : command == 'm' ? 'l' : command;
    bool malformed = false;
    // In "L 1 1 2 2 3" the third set lacks its y, so parsing ends with two lines kept.
    while (in.numberAhead()) {
      if (!builder.step(in, repeated)) {
        malformed = true;
        break;
      }
    }
    if (malformed) break;
  }
  return builder.take();
}

// Writes absolute commands only, one letter per segment, so relative or shorthand input comes out
// in its resolved form.
std::string formatPathData(const PathData& path) {
  std::string out;
  for (const PathSegment& s : path) {
    if (!out.empty()) out.push_back(' ');
    switch (s.command) {
      case PathCommand::MoveTo:
        out += 'M';
        appendPoint(out, s.end);
        break;
      case PathCommand::LineTo:
        out += 'L';
        appendPoint(out, s.end);
        break;
      case PathCommand::QuadTo:
        out += 'Q';
        appendPoint(out, s.c1);
        appendPoint(out, s.end);
        break;
      case PathCommand::CubicTo:
        out += 'C';
        appendPoint(out, s.c1);
        appendPoint(out, s.c2);
        appendPoint(out, s.end);
        break;
      case PathCommand::ArcTo:
        out += 'A';
        // The radii are not a point, but they are written the same way, as two numbers.
        appendPoint(out, {s.rx, s.ry});
        out += ' ' + formatCoordinate(s.rotation);
        out += s.largeArc ? " 1" : " 0";
        out += s.sweep ? " 1" : " 0";
        appendPoint(out, s.end);
        break;
      case PathCommand::Close:
        out += 'Z';
        break;
    }
  }
  return out;
}

PathData arcsToCubics(const PathData& path) {
  PathData out;
  out.reserve(path.size());
  Point current;
  for (const PathSegment& s : path) {
    if (s.command == PathCommand::ArcTo)
      appendArcAsCubics(out, current, s);
    else
      out.push_back(s);
    // An arc after a close starts from the close's stored end, which is why that must be the
    // subpath start.
    current = s.end;
  }
  return out;
}

// Arcs survive only when the map keeps circles round; otherwise they become cubics first, whose
// points can be mapped one by one.
PathData transformPath(const PathData& path, const Affine& map) {
  const bool similar = keepsCircles(map);
  PathData out = similar ? path : arcsToCubics(path);
  // Length and direction of the mapped x axis: a = 0, b = 2, c = -2, d = 0 gives scale 2 and turn
  // 90 degrees. Both are applied only to arcs, which remain only under maps that keep circles.
  const double scale = std::hypot(map.a, map.b);
  const double turn = std::atan2(map.b, map.a) * 180.0 / std::numbers::pi;
  for (PathSegment& s : out) {
    s.c1 = map.apply(s.c1);
    s.c2 = map.apply(s.c2);
    s.end = map.apply(s.end);
    if (s.command == PathCommand::ArcTo) {
      s.rx *= scale;
      s.ry *= scale;
      s.rotation += turn;
    }
  }
  return out;
}

// Gives one polyline per subpath. Every curve, including each cubic made from an arc, becomes the
// same number of straight pieces, at least one.
std::vector<Polyline> flattenPath(const PathData& source, int piecesPerCurve) {
  const PathData path = arcsToCubics(source);
  const int pieces = std::max(1, piecesPerCurve);
  std::vector<Polyline> lines;
  Point current;
  Point start;
  // Drawing straight after a close, or with no move-to at all, starts a new polyline at the
  // current point.
  auto open = [&]() -> Polyline& {
    if (lines.empty() || lines.back().closed) lines.push_back(Polyline{{current}, false});
    return lines.back();
  };
  for (const PathSegment& s : path) {
    switch (s.command) {
      case PathCommand::MoveTo:
        lines.push_back(Polyline{{s.end}, false});
        start = s.end;
        break;
      case PathCommand::LineTo:
        open().points.push_back(s.end);
        break;
      case PathCommand::QuadTo: {
        Polyline& line = open();
        // Starts at 1 because the curve's first point is already in the line. With two pieces, a
        // curve from (0, 0) by control (5, 10) to (10, 0) adds (5, 5) and (10, 0).
        for (int i = 1; i <= pieces; ++i) {
          const double t = static_cast<double>(i) / pieces;
          const double u = 1 - t;
          line.points.push_back({u * u * current.x + 2 * u * t * s.c1.x + t * t * s.end.x,
                                 u * u * current.y + 2 * u * t * s.c1.y + t * t * s.end.y});
        }
        break;
      }
      case PathCommand::CubicTo: {
        Polyline& line = open();
        for (int i = 1; i <= pieces; ++i) {
          const double t = static_cast<double>(i) / pieces;
          const double u = 1 - t;
          const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
          line.points.push_back({w0 * current.x + w1 * s.c1.x + w2 * s.c2.x + w3 * s.end.x,
                                 w0 * current.y + w1 * s.c1.y + w2 * s.c2.y + w3 * s.end.y});
        }
        break;
      }
      case PathCommand::ArcTo:
        break;  // already turned into cubics
      case PathCommand::Close:
        // Closing sets the flag and does not repeat the first point.
        if (!lines.empty() && !lines.back().closed) lines.back().closed = true;
        break;
    }
    current = s.command == PathCommand::Close ? start : s.end;
  }
  return lines;
}

// Measures the flattened points, so control points do not widen the box. A path without points
// gives none, and a lone move-to gives a box of zero size.
std::optional<Bounds> pathBounds(const PathData& path) {
  std::optional<Bounds> box;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const Polyline& line : flattenPath(path)) {
    for (Point p : line.points) {
      // The first point seeds all four limits; starting from zero would pull the origin into every
      // box.
      if (!box) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        box = Bounds{};
      }
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  }
  if (box) *box = Bounds{minX, minY, maxX - minX, maxY - minY};
  return box;
}

}  // namespace varno
