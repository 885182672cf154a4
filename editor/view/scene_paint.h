#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varno {

// Which parts of a drawn node take the pointer, as SVG's pointer-events: `Painted` (the
// default) takes the fill where it is painted and the outline where it is painted;
// `Fill`/`Stroke` take that part whether painted or not; `All` both; `None` neither.
enum class PointerEvents { Painted, Fill, Stroke, All, None };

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
  std::optional<double> fillOpacity;
  std::optional<std::string> stroke;
  std::optional<double> strokeOpacity;
  std::optional<double> strokeWidth;             // screen pixels when nonScalingStroke, else node units
  std::optional<std::vector<double>> dashArray;  // empty: solid
  std::optional<std::string> lineCap;            // "butt", "round", "square"
  std::optional<std::string> lineJoin;           // "miter", "round", "bevel"
  std::optional<std::string> color;              // what "currentColor" stands for
  std::optional<double> opacity;
  std::optional<std::string> fontFamily;
  std::optional<double> fontSize;
  std::optional<int> fontWeight;
  std::optional<double> letterSpacing;
  std::optional<std::string> textAnchor;        // "start", "middle", "end"
  std::optional<std::string> dominantBaseline;  // "middle", "central", …
  std::optional<std::string> paintOrder;        // "stroke" paints the outline beneath the fill
  std::optional<PointerEvents> pointerEvents;
  bool nonScalingStroke = false;
  std::optional<Glow> glow;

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

}  // namespace varno
