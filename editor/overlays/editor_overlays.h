#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/geometry_types.h"
#include "editor/overlays/command_dock.h"
#include "editor/overlays/context_pad.h"
#include "editor/overlays/dock_palette.h"
#include "editor/overlays/replace_menu.h"

namespace varno {

class BpmnEditor;

// Width of the style popover in screen pixels.
inline constexpr double kStylePopoverWidth = 140;

// The object-style variant of the command popover: the colour panel for the multi-selection or
// the selected element.
struct StylePopoverModel {
  std::string kind = std::string(kCommandPopoverKind);
  std::string classes = "varno-bpmn-popover varno-bpmn-create-flyout varno-bpmn-command-popover";
  std::string role = "dialog";
  std::string accessibleName = "Object style";
  std::string title = "Object style";
  std::vector<std::string> ids;  // the elements a swatch applies to
  std::optional<ColorPanelModel> colors;  // none when nothing is selected
  Bounds titleRect;
  Bounds rect;  // relative to the shell's top-left corner
};

// The style popover while the editor's command popover is "style", beside the command dock
// (gap 7); none otherwise.
std::optional<StylePopoverModel> stylePopoverModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                                   const Bounds& dockRect);

// What the shell (the canvas) is, for placing the floating controls.
struct OverlayShell {
  double width = 0;
  double height = 0;
  double windowWidth = 0;   // the window's width (narrow-window layout below 640 px)
  std::optional<Bounds> brandRect;  // the brand link, kept clear of
};

// Every floating control the editor shows now, placed: the docks, the command popover, and the
// context pad or the replace menu (only in "edit" mode with the select tool, a model, a target
// and no move, resize, endpoint or connect drag running), and the open create flyout.
struct EditorOverlaysModel {
  std::optional<DockPaletteModel> palette;
  CommandDockModel dock;
  std::optional<ExportPopoverModel> exportPopover;
  std::optional<StylePopoverModel> stylePopover;
  std::optional<ContextPadModel> contextPad;
  std::optional<MenuPopoverModel> replaceMenu;
  std::optional<MenuPopoverModel> createFlyout;
};
EditorOverlaysModel syncEditorOverlays(const BpmnEditor& editor, const OverlayShell& shell);

// The rectangles (shell pixels) the context pad and the replace menu keep clear of: the endpoint
// handles of the selected flow and the pool or lane handles, the docks and the brand link.
std::vector<Bounds> overlayAvoidRects(const BpmnEditor& editor, const EditorOverlaysModel& docks,
                                      const OverlayShell& shell);

}  // namespace varno
