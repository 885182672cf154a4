/*
 * Pins down what a new diagram starts with: random ids, the XML template that carries them, and
 * the suggested file name. One regular expression checks the whole template, then ids gathered
 * from two generated documents must all differ. Ids in the XML use underscores where randomUuidV4
 * gives hyphens, hence two patterns.
 */
#include "editor/model/new_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace varno {
namespace {

// Has no capture groups, so splicing it into a larger pattern does not shift that pattern's group
// numbers. The fixed 4 and the [89ab] are the version and variant digits.
const std::string kUuid = "[0-9a-f]{8}_[0-9a-f]{4}_4[0-9a-f]{3}_[89ab][0-9a-f]{3}_[0-9a-f]{12}";

TEST(NewDocument, RandomUuidsAreVersion4) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = randomUuidV4();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(NewDocument, TemplateTextWithFreshIds) {
  const std::string xml = newDocumentXml();
  const std::regex form(
      "<\\?xml version=\"1\\.0\" encoding=\"UTF-8\"\\?>\n"
      "<bpmn:definitions xmlns:xsi=\"http://www\\.w3\\.org/2001/XMLSchema-instance\"\n"
      "  xmlns:bpmn=\"http://www\\.omg\\.org/spec/BPMN/20100524/MODEL\"\n"
      "  xmlns:bpmndi=\"http://www\\.omg\\.org/spec/BPMN/20100524/DI\"\n"
      "  xmlns:dc=\"http://www\\.omg\\.org/spec/DD/20100524/DC\"\n"
      "  xmlns:di=\"http://www\\.omg\\.org/spec/DD/20100524/DI\"\n"
      "  id=\"Definitions_" +
      kUuid +
      "\"\n"
      "  targetNamespace=\"https://varno\\.dev/bpmn\">\n"
      "  <bpmn:process id=\"(Process_" +
      kUuid +
      ")\" isExecutable=\"false\" />\n"
      "  <bpmndi:BPMNDiagram id=\"BPMNDiagram_" +
      kUuid +
      "\">\n"
      "    <bpmndi:BPMNPlane id=\"BPMNPlane_" +
      kUuid + "\" bpmnElement=\"(Process_" + kUuid +
      ")\" />\n"
      "  </bpmndi:BPMNDiagram>\n"
      "</bpmn:definitions>");
  std::smatch match;
  // Stops the test on failure, because the two groups compared next hold the process id only after
  // a full match.
  ASSERT_TRUE(std::regex_match(xml, match, form)) << xml;
  EXPECT_EQ(match[1].str(), match[2].str()) << "the plane shows the process";
  EXPECT_THAT(xml, ::testing::Not(::testing::HasSubstr("varno:")));

  const std::regex anyId("(Definitions|Process|BPMNDiagram|BPMNPlane)_" + kUuid);
  std::set<std::string> ids;
  // A document yields five matches, as the process id appears again in bpmnElement. Cutting the
  // prefix and collecting in a set leaves 4 ids per document, 8 for two.
  for (const std::string& text : {xml, newDocumentXml()})
    for (auto it = std::sregex_iterator(text.begin(), text.end(), anyId); it != std::sregex_iterator(); ++it)
      ids.insert(it->str().substr(it->str().find('_') + 1));
  EXPECT_EQ(ids.size(), 8u) << "four distinct ids per document, none shared between two documents";
}

TEST(NewDocument, SuggestedFileStem) {
  struct Case {
    std::string displayName;
    std::string stem;
  };
  // The folder part goes, then one .bpmn or .xml ending in any case, and only then are outer
  // spaces and trailing dots trimmed. An empty name and a name of dots get different fallbacks.
  const Case cases[] = {
      {"C:\\docs\\Quy trình: duyệt?.BPMN", "Quy trình- duyệt-"},
      {"/home/an/plan.Xml", "plan"},
      {"Chưa đặt tên.bpmn", "Chưa đặt tên"},
      {"", "Chưa đặt tên"},
      {"C:\\docs\\", "Chưa đặt tên"},
      {"....", "varno-bpmn"},
      {"a<b>c|d*e\"f", "a-b-c-d-e-f"},
      {std::string("tab\there") + '\x01', "tab-here-"},
      {"  spaced name . . .bpmn", "spaced name"},
      {"\xC2\xA0\xE3\x80\x80wide\xE3\x80\x80", "wide"},  // no-break and ideographic spaces trimmed
      {"\xEF\xBB\xBFplan\xE2\x80\xA8.bpmn", "plan"},     // byte order mark and line separator trimmed
      {"\xC2\x85next line\xC2\x85", "\xC2\x85next line\xC2\x85"},  // U+0085 is not trimmed
      {"report.bpmn.xml", "report.bpmn"},
      {"archive.tar", "archive.tar"},
      {std::string(150, 'x'), std::string(100, 'x')},
      {std::string(99, 'x') + "\xF0\x9F\x98\x80" + "y", std::string(99, 'x')},  // no half character
      {[] {
         // At three bytes each, 120 characters are cut to 100, so the limit does not count bytes.
         // The emoji above counts as two UTF-16 units: 99 + 2 exceeds 100, so it is dropped whole.
         std::string s;
         for (int i = 0; i < 120; ++i) s += "\xE1\xBB\x87";  // ệ
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\xE1\xBB\x87";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayName);
    EXPECT_EQ(suggestedFileStem(c.displayName), c.stem);
  }
  EXPECT_EQ(suggestedFileStem(), "Chưa đặt tên");
}

}  // namespace
}  // namespace varno
