#pragma once

#include <QObject>
#include <functional>

#include "shell/shell_keys.h"

class QKeyEvent;

namespace varno {

// The chord of a key event: the editor's name of the key ("Escape", "Delete", "Backspace", a
// letter from the key code, upper case with Shift), else the event's printable text; and the
// modifiers held (Ctrl = control, meta = Meta).
KeyChord keyChordOf(const QKeyEvent& event);

// The busy guard of one window, installed on the application so that it runs before any other
// key handler of the window: while an operation runs, the guarded keys and cut requests are
// swallowed, their shortcut overrides included. Key events of other windows pass untouched.
class ShellKeyFilter : public QObject {
  Q_OBJECT

 public:
  // Watches key events of `window` and its children; `busy` tells whether an operation runs.
  ShellKeyFilter(QWidget& window, std::function<bool()> busy);
  ~ShellKeyFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<bool()> busy_;
};

}  // namespace varno
