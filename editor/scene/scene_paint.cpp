/*
 * Resolves inherited paint, parses colour text and turns paint members into SVG presentation
 * attributes. Paint flows down as optional members: rootPaint fills the top with initial values,
 * and effectivePaint lets a child keep what it sets and take inheritable members from its parent.
 * Colours are stored as text; parseColor and paintColor turn them into channels, while the
 * attribute writer normalises what it can parse and passes the rest through. It hands names and
 * values to a visitor, which presentationAttributes uses to collect them in a list.
 */
#include "editor/scene/scene_paint.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "base/number_format.h"

namespace varno {

namespace {

// An unset member means the parent decides; a set member wins even when its value is 0 or "none".
template <typename T>
void inherit(std::optional<T>& member, const std::optional<T>& fromParent) {
  if (!member) member = fromParent;
}

// Folds ASCII letters only, whatever the locale. Sizes are compared first because std::equal reads
// as many characters from b as a has.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgba> parseHex(std::string_view digits) {
  std::array<int, 8> v{};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    v[i] = hexDigit(digits[i]);
    if (v[i] < 0) return std::nullopt;
  }
  auto byte = [](int high, int low) { return static_cast<std::uint8_t>(high * 16 + low); };
  switch (digits.size()) {
    case 3:
      // Short forms double each digit: "f80" gives 15 * 16 + 15 = 255, 8 * 16 + 8 = 136 and 0.
      return Rgba{byte(v[0], v[0]), byte(v[1], v[1]), byte(v[2], v[2]), 255};
    case 4:
      return Rgba{byte(v[0], v[0]), byte(v[1], v[1]), byte(v[2], v[2]), byte(v[3], v[3])};
    case 6:
      return Rgba{byte(v[0], v[1]), byte(v[2], v[3]), byte(v[4], v[5]), 255};
    case 8:
      return Rgba{byte(v[0], v[1]), byte(v[2], v[3]), byte(v[4], v[5]), byte(v[6], v[7])};
    default:
      return std::nullopt;
  }
}

