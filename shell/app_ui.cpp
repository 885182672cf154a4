/*
 * Turns a status tone into its text name, with "neutral" for whatever is neither success nor
 * error, and words the missing-element exception.
 */
#include "shell/app_ui.h"

#include "shell/texts.h"

namespace varno {

std::string_view toneName(StatusTone tone) {
  switch (tone) {
    case StatusTone::Success:
      return "success";
    case StatusTone::Error:
      return "error";
    case StatusTone::Neutral:
      break;
  }
  return "neutral";
}

MissingUiElement::MissingUiElement(std::string_view id)
    : std::runtime_error(shell_text::missingElementMessage(id)) {}

}  // namespace varno
