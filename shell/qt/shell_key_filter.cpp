#include "shell/qt/shell_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace varno {

KeyChord keyChordOf(const QKeyEvent& event) {
  KeyChord chord;
  const Qt::KeyboardModifiers mods = event.modifiers();
  chord.ctrl = mods.testFlag(Qt::ControlModifier);
  chord.meta = mods.testFlag(Qt::MetaModifier);
  chord.alt = mods.testFlag(Qt::AltModifier);
  chord.shift = mods.testFlag(Qt::ShiftModifier);
  const int key = event.key();
  if (key == Qt::Key_Delete) {
    chord.key = "Delete";
  } else if (key == Qt::Key_Backspace) {
    chord.key = "Backspace";
  } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    // With Ctrl held the event's text is a control character: name the letter from the key.
    chord.key = std::string(1, static_cast<char>((chord.shift ? 'A' : 'a') + (key - Qt::Key_A)));
  } else {
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint()) chord.key = text.toStdString();
  }
  return chord;
}

ShellKeyFilter::ShellKeyFilter(QWidget& window, std::function<bool()> busy,
                               std::function<void(DocumentCommand)> run)
    : QObject(&window), window_(window), busy_(std::move(busy)), run_(std::move(run)) {
  qApp->installEventFilter(this);
}

ShellKeyFilter::~ShellKeyFilter() { qApp->removeEventFilter(this); }

bool ShellKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != &window_) return false;

  const auto& key = static_cast<const QKeyEvent&>(*event);
  const KeyChord chord = keyChordOf(key);
  if (busy_ && busy_() && (swallowedWhileBusy(chord) || key.matches(QKeySequence::Cut))) {
    // Accepting the shortcut override keeps window shortcuts from firing; the press that
    // follows is swallowed here too.
    event->accept();
    return true;
  }
  const std::optional<DocumentCommand> command = fileShortcut(chord);
  if (!command) return false;
  event->accept();
  if (type == QEvent::KeyPress && run_) run_(*command);
  return true;
}

}  // namespace varno
