/*
 * Works on decoded characters in two passes, first collapsing white space and then cutting, so a
 * long run of blanks uses up one unit of the limit.
 */
#include "shell/error_text.h"

#include "base/utf8.h"

namespace varno {

namespace {

// White space as the status line collapses it: Unicode's White_Space and the byte-order mark.
bool isStatusWhiteSpace(char32_t c) { return c == U'\uFEFF' || is_unicode_white_space(c); }

}  // namespace

std::string errorText(std::string_view error, std::string_view fallback) {
  std::u32string collapsed;
  bool pendingSpace = false;
  for (char32_t c : decode_utf8(error)) {
    if (isStatusWhiteSpace(c)) {
      // A space is only noted here and written before the next visible character, so none leads or
      // trails.
      pendingSpace = !collapsed.empty();
      continue;
    }
    if (pendingSpace) collapsed.push_back(U' ');
    pendingSpace = false;
    collapsed.push_back(c);
  }
  std::u32string cut;
  std::size_t units = 0;
  for (char32_t c : collapsed) {
    // After 239 units a character above U+FFFF would reach 241, so the loop stops before it.
    const std::size_t width = c > 0xFFFF ? 2 : 1;
    if (units + width > kStatusTextLimit) break;
    units += width;
    cut.push_back(c);
  }
  if (cut.empty()) return std::string(fallback);
  return encode_utf8(cut);
}

std::string errorText(const std::exception& error, std::string_view fallback) {
  return errorText(std::string_view(error.what()), fallback);
}

}  // namespace varno
