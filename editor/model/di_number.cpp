#include "editor/model/di_number.h"

#include <cstdint>

#include "editor/model/attribute_number.h"

namespace varno {

namespace {

constexpr int kMaxExactDigits = 15;  // 10^15 < 2^53: such digit strings are exact doubles
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> readDiNumber(std::string_view value) {
  // [sign] digits [. digits], nothing else. The digits and the power of ten are exact doubles,
  // so their quotient is the correctly rounded value of the text, as the full reading gives.
  std::size_t i = 0;
  const bool negative = !value.empty() && value[0] == '-';
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) ++i;
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = 0;
  const std::size_t integerStart = i;
  for (; i < value.size() && isDigit(value[i]) && count <= kMaxExactDigits; ++i, ++count)
    digits = digits * 10 + static_cast<std::uint64_t>(value[i] - '0');
  bool plain = i > integerStart;
  if (plain && i < value.size() && value[i] == '.') {
    const std::size_t fractionStart = ++i;
    for (; i < value.size() && isDigit(value[i]) && count <= kMaxExactDigits; ++i, ++count, ++fraction)
      digits = digits * 10 + static_cast<std::uint64_t>(value[i] - '0');
    plain = i > fractionStart;
  }
  if (!plain || i != value.size() || count > kMaxExactDigits) return readAttributeNumber(value);
  const double number = static_cast<double>(digits) / kPowersOfTen[fraction];
  return negative ? -number : number;
}

}  // namespace varno
