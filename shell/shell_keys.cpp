/*
 * Classifies key presses from the key name and modifiers alone, without keeping any state; letters
 * are matched in either case, so Shift or Caps Lock does not hide a shortcut.
 */
#include "shell/shell_keys.h"

namespace varno {

namespace {

// The lower-case letter of a one-letter key name, or 0.
char letterOf(const std::string& key) {
  // Longer names such as "Delete" and an empty name give 0, which matches no letter in either
  // caller.
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'a' && c <= 'z') return c;
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return 0;
}

}  // namespace

bool swallowedWhileBusy(const KeyChord& chord) {
  if (chord.key == "Delete" || chord.key == "Backspace") return true;
  if (!chord.ctrl && !chord.meta) return false;
  const char letter = letterOf(chord.key);
  return letter == 'x' || letter == 'y' || letter == 'z';
}

std::optional<DocumentCommand> fileShortcut(const KeyChord& chord) {
  // Windows reports AltGr as Ctrl+Alt, so refusing Alt keeps characters typed with AltGr from
  // running a file command.
  if ((!chord.ctrl && !chord.meta) || chord.alt) return std::nullopt;
  switch (letterOf(chord.key)) {
    case 'n':
      return chord.shift ? std::nullopt : std::optional(DocumentCommand::New);
    case 'o':
      return chord.shift ? std::nullopt : std::optional(DocumentCommand::Open);
    case 's':
      return chord.shift ? DocumentCommand::SaveAs : DocumentCommand::Save;
    default:
      return std::nullopt;
  }
}

}  // namespace varno
