#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/export/export_command.h"
#include "editor/export/png_export.h"
#include "editor/export/svg_export.h"

namespace varno {

class BpmnEditor;

// Options of getSVGString: `logoSrc`, when present (even empty), replaces the editor's logo.
struct SvgStringOptions {
  std::optional<std::string> logoSrc;
};

// The editor's drawing as exports paint it: drawn from the current model with the export
// theme and without selection paint (selected nodes keep their "is-selected" class). None
// before the first render or without a model.
std::optional<SceneNode> exportDrawing(BpmnEditor& editor);

// The SVG text of the editor's current view with the chosen logo reference; empty text when
// nothing has been drawn yet.
std::string getSVGString(BpmnEditor& editor, const SvgStringOptions& options = {});

// The standalone SVG text of the current view: the editor's logo embedded as data (resolved
// against `baseDir`), or the text mark when it cannot be read. Empty when nothing is drawn.
std::string getStandaloneSVGString(BpmnEditor& editor, std::string_view baseDir = {});

// The record of the standalone SVG text.
SaveSvgResult saveSVG(BpmnEditor& editor, std::string_view baseDir = {});

// The PNG of the standalone SVG at the base view box size. Throws ExportError
// ("PNG export requires a browser canvas environment." when nothing has been drawn).
SavePngResult savePNG(BpmnEditor& editor, std::string_view baseDir = {});

// The export command context of the editor: its event bus, export name and producers; the
// caller adds the chooser, the download facility and the popover closer.
ExportCommandContext exportCommandContext(BpmnEditor& editor, std::string_view baseDir = {});

}  // namespace varno
