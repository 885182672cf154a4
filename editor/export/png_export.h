#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"

namespace varno {

// Messages of the application's PNG export.
inline constexpr std::string_view kInvalidDiagramSizeMessage = "Kích thước sơ đồ không hợp lệ để xuất PNG.";
inline constexpr std::string_view kInvalidSvgMessage = "Dữ liệu SVG không hợp lệ để xuất PNG.";
inline constexpr std::string_view kSvgRenderFailedMessage = "Không thể dựng SVG để xuất PNG.";
inline constexpr std::string_view kPngRendererFailedMessage = "Không thể khởi tạo bộ dựng PNG.";
inline constexpr std::string_view kInvalidPngDataMessage = "Dữ liệu PNG không hợp lệ.";
// Message of every PNG export in a build without a raster unit (librsvg and cairo).
inline constexpr std::string_view kPngUnavailableMessage = "Bản dựng này không hỗ trợ xuất PNG.";
// Message of the editor's PNG export when there is no drawing to rasterise.
inline constexpr std::string_view kPngNeedsCanvasMessage = "PNG export requires a browser canvas environment.";

// Largest side and largest area of an exported PNG, in pixels.
inline constexpr long kMaxPngSide = 8192;
inline constexpr long kMaxPngPixels = 16'777'216;

// A failed PNG export; what() is the message shown to the user.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PngRasterSize {
  long width = 0;
  long height = 0;
  friend bool operator==(const PngRasterSize&, const PngRasterSize&) = default;
};

// What the editor's savePNG produces: the PNG as "data:image/png;base64,…" text.
struct SavePngResult {
  std::string png;
};

// The number of pixels an exported picture gives a side of `length` diagram units:
// max(1, ceil(length)), the length first rounded to two decimals as every view box number is
// (so that 1600.0000000002 gives 1600, like the "1600" the view box shows); 1 when the length
// is not a finite number.
long exportSide(double length);

// False in a build without a raster unit, where every function below that draws pixels
// (renderPngBytes, savePNG, rasterizeSvg) throws ExportError(kPngUnavailableMessage).
bool pngExportAvailable();

// The raster size for a source of w × h diagram units: one unit per pixel, shrunk so that no
// side exceeds 8192 pixels and the area stays within 16,777,216. Throws ExportError with
// "Kích thước sơ đồ không hợp lệ để xuất PNG." when a side is not a finite number above 0.
PngRasterSize pngRasterSize(double width, double height);

// The PNG bytes of the SVG text rasterised on white at the size pngRasterSize gives for its
// view box (else its width and height). Throws ExportError with one of the four messages.
std::vector<std::uint8_t> renderPngBytes(std::string_view svg);

// The PNG of the standalone SVG text at the base view box size (ceil, at least 1; no size
// limit), as a data URI record. Throws ExportError: kPngNeedsCanvasMessage for empty text, the
// SVG loader's message when the picture cannot be loaded.
SavePngResult savePNG(std::string_view standaloneSvg, const Bounds& baseViewBox);

// The PNG bytes of the SVG text drawn stretched over a white raster of width × height pixels.
// Throws ExportError (kSvgRenderFailedMessage, kPngRendererFailedMessage, kInvalidPngDataMessage).
std::vector<std::uint8_t> rasterizeSvg(std::string_view svg, long width, long height);

// "data:image/png;base64,…" of the bytes.
std::string pngDataUri(const std::vector<std::uint8_t>& bytes);

// True when the bytes start with the eight-byte PNG signature.
bool hasPngSignature(const std::vector<std::uint8_t>& bytes);

}  // namespace varno
