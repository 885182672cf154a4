#pragma once

#include <QRect>
#include <QString>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"

class QKeyEvent;
class QWidget;

namespace varno {

// Moves the keyboard focus among a floating control's items for an arrow key: Down and Right to
// the next enabled item, Up and Left to the previous one, wrapping around. Acts only while the
// focus is on one of the items; answers whether it took the key.
bool moveOverlayFocus(const QKeyEvent& event, const std::vector<QWidget*>& items);

// A model box in whole pixels.
QRect overlayRect(const Bounds& bounds);

inline QString overlayText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace varno
