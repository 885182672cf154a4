/*
 * Builds the application's style sheet from a template with named colours, and creates and adjusts
 * the buttons it styles. The sheet selects on object names and on dynamic properties such as
 * "variant" and "compact"; makeButton() sets the first of these and setCompactButtons() the
 * second. The colours of disabled buttons are mixed beforehand by washed(), then filled in with
 * the plain ones.
 */
#include "shell/qt/window_style.h"

#include <QColor>
#include <QPushButton>
#include <QStyle>

namespace varno {

namespace {

// `colour` as it shows at 65 % opacity over `backdrop`: style sheets have no opacity.
QString washed(const char* colour, const char* backdrop = window_colour::kSurface) {
  const QColor front(colour);
  const QColor back(backdrop);
  // Mixes one channel: 0 over 255 gives 89.25, rounded to 89, so black over white comes out as
  // #595959.
  const auto mix = [](int f, int b) { return qRound(f * 0.65 + b * 0.35); };
  return QColor(mix(front.red(), back.red()), mix(front.green(), back.green()),
                mix(front.blue(), back.blue()))
      .name();
}

}  // namespace

QString windowStyleSheet() {
  using namespace window_colour;
  // Where two rules are equally specific the later one wins, so the order of the button rules
  // matters: the compact padding has to follow the general one, and the focus rules come last. The
  // focus border grows from 1 to 3 px, and each focus padding is 2 px smaller to make up for it: 1
  // + 16 equals 3 + 14, 1 + 10 equals 3 + 8, and 1 + 8 equals 3 + 6. Without that a button would
  // change its width on gaining the focus.
  QString sheet = QStringLiteral(R"(
QLabel, QPushButton, QProgressBar {
  font-family: "Segoe UI", "Noto Sans", Arial, sans-serif;
  font-size: 14px;
  color: @text;
}
QMainWindow#main, QWidget#frame { background: @background; }
QFrame#header { background: @surface; border-bottom: 1px solid @border; }
QLabel#brand-name { font-size: 15px; font-weight: 700; }
QLabel#brand-edition { font-size: 12px; color: @muted; }
QLabel#document-name { font-size: 16px; font-weight: 600; }
QLabel[chip="warning"], QLabel[chip="danger"] {
  font-size: 12px; font-weight: 600; border-radius: 11px; padding: 2px 10px; border: 1px solid;
}
QLabel[chip="warning"] { color: @warning; background: @warningSoft; border-color: #f0d79a; }
QLabel[chip="danger"] { color: @danger; background: @dangerSoft; border-color: #f4b9bf; }

QToolBar#command-bar {
  background: @surfaceSoft; border: none; border-bottom: 1px solid @border;
  padding: 7px 14px; spacing: 8px;
}
QFrame#command-divider { background: @border; border: none; }

QFrame#update-ready-banner { background: @accentSoft; border-top: 1px solid #a8ddd2; }
QFrame#recovery-banner { background: @warningSoft; border-top: 1px solid #e8cf8f; }
QLabel#update-ready-title { font-weight: 700; color: @accentHover; }
QLabel#update-ready-notes { color: @text; }

QFrame#status-bar { background: @surface; border-top: 1px solid @border; }
QFrame#status-bar QLabel { font-size: 13px; color: @muted; }
QLabel#document-status[tone="error"] { color: @danger; }
QLabel#document-status[tone="success"] { color: @accent; }
QLabel#update-status-text[state="error"] { color: @danger; }
QProgressBar#update-progress {
  background: @surfaceSoft; border: 1px solid @border; border-radius: 5px;
  font-size: 11px; color: @text; text-align: center; max-height: 14px; min-height: 14px;
}
QProgressBar#update-progress::chunk { background: @accent; border-radius: 4px; }

QPushButton {
  min-height: 34px; border-radius: 6px; padding: 0px 16px; border: 1px solid @border;
  background: @surface; font-weight: 600;
}
QPushButton[variant="primary"] { background: @accent; border-color: @accent; color: #ffffff; }
QPushButton[variant="primary"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[variant="primary"]:disabled {
  background: @primaryWashed; border-color: @primaryWashed; color: #ffffff;
}
QPushButton[variant="secondary"] { background: @surface; border-color: @borderStrong; }
QPushButton[variant="secondary"]:hover { background: @surfaceSoft; border-color: @muted; }
QPushButton[variant="secondary"]:disabled {
  background: @surface; border-color: @borderWashed; color: @textWashed;
}
QPushButton[variant="quiet"] { background: transparent; border-color: transparent; }
QPushButton[variant="quiet"]:hover { background: @surface; border-color: @border; }
QPushButton[variant="quiet"]:disabled { color: @textWashedSoft; }
QPushButton[variant="danger"] { background: @danger; border-color: @danger; color: #ffffff; }
QPushButton[variant="danger"]:hover { background: @dangerHover; border-color: @dangerHover; }
QPushButton[variant="link"] {
  background: transparent; border-color: transparent; color: @focus; text-decoration: underline;
  padding: 0px 8px;
}
QPushButton[variant="link"]:hover { background: @surfaceSoft; }
QPushButton[compact="true"] { padding: 0px 10px; }
QPushButton:focus { border: 3px solid @focus; padding: 0px 14px; }
QPushButton[compact="true"]:focus { padding: 0px 8px; }
QPushButton[variant="link"]:focus { padding: 0px 6px; }

QFrame#dialog-card { background: @surface; border: 1px solid @border; border-radius: 10px; }
QLabel#dirty-dialog-title, QLabel#about-dialog-title { font-size: 19px; font-weight: 700; }
QLabel#about-version { font-weight: 700; }
QLabel#about-description { color: @muted; }
QLabel#about-warning {
  color: @warning; background: @warningSoft; border: 1px solid #f0d79a; border-radius: 6px;
  padding: 10px 12px;
}
)");
  // Each @name used in the template needs an entry here, or it stays in the sheet as it is. If
  // "@text" were replaced first, "@textWashed" would become a colour followed by "Washed", which
  // is no valid value.
  const std::pair<const char*, QString> values[] = {
      // Longer names first, so that no name replaces the start of another.
      {"@primaryWashed", washed(kAccent)},
      {"@borderWashed", washed(kBorderStrong)},
      {"@textWashedSoft", washed(kText, kSurfaceSoft)},
      {"@textWashed", washed(kText)},
      {"@borderStrong", kBorderStrong},
      {"@background", kBackground},
      {"@surfaceSoft", kSurfaceSoft},
      {"@surface", kSurface},
      {"@text", kText},
      {"@muted", kMuted},
      {"@border", kBorder},
      {"@accentHover", kAccentHover},
      {"@accentSoft", kAccentSoft},
      {"@accent", kAccent},
      {"@warningSoft", kWarningSoft},
      {"@warning", kWarning},
      {"@dangerHover", kDangerHover},
      {"@dangerSoft", kDangerSoft},
      {"@danger", kDanger},
      {"@focus", kFocus},
  };
  // Replaces every occurrence of a name, working on the result of the passes before it, which is
  // why the order of the table counts.
  for (const auto& [name, value] : values) sheet.replace(QLatin1String(name), value);
  return sheet;
}

// The variant picks the style rules; a name without rules of its own leaves the plain QPushButton
// look. It is set before the button is first shown, so no repolish is needed here. With a parent,
// the parent owns the button.
QPushButton* makeButton(const QString& text, const char* variant, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("variant", QString::fromLatin1(variant));
  // Only the Tab key gives the button the focus, so a click leaves it with the widget that had it,
  // such as the canvas.
  button->setFocusPolicy(Qt::TabFocus);
  // Keeps a dialog from making this button its default, the one that Enter presses, merely because
  // it is there or has the focus.
  button->setAutoDefault(false);
  return button;
}

// Reaches the buttons at any depth below root that exist at the time of the call; one added later
// keeps its normal padding until the next call.
void setCompactButtons(QWidget& root, bool compact) {
  for (QPushButton* button : root.findChildren<QPushButton*>()) {
    // A button that never had the property reads as false, so asking for the normal size skips it,
    // and repeated calls with the same value cost no restyling.
    if (button->property("compact").toBool() == compact) continue;
    button->setProperty("compact", compact);
    // Changing the property does not by itself bring in the [compact="true"] rules; the button has
    // to be polished again.
    button->style()->unpolish(button);
    button->style()->polish(button);
  }
}

}  // namespace varno
