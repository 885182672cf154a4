/*
 * Reads and writes UTF-8, judging what is well formed in a single decoder that the checking,
 * counting and cutting functions step through the text with. That decoder takes at least one byte
 * per call, so every loop over it ends, even on broken input. Ill-formed parts come out as U+FFFD,
 * which makes decoding total: no function here reports an error except the validity check.
 * Validation and UTF-16 counting first jump over blocks of ASCII. Nothing is shared between calls.
 */
#include "base/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varno {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Number of ASCII bytes from `pos` on, counted in whole blocks of eight: a last block that is
// shorter or holds another byte is left to the caller.
std::size_t ascii_run(std::string_view bytes, std::size_t pos) {
  std::size_t end = pos;
  while (end + 8 <= bytes.size()) {
    std::uint64_t chunk = 0;
    // Copying the bytes avoids an unaligned read. The mask then tests the top bit of all eight at
    // once, so byte order does not matter.
    std::memcpy(&chunk, bytes.data() + end, sizeof chunk);
    if (chunk & 0x8080808080808080ULL) break;
    end += 8;
  }
  return end - pos;
}

// Decodes one code point at `pos`. Answers the number of bytes taken (at least 1) and sets
// `valid` to false for an ill-formed sequence; the count is then the maximal ill-formed part.
std::size_t decode_one(std::string_view s, std::size_t pos, char32_t& out, bool& valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  valid = true;
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length = 0;
  // These limits apply to the second byte only, where overlong forms, surrogates and values that
  // are too large can be told apart; later bytes take the full 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII, so they fall
  // through to the ill-formed case with the stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    out = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    out = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    out = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    valid = false;
    out = kReplacement;
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Text that ends inside a character gives one replacement for all the bytes present: E2 82 at
    // the end answers 2.
    if (pos + i >= s.size()) {
      valid = false;
      out = kReplacement;
      return i;
    }
    const unsigned char next = byte(pos + i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    // The byte that does not fit is not consumed, so it is read again as the start of the next
    // character: E2 41 gives U+FFFD, then "A".
    if (next < min || next > max) {
      valid = false;
      out = kReplacement;
      return i;
    }
    // Each continuation byte adds six bits: for E2 82 AC the value goes from 0x2 to 0x82 to
    // 0x20AC.
    out = (out << 6) | (next & 0x3F);
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII are by far the most common case in documents: step over them quickly.
    pos += ascii_run(bytes, pos);
    // The ASCII run may have reached the end, and the decoder reads its first byte without a
    // bounds check.
    if (pos >= bytes.size()) break;
    char32_t cp = 0;
    bool valid = true;
    pos += decode_one(bytes, pos, cp, valid);
    if (!valid) return false;
  }
  return true;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  // Each code point takes at least one byte, so this is enough room for the whole result.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = 0;
    bool valid = true;
    pos += decode_one(bytes, pos, cp, valid);
    out.push_back(cp);
  }
  return out;
}

Utf8Char decode_utf8_at(std::string_view bytes, std::size_t pos) {
  if (pos >= bytes.size()) return {};
  Utf8Char c;
  bool valid = true;
  c.length = decode_one(bytes, pos, c.code_point, valid);
  return c;
}

Utf8Char decode_last_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  // A character takes at most four bytes, and only its first is not a continuation byte.
  const std::size_t end = bytes.size();
  // Stops the walk back after four bytes, so a long row of continuation bytes is not searched to
  // its beginning.
  const std::size_t floor = end >= 4 ? end - 4 : 0;
  std::size_t start = end - 1;
  while (start > floor && is_continuation(bytes[start])) --start;
  const Utf8Char c = decode_utf8_at(bytes, start);
  // The candidate counts only if it reaches exactly to the end. For 61 80 the walk back finds "a",
  // which ends one byte short, so the stray 80 is answered alone.
  if (start + c.length == end) return c;
  return {kReplacement, 1};  // a continuation byte nothing before it claims
}

std::size_t utf16_length(std::string_view bytes) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t ascii = ascii_run(bytes, pos);
    units += ascii;
    pos += ascii;
    if (pos >= bytes.size()) break;
    char32_t cp = 0;
    bool valid = true;
    pos += decode_one(bytes, pos, cp, valid);
    // Code points from 0x10000 on need a surrogate pair, so the four bytes F0 9F 98 80 count as
    // two units.
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::string_view first_utf16_units(std::string_view bytes, std::size_t limit) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp = 0;
    bool valid = true;
    const std::size_t length = decode_one(bytes, pos, cp, valid);
    const std::size_t width = cp >= 0x10000 ? 2 : 1;
    // A pair that would pass the limit is left out whole: with limit 1, a text starting with a
    // four-byte character gives an empty result. The returned view points into the caller's bytes
    // and lives no longer than they do.
    if (units + width > limit) break;
    units += width;
    pos += length;
  }
  return bytes.substr(0, pos);
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values above the Unicode range are replaced first, so the output stays well
  // formed: 0xD800 is written as EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  // This is a lower bound that fits ASCII exactly; other characters make the string grow.
  out.reserve(code_points.size());
  for (char32_t cp : code_points) append_utf8(out, cp);
  return out;
}

std::string to_valid_utf8(std::string_view bytes) {
  // Well-formed text is copied as it is, and only broken text pays for the way through UTF-32.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return encode_utf8(decode_utf8(bytes));
}

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

bool is_trimmable_white_space(char32_t cp) {
  // U+200B lies just past the range ending at 0x200A, so a zero-width space is not trimmed.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000 || cp == 0xFEFF;
}

bool equals_ascii_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Works without the locale and leaves bytes from 0x80 on alone, so accented letters must match
  // exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace varno
