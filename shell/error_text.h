#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace varno {

// The longest status text made from an error, in UTF-16 code units.
inline constexpr std::size_t kStatusTextLimit = 240;

// The status text of an error message: every run of white space made one space, the ends
// trimmed, cut after its first 240 UTF-16 code units (a character that would be split is left
// out whole); `fallback` when nothing is left.
std::string errorText(std::string_view error, std::string_view fallback);

// The status text of an exception's message, as above.
std::string errorText(const std::exception& error, std::string_view fallback);

}  // namespace varno
