/*
 * Pins down which BPMN texts an import turns away and which message it gives. Two helpers turn a
 * thrown ImportError into an optional string: one runs checkBeforeImport alone, the other a
 * checked readBpmnDocument, and the table test demands the same answer from both. A second test
 * covers the encoding named in the XML declaration. The last one calls checkDiLimits directly with
 * an element name and its attributes, so it needs no XML around them.
 */
#include "editor/model/import_checks.h"

#include "editor/model/bpmn_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varno {
namespace {

// The root element is left open, so kOpen without kClose serves as the unclosed document in the
// table below. It declares bpmn, bpmndi, dc and di, which lets a body use those prefixes without
// declaring them.
constexpr std::string_view kOpen =
    R"(<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" )"
    R"(xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" )"
    R"(xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="D">)";
constexpr std::string_view kClose = "</bpmn:definitions>";

// The body goes in unescaped, so a test can put broken markup inside an otherwise valid root. An
// XML declaration or doctype has to be put in front of the result by the caller.
std::string document(std::string_view body) {
  return std::string(kOpen) + std::string(body) + std::string(kClose);
}

// The message checkBeforeImport refuses with, or nothing when it accepts the text.
std::optional<std::string> refusal(std::string_view text) {
  // Only ImportError becomes a value. An exception of another type leaves the helper and fails the
  // calling test, so it can't pass for a refusal.
  try {
    checkBeforeImport(text);
    return std::nullopt;
  } catch (const ImportError& error) {
    // The text is copied because what() points into the exception, which ends with this handler.
    return std::string(error.what());
  }
}

// The same for a checked reading, which runs the checks in its own pass over the text.
std::optional<std::string> checkedReadRefusal(std::string_view text) {
  ReadBpmnOptions options;
  options.checked = true;
  try {
    // The model that was read is dropped on purpose: what counts here is only whether reading
    // throws.
    static_cast<void>(readBpmnDocument(text, options));
    return std::nullopt;
  } catch (const ImportError& error) {
    return std::string(error.what());
  }
}

