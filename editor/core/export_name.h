#pragma once

#include <string>
#include <string_view>

namespace varno {

// The export base name used when none is left after cleaning.
inline constexpr std::string_view kDefaultExportName = "varno-bpmn";
// Longest export base name, in UTF-16 code units.
inline constexpr std::size_t kExportNameLimit = 120;

// The export base name made of a user's text: trimmed, one ".svg"/".png" ending removed,
// characters unsafe in file names replaced by "-", trailing dots and blanks removed, at most
// 120 characters; "varno-bpmn" when nothing is left.
std::string sanitizeExportName(std::string_view text);

}  // namespace varno
