/*
 * Answers three questions about keyboard input from Qt: what a key press is called in toolkit-free
 * form, whether it is a window file shortcut, and whether a widget takes typed text. The functions
 * keep no state and change neither event nor widget.
 */
#include "editor/qt/key_input.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace varno {

namespace {

bool typesText(const QWidget& widget) {
  if (qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QTextEdit*>(&widget) ||
      qobject_cast<const QPlainTextEdit*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
      qobject_cast<const QAbstractSpinBox*>(&widget))
    return true;
  // Catches custom text widgets that derive from none of the classes above; a widget without an
  // accessible interface counts as no text input.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
  return accessible && accessible->role() == QAccessible::EditableText;
}

}  // namespace

KeyInput keyInputOf(const QKeyEvent& event) {
  KeyInput input;
  const Qt::KeyboardModifiers mods = event.modifiers();
  input.ctrl = mods.testFlag(Qt::ControlModifier);
  input.meta = mods.testFlag(Qt::MetaModifier);
  input.shift = mods.testFlag(Qt::ShiftModifier);
  input.alt = mods.testFlag(Qt::AltModifier);
  const int key = event.key();
  if (key == Qt::Key_Escape) {
    input.key = "Escape";
  } else if (key == Qt::Key_Delete) {
    input.key = "Delete";
  } else if (key == Qt::Key_Backspace) {
    input.key = "Backspace";
  } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Qt's letter codes run without gaps, so Key_C lies 2 after Key_A and gives "c". Shift shows
    // only in its flag.
    input.key = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  }
  return input;
}

bool isWindowFileKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  // Shift is not tested, so Ctrl+Shift+S counts as well.
  if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)) || (mods & Qt::AltModifier)) return false;
  const int key = event.key();
  return key == Qt::Key_N || key == Qt::Key_O || key == Qt::Key_S;
}

bool isTextInputWidget(const QWidget* widget) {
  // A press in a part of a text input (the line edit of a spin box, the viewport of a text
  // edit) is typed into that input; the search stops at the window.
  for (const QWidget* at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
    if (typesText(*at)) return true;
  }
  return false;
}

}  // namespace varno
