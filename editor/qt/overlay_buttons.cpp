/*
 * Paints the icon buttons and menu rows of the floating controls and decides how they take keys.
 * Both classes share the helpers below: lookOf picks the colours from the button's present state,
 * paintButtonGround draws the box behind, and paintIcon adds the icon in the chosen colour. Focus
 * events record in keyboardFocus_ whether the focus came by key, and the next paint reads it. The
 * setters store a state and ask for a repaint; the drawing itself happens in paintEvent.
 */
#include "editor/qt/overlay_buttons.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "editor/qt/overlay_look.h"
#include "editor/qt/scene_painter.h"

namespace varno {

namespace {

constexpr double kIconSize = 22;

struct ButtonLook {
  QColor border = Qt::transparent;
  QColor background = Qt::transparent;
  QColor icon = overlay_look::kIcon;
};

// The order of the tests matters: down or checked wins over hover, because a button being clicked
// is usually under the mouse as well. A disabled button fails both tests and gets the default
// look, even when it is latched.
ButtonLook lookOf(const QAbstractButton& button, bool keyboardFocus) {
  using namespace overlay_look;
  if (button.isEnabled() && (button.isDown() || button.isChecked()))
    return {kPressedBorder, kPressedBackground, kPressedIcon};
  if (button.isEnabled() && (button.underMouse() || (keyboardFocus && button.hasFocus())))
    return {kHoverBorder, kHoverBackground, kHoverIcon};
  return {};
}

// Separates focus that arrived by Tab, Shift+Tab or a shortcut from other focus, such as that of a
// window becoming active again. moveOverlayFocus passes the Tab and Backtab reasons, so focus
// moved by arrow keys counts as keyboard focus here.
bool fromKeyboard(const QFocusEvent* event) {
  const Qt::FocusReason reason = event->reason();
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason;
}

void paintButtonGround(QPainter& painter, const QRectF& rect, const ButtonLook& look) {
  if (look.background.alpha() == 0 && look.border.alpha() == 0) return;
  QPainterPath outline;
  // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels: in
  // a 34 px box the path runs from 0.5 to 33.5 and the stroke fills pixels 0 and 33.
  outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), overlay_look::kButtonRadius,
                         overlay_look::kButtonRadius);
  painter.fillPath(outline, look.background);
  painter.strokePath(outline, QPen(look.border, 1));
}

// Arrow keys belong to the control around the button (focus moves among its items).
bool isArrow(const QKeyEvent* event) {
  const int key = event->key();
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

}  // namespace

OverlayIconButton::OverlayIconButton(const std::string& action, const std::string& label,
                                     const std::string& icon, QWidget* parent)
    : QAbstractButton(parent), action_(action), icon_(icon) {
  setObjectName(QString::fromStdString(action));
  setToolTip(QString::fromStdString(label));
  setAccessibleName(QString::fromStdString(label));
  setAttribute(Qt::WA_Hover, true);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void OverlayIconButton::setLatched(bool on) {
  // Qt ignores setChecked on a button that is not checkable, so this must come first.
  if (!isCheckable()) setCheckable(true);
  if (isChecked() == on) return;
  setChecked(on);
  update();
}

void OverlayIconButton::setFadeOpacity(double opacity) {
  if (fadeOpacity_ == opacity) return;
  fadeOpacity_ = opacity;
  update();
}

void OverlayIconButton::setArmedRing(bool on) {
  if (armedRing_ == on) return;
  armedRing_ = on;
  update();
}

void OverlayIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setOpacity(fadeOpacity_ * (isEnabled() ? 1 : overlay_look::kDisabledOpacity));
  const ButtonLook look = lookOf(*this, keyboardFocus_);
  paintButtonGround(painter, rect(), look);
  if (armedRing_) {
    // The 2 px focus ring lies just inside the button's border.
    QPainterPath ring;
    // Inset by 2, the 2 px pen covers 1 to 3 px from the edge and so meets the border, which
    // covers 0 to 1.
    ring.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), overlay_look::kButtonRadius - 1,
                        overlay_look::kButtonRadius - 1);
    painter.strokePath(ring, QPen(overlay_look::kArmedRing, 2));
  }
  paintIcon(painter, icon_, rect(), kIconSize, look.icon);
}

void OverlayIconButton::keyPressEvent(QKeyEvent* event) {
  // An ignored key event goes on to the parent widget. QAbstractButton would otherwise handle the
  // arrow itself and move the focus by its own rules.
  if (isArrow(event)) return event->ignore();
  QAbstractButton::keyPressEvent(event);
}

void OverlayIconButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = fromKeyboard(event);
  QAbstractButton::focusInEvent(event);
}

void OverlayIconButton::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

OverlayMenuRow::OverlayMenuRow(const std::string& value, const std::string& label, const std::string& icon,
                               QWidget* parent)
    : QAbstractButton(parent), value_(value), icon_(icon) {
  setObjectName(QString::fromStdString(value));
  setText(QString::fromStdString(label));
  setAccessibleName(QString::fromStdString(label));
  setAttribute(Qt::WA_Hover, true);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void OverlayMenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (!isEnabled()) painter.setOpacity(overlay_look::kDisabledOpacity);
  ButtonLook look = lookOf(*this, keyboardFocus_);
  paintButtonGround(painter, rect(), look);
  const QRectF iconBox(8, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  paintIcon(painter, icon_, iconBox, kIconSize, look.icon);
  painter.setFont(sceneFont(overlay_look::kFontFamilies, 13, 400));
  painter.setPen(overlay_look::kText);
  // Leaves 10 px after the icon and 8 px at the right edge: in a row 200 px wide the icon ends at
  // 30, so the label starts at 40 and has 152 px before it is elided.
  const QRectF labelBox(iconBox.right() + 10, 0, width() - iconBox.right() - 10 - 8, height());
  painter.drawText(
      labelBox, Qt::AlignVCenter | Qt::AlignLeft,
      painter.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(labelBox.width())));
}

void OverlayMenuRow::keyPressEvent(QKeyEvent* event) {
  if (isArrow(event)) return event->ignore();
  QAbstractButton::keyPressEvent(event);
}

void OverlayMenuRow::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = fromKeyboard(event);
  QAbstractButton::focusInEvent(event);
}

void OverlayMenuRow::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

}  // namespace varno
