/*
 * Decides which floating controls are shown for the current editor state and places them in the
 * shell. The docks come first, because the popovers are anchored to their rectangles and the
 * context pad and replace menu must keep clear of them. The pad and the replace menu share one
 * slot, so at most one of them is filled. Everything is computed afresh from the editor on each
 * call, and the editor is not changed.
 */
#include "editor/overlays/editor_overlays.h"

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/create_flyout.h"
#include "editor/overlays/overlay_placement.h"
#include "editor/render/tools_layer.h"

namespace varno {

namespace {

// Layout of the style popover, in screen pixels.
constexpr double kStylePadding = 7;
constexpr double kStyleTitleHeight = 20;
constexpr double kStyleSpacing = 6;

// The pad and the replace menu show only with the select tool while no move, resize, endpoint
// or connect drag runs.
bool padAllowed(const BpmnEditor& editor) {
  // syncEditorOverlays dereferences editor.model() later without a check of its own, relying on
  // the model test here.
  return editor.isEditMode() && editor.model() && editor.getActiveTool() == "select" && !editor.dragState() &&
         !editor.containerDragState() && !editor.containerResizeState() && !editor.connectionDragState() &&
         !editor.connectDragState();
}

// The place beside which the open flyout goes, in shell pixels: the row of its palette button
// across the whole palette, so that the flyout opens beside the palette and hides none of its
// buttons. None when the palette has no such button.
std::optional<Bounds> flyoutButtonRect(const DockPaletteModel& palette, std::string_view kind) {
  // Button rectangles are relative to the palette, so its top is added to the button's. Left edge
  // and width are the palette's own: at x 12 and 96 px wide the anchor spans 12 to 108, whichever
  // column the button is in.
  for (const PaletteGroupModel& group : palette.groups)
    for (const PaletteButtonModel& button : group.buttons)
      if (!button.flyout.empty() && button.flyout == kind)
        return Bounds{palette.rect.x, palette.rect.y + button.rect.y, palette.rect.width, button.rect.height};
  return std::nullopt;
}

}  // namespace

std::optional<StylePopoverModel> stylePopoverModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                                   const Bounds& dockRect) {
  if (editor.commandPopover() != "style") return std::nullopt;
  StylePopoverModel popover;
  // A selected flow fills no ids, just like an empty selection, so the popover then shows its
  // title without colours.
  if (const std::optional<OverlayTarget> target = overlayTargetOf(editor)) {
    if (target->kind == OverlayTarget::Kind::Multi) popover.ids = target->ids;
    if (target->kind == OverlayTarget::Kind::Element) popover.ids = {target->id};
  }
  const double inner = kOverlayBorder + kStylePadding;
  const double contentWidth = kStylePopoverWidth - 2 * inner;
  popover.titleRect = {inner, inner, contentWidth, kStyleTitleHeight};
  // `bottom` follows the lowest edge laid out so far, so the height fits with or without the
  // colour panel.
  double bottom = popover.titleRect.bottom();
  if (!popover.ids.empty()) {
    ColorPanelModel colors = colorPanelModel();
    colors.rect.x = inner;
    colors.rect.y = bottom + kStyleSpacing;
    bottom = colors.rect.bottom();
    popover.colors = std::move(colors);
  }
  const double height = bottom + inner;
  // The dock is the anchor, and the height must be final by now because the placement depends on
  // it.
  const OverlayPosition at =
      placeOverlay(kStylePopoverWidth, height, {0, 0, shellWidth, shellHeight}, dockRect, {.gap = kFlyoutGap});
  popover.rect = {static_cast<double>(at.left), static_cast<double>(at.top), kStylePopoverWidth, height};
  return popover;
}

// `docks` must already hold the placed palette and command dock; its other members are not read.
std::vector<Bounds> overlayAvoidRects(const BpmnEditor& editor, const EditorOverlaysModel& docks,
                                      const OverlayShell& shell) {
  std::vector<Bounds> avoid;
  if (const DiagramModel* model = editor.model()) {
    // Handle boxes are in diagram units and are converted, since the other rectangles in the list
    // are already in shell pixels.
    for (const ToolsHandleBox& handle : toolsHandleBoxes(*model, editor.toolsLayerInput()))
      avoid.push_back(shellRectForDiagramBounds(editor, handle.box));
  }
  if (docks.palette) avoid.push_back(docks.palette->rect);
  avoid.push_back(docks.dock.rect);
  if (shell.brandRect) avoid.push_back(*shell.brandRect);
  return avoid;
}

EditorOverlaysModel syncEditorOverlays(const BpmnEditor& editor, const OverlayShell& shell) {
  EditorOverlaysModel overlays;
  // A window width of 0 or less counts as unknown, and the shell's width then decides on the
  // narrow layout.
  const double windowWidth = shell.windowWidth > 0 ? shell.windowWidth : shell.width;
  overlays.palette = dockPaletteModel(editor, shell.width, shell.height, windowWidth);
  overlays.dock = commandDockModel(editor, shell.width, shell.height, windowWidth);
  overlays.exportPopover = exportPopoverModel(editor, shell.width, shell.height, overlays.dock.rect);
  overlays.stylePopover = stylePopoverModel(editor, shell.width, shell.height, overlays.dock.rect);
  // Without a palette, as in "view" mode, there is no button to open beside, so an open flyout is
  // not shown.
  if (overlays.palette && !editor.createFlyout().empty()) {
    if (const std::optional<Bounds> button = flyoutButtonRect(*overlays.palette, editor.createFlyout()))
      overlays.createFlyout = createFlyoutModel(editor, shell.width, shell.height, *button);
  }

  // Returning early still delivers the docks, popovers and flyout gathered so far.
  if (!padAllowed(editor)) return overlays;
  const std::optional<OverlayTarget> target = overlayTargetOf(editor);
  if (!target) return overlays;
  const std::vector<Bounds> avoid = overlayAvoidRects(editor, overlays, shell);
  // The replace menu takes the place of the pad while its element exists and is in view. A menu
  // state whose element is gone or out of view falls through to the pad.
  if (const std::optional<ReplaceMenuState>& menu = editor.replaceMenuState();
      menu && editor.model()->element(menu->id) && editor.isInView(menu->id)) {
    overlays.replaceMenu = replaceMenuModel(editor, shell.width, shell.height, avoid);
    return overlays;
  }
  // An unknown window width is passed on as none, so that the pad falls back to the shell's width
  // by itself.
  overlays.contextPad = contextPadModel(editor, *target, shell.width, shell.height, avoid,
                                       shell.windowWidth > 0 ? std::optional<double>(shell.windowWidth) : std::nullopt);
  return overlays;
}

}  // namespace varno
