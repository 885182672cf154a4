/*
 * Checks that parse_semantic_version accepts only strict version text, that to_string gives the
 * same text back, and that the comparison operators follow release precedence. Parsed versions are
 * compared directly, without going through text again.
 */
#include "host/semver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varno {
namespace {

TEST(SemanticVersion, ParsesStrictlyAndPrintsBack) {
  for (const char* text : {"0.1.0", "0.1.0-beta.1", "1.2.3-rc.1+build.7", "10.20.30", "1.0.0-alpha-a.b-c",
                           "1.0.0+exp.sha.5114f85", "1.0.0-0.3.7", "18446744073709551615.0.0"}) {
    // The last text has 2^64 − 1 as its major number, the largest that fits 64 bits. One more is
    // in the list of refused texts below, so an overflow fails instead of wrapping round to 0.
    SCOPED_TRACE(text);
    const auto version = parse_semantic_version(text);
    ASSERT_TRUE(version);
    EXPECT_EQ(to_string(*version), text);
  }
  const auto parsed = parse_semantic_version("1.2.3-rc.10+b.1");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->major, 1u);
  EXPECT_EQ(parsed->minor, 2u);
  EXPECT_EQ(parsed->patch, 3u);
  EXPECT_EQ(parsed->preRelease, (std::vector<std::string>{"rc", "10"}));
  EXPECT_EQ(parsed->build, (std::vector<std::string>{"b", "1"}));

  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", " 1.2.3", "1.2.3 ", "01.2.3", "1.02.3", "1.2.03",
                           "1.2.3-", "1.2.3+", "1.2.3-beta..1", "1.2.3-01", "1.2.3-beta_1", "1.2.3+a..b", "a.b.c",
                           "-1.2.3", "1.2.-3", "18446744073709551616.0.0"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_semantic_version(text));
  }
}

// Numeric identifiers compare as numbers (beta.2 below beta.10) and stand below those with
// letters. The one with twenty nines exceeds 64 bits, so they cannot all be compared as 64-bit
// integers.
TEST(SemanticVersion, OrdersByReleasePrecedence) {
  // Each strictly below the next.
  const std::vector<std::string> ascending = {
      "0.0.9",         "0.1.0-alpha",  "0.1.0-alpha.1", "0.1.0-alpha.beta", "0.1.0-beta",  "0.1.0-beta.1",
      "0.1.0-beta.2",  "0.1.0-beta.10", "0.1.0-beta.11", "0.1.0-rc.1",      "0.1.0",       "0.1.1",
      "0.2.0-beta.1",  "0.2.0",        "0.10.0",        "1.0.0-0",          "1.0.0-1",     "1.0.0-99999999999999999999",
      "1.0.0-A",       "1.0.0-a",      "1.0.0",         "2.0.0",            "10.0.0"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    // Compares all 23 × 23 pairs, in both directions and each version with itself, so the list
    // must stay strictly ascending when an entry is added.
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      SCOPED_TRACE(ascending[i] + " vs " + ascending[j]);
      const auto a = parse_semantic_version(ascending[i]);
      const auto b = parse_semantic_version(ascending[j]);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(*a <=> *b, i <=> j);
    }
  }
  // Build metadata does not count.
  EXPECT_EQ(*parse_semantic_version("0.2.0+linux"), *parse_semantic_version("0.2.0+windows.7"));
  EXPECT_EQ(*parse_semantic_version("0.2.0-beta.1+x") <=> *parse_semantic_version("0.2.0-beta.1"),
            std::strong_ordering::equal);
}

}  // namespace
}  // namespace varno