// The rows that break two rules at once fix the order of the checks: blank text, doctype,
// well-formed XML with its namespaces, root element, then diagram limits. For example, an unclosed
// root holding a negative width must report invalid XML, and a wrong root holding one must report
// that it isn't BPMN.
TEST(CheckBeforeImport, RefusesWithTheMessageOfTheFirstFailingCheck) {
  // An empty message means the text must be accepted. The text is an owning string because many
  // rows build it with document(), whose result is a temporary that a view would outlive.
  struct Case {
    std::string label;
    std::string text;
    std::optional<std::string_view> message;
  };
  // The width of -1 breaks the diagram limits. It is used twice: after an unclosed root, where the
  // XML error must win, and in a complete document, where the limit itself is reported.
  const std::string shape =
      R"(<bpmndi:BPMNShape bpmnElement="T"><dc:Bounds x="0" y="0" width="-1" height="1"/></bpmndi:BPMNShape>)";
  // The cut separator row splits its literal in two because a hex escape takes in as many hex
  // digits as follow, and the letter A is one. The accepted rows put the limits inside the range:
  // 1e7 passes for x and 10000001 doesn't, 1e6 passes for a width and 1000000.5 doesn't for a
  // height, and a height of 0 passes.
  const Case cases[] = {
      {"empty", "", kNoXmlMessage},
      {"spaces and line breaks", "  \n\r\n\t ", kNoXmlMessage},
      {"byte order mark and no-break space", "\xEF\xBB\xBF \xC2\xA0", kNoXmlMessage},
      {"Unicode space, line and paragraph separators",
       "\xE3\x80\x80\xE1\x9A\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9F\xE2\x80\xA8\xE2\x80\xA9\v\f",
       kNoXmlMessage},
      {"next line is not white space", "\xC2\x85", kInvalidXmlMessage},
      {"cut separator before a letter",
       "\xE2\x80"
       "A",
       kInvalidXmlMessage},
      {"lower-case doctype", "<!doctype definitions>" + document(""), kDoctypeMessage},
      {"doctype with an entity", "<!DOCTYPE d [<!ENTITY e \"x\">]><d>&e;</d>", kDoctypeMessage},
      {"doctype anywhere, even in a comment", document("<!-- <!DocType x> -->"), kDoctypeMessage},
      {"doctype before broken XML", "<!DOCTYPE x><a>", kDoctypeMessage},
      {"unclosed root", std::string(kOpen), kInvalidXmlMessage},
      {"mismatched tags", document("<bpmn:process></bpmn:task>"), kInvalidXmlMessage},
      {"undeclared prefix", "<bpmn:definitions/>", kInvalidXmlMessage},
      {"undefined entity", document("<bpmn:process name=\"&nbsp;\"/>"), kInvalidXmlMessage},
      {"text only", "hello", kInvalidXmlMessage},
      {"broken XML wins over a DI violation", std::string(kOpen) + shape, kInvalidXmlMessage},
      {"definitions in another namespace", R"(<definitions xmlns="urn:other"/>)", kNotBpmnMessage},
      {"definitions without namespace", "<definitions/>", kNotBpmnMessage},
      {"process as root", R"(<bpmn:process xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL"/>)",
       kNotBpmnMessage},
      {"wrong root wins over a DI violation", R"(<x xmlns:dc="urn:dc"><dc:Bounds width="-1"/></x>)",
       kNotBpmnMessage},
      {"negative width", document(shape), kDiLimitsMessage},
      {"x beyond 1e7", document(R"(<dc:Bounds x="10000001"/>)"), kDiLimitsMessage},
      {"height beyond 1e6", document(R"(<dc:Bounds height="1000000.5"/>)"), kDiLimitsMessage},
      {"waypoint y not a number", document(R"(<di:waypoint x="1" y="abc"/>)"), kDiLimitsMessage},
      {"infinite x", document(R"(<di:waypoint x="Infinity" y="0"/>)"), kDiLimitsMessage},
      {"Bounds under any prefix", document(R"(<Bounds xmlns="urn:any" x="-10000001"/>)"), kDiLimitsMessage},
      {"no width attribute", document(R"(<dc:Bounds x="1" y="2" height="3"/>)"), std::nullopt},
      {"waypoint at -1e7", document(R"(<di:waypoint x="-10000000" y="10000000"/>)"), std::nullopt},
      {"limits exactly", document(R"(<dc:Bounds x="1e7" y="-1e7" width="1e6" height="0"/>)"), std::nullopt},
      {"empty value reads as 0", document(R"(<dc:Bounds width="" height=" 5 "/>)"), std::nullopt},
      {"other elements are not limited", document(R"(<bpmndi:BPMNLabel x="1e99"/>)"), std::nullopt},
      {"prefixed x is another attribute", document(R"(<dc:Bounds dc:x="1e99"/>)"), std::nullopt},
      {"default namespace", R"(<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL"/>)",
       std::nullopt},
      {"prefix undeclared on a child", document("<foo:x/>"), kInvalidXmlMessage},
      {"prefixed attribute undeclared", document(R"(<bpmn:task foo:a="1"/>)"), kInvalidXmlMessage},
      {"name with two colons", document("<bpmn:a:b/>"), kInvalidXmlMessage},
      {"same expanded attribute twice",
       document(R"(<bpmn:task xmlns:a="urn:u" xmlns:b="urn:u" a:v="1" b:v="2"/>)"), kInvalidXmlMessage},
      {"prefix undeclared", document(R"(<bpmn:task xmlns:p=""/>)"), kInvalidXmlMessage},
      {"xmlns prefix bound", document(R"(<bpmn:task xmlns:xmlns="urn:x"/>)"), kInvalidXmlMessage},
      {"prefix declared after its use in the same tag",
       document(R"(<p:task id="T" xmlns:p="http://www.omg.org/spec/BPMN/20100524/MODEL"/>)"), std::nullopt},
      {"root prefix redeclared to another namespace",
       R"(<bpmn:definitions xmlns:bpmn="urn:not-bpmn"/>)", kNotBpmnMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = refusal(c.text);
    if (c.message) {
      // This assertion guards the dereference below. When it fails it leaves the whole test, so
      // later rows don't run, whereas a wrong message only marks the row and goes on.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.message);
    } else {
      EXPECT_EQ(got, std::nullopt);
    }
    // A checked reading refuses the same texts with the same messages.
    EXPECT_EQ(checkedReadRefusal(c.text), got);
  }
}

// The declared encoding must not change how the bytes are read. The last check shows the other
// side: a lone E9 byte is a letter in ISO-8859-1 but an unfinished sequence in UTF-8, so it is
// refused although the declaration would allow it.
TEST(CheckBeforeImport, ParsesTheTextAsUtf8WhateverTheDeclarationSays) {
  const std::string vietnamese = "<bpmn:task name=\"Tệp\"/>";
  for (std::string_view declared : {"ISO-8859-1", "UTF-16", "utf-8", "windows-1252"}) {
    SCOPED_TRACE(std::string(declared));
    // These bytes are the same in UTF-8, ISO-8859-1 and windows-1252, so UTF-16 is the one
    // declaration here that contradicts them.
    const std::string ascii =
        "<?xml version=\"1.0\" encoding=\"" + std::string(declared) + "\"?>" + document("");
    EXPECT_EQ(refusal(ascii), std::nullopt);
    EXPECT_EQ(checkedReadRefusal(ascii), std::nullopt);
    // The name now holds a letter of several bytes. Only acceptance is checked, not the name that
    // was read.
    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"" + std::string(declared) + "\"?>" + document(vietnamese);
    EXPECT_EQ(refusal(utf8), std::nullopt);
    EXPECT_EQ(checkedReadRefusal(utf8), std::nullopt);
  }
  // A byte order mark is skipped when a document follows it, while the table above refuses one
  // followed by nothing but white space.
  EXPECT_EQ(refusal("\xEF\xBB\xBF" + document("")), std::nullopt);
  // Bytes that are not UTF-8 are not silently read as another encoding.
  EXPECT_EQ(
      refusal("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + document("<bpmn:task name=\"\xE9\"/>")),
      std::string(kInvalidXmlMessage));
}

