// Rasterises SVG text as the PNG export does; a refusal is an ExportError, anything else a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/export/png_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view svg(reinterpret_cast<const char*>(data), size);
  try {
    (void)varno::renderPngBytes(svg);
  } catch (const varno::ExportError&) {
  }
  return 0;
}
