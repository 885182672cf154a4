// Inputs the fuzz targets found faults with, kept as they were found.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/save_target.h"

namespace varno {
namespace {

using namespace std::string_view_literals;

// A name that ended in white space once its trailing dots were trimmed, so that cleaning the
// offered name again changed it.
TEST(SanitizeFileNameRegression, WhiteSpaceLeftBareByTrimmedDotsIsTrimmedToo) {
  struct Case {
    const char* name;
    std::string_view input;
    std::string_view offered;
  };
  const Case cases[] = {
      {"fuzz input",
       "\x22....................\xD1\xC5\x13\x00"
       "0`\x00\x00.\xE3\x80\x80........."sv,
       "-....................\xEF\xBF\xBD\xEF\xBF\xBD--0`--"sv},
      {"ideographic space before a dot", "Plan\xE3\x80\x80."sv, "Plan"sv},
      {"no-break space and dots in turn", "Plan.\xC2\xA0.\xC2\xA0."sv, "Plan"sv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string offered = sanitize_file_name(c.input, "f");
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(sanitize_file_name(offered, "f"), offered);
  }
}

}  // namespace
}  // namespace varno
