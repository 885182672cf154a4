// The one unit of the editor that turns SVG into pixels (librsvg) and pixels into PNG (cairo).
#include "editor/export/png_export.h"

#include <cairo.h>
#include <expat.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "base/number_format.h"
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

cairo_status_t appendPngChunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct HandleDeleter {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Rasterises; a picture that cannot be loaded fails with `loadFailure`, or with the loader's
// own message when `loadFailure` is empty.
std::vector<std::uint8_t> rasterize(std::string_view svg, long width, long height, std::string_view loadFailure) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    std::string message = loadFailure.empty() && error ? error->message : std::string(loadFailure);
    if (error) g_error_free(error);
    throw ExportError(message.empty() ? std::string(kSvgRenderFailedMessage) : message);
  }
  if (width < 1 || height < 1 || width > 32767 || height > 32767) throw ExportError(std::string(kPngRendererFailedMessage));
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw ExportError(std::string(kPngRendererFailedMessage));
  std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
  if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) throw ExportError(std::string(kPngRendererFailedMessage));
  cairo_set_source_rgb(context.get(), 1, 1, 1);
  cairo_paint(context.get());

  // With a view box the raster is the document's viewport; without one the picture at its own
  // size is stretched over the raster.
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength ownWidth{}, ownHeight{};
  RsvgRectangle ownViewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &ownWidth, &hasHeight, &ownHeight, &hasViewBox,
                                       &ownViewBox);
  RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  double naturalWidth = 0, naturalHeight = 0;
  if (!hasViewBox && rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &naturalWidth, &naturalHeight) &&
      naturalWidth > 0 && naturalHeight > 0) {
    cairo_scale(context.get(), static_cast<double>(width) / naturalWidth, static_cast<double>(height) / naturalHeight);
    viewport = {0, 0, naturalWidth, naturalHeight};
  }
  if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
    std::string message = loadFailure.empty() && error ? error->message : std::string(loadFailure);
    if (error) g_error_free(error);
    throw ExportError(message.empty() ? std::string(kSvgRenderFailedMessage) : message);
  }
  cairo_surface_flush(surface.get());
  std::vector<std::uint8_t> bytes;
  if (cairo_surface_write_to_png_stream(surface.get(), appendPngChunk, &bytes) != CAIRO_STATUS_SUCCESS ||
      !hasPngSignature(bytes))
    throw ExportError(std::string(kInvalidPngDataMessage));
  return bytes;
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
  return rasterize(svg, size.width, size.height, kSvgRenderFailedMessage);
}

long exportSide(double length) {
  return std::isfinite(length) ? static_cast<long>(std::max(1.0, std::ceil(roundCoordinate(length)))) : 1L;
}

SavePngResult savePNG(std::string_view standaloneSvg, const Bounds& baseViewBox) {
  if (standaloneSvg.empty()) throw ExportError(std::string(kPngNeedsCanvasMessage));
  return {.png = pngDataUri(
              rasterize(standaloneSvg, exportSide(baseViewBox.width), exportSide(baseViewBox.height), {}))};
}

std::vector<std::uint8_t> rasterizeSvg(std::string_view svg, long width, long height) {
  return rasterize(svg, width, height, kSvgRenderFailedMessage);
}

std::string pngDataUri(const std::vector<std::uint8_t>& bytes) {
  return "data:image/png;base64," +
         base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool hasPngSignature(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

}  // namespace varno
