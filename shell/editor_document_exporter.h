#pragma once

#include <string>

#include "shell/document_exporter.h"

namespace varno {

// The exporter of the desktop editor: the editor's standalone SVG with the product logo
// embedded from `logoDataUri` (a "data:" address; empty puts the text mark in its place), and
// PNG bytes rendered from that SVG.
class EditorDocumentExporter : public DocumentExporter {
 public:
  explicit EditorDocumentExporter(std::string logoDataUri) : logoDataUri_(std::move(logoDataUri)) {}
  // The SVG text, or "Không thể xuất SVG." when nothing has been drawn yet.
  Result<std::string> saveSVG(BpmnEditor& editor) override;
  // The PNG bytes, or the export's message when the picture cannot be made.
  Result<std::vector<std::uint8_t>> renderPngBytes(std::string_view svg) override;

 private:
  std::string logoDataUri_;
};

}  // namespace varno
