/*
 * Holds readDiNumber to the same answer as readAttributeNumber for a table of texts, then pins a
 * few of its results as literals. The first test only compares the two readers with each other;
 * the second ties readDiNumber to fixed values.
 */
#include "editor/model/di_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "editor/model/attribute_number.h"

namespace varno {
namespace {

TEST(ReadDiNumber, AnswersAsReadAttributeNumber) {
  const char* const cases[] = {
      // plain decimals, the quick path
      "0", "120", "-35.5", "+7", "007", "-0", "-0.0", "0.1", "0.3", "123456789.123456", "999999999999999",
      "1.000000000000001",
      // everything else takes the full reading
      "", " 12 ", "\t-3\n", "1e3", "-2.5E-2", ".5", "5.", "1.2.3", "12a", "--1", "+-1", "-", "+", "inf",
      "nan", "0x10", "1,5", "1234567890123456", "12345678901234567890", "0.1234567890123456789",
      "179769313486231570000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
      "0000000000000000000000000000000000000"};
  for (const char* text : cases) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const std::optional<double> quick = readDiNumber(text);
    const std::optional<double> full = readAttributeNumber(text);
    // An ASSERT, because the lines below dereference both optionals. Once presence agrees, testing
    // quick alone covers full too.
    ASSERT_EQ(quick.has_value(), full.has_value());
    if (!quick) continue;
    EXPECT_EQ(*quick, *full);
    // 0.0 and -0.0 compare equal, so the sign of a zero, as in "-0", needs its own check.
    EXPECT_EQ(std::signbit(*quick), std::signbit(*full));
  }
}

TEST(ReadDiNumber, ReadsPlainDecimals) {
  EXPECT_EQ(readDiNumber("-35.5"), -35.5);
  EXPECT_EQ(readDiNumber("120"), 120);
  EXPECT_TRUE(std::signbit(*readDiNumber("-0")));
  EXPECT_EQ(readDiNumber("12a"), std::nullopt);
  // Empty text is the number zero, not a missing value.
  EXPECT_EQ(readDiNumber(""), 0.0);
}

}  // namespace
}  // namespace varno
