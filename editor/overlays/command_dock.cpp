/*
 * Lays out a toolbar of diagram commands and the export popover beside it, and carries out the
 * commands chosen in either. The two model functions only read the editor and return plain data
 * with pixel rectangles, so a caller has to build them again once the editor state or shell size
 * changes. The run functions take the same strings that those models put in their action and value
 * fields. Both export routes end in one helper, which joins the editor's export context with the
 * caller's services.
 */
#include "editor/overlays/command_dock.h"

#include <algorithm>
#include <cmath>

#include "editor/core/bpmn_editor.h"
#include "editor/export/editor_export.h"
#include "editor/overlays/overlay_placement.h"

namespace varno {

namespace {

struct DockEntry {
  std::string_view action;
  std::string_view label;
  std::string_view icon;
};

// The array order is the button order, and its length drives the column and row count. Each action
// string has to match a branch in runCommandDockAction, or its button would look enabled and do
// nothing.
constexpr DockEntry kDockEntries[] = {
    {"undo", "Undo", "undo"},
    {"redo", "Redo", "redo"},
    {"zoom-out", "Zoom out", "zoom-out"},
    {"zoom-in", "Zoom in", "zoom-in"},
    {"fit", "Fit diagram", "fit"},
    {"export-svg", "Export SVG", "export-svg"},
    {"export-png", "Export PNG", "export-png"},
    {"drillup", "Back from subprocess", "drillup"},
};

// Layout of the export popover, in screen pixels.
constexpr double kPopoverPadding = 7;
constexpr double kPopoverTitleHeight = 20;
constexpr double kPopoverSpacing = 6;
constexpr double kPopoverLabelHeight = 18;
constexpr double kPopoverFieldHeight = 32;
constexpr double kPopoverRowHeight = 40;
constexpr double kPopoverRowGap = 2;

// Decides both how a button is drawn and whether its action may run, so the two agree for the same
// editor state. Unknown actions count as enabled here; runCommandDockAction turns them away at its
// end.
bool isDisabled(const BpmnEditor& editor, std::string_view action) {
  if (action == "undo") return editor.history().empty();
  if (action == "redo") return editor.redoStack().empty();
  if (action == "drillup") return !editor.model() || editor.model()->drilldownParent.empty();
  return false;
}

bool runExportOf(BpmnEditor& editor, std::string_view type, const std::string& filename,
                 const CommandServices& services) {
  ExportCommandContext context = exportCommandContext(editor, services.baseDir);
  context.chooser = services.chooser;
  context.download = services.download;
  // The closure holds the editor by reference, so the context must not be used after the editor is
  // gone.
  context.closeCommandPopover = [&editor] { closeCommandPopover(editor); };
  return runExport(context, type, {filename});
}

}  // namespace

CommandDockModel commandDockModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                  double windowWidth) {
  CommandDockModel dock;
  dock.compact = windowWidth < kCompactWindowWidth;
  const double button = dock.compact ? kCompactButtonSize : kCommandButtonSize;
  const double inner = kOverlayBorder + kCommandDockPadding;
  const auto count = static_cast<int>(std::size(kDockEntries));
  int columns = count;
  if (dock.compact) {
    // Rows wrap to what fits between the shell's edges.
    const double room = shellWidth - 2 * kCompactDockRight - 2 * inner + kCommandButtonGap;
    // n buttons have only n - 1 gaps, so the room above counts one gap extra and each button takes
    // button plus gap. A compact shell 360 wide gives 360 - 20 - 12 + 4 = 332, and 332 / 46 rounds
    // down to 7 columns. The lower clamp keeps one column in a tiny shell and keeps the row
    // division below from dividing by zero.
    columns = std::clamp(static_cast<int>(std::floor(room / (button + kCommandButtonGap))), 1, count);
  }
  // Rounds up, so 8 buttons in 7 columns take 2 rows.
  const int rows = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    const DockEntry& entry = kDockEntries[i];
    IconButtonModel model;
    model.action = entry.action;
    model.label = entry.label;
    model.icon = entry.icon;
    model.classes = std::string(kIconButtonClass);
    model.disabled = isDisabled(editor, entry.action);
    model.rect = {inner + (i % columns) * (button + kCommandButtonGap),
                  inner + static_cast<double>(i / columns) * (button + kCommandButtonGap), button, button};
    dock.buttons.push_back(std::move(model));
  }
  // In the wide layout this is 12 + 8 * 34 + 7 * 4 = 312, with a height of 12 + 34 = 46.
  const double width = 2 * inner + columns * button + (columns - 1) * kCommandButtonGap;
  const double height = 2 * inner + rows * button + (rows - 1) * kCommandButtonGap;
  if (dock.compact) {
    // Measured back from the right and bottom edges, so extra rows push the top edge up and the
    // bottom margin stays the same.
    dock.rect = {shellWidth - kCompactDockRight - width, shellHeight - kCompactDockBottom - height, width,
                 height};
  } else {
    dock.rect = {shellWidth - kCommandDockInset - width, kCommandDockInset, width, height};
  }
  return dock;
}

