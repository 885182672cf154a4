/*
 * Checks that the UTF-8 helpers agree on where one character ends and the next begins, above all
 * in ill-formed text. The forward decoder is pinned first with a table; its cuts then serve as the
 * measure for whole-text decoding and for reading the last character backwards. The UTF-16 tests
 * rest on the same cuts, counting one unit for each ill-formed part. The last test compares the
 * trimming rule with the Unicode white-space rule over the whole code point range.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varno {
namespace {

// U+FFFD, the replacement character, which the decoders are expected to report for an ill-formed
// part.
constexpr char32_t kReplacement = 0xFFFD;

// The characters of `bytes` as a reading from the start cuts them.
std::vector<Utf8Char> charactersOf(std::string_view bytes) {
  // Advancing by the reported length is what makes the cuts visible: a length wrong by one byte
  // shifts all characters after it.
  std::vector<Utf8Char> chars;
  for (std::size_t pos = 0; pos < bytes.size();) {
    chars.push_back(decode_utf8_at(bytes, pos));
    if (chars.back().length == 0) break;  // never loop forever on a broken reader
    pos += chars.back().length;
  }
  return chars;
}

TEST(Utf8DecodeAt, ReadsOneCharacterOrTheMaximalIllFormedPart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t pos;
    Utf8Char expected;
  };
  // An ill-formed part takes as many bytes as could still have begun a valid character. E2 82 is a
  // proper beginning, so it counts as one part of length 2; after E0 the byte 80 is never allowed,
  // so E0 stands alone with length 1. Length 0 means there is nothing to read, which sets the end
  // of the text apart from a NUL byte, {0, 1}. Literals are split before a letter such as b
  // because a hex escape would otherwise swallow it.
  const Case cases[] = {
      {"ASCII", "A", 0, {U'A', 1}},
      {"NUL byte", std::string(1, '\0'), 0, {0, 1}},
      {"two bytes", "\xC3\xA9", 0, {0xE9, 2}},
      {"three bytes", "\xE2\x82\xAC", 0, {0x20AC, 3}},
      {"four bytes", "\xF0\x9F\x98\x80", 0, {0x1F600, 4}},
      {"largest code point", "\xF4\x8F\xBF\xBF", 0, {0x10FFFF, 4}},
      {"inside a text",
       "a\xE1\xBB\x87"
       "b",
       1,
       {0x1EC7, 3}},
      {"overlong two bytes", "\xC0\xAF", 0, {kReplacement, 1}},
      {"overlong three bytes", "\xE0\x80\xAF", 0, {kReplacement, 1}},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0, {kReplacement, 1}},
      {"encoded surrogate", "\xED\xA0\x80", 0, {kReplacement, 1}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, {kReplacement, 1}},
      {"lead byte that never starts a character", "\xF5\x80\x80\x80", 0, {kReplacement, 1}},
      {"0xFF", "\xFF", 0, {kReplacement, 1}},
      {"truncated three bytes", "\xE2\x82", 0, {kReplacement, 2}},
      {"truncated four bytes before ASCII",
       "\xF0\x9F\x98"
       "A",
       0,
       {kReplacement, 3}},
      {"lead byte before ASCII",
       "\xC3"
       "A",
       0,
       {kReplacement, 1}},
      {"stray continuation byte", "a\x80", 1, {kReplacement, 1}},
      {"at the end", "A", 1, {0, 0}},
      {"past the end", "A", 5, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_utf8_at(c.bytes, c.pos), c.expected);
  }
}

// A text mixing every kind of well- and ill-formed sequence.
const std::string kMixed =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"  // ASCII, two, three and four bytes
    "\x80\xBF"                               // stray continuation bytes
    "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF"   // overlong forms
    "\xED\xA0\x80\xF4\x90\x80\x80\xFF"       // surrogate, beyond U+10FFFF, 0xFF
    "\xE2\x82"
    "b\xF0\x9F\x98"
    "c\xC3";  // truncated sequences, the last at the very end

TEST(Utf8DecodeAt, ReadsTheSameCharactersAsDecodeUtf8) {
  std::u32string read;
  // Compares code points only; the encoding check then shows that re-encoding them gives the same
  // bytes as repairing the text directly.
  for (const Utf8Char& c : charactersOf(kMixed)) read.push_back(c.code_point);
  EXPECT_EQ(read, decode_utf8(kMixed));
  EXPECT_EQ(encode_utf8(read), to_valid_utf8(kMixed));
}

TEST(Utf8DecodeLast, CutsWhereAReadingFromTheStartCuts) {
  struct Case {
    const char* what;
    std::string bytes;
    Utf8Char expected;
  };
  // Reading backwards can't simply take all trailing continuation bytes. In F0 9F 98 80 80 the
  // first four bytes are already a whole character, so the last 80 is a stray of length 1; in E2
  // 82 both bytes belong to one truncated part of length 2.
  const Case cases[] = {
      {"empty", "", {0, 0}},
      {"ASCII", "ab", {U'b', 1}},
      {"two bytes", "a\xC3\xA9", {0xE9, 2}},
      {"three bytes", "a\xE2\x82\xAC", {0x20AC, 3}},
      {"four bytes and nothing before", "\xF0\x9F\x98\x80", {0x1F600, 4}},
      {"truncated sequence", "a\xE2\x82", {kReplacement, 2}},
      {"lead byte at the end", "a\xC3", {kReplacement, 1}},
      {"stray byte after two bytes", "\xC3\xA9\x80", {kReplacement, 1}},
      {"stray byte after four bytes", "\xF0\x9F\x98\x80\x80", {kReplacement, 1}},
      {"only continuation bytes", "\x80\x80\x80\x80\x80", {kReplacement, 1}},
      {"encoded surrogate", "\xED\xA0\x80", {kReplacement, 1}},
      {"overlong form", "\xC0\xAF", {kReplacement, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_last_utf8(c.bytes), c.expected);
  }
  // Every start of the mixed text ends in the character the forward reading ends in.
  for (std::size_t n = 1; n <= kMixed.size(); ++n) {
    SCOPED_TRACE(n);
    // Growing the text byte by byte also cuts it inside its sequences: after "a" and C3 the last
    // character is a replacement of length 1, and one byte later it is U+00E9 of length 2. The
    // loop starts at 1 because back() needs at least one character.
    const std::string_view text = std::string_view(kMixed).substr(0, n);
    EXPECT_EQ(decode_last_utf8(text), charactersOf(text).back());
  }
}

TEST(Utf16Length, CountsCodeUnitsWithOneReplacementPerIllFormedPart) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t expected;
  };
  // Characters beyond U+FFFF take two units, so eight ASCII letters and an emoji make 8 + 2 = 10.
  // Ill-formed text counts by parts and not by bytes: E2 82 is one unit, while ED A0 80 falls into
  // three parts and gives 3. The longer ASCII texts and the emoji after eight letters cover the
  // passage from one block of eight to what follows it.
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "Approve", 7},
      {"ASCII longer than a block of eight", "Approve the order now", 21},
      {"Vietnamese with diacritics", "Đồng ý", 6},
      {"euro sign (three bytes)", "\xE2\x82\xAC", 1},
      {"emoji outside the basic plane", "ok \xF0\x9F\x98\x80", 5},
      {"emoji after a block of ASCII", "12345678\xF0\x9F\x98\x80", 10},
      {"stray continuation byte",
       "a\x80"
       "b",
       3},
      {"invalid lead byte", "\xFF", 1},
      {"truncated sequence", "\xE2\x82", 1},
      {"truncated sequence before ASCII",
       "\xE2\x82"
       "A",
       2},
      {"overlong slash", "\xC0\xAF", 2},
      {"encoded surrogate", "\xED\xA0\x80", 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
      {"largest code point", "\xF4\x8F\xBF\xBF", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf16_length(c.text), c.expected);
  }
}

TEST(FirstUtf16Units, KeepsWholeCharactersWithinTheLimit) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // "x" and an emoji need 1 + 2 = 3 units, so a limit of 2 stops after "x" rather than keep half a
  // pair. An ill-formed part uses one unit but keeps its original bytes: the result holds E2 82,
  // not a replacement character.
  const Case cases[] = {
      {"shorter than the limit", "abc", 10, "abc"},
      {"cut ASCII", "abc", 2, "ab"},
      {"no room at all", "abc", 0, ""},
      {"empty", "", 5, ""},
      {"three-byte characters are one unit", "\xE1\xBB\x87\xE1\xBB\x87", 1, "\xE1\xBB\x87"},
      {"no half of a surrogate pair", "x\xF0\x9F\x98\x80", 2, "x"},
      {"room for the pair", "x\xF0\x9F\x98\x80", 3, "x\xF0\x9F\x98\x80"},
      {"an ill-formed part is one unit",
       "\xE2\x82"
       "AB",
       2,
       "\xE2\x82"
       "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(first_utf16_units(c.text, c.limit), c.expected);
  }
}

TEST(TrimmableWhiteSpace, IsUnicodeWhiteSpaceWithoutNextLineButWithTheByteOrderMark) {
  struct Case {
    char32_t code_point;
    bool trimmed;
  };
  // The false rows are near misses: neighbours of the control range 09 to 0D, the next-line
  // character 85, and invisible characters such as 200B and 180E that don't count as white space.
  const Case cases[] = {
      {0x09, true},   {0x0D, true},   {0x20, true},    {0xA0, true},    {0x1680, true},
      {0x2000, true}, {0x200A, true}, {0x2028, true},  {0x2029, true},  {0x202F, true},
      {0x205F, true}, {0x3000, true}, {0xFEFF, true},  {0x85, false},   {0x08, false},
      {0x0E, false},  {U'a', false},  {0x180E, false}, {0x200B, false}, {0xFFFD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code_point));
    EXPECT_EQ(is_trimmable_white_space(c.code_point), c.trimmed);
  }
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // The two rules may differ at exactly two code points: FEFF is trimmed though it isn't Unicode
    // white space, and 85 is not trimmed though it is.
    const bool expected = cp == 0xFEFF || (cp != 0x85 && is_unicode_white_space(cp));
    // A plain comparison that reports only mismatches keeps more than a million assertions out of
    // this loop.
    if (is_trimmable_white_space(cp) != expected)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace varno
