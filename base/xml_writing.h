#pragma once

#include <string>
#include <string_view>

namespace varno {

// Appends `text` with "&", "<", ">" and the double quote written as references (the ampersand
// first, so text that already looks like a reference is escaped again). Control characters that
// XML 1.0 cannot hold at all (U+0000 to U+001F except tab, line feed and carriage return) are
// left out so that the written document always parses; everything else is copied as it is.
void appendEscapedXml(std::string& out, std::string_view text);

// As appendEscapedXml, for an attribute value: tab, line feed and carriage return are written as
// character references too, since a reader turns them into spaces when they stand as they are.
void appendEscapedAttribute(std::string& out, std::string_view text);

// As appendEscapedXml, for character data: a carriage return is written as a reference, since a
// reader turns one that stands as it is into a line feed.
void appendEscapedText(std::string& out, std::string_view text);

// The escaped form of `text` (see appendEscapedXml).
std::string escapeXml(std::string_view text);

// True when `name` is an XML name without a colon (letters, digits, "_", "-", ".", and any
// non-ASCII character; not starting with a digit, "-" or ".").
bool isXmlNcName(std::string_view name);

// True when an attribute of this qualified name can be written on an element of a document
// that declares only the prefixes bpmn, bpmndi, dc, di and varno: an unprefixed name, or one
// with one of those prefixes or "xml"; never a namespace declaration.
bool isWritableAttributeName(std::string_view name);

// Nesting deeper than this many levels is written with this level's indentation, so that a
// pathologically deep document cannot make the text grow with the square of its depth.
inline constexpr int kMaxWrittenIndentLevel = 64;

// Builds indented XML text line by line: two spaces per nesting level, attribute values in
// double quotes and escaped (line breaks and tabs as references), numbers rounded to two decimals.
struct XmlLineWriter {
  std::string text;

  // Two spaces per level, at most kMaxWrittenIndentLevel levels.
  void indent(int level);
  // The indentation and "<name"; attributes and the tag's end follow.
  void startTag(int level, std::string_view name);
  // The indentation and "</name>" with its line feed.
  void endTag(int level, std::string_view name);
  // One attribute: a space, the name and the escaped value in double quotes.
  void attribute(std::string_view name, std::string_view value);
  // One attribute holding formatCoordinate of the value.
  void numberAttribute(std::string_view name, double value);
  // "<name>escaped text</name>" on one line.
  void textLine(int level, std::string_view name, std::string_view content);
};

}  // namespace varno
