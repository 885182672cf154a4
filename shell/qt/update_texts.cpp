/*
 * Finds the text of an update state in kStateTexts and joins it with a detail.
 */
#include "shell/qt/update_texts.h"

namespace varno::update_text {

std::string_view stateText(std::string_view state) {
  std::string_view error;
  for (const StateText& entry : kStateTexts) {
    if (entry.state == state) return entry.text;
    // Noted during the same pass, so the fallback works wherever "error" stands in the table.
    if (entry.state == "error") error = entry.text;
  }
  return error;
}

std::string statusLine(std::string_view state, std::string_view detail) {
  std::string line(stateText(state));
  if (!detail.empty()) line.append(" — ").append(detail);
  return line;
}

}  // namespace varno::update_text
