#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/export/export_command.h"

namespace varno {

class BpmnEditor;

inline constexpr std::string_view kCommandDockKind = "command-dock";
inline constexpr std::string_view kCommandDockClass = "varno-bpmn-command-dock";
inline constexpr std::string_view kCommandDockName = "Diagram commands";
inline constexpr std::string_view kCommandPopoverKind = "command-popover";
inline constexpr std::string_view kIconButtonClass = "varno-bpmn-icon-button";

// Sizes of the command dock in screen pixels.
inline constexpr double kOverlayBorder = 1;
inline constexpr double kCommandDockInset = 12;  // from the shell's top and right edges
inline constexpr double kCommandButtonSize = 34;
inline constexpr double kCommandButtonGap = 4;
inline constexpr double kCommandDockPadding = 5;
inline constexpr double kIconButtonIconSize = 22;
// Below this window width the controls grow and the dock moves to the bottom right.
inline constexpr double kCompactWindowWidth = 640;
inline constexpr double kCompactButtonSize = 42;
inline constexpr double kCompactDockRight = 10;
inline constexpr double kCompactDockBottom = 60;
inline constexpr double kExportPopoverWidth = 300;

// One icon button of a floating control.
struct IconButtonModel {
  std::string action;
  std::string label;  // accessible name and tooltip
  std::string icon;
  std::string classes;
  bool disabled = false;
  Bounds rect;  // relative to the control's top-left corner
};

// The command dock: its marks, its one group of eight buttons and where it sits in the shell.
struct CommandDockModel {
  std::string kind = std::string(kCommandDockKind);
  std::string className = std::string(kCommandDockClass);
  std::string role = "toolbar";
  std::string accessibleName = std::string(kCommandDockName);
  std::string groupName = std::string(kCommandDockName);
  std::vector<IconButtonModel> buttons;
  bool compact = false;  // the narrow-window layout
  Bounds rect;           // relative to the shell's top-left corner
};

// The command dock of the editor inside a shell of that size: undo and redo disabled while
// their stacks are empty, "Back from subprocess" while no subprocess is drilled into; top right,
// or bottom right with wrapped rows when the window is narrower than 640 px.
CommandDockModel commandDockModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                  double windowWidth);

// What the export commands work with besides the editor.
struct CommandServices {
  SaveFileChooser* chooser = nullptr;
  DownloadFacility* download = nullptr;
  std::string baseDir;  // folder the logo reference is resolved against
};

// Performs a dock action ("undo", "redo", "zoom-out", "zoom-in", "fit", "export-svg",
// "export-png", "drillup"); answers whether it ran (false for unknown and disabled actions, and
// for an export that did not save).
bool runCommandDockAction(BpmnEditor& editor, std::string_view action, const CommandServices& services = {});

// Closes the command popover and keeps the active tool.
void closeCommandPopover(BpmnEditor& editor);

// One row of a popover menu.
struct MenuRowModel {
  std::string value;
  std::string label;
  std::string icon;
  Bounds rect;  // relative to the popover's top-left corner
};

// The export variant of the command popover, with the layout of its parts.
struct ExportPopoverModel {
  std::string kind = std::string(kCommandPopoverKind);
  std::string classes = "varno-bpmn-popover varno-bpmn-create-flyout varno-bpmn-command-popover is-export";
  std::string role = "dialog";
  std::string accessibleName = "Export diagram";
  std::string title = "Export diagram";
  std::string fieldLabel = "File name";
  std::string fieldClass = "varno-bpmn-export-name-field";
  std::string fieldAccessibleName = "Export file name";
  std::string placeholder = "varno-bpmn";
  std::string fieldValue;  // the editor's export base name
  std::vector<MenuRowModel> rows;
  Bounds titleRect;
  Bounds labelRect;
  Bounds fieldRect;
  Bounds rect;  // relative to the shell's top-left corner
};

// The export popover while the editor's command popover is "export", placed beside the dock
// (gap 7); none otherwise.
std::optional<ExportPopoverModel> exportPopoverModel(const BpmnEditor& editor, double shellWidth,
                                                     double shellHeight, const Bounds& dockRect);

// Stores the field's text as the export base name (sanitised); answers the stored name.
std::string storeExportFieldText(BpmnEditor& editor, std::string_view text);

// Runs a popover row ("export-svg" or "export-png") with the field's text as the file name;
// answers whether the export saved.
bool runExportPopoverRow(BpmnEditor& editor, std::string_view value, std::string_view fieldText,
                         const CommandServices& services = {});

}  // namespace varno
