#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace varno {

// The PNG bytes of the SVG text drawn on a white raster of width × height pixels: with a view
// box the raster is the document's viewport, without one the picture at its own size is
// stretched over it. A picture that cannot be loaded or drawn fails with `loadFailure`, or with
// the loader's own message when `loadFailure` is empty; the other failures are ExportError with
// kPngRendererFailedMessage or kInvalidPngDataMessage. A build without a raster unit throws
// ExportError(kPngUnavailableMessage) for every picture.
std::vector<std::uint8_t> rasterizePicture(std::string_view svg, long width, long height,
                                           std::string_view loadFailure);

}  // namespace varno
