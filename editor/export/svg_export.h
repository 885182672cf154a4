#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/geometry_types.h"
#include "editor/scene/scene.h"

namespace varno {

// Where the brand mark of an export links to, and the address its text mark shows.
inline constexpr std::string_view kBrandLinkUrl = "https://varno.dev";
inline constexpr std::string_view kBrandLinkText = "varno.dev";
inline constexpr std::string_view kSvgMediaType = "image/svg+xml;charset=utf-8";
inline constexpr std::string_view kLogoRequestFailedPrefix = "Logo request failed with ";
inline constexpr std::string_view kUnableToEncodeAssetMessage = "Unable to encode export asset.";

// What an export of the drawing is made of: the drawing surface as drawn (null before the
// first draw), the displayed view box (the exported region) and the base view box (before
// zoom; it gives the document's width and height).
struct SvgExportSource {
  const SceneNode* surface = nullptr;
  Bounds displayViewBox;
  Bounds baseViewBox;
};

// What saveSVG produces.
struct SaveSvgResult {
  std::string svg;
};

// The export style sheet: one rule per line, in the fixed order.
const std::string& exportStyleSheet();

// The brand mark for the exported region: a link holding the logo image when `logoHref` is not
// empty, else the text mark (a box and the maker's address).
SceneNode makeBrandMark(const Bounds& displayViewBox, std::string_view logoHref);

// The export copy of the surface: tools layer and flow hit paths removed, brand mark appended,
// xmlns, width and height set, the style sheet as first child. None without a surface.
std::optional<SceneNode> buildExportScene(const SvgExportSource& source, std::string_view logoHref);

// The SVG text of the export with that logo reference (empty: the text mark); empty text when
// nothing has been drawn yet.
std::string getSVGString(const SvgExportSource& source, std::string_view logoHref);

// The logo as data text: a reference starting with "data:" unchanged, else the file (resolved
// against `baseDir` when relative) as base64 data of its media type. Answers none and sets
// `error` ("Logo request failed with {status}" or "Unable to encode export asset.") when it
// cannot be read or encoded.
std::optional<std::string> logoDataUri(std::string_view logoSrc, std::string_view baseDir = {},
                                       std::string* error = nullptr);

// The standalone SVG text: the logo embedded as data, or the text mark when there is no logo
// reference or the logo cannot be read. Empty text when nothing has been drawn yet.
std::string getStandaloneSVGString(const SvgExportSource& source, std::string_view logoSrc,
                                   std::string_view baseDir = {});

// The record of the standalone SVG text.
SaveSvgResult saveSVG(const SvgExportSource& source, std::string_view logoSrc, std::string_view baseDir = {});

// The base64 text of the bytes (standard alphabet, padded).
std::string base64Encode(std::string_view bytes);

}  // namespace varno