bool runCommandDockAction(BpmnEditor& editor, std::string_view action, const CommandServices& services) {
  // Repeats the check made when the model was built, because the stacks or the drilled level may
  // have changed since then.
  if (isDisabled(editor, action)) return false;
  if (action == "undo") return editor.undo();
  if (action == "redo") return editor.redo();
  if (action == "zoom-out") {
    editor.zoomOut();
    return true;
  }
  if (action == "zoom-in") {
    editor.zoomIn();
    return true;
  }
  if (action == "fit") {
    editor.fit();
    return true;
  }
  if (action == "drillup") {
    editor.drillUp();
    return true;
  }
  // The dock has no name field and passes an empty file name; the popover rows pass the field's
  // text instead.
  if (action == "export-svg") return runExportOf(editor, "svg", {}, services);
  if (action == "export-png") return runExportOf(editor, "png", {}, services);
  return false;
}

void closeCommandPopover(BpmnEditor& editor) {
  // Without an open popover nothing is sent to the editor, so a needless tool change is avoided.
  if (!editor.commandPopover()) return;
  // A tool change to the tool already active closes the popover and keeps the armed shape.
  ToolOptions options;
  options.descriptor = editor.createToolDescriptor();
  editor.setActiveTool(editor.getActiveTool(), options);
}

std::optional<ExportPopoverModel> exportPopoverModel(const BpmnEditor& editor, double shellWidth,
                                                     double shellHeight, const Bounds& dockRect) {
  if (editor.commandPopover() != "export") return std::nullopt;
  ExportPopoverModel popover;
  popover.fieldValue = editor.exportFilename();
  const double inner = kOverlayBorder + kPopoverPadding;
  const double contentWidth = kExportPopoverWidth - 2 * inner;
  // y runs down the popover as each part is placed: title at 8, label at 34, field at 52, rows at
  // 90 and 132.
  double y = inner;
  popover.titleRect = {inner, y, contentWidth, kPopoverTitleHeight};
  y += kPopoverTitleHeight + kPopoverSpacing;
  popover.labelRect = {inner, y, contentWidth, kPopoverLabelHeight};
  y += kPopoverLabelHeight;
  popover.fieldRect = {inner, y, contentWidth, kPopoverFieldHeight};
  y += kPopoverFieldHeight + kPopoverSpacing;
  popover.rows = {{"export-svg", "Save SVG...", "export-svg", {inner, y, contentWidth, kPopoverRowHeight}},
                  {"export-png",
                   "Save PNG...",
                   "export-png",
                   {inner, y + kPopoverRowHeight + kPopoverRowGap, contentWidth, kPopoverRowHeight}}};
  // Adds both rows, the gap between them and the bottom edge, which makes y the full height: 90 +
  // 82 + 8 = 180. Placement needs this size, so it comes last.
  y += 2 * kPopoverRowHeight + kPopoverRowGap + inner;
  const Bounds shell{0, 0, shellWidth, shellHeight};
  const OverlayPosition at = placeOverlay(kExportPopoverWidth, y, shell, dockRect, {.gap = kFlyoutGap});
  popover.rect = {static_cast<double>(at.left), static_cast<double>(at.top), kExportPopoverWidth, y};
  return popover;
}

std::string storeExportFieldText(BpmnEditor& editor, std::string_view text) {
  return editor.setExportFilename(text);
}

// Uses the text it is given and does not store it as the export base name; storeExportFieldText
// does that separately.
bool runExportPopoverRow(BpmnEditor& editor, std::string_view value, std::string_view fieldText,
                         const CommandServices& services) {
  if (value == "export-svg") return runExportOf(editor, "svg", std::string(fieldText), services);
  if (value == "export-png") return runExportOf(editor, "png", std::string(fieldText), services);
  return false;
}

}  // namespace varno
