#pragma once

#include <string>
#include <string_view>

namespace varno {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed part).
std::string to_valid_utf8(std::string_view bytes);

// The code points of `bytes`, ill-formed sequences read as U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// Appends the UTF-8 form of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

// The UTF-8 text of `code_points`.
std::string encode_utf8(std::u32string_view code_points);

// True for the code points of Unicode's White_Space property.
bool is_unicode_white_space(char32_t code_point);

// True when `a` and `b` are equal, ASCII letters compared without case.
bool equals_ascii_no_case(std::string_view a, std::string_view b);

}  // namespace varno
