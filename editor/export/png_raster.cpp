// The one unit of the editor that turns SVG into pixels (librsvg) and pixels into PNG (cairo).
#include "editor/export/png_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <string>

#include "editor/export/png_export.h"

namespace varno {

namespace {

// Cairo calls this repeatedly while it encodes; the closure is the byte vector that
// rasterizePicture passes in, and appending keeps the chunks in order.
cairo_status_t appendPngChunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// This deleter and the two below release the C objects on every way out of rasterizePicture,
// throws included. A unique_ptr does not call its deleter for null, so a failed load needs no
// check here.
struct HandleDeleter {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

}  // namespace

// png_raster_unavailable.cpp defines the same two functions, so a build links one of the two
// units, not both.
bool pngExportAvailable() { return true; }

std::vector<std::uint8_t> rasterizePicture(std::string_view svg, long width, long height,
                                           std::string_view loadFailure) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) {
    // The loader's text is copied before g_error_free releases it. savePNG passes an empty
    // loadFailure and so gets the loader's text, while renderPngBytes passes its own message.
    std::string message = loadFailure.empty() && error ? error->message : std::string(loadFailure);
    if (error) g_error_free(error);
    throw ExportError(message.empty() ? std::string(kSvgRenderFailedMessage) : message);
  }
  // Cairo's image surfaces hold at most 32767 pixels a side. savePNG sets no limit of its own, so
  // a drawing 40000 wide stops here. The check also keeps the casts to int in range.
  if (width < 1 || height < 1 || width > 32767 || height > 32767) throw ExportError(std::string(kPngRendererFailedMessage));
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  // Cairo answers a failed creation with an object in an error state rather than null, so the
  // status has to be asked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw ExportError(std::string(kPngRendererFailedMessage));
  std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
  if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) throw ExportError(std::string(kPngRendererFailedMessage));
  // A new ARGB32 surface is transparent; the white ground must be painted before the picture.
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
    // A picture of 200 by 100 on a raster of 400 by 300 is scaled by 2 across and 3 down, so its
    // proportions can change. When no natural size above zero is known, the full raster stays the
    // viewport.
    cairo_scale(context.get(), static_cast<double>(width) / naturalWidth, static_cast<double>(height) / naturalHeight);
    viewport = {0, 0, naturalWidth, naturalHeight};
  }
  // The error pointer is still null here because the load succeeded, as GLib requires of a call
  // that may set it.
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

}  // namespace varno
