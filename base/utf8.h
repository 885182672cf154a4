#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

// One character read from UTF-8 text: its code point and the number of bytes it takes. An
// ill-formed sequence reads as U+FFFD taking its maximal ill-formed part (at least one byte).
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t length = 0;
  friend bool operator==(const Utf8Char&, const Utf8Char&) = default;
};

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed part).
std::string to_valid_utf8(std::string_view bytes);

// The code points of `bytes`, ill-formed sequences read as U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// The character starting at byte `pos` of `bytes`; length 0 when `pos` is at or past the end.
Utf8Char decode_utf8_at(std::string_view bytes, std::size_t pos);

// The last character of `bytes`, cut where a reading from the start would cut it, so it starts at
// `bytes.size() - length`; length 0 for an empty text.
Utf8Char decode_last_utf8(std::string_view bytes);

// Number of UTF-16 code units of `bytes`, each ill-formed sequence counted as one U+FFFD.
std::size_t utf16_length(std::string_view bytes);

// The longest start of `bytes` that is at most `limit` UTF-16 code units and ends between
// characters.
std::string_view first_utf16_units(std::string_view bytes, std::size_t limit);

// Appends the UTF-8 form of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

// The UTF-8 text of `code_points`.
std::string encode_utf8(std::u32string_view code_points);

// True for the code points of Unicode's White_Space property.
bool is_unicode_white_space(char32_t code_point);

// True for the characters a JavaScript trim removes: Unicode's White_Space without U+0085, and
// U+FEFF.
bool is_trimmable_white_space(char32_t code_point);

// True when `a` and `b` are equal, ASCII letters compared without case.
bool equals_ascii_no_case(std::string_view a, std::string_view b);

}  // namespace varno
