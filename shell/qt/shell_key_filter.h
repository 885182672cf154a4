#pragma once

#include <QObject>
#include <functional>

#include "shell/document_controller.h"
#include "shell/shell_keys.h"

class QKeyEvent;

namespace varno {

// The chord of a key event: "Delete", "Backspace", a letter as typed (upper case with Shift),
// else the event's printable text; and the modifiers held (Ctrl = control, meta = Meta).
KeyChord keyChordOf(const QKeyEvent& event);

// The shell's keys for one window, installed on the application so that it runs before any
// other key handler of the window: while busy, the guarded keys and cut requests are swallowed;
// the file shortcuts start their command. Key events of other windows pass untouched.
class ShellKeyFilter : public QObject {
  Q_OBJECT

 public:
  // Watches key events of `window` and its children; `busy` tells whether an operation runs,
  // `run` starts a file command.
  ShellKeyFilter(QWidget& window, std::function<bool()> busy, std::function<void(DocumentCommand)> run);
  ~ShellKeyFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  std::function<bool()> busy_;
  std::function<void(DocumentCommand)> run_;
};

}  // namespace varno
