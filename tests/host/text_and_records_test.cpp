/*
 * Checks the text layer under the records: strict UTF-8 validation, lossy repair, conversion to
 * and from code points, JSON string escaping, and the to_json functions built on these. The JSON
 * is compared as exact text, so key order and the absence of spaces are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/json_text.h"
#include "host/records.h"
#include "base/utf8.h"

namespace varno {
namespace {

TEST(Utf8, StrictValidity) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // "\xC0\xAF" spells "/" in two bytes where one is enough, and "\xF4\x90\x80\x80" would be
  // U+110000, the first value past the end of Unicode. The cases with digits would catch a check
  // that steps over several ASCII bytes at a time and misses a bad byte behind or among them.
  const Case cases[] = {
      {"empty", "", true},
      {"ascii", "<definitions/>", true},
      {"vietnamese", "Quy trình đặt hàng", true},
      {"byte-order mark", "\xEF\xBB\xBF<x/>", true},
      {"four-byte emoji", "\xF0\x9F\x98\x80", true},
      {"latin-1 e acute", "caf\xE9", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated at end", "ab\xE2\x82", false},
      {"lone continuation", "\x80", false},
      {"bad byte after an ascii run", "0123456789abcdef\xFF", false},
      {"bad byte inside an ascii run",
       "01234567\xFE"
       "89abcdef",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(Utf8, LossyConversionReplacesEachIllFormedPart) {
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  // The start of a three-byte character with its last byte missing counts as one ill-formed part,
  // so two bytes give one U+FFFD. A following "A" is not swallowed, as the next check shows.
  EXPECT_EQ(to_valid_utf8("\xE2\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(to_valid_utf8("\xE2\x82"
                          "A"),
            "\xEF\xBF\xBD"
            "A");
  EXPECT_EQ(to_valid_utf8("Quy trình"), "Quy trình");
  EXPECT_EQ(decode_utf8("aệ"), std::u32string(U"aệ"));
  EXPECT_EQ(encode_utf8(U"ệ\U0001F600"), "ệ\xF0\x9F\x98\x80");
}

TEST(Json, StringEscapes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"Tệp <x/>", "\"Tệp <x/>\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(json_string(c.text), c.json);
  }
}

TEST(Records, JsonKeepsKeyOrder) {
  // The fields are filled by position. Swapping two string members of the struct would still
  // compile, and only the texts below would show it.
  const DocumentPayload payload{"<a x=\"1\"/>", "/d/Plan.bpmn", "Plan.bpmn", true, "document-7-1"};
  EXPECT_EQ(to_json(payload),
            R"({"xml":"<a x=\"1\"/>","path":"/d/Plan.bpmn","displayName":"Plan.bpmn","readOnly":true,)"
            R"("grantId":"document-7-1"})");
  EXPECT_EQ(to_json(SavedDocument{"/d/P.bpmn", "P.bpmn", "document-7-2"}),
            R"({"path":"/d/P.bpmn","displayName":"P.bpmn","grantId":"document-7-2"})");
  EXPECT_EQ(to_json(ExportedFile{"/d/P.svg", "P.svg"}), R"({"path":"/d/P.svg","displayName":"P.svg"})");

  ForwardedBatch batch;
  EXPECT_EQ(to_json(batch), R"({"documents":[],"errors":[]})");
  batch.documents = {payload, {"", "/b.bpmn", "b.bpmn", false, "document-7-3"}};
  batch.errors = {"e1", "e2"};
  EXPECT_EQ(to_json(batch), "{\"documents\":[" + to_json(batch.documents[0]) + "," +
                                to_json(batch.documents[1]) + "],\"errors\":[\"e1\",\"e2\"]}");
  // An empty optional becomes the JSON value null, a filled one the same object as the bare
  // record.
  EXPECT_EQ(to_json(std::optional<DocumentPayload>()), "null");
  EXPECT_EQ(to_json(std::optional<ExportedFile>(ExportedFile{"/a.png", "a.png"})),
            R"({"path":"/a.png","displayName":"a.png"})");
}

}  // namespace
}  // namespace varno
