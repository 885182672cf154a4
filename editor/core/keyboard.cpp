/*
 * Maps a key press to a shortcut from the key's name and the Ctrl, Meta and Shift modifiers;
 * whether the press came from a text field is not looked at.
 */
#include "editor/core/keyboard.h"

#include <cctype>

namespace varno {

namespace {

bool isLetter(const std::string& key, char letter) {
  return key.size() == 1 && std::tolower(static_cast<unsigned char>(key[0])) == letter;
}

}  // namespace

KeyShortcut keyShortcutOf(const KeyInput& key) {
  if (key.key == "Escape") return KeyShortcut::Escape;
  if (key.key == "Delete" || key.key == "Backspace") return KeyShortcut::Delete;
  // Escape and Delete are settled above and so work with or without modifiers; the letters below
  // need Ctrl or Meta.
  if (!key.ctrl && !key.meta) return KeyShortcut::None;
  if (isLetter(key.key, 'z')) return key.shift ? KeyShortcut::Redo : KeyShortcut::Undo;
  if (isLetter(key.key, 'y')) return KeyShortcut::Redo;
  if (isLetter(key.key, 'x')) return KeyShortcut::Cut;
  return KeyShortcut::None;
}

}  // namespace varno
