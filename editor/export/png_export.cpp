// The editor's PNG export: sizes, the SVG root checks and the data URI. The pixels come from
// png_raster.cpp (librsvg and cairo), or, in a build without them, png_raster_unavailable.cpp.
#include "editor/export/png_export.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "base/number_format.h"
#include "editor/export/png_raster.h"
#include "editor/export/svg_export.h"

namespace varno {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The root element of an SVG text as far as the PNG export needs it.
struct SvgRoot {
  bool found = false;
  bool isSvg = false;
  std::optional<std::string> viewBox;
  std::optional<std::string> width;
  std::optional<std::string> height;
};

// What the parse collects, with the parser so that a handler can stop it.
struct RootParse {
  XML_Parser parser = nullptr;
  SvgRoot root;
  bool refused = false;
};

void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  SvgRoot& root = static_cast<RootParse*>(data)->root;
  if (root.found) return;
  root.found = true;
  // Names arrive as "namespace\nlocal" when namespaced; the root is svg, unqualified or SVG's.
  const std::string_view qualified = name;
  const std::size_t split = qualified.find('\n');
  const std::string_view ns = split == std::string_view::npos ? std::string_view{} : qualified.substr(0, split);
  const std::string_view local = split == std::string_view::npos ? qualified : qualified.substr(split + 1);
  root.isSvg = local == "svg" && (ns.empty() || ns == kSvgNamespace);
  for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) {
    const std::string_view attribute = a[0];
    if (attribute == "viewBox") root.viewBox = a[1];
    if (attribute == "width") root.width = a[1];
    if (attribute == "height") root.height = a[1];
  }
}

// Entities are never expanded: a document that declares any is refused.
void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
  auto* parse = static_cast<RootParse*>(data);
  parse->refused = true;
  XML_StopParser(parse->parser, XML_FALSE);
}

// The root of the SVG text, or none when the text is not well-formed XML or declares entities.
std::optional<SvgRoot> parseSvgRoot(std::string_view svg) {
  if (svg.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  RootParse parse;
  parse.parser = XML_ParserCreateNS("UTF-8", '\n');
  if (!parse.parser) return std::nullopt;
  XML_SetUserData(parse.parser, &parse);
  XML_SetStartElementHandler(parse.parser, onStartElement);
  XML_SetEntityDeclHandler(parse.parser, onEntityDecl);
  const auto status = XML_Parse(parse.parser, svg.data(), static_cast<int>(svg.size()), XML_TRUE);
  XML_ParserFree(parse.parser);
  if (status != XML_STATUS_OK || parse.refused) return std::nullopt;
  return parse.root;
}

// The number of the text (surrounding blanks allowed), or none.
std::optional<double> finiteNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The parts of a viewBox text split at blanks and commas.
std::vector<std::string_view> viewBoxParts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool separator = i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '\t' ||
                           text[i] == '\n' || text[i] == '\r';
    if (!separator) continue;
    if (i > start) parts.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

}  // namespace

PngRasterSize pngRasterSize(double w, double h) {
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
    throw ExportError(std::string(kInvalidDiagramSizeMessage));
  constexpr double kSide = static_cast<double>(kMaxPngSide);
  constexpr double kPixels = static_cast<double>(kMaxPngPixels);
  // A hair above the exact product keeps sides that are whole numbers in exact arithmetic whole.
  const auto whole = [](double value) { return std::max(1.0, std::floor(value + 1e-9)); };
  const double s = std::min({1.0, kSide / w, kSide / h});
  double width = whole(w * s);
  double height = whole(h * s);
  if (width * height > kPixels) {
    const double f = std::sqrt(kPixels / (width * height));
    width = whole(width * f);
    height = whole(height * f);
  }
  if (width * height > kPixels) height = std::max(1.0, std::floor(kPixels / width));
  return {static_cast<long>(width), static_cast<long>(height)};
}

std::vector<std::uint8_t> renderPngBytes(std::string_view svg) {
  const std::optional<SvgRoot> root = parseSvgRoot(svg);
  if (!root || !root->found || !root->isSvg) throw ExportError(std::string(kInvalidSvgMessage));
  std::optional<double> width, height;
  if (root->viewBox) {
    const std::vector<std::string_view> parts = viewBoxParts(*root->viewBox);
    if (parts.size() == 4) {
      width = finiteNumber(parts[2]);
      height = finiteNumber(parts[3]);
    }
  }
  if (!width && root->width) width = finiteNumber(*root->width);
  if (!height && root->height) height = finiteNumber(*root->height);
  const PngRasterSize size = pngRasterSize(width.value_or(NAN), height.value_or(NAN));
  return rasterizePicture(svg, size.width, size.height, kSvgRenderFailedMessage);
}

long exportSide(double length) {
  return std::isfinite(length) ? static_cast<long>(std::max(1.0, std::ceil(roundCoordinate(length)))) : 1L;
}

SavePngResult savePNG(std::string_view standaloneSvg, const Bounds& baseViewBox) {
  if (standaloneSvg.empty()) throw ExportError(std::string(kPngNeedsCanvasMessage));
  return {.png = pngDataUri(
              rasterizePicture(standaloneSvg, exportSide(baseViewBox.width), exportSide(baseViewBox.height), {}))};
}

std::vector<std::uint8_t> rasterizeSvg(std::string_view svg, long width, long height) {
  return rasterizePicture(svg, width, height, kSvgRenderFailedMessage);
}

std::string pngDataUri(const std::vector<std::uint8_t>& bytes) {
  return "data:image/png;base64," +
         base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool hasPngSignature(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

}  // namespace varno
