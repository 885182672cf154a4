#pragma once

#include "editor/core/keyboard.h"

class QKeyEvent;
class QWidget;

namespace varno {

// The key press as the editor's shortcuts see it: "Escape", "Delete", "Backspace", a lower-case
// letter named from the key code (Ctrl turns the event's text into a control character), or an
// empty name for any other key; and the modifiers held (Ctrl = control, meta = Meta). The press
// is not marked as coming from a text field.
KeyInput keyInputOf(const QKeyEvent& event);

// True when key presses in `widget` are typed into a text field, text area, choice list or
// editable text: a line edit, text or plain-text edit, combo box or spin box, any widget whose
// accessible role is editable text, or a widget inside one of these.
bool isTextInputWidget(const QWidget* widget);

// True for the window's file keys (Ctrl or Command held, Alt not held, with N, O or S): the
// editor's own text fields use none of them and let them go on to the window.
bool isWindowFileKey(const QKeyEvent& event);

}  // namespace varno
