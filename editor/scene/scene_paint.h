#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varno {

// Which parts of a drawn node take the pointer, as SVG's pointer-events: `Painted` (the
// default) takes the fill where it is painted and the outline where it is painted;
// `Fill`/`Stroke` take that part whether painted or not; `All` both; `None` neither.
enum class PointerEvents : std::uint8_t { Painted, Fill, Stroke, All, None };

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };
enum class TextAnchor : std::uint8_t { Start, Middle, End };
// Where text sits on its y: on the alphabetic baseline (Auto), centred on it (Middle, Central),
// or hanging below it.
enum class DominantBaseline : std::uint8_t { Auto, Middle, Central, Hanging };
// Normal paints fill then outline; Stroke paints the outline beneath the fill (a text halo).
enum class PaintOrder : std::uint8_t { Normal, Stroke };

// A soft glow around a drawn node (the connect-source mark).
struct Glow {
  std::string color;
  double radius = 0;  // screen pixels
  double opacity = 1;
  friend bool operator==(const Glow&, const Glow&) = default;
};

// The paint of one scene node. Unset members inherit from the parent node (as SVG's inherited
// properties do) except `opacity`, `nonScalingStroke`, `dominantBaseline` and `glow`, which
// belong to the node alone. Colours are CSS colour texts: "#rrggbb", "#rrggbbaa", "rgba(…)",
// "none", "transparent" or "currentColor" (the node's `color`).
struct Paint {
  std::optional<std::string> fill;
  std::optional<std::string> stroke;
  std::optional<std::string> color;  // what "currentColor" stands for
  std::optional<std::string> fontFamily;
  std::optional<std::vector<double>> dashArray;  // empty: solid
  std::optional<Glow> glow;
  std::optional<double> fillOpacity;
  std::optional<double> strokeOpacity;
  std::optional<double> strokeWidth;  // screen pixels when nonScalingStroke, else node units
  std::optional<double> opacity;
  std::optional<double> fontSize;
  std::optional<double> letterSpacing;
  std::optional<int> fontWeight;
  std::optional<LineCap> lineCap;
  std::optional<LineJoin> lineJoin;
  std::optional<TextAnchor> textAnchor;
  std::optional<DominantBaseline> dominantBaseline;
  std::optional<PaintOrder> paintOrder;
  std::optional<PointerEvents> pointerEvents;
  bool nonScalingStroke = false;

  friend bool operator==(const Paint&, const Paint&) = default;
};

// The paint a node is drawn with: its own members over those it inherits from `parent` (the
// parent's effective paint). Members that do not inherit come from `own` alone.
Paint effectivePaint(const Paint& parent, const Paint& own);

// The effective paint of a root node: SVG's initial values (black fill, no stroke, width 1,
// butt ends, mitred joins, opacity 1, start anchor, black colour, pointer-events Painted)
// under `own`.
Paint rootPaint(const Paint& own = {});

// A colour with 8-bit channels and alpha.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The colour of a CSS colour text: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)",
// "rgba(r, g, b, a)" (channels 0–255 or percentages, alpha 0–1 or a percentage),
// "transparent" and the basic named colours; none for anything else ("none", "currentColor",
// unknown names, malformed text).
std::optional<Rgba> parseColor(std::string_view text);

// The SVG keywords of the enumerations ("round", "middle", "stroke", …).
std::string_view svgKeyword(LineCap value);
std::string_view svgKeyword(LineJoin value);
std::string_view svgKeyword(TextAnchor value);
std::string_view svgKeyword(DominantBaseline value);
std::string_view svgKeyword(PaintOrder value);
std::string_view svgKeyword(PointerEvents value);

// "#rrggbb" of the colour, alpha left out.
std::string hexColor(Rgba color);

// The colour a fill or stroke text paints with in an effective paint: none for "none" or text
// that is not a colour; "currentColor" resolved through `color`.
std::optional<Rgba> paintColor(std::string_view paint, const Paint& effective);

// The SVG presentation attributes (name, value) that write the node's own paint members, in a
// fixed order: fill, fill-opacity, stroke, stroke-opacity, stroke-width, stroke-dasharray,
// stroke-linecap, stroke-linejoin, color, opacity, font-family, font-size, font-weight,
// letter-spacing, text-anchor, dominant-baseline, paint-order, pointer-events, vector-effect.
// Colours with alpha are written as "#rrggbb" plus an opacity attribute so that SVG 1.1
// readers show them; numbers go through formatCoordinate. The glow is not written.
std::vector<std::pair<std::string, std::string>> presentationAttributes(const Paint& paint);

// Calls `visit` (name, value) for each attribute of presentationAttributes, in the same order,
// without building the list.
void forEachPresentationAttribute(const Paint& paint,
                                  const std::function<void(std::string_view, std::string_view)>& visit);

}  // namespace varno
