#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace varno::testing {

// Runs `action` with the active modal widget once one is showing (a dialog's exec() started
// after this call), checking again every few milliseconds.
inline void whenModalShown(std::function<void(QWidget&)> action, int attempts = 200) {
  QTimer::singleShot(5, [action = std::move(action), attempts]() mutable {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      action(*modal);
    } else if (attempts > 0) {
      whenModalShown(std::move(action), attempts - 1);
    }
  });
}

}  // namespace varno::testing
