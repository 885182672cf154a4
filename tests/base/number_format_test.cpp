/*
 * Pins down the three number helpers used for writing coordinates: rounding to two decimals,
 * writing the rounded value, and writing a number with all its digits. The tables favour values
 * where binary fractions, signed zero, huge magnitudes or non-finite input could give surprising
 * text.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace varno {
namespace {

TEST(NumberFormat, RoundCoordinateSendsHalvesTowardPositiveInfinity) {
  struct Case {
    double value;
    double expected;
  };
  // 2.675 is stored slightly below its written value, yet 2.68 is expected. -0.125 goes up to
  // -0.12, toward positive infinity and not away from zero. EXPECT_DOUBLE_EQ takes 0 and -0 as
  // equal, so the sign of a zero result is checked only through the text in the next test.
  const Case cases[] = {
      {12.345, 12.35},
      {0.125, 0.13},
      {-0.125, -0.12},
      {-2.5, -2.5},
      {2.675, 2.68},
      {7.004, 7},
      {150, 150},
      {-0.001, 0},
      {-0.005, 0},
      {0.1 + 0.2, 0.3},
      {123456789.125, 123456789.13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(roundCoordinate(c.value), c.expected);
  }
}

TEST(NumberFormat, FormatCoordinateWritesPlainDecimals) {
  struct Case {
    double value;
    const char* expected;
  };
  // NaN and infinity have no decimal form and are expected as "0".
  const Case cases[] = {
      {150, "150"},
      {12.345, "12.35"},
      {0.1 + 0.2, "0.3"},
      {-2.5, "-2.5"},
      {-0.001, "0"},
      {-0.005, "0"},  // rounds to negative zero, written without a sign
      {-0.0, "0"},
      {1.5e-9, "0"},
      {310.1, "310.1"},
      {-46.666666, "-46.67"},
      {1e21, "1000000000000000000000"},
      {-3e22, "-30000000000000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(formatCoordinate(c.value), c.expected);
  }
}

TEST(NumberFormat, HugeValuesKeepTheirDigits) {
  // Scaling by 100 must neither overflow nor shift the digits of numbers that have no hundredths.
  const std::string big = formatCoordinate(1e307);
  EXPECT_EQ(big.size(), 307u);  // the double nearest 1e307 lies just below it
  EXPECT_EQ(big.substr(0, 4), "9999");
  EXPECT_EQ(big.find_first_of(".e"), std::string::npos);
  EXPECT_EQ(roundCoordinate(1e21), 1e21);
  EXPECT_EQ(roundCoordinate(-1e300), -1e300);
}

TEST(NumberFormat, FormatPlainNumberKeepsEveryDigitWithoutExponent) {
  // Unlike formatCoordinate, which would give "0" here, this one doesn't round to hundredths.
  EXPECT_EQ(formatPlainNumber(0.000123), "0.000123");
  EXPECT_EQ(formatPlainNumber(12.345), "12.345");
  EXPECT_EQ(formatPlainNumber(-7), "-7");
  EXPECT_EQ(formatPlainNumber(1e21), "1000000000000000000000");
}

}  // namespace
}  // namespace varno
