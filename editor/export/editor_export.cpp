/*
 * Produces SVG and PNG output from the editor's current diagram. Each export renders the model
 * afresh with the export theme instead of reusing the scene on screen, then passes that drawing
 * and the editor's view boxes to the serialising functions. The PNG paths start from the
 * standalone SVG text. Without a scene or a model there is no drawing, and the SVG functions
 * answer an empty string.
 */
#include "editor/export/editor_export.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/core/bpmn_editor.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/theme.h"

namespace varno {

namespace {

// Adds "is-selected" to the drawn node of every selected id.
void markSelected(SceneNode& scene, const std::string& selectedId, const std::vector<std::string>& selectedIds) {
  // Empty ids and ids with no drawn node are skipped, so a selection that is not part of this
  // drawing does no harm.
  const auto mark = [&](const std::string& id) {
    if (id.empty()) return;
    if (SceneNode* node = findByElementId(scene, id)) node->addClass("is-selected");
  };
  mark(selectedId);
  for (const std::string& id : selectedIds) mark(id);
}

// The result holds a bare pointer to the drawing, so the caller must keep the drawing alive until
// serialising is done.
SvgExportSource sourceOf(BpmnEditor& editor, const SceneNode* drawing) {
  return {drawing, editor.currentDisplayViewBox(), editor.viewBox()};
}

}  // namespace

std::optional<SceneNode> exportDrawing(BpmnEditor& editor) {
  const DiagramModel* model = editor.model();
  if (!editor.scene() || !model) return std::nullopt;
  // Drawn without the selection so that no selection paint reaches the file; the selection's
  // class is then added to the drawn nodes.
  RenderContext context{.editMode = editor.isEditMode(), .theme = &exportTheme()};
  context.drilldownParent = model->drilldownParent;
  SceneNode drawing = renderDiagram(*model, context);
  markSelected(drawing, model->selectedId, model->selectedIds);
  return drawing;
}

std::string getSVGString(BpmnEditor& editor, const SvgStringOptions& options) {
  const std::optional<SceneNode> drawing = exportDrawing(editor);
  if (!drawing) return {};
  // A logo given in the options replaces the editor's own even when it is an empty string; only an
  // unset option falls back.
  return getSVGString(sourceOf(editor, &*drawing), options.logoSrc ? *options.logoSrc : editor.logoSrc());
}

std::string getStandaloneSVGString(BpmnEditor& editor, std::string_view baseDir) {
  const std::optional<SceneNode> drawing = exportDrawing(editor);
  if (!drawing) return {};
  return getStandaloneSVGString(sourceOf(editor, &*drawing), editor.logoSrc(), baseDir);
}

SaveSvgResult saveSVG(BpmnEditor& editor, std::string_view baseDir) {
  return {.svg = getStandaloneSVGString(editor, baseDir)};
}

SavePngResult savePNG(BpmnEditor& editor, std::string_view baseDir) {
  return savePNG(getStandaloneSVGString(editor, baseDir), editor.viewBox());
}

// Builds callbacks that render when they are called, so they export the diagram as it is then.
// They hold the editor by reference, and it must outlive the returned context.
ExportCommandContext exportCommandContext(BpmnEditor& editor, std::string_view baseDir) {
  // The callbacks may run after the caller's text is gone, so they capture an owned copy instead
  // of the view.
  const std::string base(baseDir);
  return {
      .eventBus = &editor.eventBus(),
      .exportFilename = editor.exportFilename(),
      .storeExportFilename = [&editor](const std::string& name) { editor.setExportFilename(name); },
      .produceSvg = [&editor, base] { return saveSVG(editor, base).svg; },
      .producePng =
          [&editor, base] {
            const std::string svg = getStandaloneSVGString(editor, base);
            // Empty text means there was nothing to draw, so this stops before rasterizing.
            if (svg.empty()) throw ExportError(std::string(kPngNeedsCanvasMessage));
            // The image size comes from the stored view box, not the displayed one, so zooming
            // does not change it.
            const Bounds& view = editor.viewBox();
            return rasterizeSvg(svg, exportSide(view.width), exportSide(view.height));
          },
  };
}

}  // namespace varno
