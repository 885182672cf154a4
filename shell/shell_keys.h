#pragma once

#include <optional>
#include <string>

#include "shell/document_controller.h"

namespace varno {

// A key press as the shell sees it: the key's name ("Delete", "Backspace", or the character
// typed, such as "s" or "S") and the modifiers held.
struct KeyChord {
  std::string key;
  bool ctrl = false;
  bool meta = false;  // Command on a Mac
  bool alt = false;
  bool shift = false;
};

// True for the keys the busy guard swallows while an operation runs: Delete, Backspace and
// Ctrl or Command with X, Y or Z (either case).
bool swallowedWhileBusy(const KeyChord& chord);

// The file command of a shortcut with Ctrl or Command held and Alt not held: N → New and
// O → Open (both without Shift), S → Save, Shift+S → Save As; none for any other chord.
std::optional<DocumentCommand> fileShortcut(const KeyChord& chord);

}  // namespace varno
