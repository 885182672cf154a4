#include "base/number_format.h"

#include <charconv>
#include <cmath>

namespace varno {

double roundCoordinate(double value) {
  if (!std::isfinite(value)) return value;
  const double scaled = value * 100;
  // From 2^52 on every double is a whole number of hundredths already: scaling back down would
  // only lose digits (1e21 came back as 999999999999999868928) or overflow to infinity.
  if (!(std::abs(scaled) < 4503599627370496.0)) return value;
  double whole = std::floor(scaled);
  if (scaled - whole >= 0.5) whole += 1;
  return whole / 100;
}

std::string formatPlainNumber(double value) {
  if (!std::isfinite(value) || value == 0) return "0";
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string formatCoordinate(double value) { return formatPlainNumber(roundCoordinate(value)); }

}  // namespace varno
