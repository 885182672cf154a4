#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace varno {

// The window's palette, as "#rrggbb" texts.
namespace window_colour {
inline constexpr const char* kBackground = "#e9eef3";
inline constexpr const char* kSurface = "#ffffff";
inline constexpr const char* kSurfaceSoft = "#f5f8fa";
inline constexpr const char* kText = "#172033";
inline constexpr const char* kMuted = "#556276";
inline constexpr const char* kBorder = "#c9d3de";
inline constexpr const char* kBorderStrong = "#9cabba";
inline constexpr const char* kAccent = "#0f766e";
inline constexpr const char* kAccentHover = "#0b5f59";
inline constexpr const char* kAccentSoft = "#dff5f1";
inline constexpr const char* kWarning = "#9a5b05";
inline constexpr const char* kWarningSoft = "#fff4d6";
inline constexpr const char* kDanger = "#b4232f";
inline constexpr const char* kDangerHover = "#8f1c26";
inline constexpr const char* kDangerSoft = "#fde8ea";
inline constexpr const char* kFocus = "#0570c1";
}  // namespace window_colour

// Below this window width the buttons' side padding shrinks.
inline constexpr int kCompactWindowWidth = 1180;

// The style sheet of the main window and its dialogs. Buttons take their look from the dynamic
// property "variant" (primary, secondary, quiet, danger, link) and their narrow padding from
// "compact"; the status texts take their colour from "tone" and "state".
QString windowStyleSheet();

// A button of the window's look: `variant` is primary, secondary, quiet, danger or link. It takes
// keyboard focus only by tabbing, so that its focus ring shows for keyboard use alone.
QPushButton* makeButton(const QString& text, const char* variant, QWidget* parent = nullptr);

// Switches every button of `root` to the narrow side padding (or back) and re-polishes the ones
// that changed.
void setCompactButtons(QWidget& root, bool compact);

}  // namespace varno
