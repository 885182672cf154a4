/*
 * Moves the keyboard focus among a control's items by arrow key and rounds model boxes to widget
 * pixels.
 */
#include "editor/qt/overlay_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "editor/overlays/overlay_keyboard.h"

namespace varno {

namespace {

std::string_view arrowName(int key) {
  switch (key) {
    case Qt::Key_Down:
      return "ArrowDown";
    case Qt::Key_Right:
      return "ArrowRight";
    case Qt::Key_Up:
      return "ArrowUp";
    case Qt::Key_Left:
      return "ArrowLeft";
    default:
      return {};
  }
}

}  // namespace

bool moveOverlayFocus(const QKeyEvent& event, const std::vector<QWidget*>& items) {
  const int step = overlayArrowStep(arrowName(event.key()));
  if (step == 0) return false;
  const auto current = std::find(items.begin(), items.end(), QApplication::focusWidget());
  if (current == items.end()) return false;
  std::vector<bool> enabled;
  enabled.reserve(items.size());
  // Hidden or disabled items keep their place in the list, so that the indices still match
  // `items`; they are only marked as not available.
  for (const QWidget* item : items) enabled.push_back(item->isEnabled() && item->isVisibleTo(item->window()));
  const auto next = nextOverlayFocus(enabled, static_cast<std::size_t>(current - items.begin()), step);
  if (next) items[*next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // The key counts as taken even when no other item can get the focus.
  return true;
}

QRect overlayRect(const Bounds& b) {
  // Position and size are rounded separately, so x 10.4 with width 20.4 gives 10 and 20.
  return QRect(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height)));
}

}  // namespace varno
