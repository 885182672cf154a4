#pragma once

#include <optional>
#include <string>

namespace varno {

// The shell's view of the current document.
struct DocumentState {
  std::optional<std::string> path;     // as the host reported it; none for a document never saved
  std::string displayName;             // the name shown in the window
  bool dirty = false;                  // differs from what was last loaded or saved
  bool readOnly = false;               // may not be written back: Save acts as Save As
  std::optional<std::string> grantId;  // the host grant that lets Save write back to `path`
  friend bool operator==(const DocumentState&, const DocumentState&) = default;
};

// The state of a new, never saved document: no path, no grant, "Chưa đặt tên.bpmn", clean.
DocumentState freshDocumentState();

// The window title for the state: "*" when dirty, the display name, then " — Varno BPMN".
std::string windowTitle(const DocumentState& state);

}  // namespace varno
