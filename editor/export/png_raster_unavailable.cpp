// The raster unit of a build without librsvg and cairo (the Windows cross build): every PNG
// export fails with a message that says so instead of the build failing to link.
#include <string>

#include "editor/export/png_export.h"
#include "editor/export/png_raster.h"

namespace varno {

bool pngExportAvailable() { return false; }

std::vector<std::uint8_t> rasterizePicture(std::string_view, long, long, std::string_view) {
  throw ExportError(std::string(kPngUnavailableMessage));
}

}  // namespace varno
