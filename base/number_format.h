#pragma once

#include <string>

namespace varno {

// Rounds to two decimals; halves go towards positive infinity.
double roundCoordinate(double value);

// The shortest plain decimal that reads back as `value`: no exponent, no trailing zeros,
// no point for whole numbers, negative zero as "0". Non-finite values are written "0".
std::string formatPlainNumber(double value);

// roundCoordinate, then formatPlainNumber: the form of every number in files and path data.
std::string formatCoordinate(double value);

}  // namespace varno
