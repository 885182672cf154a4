/*
 * Runs the editor's export functions and turns what they throw as std::exception into a failed
 * result with its message.
 */
#include "shell/editor_document_exporter.h"

#include <exception>

#include "editor/export/editor_export.h"
#include "editor/export/png_export.h"
#include "shell/texts.h"

namespace varno {

Result<std::string> EditorDocumentExporter::saveSVG(BpmnEditor& editor) {
  try {
    std::string svg = getSVGString(editor, {.logoSrc = logoDataUri_});
    // Nothing drawn yet: there is no picture to give.
    if (svg.empty()) return fail(std::string(shell_text::kSvgExportFailed));
    return svg;
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

Result<std::vector<std::uint8_t>> EditorDocumentExporter::renderPngBytes(std::string_view svg) {
  try {
    // The qualifier is needed: the plain name would find this method itself and call it without
    // end.
    return varno::renderPngBytes(svg);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

}  // namespace varno
