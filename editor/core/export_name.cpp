#include "editor/core/export_name.h"

#include "base/utf8.h"

namespace varno {

namespace {

// The text without the white space a JavaScript trim removes at its end, and the dots there
// too when `dotsToo`.
std::string_view trimEnd(std::string_view s, bool dotsToo) {
  while (!s.empty()) {
    const Utf8Char c = decode_last_utf8(s);
    if (!is_trimmable_white_space(c.code_point) && !(dotsToo && c.code_point == '.')) break;
    s.remove_suffix(c.length);
  }
  return s;
}

// The text without the white space a JavaScript trim removes at its start.
std::string_view trimStart(std::string_view s) {
  while (!s.empty()) {
    const Utf8Char c = decode_utf8_at(s, 0);
    if (!is_trimmable_white_space(c.code_point)) break;
    s.remove_prefix(c.length);
  }
  return s;
}

bool endsWithIgnoringCase(std::string_view s, std::string_view lowerSuffix) {
  if (s.size() < lowerSuffix.size()) return false;
  const std::string_view tail = s.substr(s.size() - lowerSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerSuffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string sanitizeExportName(std::string_view text) {
  std::string_view trimmed = trimEnd(trimStart(text), false);
  if (endsWithIgnoringCase(trimmed, ".svg") || endsWithIgnoringCase(trimmed, ".png"))
    trimmed.remove_suffix(4);
  std::string name(trimmed);
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '-';
  }
  std::string result(first_utf16_units(trimEnd(name, true), kExportNameLimit));
  return result.empty() ? std::string(kDefaultExportName) : result;
}

}  // namespace varno
