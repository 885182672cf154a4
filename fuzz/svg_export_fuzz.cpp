// Shows a document that passes the import checks in a viewer and exports its SVG text, with the
// text mark and with a logo given as data.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "editor/core/bpmn_editor.h"
#include "editor/export/editor_export.h"
#include "editor/model/import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    varno::checkBeforeImport(text);
  } catch (const varno::ImportError&) {
    return 0;
  }
  varno::HostArea area;
  varno::EditorOptions options;
  options.container = &area;
  varno::Viewer viewer(std::move(options));
  try {
    viewer.importXML(text);
  } catch (const varno::ImportError&) {
    return 0;
  }
  (void)varno::getSVGString(viewer, {.logoSrc = std::string()});
  (void)varno::getSVGString(viewer, {.logoSrc = std::string("data:image/png;base64,AAAA")});
  return 0;
}
