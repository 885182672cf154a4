// The diagram markers of the icon library and the helpers that write icon tables.

#include <charconv>
#include <stdexcept>

#include "base/number_format.h"
#include "editor/render/icon_glyphs.h"
#include "editor/scene/path_data.h"

namespace varno::icon_data {

namespace {

// The numeric helpers below write their attributes through this one function, so a scaled shape
// gets its numbers formatted in the same way as one written directly in a table.
SceneAttribute number(std::string_view name, double value) {
  return {std::string(name), formatCoordinate(value)};
}

// Numbers are read with from_chars: the icon tables may be built after the platform has set a
// locale whose decimal separator is not ".".
double parseNumber(std::string_view text, std::size_t* used = nullptr) {
  // Reads one number from the start of the text and ignores what follows it. With `used` the
  // caller learns how far to advance: "12,3.5" gives 12 and a count of 2.
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Covers text that does not begin with a number, including empty text, and values out of range
  // for a double. from_chars skips no leading blanks and takes no leading "+", so callers must
  // step over separators first.
  if (ec != std::errc()) throw std::logic_error("malformed number in the icon table");
  if (used) *used = static_cast<std::size_t>(end - text.data());
  return value;
}

// Takes the stored number if the attribute has one and otherwise parses its text. An absent
// attribute reads as 0, which scaledAbout relies on for "rx", because rect leaves that out for
// square corners. The name must match the one the helper wrote, since a wrong one also gives 0.
double read(const IconPrimitive& p, std::string_view name) {
  for (const SceneAttribute& a : p.geometry)
    if (a.name == name) return a.number ? *a.number : parseNumber(a.text);
  return 0;
}

// The counterpart of read for "d" and "points", which are not single numbers. An absent attribute
// gives an empty string.
std::string text(const IconPrimitive& p, std::string_view name) {
  for (const SceneAttribute& a : p.geometry)
    if (a.name == name) return a.value();
  return {};
}

// Flattens the list into plain numbers, then pairs them up as x and y. With factor 0.55 about (12,
// 12), "12,8 16,11" becomes the points (12, 9.8) and (14.2, 11.45).
std::string scalePoints(const std::string& points, double factor, Point centre) {
  std::vector<Point> out;
  std::vector<double> values;
  std::size_t pos = 0;
  while (pos < points.size()) {
    // Blanks and commas count alike, so it is position alone that tells x from y. Any other
    // character that cannot start a number makes parseNumber throw.
    if (points[pos] == ' ' || points[pos] == ',') {
      ++pos;
      continue;
    }
    std::size_t used = 0;
    values.push_back(parseNumber(std::string_view(points).substr(pos), &used));
    // A successful parse uses at least one character, so the loop always moves forward.
    pos += used;
  }
  // Testing i + 1 keeps the second read in range and also works for an empty list, where size() -
  // 1 would wrap round. A last value without a partner is left out.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2)
    out.push_back(
        {centre.x + (values[i] - centre.x) * factor, centre.y + (values[i + 1] - centre.y) * factor});
  return formatPoints(out);
}

}  // namespace

// The text is copied, so the view need only last for the call. It is not parsed here; that happens
// when scaledAbout transforms the path.
IconPrimitive path(IconRole role, std::string_view d, bool heavy) {
  return {IconShape::Path, role, {{"d", std::string(d)}}, heavy};
}

IconPrimitive rect(IconRole role, double x, double y, double width, double height, double radius) {
  IconPrimitive p{IconShape::Rect,
                  role,
                  {number("x", x), number("y", y), number("width", width), number("height", height)}};
  // Zero or less means square corners and writes no attribute.
  if (radius > 0) p.geometry.push_back(number("rx", radius));
  return p;
}

IconPrimitive circle(IconRole role, double cx, double cy, double r, bool heavy) {
  return {IconShape::Circle, role, {number("cx", cx), number("cy", cy), number("r", r)}, heavy};
}

IconPrimitive ellipse(IconRole role, double cx, double cy, double rx, double ry) {
  return {IconShape::Ellipse, role, {number("cx", cx), number("cy", cy), number("rx", rx), number("ry", ry)}};
}

IconPrimitive polygon(IconRole role, std::string_view points) {
  return {IconShape::Polygon, role, {{"points", std::string(points)}}};
}

// Rebuilds each primitive through the helpers above and leaves the input untouched. Paths go
// through the matrix and the other shapes through the two lambdas; both must describe the same
// mapping, or the parts of a mixed icon would drift apart.
Icon scaledAbout(const Icon& icon, double factor, Point centre) {
  // Applied from right to left: move the centre to the origin, scale, move back.
  const Affine map = Affine::translation(centre.x, centre.y) * Affine::scaling(factor, factor) *
                     Affine::translation(-centre.x, -centre.y);
  // For positions only. Lengths such as widths and radii are just multiplied by the factor, as
  // they do not depend on the centre.
  auto x = [&](double v) { return centre.x + (v - centre.x) * factor; };
  auto y = [&](double v) { return centre.y + (v - centre.y) * factor; };
  Icon out;
  for (const IconPrimitive& p : icon) {
    IconPrimitive q;
    // A new IconShape needs its own case here, since without one q would keep no geometry from the
    // source.
    switch (p.shape) {
      case IconShape::Path:
        q = path(p.role, formatPathData(transformPath(parsePathData(text(p, "d")), map)));
        break;
      case IconShape::Rect:
        // The rectangle of businessRuleTaskMarker, 5, 6, 14, 12 with radius 1, becomes 8.15, 8.7,
        // 7.7, 6.6 with radius 0.55.
        q = rect(p.role, x(read(p, "x")), y(read(p, "y")), read(p, "width") * factor,
                 read(p, "height") * factor, read(p, "rx") * factor);
        break;
      case IconShape::Circle:
        q = circle(p.role, x(read(p, "cx")), y(read(p, "cy")), read(p, "r") * factor);
        break;
      case IconShape::Ellipse:
        q = ellipse(p.role, x(read(p, "cx")), y(read(p, "cy")), read(p, "rx") * factor,
                    read(p, "ry") * factor);
        break;
      case IconShape::Polygon:
        q = polygon(p.role, scalePoints(text(p, "points"), factor, centre));
        break;
    }
    // Set after the switch because the helpers were called without it and rect, ellipse and
    // polygon do not take it. Without this line the small exclusive and inclusive gateway markers
    // would lose their heavy stroke.
    q.heavy = p.heavy;
    out.push_back(std::move(q));
  }
  return out;
}

IconPrimitive taskBox() { return rect(IconRole::Surface, 4, 6, 16, 12, 2.5); }

IconPrimitive diamond() { return polygon(IconRole::Surface, "12,3.5 20.5,12 12,20.5 3.5,12"); }

// The ring is added after the filled-in outer circle, so it follows it in the list.
Icon eventCircle(bool innerRing) {
  Icon icon{circle(IconRole::Surface, 12, 12, 8)};
  if (innerRing) icon.push_back(circle(IconRole::Stroke, 12, 12, 5.7));
  return icon;
}

// Glyphs drawn outlined for catching events and filled for throwing ones: an arrow head
// pointing up with a notched base, two triangles pointing left, a thick diagonal cross and a
// pentagon; the arrow of data inputs (outlined) and outputs (filled).
constexpr std::string_view kEscalationArrow = "M12 6.5 16.5 17 12 13.2 7.5 17z";
// Closing a subpath returns the pen to its start, so m6 0 counts from (11.6, 8) and puts the
// second triangle exactly 6 units to the right of the first.
constexpr std::string_view kRewindTriangles = "M11.6 8v8l-5.4-4zm6 0v8l-5.4-4z";
// A leading m is absolute, so the outline starts at (8.3, 6.9); the rest is relative and keeps the
// cross centred on (12, 12).
constexpr std::string_view kCancelCross =
    "m8.3 6.9 3.7 3.7 3.7-3.7 1.4 1.4-3.7 3.7 3.7 3.7-1.4 1.4-3.7-3.7-3.7 3.7-1.4-1.4 3.7-3.7-3.7-3.7z";
// A point list, not path data, so it goes to polygon() while the other constants here go to
// path().
constexpr std::string_view kPentagon = "12,6.5 17.2,10.3 15.2,16.5 8.8,16.5 6.8,10.3";
constexpr std::string_view kDataArrow = "M4 9.5h8V5.5l7.5 6.5-7.5 6.5v-4H4z";

// controlIcons finds its task and gateway markers by these names, so renaming one of those here
// means renaming it there too.
std::vector<NamedIcon> markerIcons() {
  using R = IconRole;
  return {
      {"manualTaskMarker",
       {path(R::Stroke,
             "M4 17c1.4-5.5 3.2-8 5-6.5 1 .8.2 2.7 1 3.2 1.4-3.2 3.1-3.7 4.1-2 1.2-2.2 2.7-1.6 4.8 1.7M5.5 "
             "14.2l2.2 3.3")}},
      {"userTaskMarker",
       {circle(R::Stroke, 10.5, 8, 3),
        path(R::Stroke, "M4.5 18c1.2-4.5 10.8-4.5 12 0M17 9c2.3.6 3.5 2.5 3.5 6")}},
      {"serviceTaskMarker",
       {circle(R::Stroke, 11.5, 12, 4.2), path(R::Stroke,
                                               "M11.5 5.5v2.2m0 8.6v2.2M5 12h2.2m8.6 0H18M6.8 7.3l1.6 "
                                               "1.6m6.2 6.2 1.6 1.6m0-9.4-1.6 1.6m-6.2 6.2-1.6 1.6")}},
      {"scriptTaskMarker", {path(R::Stroke, "M6 5h11l-1.8 3L17 11l-1.8 3L17 17H6l1.8-3L6 11l1.8-3Z")}},
      {"businessRuleTaskMarker",
       {rect(R::Stroke, 5, 6, 14, 12, 1), path(R::Stroke, "M5 10h14M10 6v12m4-8v8")}},
      {"sendTaskMarker", {path(R::Fill, "M4 7h16v11H4zm1.2 1.2L12 13l6.8-4.8")}},
      {"receiveTaskMarker", {path(R::Stroke, "M4 7h16v11H4zm1.2 1.2L12 13l6.8-4.8")}},
      {"subProcessMarker", {rect(R::Surface, 7, 7, 10, 10, 1.2), path(R::Stroke, "M12 9v6M9 12h6")}},
      {"exclusiveGatewayMarker", {path(R::Stroke, "m6.5 6.5 11 11m0-11-11 11", true)}},
      {"parallelGatewayMarker", {path(R::Fill, "M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z")}},
      {"inclusiveGatewayMarker", {circle(R::Stroke, 12, 12, 7, true)}},
      {"eventBasedGatewayMarker",
       {circle(R::Stroke, 12, 12, 7), circle(R::Stroke, 12, 12, 5),
        polygon(R::Stroke, "12,8 16,11 14.5,16 9.5,16 8,11")}},
      {"complexGatewayMarker",
       {path(R::Fill,
             "m12 4.5 1.8 4.6 4.8-1.6-2.6 4.3 4.1 2.9-5 .3.2 5-3.2-3.8-3.2 3.8.2-5-5-.3 4.1-2.9-2.6-4.3 4.8 "
             "1.6z")}},
      {"event-message", {path(R::Stroke, "M7 8.5h10v7H7zm.5.5 4.5 3.2L16.5 9")}},
      {"event-timer",
       {circle(R::Stroke, 12, 12, 5), path(R::Stroke, "M12 8.5V12l2.5 1.5M8.5 6.5 7 5m8.5 1.5L17 5")}},
      {"event-signal", {path(R::Stroke, "m12 7 5 9H7z")}},
      {"event-link", {path(R::Stroke, "M7 12h9m-3.5-3.5L16 12l-3.5 3.5")}},
      {"event-link-throw", {path(R::Fill, "M5 10h9V6l6 6-6 6v-4H5z")}},
      {"event-error", {path(R::Stroke, "m14.8 6-6 6.2 3 1.1-2.6 4.7 6-6.2-3-1.1z")}},
      {"event-terminate", {circle(R::Fill, 12, 12, 4.8)}},
      {"event-conditional", {path(R::Stroke, "M8 7h8v10H8zm2 3h4m-4 2.5h4m-4 2.5h3")}},
      {"event-escalation", {path(R::Stroke, kEscalationArrow)}},
      {"event-escalation-throw", {path(R::Fill, kEscalationArrow)}},
      {"event-compensation", {path(R::Stroke, kRewindTriangles)}},
      {"event-compensation-throw", {path(R::Fill, kRewindTriangles)}},
      {"event-cancel", {path(R::Stroke, kCancelCross)}},
      {"event-cancel-throw", {path(R::Fill, kCancelCross)}},
      {"event-multiple", {polygon(R::Stroke, kPentagon)}},
      {"event-multiple-throw", {polygon(R::Fill, kPentagon)}},
      {"event-parallel-multiple", {path(R::Stroke, "M10.6 6.5h2.8v4.1h4.1v2.8h-4.1v4.1h-2.8v-4.1H6.5v-2.8h4.1z")}},
      {"dataInputMarker", {path(R::Stroke, kDataArrow)}},
      {"dataOutputMarker", {path(R::Fill, kDataArrow)}},
      {"link",
       {path(R::Stroke,
             "M9.5 14.5 8 16a3.5 3.5 0 0 1-5-5l3-3a3.5 3.5 0 0 1 5 0M14.5 9.5 16 8a3.5 3.5 0 0 1 5 5l-3 "
             "3a3.5 3.5 0 0 1-5 0M8.5 15.5l7-7")}},
  };
}

}  // namespace varno::icon_data