TEST(CheckDiLimits, JudgesBoundsAndWaypointsOnly) {
  struct Case {
    std::string_view localName;
    AttributeMap attributes;
    bool refused;
  };
  // The values sit just outside the limits or can't be used as numbers: -0.5 is below the smallest
  // width, -10000000.1 is just past -1e7, and 1e400 is too large for a double. The BPMNShape row
  // has an x far beyond the limit and still passes, because the element name decides first.
  const Case cases[] = {
      {"Bounds", {{"x", "0"}, {"y", "0"}, {"width", "100"}, {"height", "80"}}, false},
      {"Bounds", {{"width", "-0.5"}}, true},
      {"Bounds", {{"y", "nan"}}, true},
      {"Bounds", {{"height", "1e400"}}, true},
      {"waypoint", {{"x", "-10000000.1"}}, true},
      {"waypoint", {{"width", "-5"}}, false},  // waypoints have no size
      {"waypoint", {}, false},
      {"BPMNShape", {{"x", "1e9"}}, false},
  };
  for (const Case& c : cases) {
    // One row has no attributes, so the map is tested before its first key is read.
    SCOPED_TRACE(std::string(c.localName) + " " + (c.attributes.empty() ? "" : c.attributes.begin()->first));
    if (c.refused) {
      try {
        checkDiLimits(c.localName, c.attributes);
        // Reached only when the call returns without throwing. It records a failure, and without
        // it a missing refusal would pass unnoticed.
        ADD_FAILURE() << "accepted";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string_view(error.what()), kDiLimitsMessage);
      }
    } else {
      EXPECT_NO_THROW(checkDiLimits(c.localName, c.attributes));
    }
  }
}

}  // namespace
}  // namespace varno
