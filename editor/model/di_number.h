#pragma once

#include <optional>
#include <string_view>

namespace varno {

// Reads a number of the diagram interchange exactly as readAttributeNumber does (same answer
// for every text); the plain decimals such files are written in ("120", "-35.5", up to 15
// digits) take a quicker path.
std::optional<double> readDiNumber(std::string_view value);

}  // namespace varno
