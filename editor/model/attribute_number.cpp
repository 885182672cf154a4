/*
 * Turns attribute text into a double by trimming it, taking off one sign by hand and having
 * from_chars consume all the rest.
 */
#include "editor/model/attribute_number.h"

#include <charconv>
#include <cmath>

namespace varno {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<double> readAttributeNumber(std::string_view value) {
  while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && isSpace(value.back())) value.remove_suffix(1);
  if (value.empty()) return 0.0;
  bool negative = false;
  // from_chars accepts a leading "-" but not "+", so both are stripped here.
  if (value.front() == '+' || value.front() == '-') {
    negative = value.front() == '-';
    value.remove_prefix(1);
    // A second sign ("+-1") is not a number.
    if (value.empty() || value.front() == '+' || value.front() == '-') return std::nullopt;
  }
  double number = 0;
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, number, std::chars_format::general);
  // "12px" fails because stop is left at the "p", "1e999" by its range error, and "inf" or "nan",
  // which from_chars parses, by isfinite.
  if (error != std::errc() || stop != end || !std::isfinite(number)) return std::nullopt;
  return negative ? -number : number;
}

}  // namespace varno
