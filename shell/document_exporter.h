#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/result.h"

namespace varno {

class BpmnEditor;

// Turns what the editor shows into image data for the export commands.
class DocumentExporter {
 public:
  virtual ~DocumentExporter() = default;
  // The standalone SVG text of the editor's current view, or the message why it cannot be made.
  virtual Result<std::string> saveSVG(BpmnEditor& editor) = 0;
  // The PNG file bytes of an SVG text, sized for export, or the message why they cannot be made.
  virtual Result<std::vector<std::uint8_t>> renderPngBytes(std::string_view svg) = 0;
};

}  // namespace varno
