#include "editor/core/export_name.h"

#include <algorithm>
#include <array>

namespace varno {

namespace {

// Length in bytes of the UTF-8 sequence starting with this byte (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point of the sequence at `pos` (the byte itself for a stray or cut sequence).
char32_t decodeAt(std::string_view s, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  if (length == 1 || pos + length > s.size()) return byte(0);
  char32_t cp = byte(0) & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  return cp;
}

// White space as a text trim understands it, ASCII and Unicode spaces alike.
bool isBlank(char32_t c) {
  static constexpr std::array<char32_t, 8> kUnicodeSpaces = {0x00A0, 0x1680, 0x2028, 0x2029,
                                                             0x202F, 0x205F, 0x3000, 0xFEFF};
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  for (char32_t s : kUnicodeSpaces)
    if (c == s) return true;
  return false;
}

// Byte offset where the last character of a non-empty text starts.
std::size_t lastSequenceStart(std::string_view s) {
  std::size_t start = s.size() - 1;
  const std::size_t floor = s.size() >= 4 ? s.size() - 4 : 0;
  while (start > floor && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  if (sequenceLength(static_cast<unsigned char>(s[start])) != s.size() - start) return s.size() - 1;
  return start;
}

std::string_view trimEnd(std::string_view s, bool dotsToo) {
  while (!s.empty()) {
    const std::size_t start = lastSequenceStart(s);
    const char32_t c = decodeAt(s, start, s.size() - start);
    if (!isBlank(c) && !(dotsToo && c == '.')) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

std::string_view trimStart(std::string_view s) {
  while (!s.empty()) {
    const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(s[0])), s.size());
    if (!isBlank(decodeAt(s, 0, length))) break;
    s.remove_prefix(length);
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

// The longest prefix of at most `limit` UTF-16 code units that does not split a character.
std::string_view firstUtf16Units(std::string_view s, std::size_t limit) {
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < s.size()) {
    const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(s[pos])), s.size() - pos);
    const std::size_t width = length == 4 ? 2 : 1;
    if (units + width > limit) break;
    units += width;
    pos += length;
  }
  return s.substr(0, pos);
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
  std::string result(firstUtf16Units(trimEnd(name, true), kExportNameLimit));
  return result.empty() ? std::string(kDefaultExportName) : result;
}

}  // namespace varno