std::uint8_t clampByte(double value) {
  // Clamping before rounding keeps the result within a byte: 300 becomes 255, -5 becomes 0, and
  // 127.5 rounds up to 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// One channel or alpha argument of rgb()/rgba(): a number or a percentage of `full`.
std::optional<double> channel(std::string_view text, double full) {
  text = trim(text);
  bool percent = false;
  if (!text.empty() && text.back() == '%') {
    percent = true;
    text.remove_suffix(1);
  }
  // from_chars accepts a minus sign but no plus, so a leading plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "12px" fails, and the finite test turns away "inf" and
  // "nan", which from_chars reads as numbers.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return percent ? value / 100 * full : value;
}

std::optional<Rgba> parseFunctional(std::string_view text) {
  const std::size_t open = text.find('(');
  // A closing bracket in last place also proves that it comes after the opening one, so the length
  // computed below as size - open - 2 cannot wrap around.
  if (open == std::string_view::npos || text.back() != ')') return std::nullopt;
  const std::string_view name = trim(text.substr(0, open));
  if (!equalsIgnoringCase(name, "rgb") && !equalsIgnoringCase(name, "rgba")) return std::nullopt;
  std::string_view inside = text.substr(open + 1, text.size() - open - 2);
  std::vector<std::string_view> parts;
  // One comma anywhere selects the comma form; blanks around a part are trimmed later by channel.
  // An empty part, as in "1,,3", is kept and makes channel fail.
  const bool commas = inside.find(',') != std::string_view::npos;
  if (commas) {
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = inside.find(',', start);
      parts.push_back(inside.substr(start, comma == std::string_view::npos ? inside.npos : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    // Space-separated form "r g b / a".
    std::string_view rest = inside;
    while (!(rest = trim(rest)).empty()) {
      // A separator at the front is dropped and the scan repeats, so the slash merely separates:
      // "255 0 0 / 50%" yields the four parts 255, 0, 0 and 50%.
      std::size_t cut = rest.find_first_of(" \t\n\r/");
      if (cut == 0) {
        rest.remove_prefix(1);
        continue;
      }
      parts.push_back(rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut);
    }
  }
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  Rgba color;
  std::array<std::uint8_t*, 3> targets{&color.r, &color.g, &color.b};
  for (std::size_t i = 0; i < 3; ++i) {
    auto value = channel(parts[i], 255);
    if (!value) return std::nullopt;
    *targets[i] = clampByte(*value);
  }
  if (parts.size() == 4) {
    auto alpha = channel(parts[3], 1);
    if (!alpha) return std::nullopt;
    // Alpha is on a 0 to 1 scale, so it is clamped there before being stretched to a byte: 0.5
    // gives 127.5, stored as 128.
    color.a = clampByte(std::clamp(*alpha, 0.0, 1.0) * 255);
  }
  return color;
}

struct NamedColor {
  std::string_view name;
  Rgba color;
};

// Names are in lower case, but the lookup ignores case. The keyword none is absent, so it yields
// no colour, while transparent yields one with alpha 0.
constexpr std::array<NamedColor, 19> kNamedColors{{
    {"black", {0, 0, 0, 255}},      {"silver", {192, 192, 192, 255}}, {"gray", {128, 128, 128, 255}},
    {"grey", {128, 128, 128, 255}}, {"white", {255, 255, 255, 255}},  {"maroon", {128, 0, 0, 255}},
    {"red", {255, 0, 0, 255}},      {"purple", {128, 0, 128, 255}},   {"fuchsia", {255, 0, 255, 255}},
    {"green", {0, 128, 0, 255}},    {"lime", {0, 255, 0, 255}},       {"olive", {128, 128, 0, 255}},
    {"yellow", {255, 255, 0, 255}}, {"navy", {0, 0, 128, 255}},       {"blue", {0, 0, 255, 255}},
    {"teal", {0, 128, 128, 255}},   {"aqua", {0, 255, 255, 255}},     {"orange", {255, 165, 0, 255}},
    {"transparent", {0, 0, 0, 0}},
}};

double alphaOf(Rgba color) { return color.a / 255.0; }

// Writes a colour member: opaque colours as "#rrggbb", colours with alpha as "#rrggbb" plus the
// opacity attribute (multiplied into an explicit opacity), anything else as it stands.
using AttributeVisitor = std::function<void(std::string_view, std::string_view)>;

// True for "#rrggbb" in lower case: written as it stands.
bool isPlainHex(std::string_view text) {
  if (text.size() != 7 || text.front() != '#') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Writes a colour member: opaque colours as "#rrggbb", colours with alpha as "#rrggbb" plus the
// opacity attribute (multiplied into an explicit opacity), anything else as it stands.
void visitColor(const AttributeVisitor& visit, std::string_view name, std::string_view opacityName,
                const std::optional<std::string>& value, const std::optional<double>& explicitOpacity) {
  std::optional<double> opacity = explicitOpacity;
  if (value) {
    if (isPlainHex(*value)) {
      visit(name, *value);
    } else if (auto parsed = parseColor(*value)) {
      visit(name, hexColor(*parsed));
      // Alpha moves into the opacity: "#ff000080" has alpha 128, so with an explicit opacity of
      // 0.5 the value is 0.5 * 128 / 255, about 0.25. Opaque colours leave the opacity as given,
      // or unset.
      if (parsed->a != 255) opacity = opacity.value_or(1) * alphaOf(*parsed);
    } else {
      // Text that parses to no colour, such as none, currentColor or url(#id), is passed on
      // unchanged.
      visit(name, *value);
    }
  }
  if (opacity) visit(opacityName, formatCoordinate(*opacity));
}

}  // namespace

Paint effectivePaint(const Paint& parent, const Paint& own) {
  // Starting from own leaves the members not listed below, among them opacity, dominantBaseline
  // and nonScalingStroke, as the node's alone. A new inherited member needs its own line here.
  Paint out = own;
  inherit(out.fill, parent.fill);
  inherit(out.fillOpacity, parent.fillOpacity);
  inherit(out.stroke, parent.stroke);
  inherit(out.strokeOpacity, parent.strokeOpacity);
  inherit(out.strokeWidth, parent.strokeWidth);
  inherit(out.dashArray, parent.dashArray);
  inherit(out.lineCap, parent.lineCap);
  inherit(out.lineJoin, parent.lineJoin);
  inherit(out.color, parent.color);
  inherit(out.fontFamily, parent.fontFamily);
  inherit(out.fontSize, parent.fontSize);
  inherit(out.fontWeight, parent.fontWeight);
  inherit(out.letterSpacing, parent.letterSpacing);
  inherit(out.textAnchor, parent.textAnchor);
  inherit(out.paintOrder, parent.paintOrder);
  inherit(out.pointerEvents, parent.pointerEvents);
  return out;
}

Paint rootPaint(const Paint& own) {
  // Every member that effectivePaint inherits gets a value here, so paints resolved down from this
  // root have none of them unset.
  Paint initial;
  initial.fill = "#000000";
  initial.fillOpacity = 1;
  initial.stroke = "none";
  initial.strokeOpacity = 1;
  initial.strokeWidth = 1;
  initial.dashArray = std::vector<double>{};
  initial.lineCap = LineCap::Butt;
  initial.lineJoin = LineJoin::Miter;
  initial.color = "#000000";
  initial.fontFamily = "sans-serif";
  initial.fontSize = 16;
  initial.fontWeight = 400;
  initial.letterSpacing = 0;
  initial.textAnchor = TextAnchor::Start;
  initial.paintOrder = PaintOrder::Normal;
  initial.pointerEvents = PointerEvents::Painted;
  Paint out = effectivePaint(initial, own);
  // Opacity is not inherited by effectivePaint, so its initial value is filled in after the merge.
  if (!out.opacity) out.opacity = 1;
  return out;
}

std::string_view svgKeyword(LineCap value) {
  switch (value) {
    case LineCap::Butt:
      return "butt";
    case LineCap::Round:
      return "round";
    case LineCap::Square:
      return "square";
  }
  return "butt";
}

std::string_view svgKeyword(LineJoin value) {
  switch (value) {
    case LineJoin::Miter:
      return "miter";
    case LineJoin::Round:
      return "round";
    case LineJoin::Bevel:
      return "bevel";
  }
  return "miter";
}

std::string_view svgKeyword(TextAnchor value) {
  switch (value) {
    case TextAnchor::Start:
      return "start";
    case TextAnchor::Middle:
      return "middle";
    case TextAnchor::End:
      return "end";
  }
  return "start";
}

std::string_view svgKeyword(DominantBaseline value) {
  switch (value) {
    case DominantBaseline::Auto:
      return "auto";
    case DominantBaseline::Middle:
      return "middle";
    case DominantBaseline::Central:
      return "central";
    case DominantBaseline::Hanging:
      return "hanging";
  }
  return "auto";
}

std::string_view svgKeyword(PaintOrder value) { return value == PaintOrder::Stroke ? "stroke" : "normal"; }

// The keywords written are the visible variants, which in SVG also depend on the visibility
// property; All maps to "visible", not "all".
std::string_view svgKeyword(PointerEvents value) {
  switch (value) {
    case PointerEvents::Painted:
      return "visiblePainted";
    case PointerEvents::Fill:
      return "visibleFill";
    case PointerEvents::Stroke:
      return "visibleStroke";
    case PointerEvents::All:
      return "visible";
    case PointerEvents::None:
      return "none";
  }
  return "visiblePainted";
}

std::optional<Rgba> parseColor(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return parseHex(text.substr(1));
  if (text.find('(') != std::string_view::npos) return parseFunctional(text);
  for (const NamedColor& named : kNamedColors)
    if (equalsIgnoringCase(text, named.name)) return named.color;
  return std::nullopt;
}

std::string hexColor(Rgba color) {
  // Eight characters hold the #, six digits and the terminating zero. Alpha is dropped, so a
  // caller that needs it must carry it separately.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", color.r, color.g, color.b);
  return buffer;
}

std::optional<Rgba> paintColor(std::string_view paint, const Paint& effective) {
  // The keyword resolves against the color member of the paint passed in, so an inherited
  // currentColor follows the node's own color. With no color set the result is a default Rgba.
  if (equalsIgnoringCase(trim(paint), "currentColor"))
    return effective.color ? parseColor(*effective.color) : std::optional<Rgba>(Rgba{});
  return parseColor(paint);
}

// Values may be views of temporary strings that live only during the call, so a visitor that keeps
// them must copy them. Unset members give no attribute.
void forEachPresentationAttribute(const Paint& paint, const AttributeVisitor& visit) {
  visitColor(visit, "fill", "fill-opacity", paint.fill, paint.fillOpacity);
  visitColor(visit, "stroke", "stroke-opacity", paint.stroke, paint.strokeOpacity);
  if (paint.strokeWidth) visit("stroke-width", formatCoordinate(*paint.strokeWidth));
  if (paint.dashArray) {
    std::string dashes;
    for (double d : *paint.dashArray) {
      if (!dashes.empty()) dashes.push_back(' ');
      dashes += formatCoordinate(d);
    }
    // An empty list means a solid line and is written as none, which also overrides dashes set on
    // a parent; a list of 4 and 2 is joined with a space.
    visit("stroke-dasharray", dashes.empty() ? "none" : dashes);
  }
  if (paint.lineCap) visit("stroke-linecap", svgKeyword(*paint.lineCap));
  if (paint.lineJoin) visit("stroke-linejoin", svgKeyword(*paint.lineJoin));
  if (paint.color) {
    // The color property has no opacity attribute beside it, so a colour with alpha keeps its text
    // rather than lose the alpha.
    auto parsed = isPlainHex(*paint.color) ? std::nullopt : parseColor(*paint.color);
    visit("color", parsed && parsed->a == 255 ? hexColor(*parsed) : *paint.color);
  }
  if (paint.opacity) visit("opacity", formatCoordinate(*paint.opacity));
  if (paint.fontFamily) visit("font-family", *paint.fontFamily);
  if (paint.fontSize) visit("font-size", formatCoordinate(*paint.fontSize));
  if (paint.fontWeight) visit("font-weight", std::to_string(*paint.fontWeight));
  if (paint.letterSpacing) visit("letter-spacing", formatCoordinate(*paint.letterSpacing));
  if (paint.textAnchor) visit("text-anchor", svgKeyword(*paint.textAnchor));
  if (paint.dominantBaseline) visit("dominant-baseline", svgKeyword(*paint.dominantBaseline));
  if (paint.paintOrder) visit("paint-order", svgKeyword(*paint.paintOrder));
  if (paint.pointerEvents) visit("pointer-events", svgKeyword(*paint.pointerEvents));
  if (paint.nonScalingStroke) visit("vector-effect", "non-scaling-stroke");
}

std::vector<std::pair<std::string, std::string>> presentationAttributes(const Paint& paint) {
  std::vector<std::pair<std::string, std::string>> out;
  forEachPresentationAttribute(paint, [&](std::string_view name, std::string_view value) {
    out.emplace_back(std::string(name), std::string(value));
  });
  return out;
}

}  // namespace varno
