#pragma once

#include <optional>
#include <string_view>

namespace varno {

// Reads an attribute value as a decimal number: surrounding white space is ignored, an empty
// value reads as 0, a leading "+" and an exponent are accepted. Answers nothing when the value
// is not a finite number.
std::optional<double> readAttributeNumber(std::string_view value);

}  // namespace varno
