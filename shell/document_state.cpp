/*
 * Both functions build a fresh value from their input and the shell's texts and keep nothing
 * between calls.
 */
#include "shell/document_state.h"

#include "shell/texts.h"

namespace varno {

DocumentState freshDocumentState() {
  DocumentState state;
  state.displayName = std::string(shell_text::kUntitledName);
  return state;
}

std::string windowTitle(const DocumentState& state) {
  std::string title = state.dirty ? "*" : "";
  title += state.displayName;
  title += " — ";
  title += shell_text::kProductName;
  return title;
}

}  // namespace varno
