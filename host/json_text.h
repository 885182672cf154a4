#pragma once

#include <string>
#include <string_view>

namespace varno {

// Appends `text` to `out` as a JSON string literal, quotes included. Ill-formed UTF-8 is
// written as U+FFFD so the result is always valid JSON.
void append_json_string(std::string& out, std::string_view text);

// `text` as a JSON string literal.
std::string json_string(std::string_view text);

}  // namespace varno
