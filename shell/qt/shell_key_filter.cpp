#include "shell/qt/shell_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "editor/qt/key_input.h"

namespace varno {

KeyChord keyChordOf(const QKeyEvent& event) {
  const KeyInput input = keyInputOf(event);
  KeyChord chord{.key = input.key, .ctrl = input.ctrl, .meta = input.meta, .alt = input.alt, .shift = input.shift};
  if (chord.key.size() == 1 && chord.shift) {
    chord.key[0] = static_cast<char>(chord.key[0] - 'a' + 'A');  // a letter as typed
  } else if (chord.key.empty()) {
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint()) chord.key = text.toStdString();
  }
  return chord;
}

ShellKeyFilter::ShellKeyFilter(QWidget& window, std::function<bool()> busy)
    : QObject(&window), window_(window), busy_(std::move(busy)) {
  qApp->installEventFilter(this);
}

ShellKeyFilter::~ShellKeyFilter() { qApp->removeEventFilter(this); }

bool ShellKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != &window_) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (!busy_ || !busy_() || !(swallowedWhileBusy(keyChordOf(key)) || key.matches(QKeySequence::Cut))) return false;
  // Accepting the shortcut override keeps window shortcuts from firing; the press that follows
  // is swallowed here too, before the focused widget sees it.
  event->accept();
  return true;
}

}  // namespace varno
