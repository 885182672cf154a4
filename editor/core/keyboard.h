#pragma once

#include <string>

namespace varno {

// A key press as the editor's shortcuts see it: the key's name as a web page names it ("Escape",
// "Delete", "Backspace", "z", "Z", "y", "x", …) and the modifiers held.
struct KeyInput {
  std::string key;
  bool ctrl = false;
  bool meta = false;
  bool shift = false;
  bool alt = false;
  // The press comes from a text field, text area, choice list or editable text.
  bool fromTextField = false;
};

// The editor's shortcut a key press asks for, if any: letters compared without regard to case,
// Ctrl and Meta counting alike.
enum class KeyShortcut { None, Escape, Delete, Undo, Redo, Cut };
KeyShortcut keyShortcutOf(const KeyInput& key);

}  // namespace varno
