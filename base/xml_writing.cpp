/*
 * Builds indented XML text by appending to a string, escaping values on the way. One table sorts
 * bytes by how they must be written, and a single loop copies the stretches between special bytes.
 * The line writer puts its pieces together in call order: a start tag is left open so that
 * attributes can follow, and the caller closes it. Element and attribute names are written as
 * given, so they have to be checked beforehand, for which the name tests here serve.
 */
#include "base/xml_writing.h"

#include <algorithm>
#include <array>

#include "base/number_format.h"

namespace varno {

namespace {

bool isNameStartByte(unsigned char c) {
  // Any byte of a multi-byte UTF-8 character is accepted, so names are tested without decoding
  // them.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool isNameByte(unsigned char c) {
  return isNameStartByte(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Namespace-aware parsers reject a prefix that is not bound, so attributes with a prefix outside
// this list are refused.
constexpr std::array<std::string_view, 6> kDeclaredPrefixes = {"bpmn", "bpmndi", "dc", "di", "varno", "xml"};

enum class Escaping { kPlain, kAttribute, kText };

// What a byte needs when written: 0 nothing, 1 a reference for markup, 2 dropped (a control
// character XML cannot hold), 3 tab, 4 line feed, 5 carriage return.
constexpr std::array<unsigned char, 256> kByteClass = [] {
  std::array<unsigned char, 256> table{};
  // Must run before the next three entries, which take tab, line feed and carriage return back out
  // of the dropped class.
  for (int c = 0; c < 0x20; ++c) table[c] = 2;
  table['\t'] = 3;
  table['\n'] = 4;
  table['\r'] = 5;
  table['&'] = table['<'] = table['>'] = table['"'] = 1;
  return table;
}();

// White space classes below the threshold stay raw. A line feed, class 4, becomes a reference in
// an attribute (threshold 3) but not in text (threshold 5). Parsers turn raw tabs and line feeds
// in attributes into spaces, and raw carriage returns into line feeds, so a reference is what
// preserves them.
void appendEscaped(std::string& out, std::string_view text, Escaping escaping) {
  // White space that this kind of text writes as a reference.
  const unsigned char firstSpaceClass = escaping == Escaping::kAttribute ? 3 : escaping == Escaping::kText ? 5 : 6;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char kind = kByteClass[static_cast<unsigned char>(text[i])];
    if (kind == 0 || (kind >= 3 && kind < firstSpaceClass)) continue;
    // Flushes the untouched stretch before the special byte, then restarts after it; a dropped
    // byte thus leaves no trace.
    out.append(text.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (text[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: break;  // a control character XML cannot hold: dropped
    }
  }
  // Writes what follows the last special byte, or the whole text if there was none.
  out.append(text.data() + runStart, text.size() - runStart);
}

}  // namespace

void appendEscapedXml(std::string& out, std::string_view text) { appendEscaped(out, text, Escaping::kPlain); }

void appendEscapedAttribute(std::string& out, std::string_view text) {
  appendEscaped(out, text, Escaping::kAttribute);
}

void appendEscapedText(std::string& out, std::string_view text) { appendEscaped(out, text, Escaping::kText); }

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscapedXml(out, text);
  return out;
}

bool isXmlNcName(std::string_view name) {
  if (name.empty() || !isNameStartByte(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name)
    if (!isNameByte(static_cast<unsigned char>(c))) return false;
  return true;
}

bool isWritableAttributeName(std::string_view name) {
  const std::size_t colon = name.find(':');
  // A bare "xmlns" would declare a namespace instead of naming an attribute.
  if (colon == std::string_view::npos) return isXmlNcName(name) && name != "xmlns";
  const std::string_view prefix = name.substr(0, colon);
  const std::string_view local = name.substr(colon + 1);
  // The split is at the first colon, so "a:b:c" fails here because its local part still holds one.
  if (!isXmlNcName(prefix) || !isXmlNcName(local)) return false;
  for (std::string_view declared : kDeclaredPrefixes)
    if (prefix == declared) return true;
  return false;
}

void XmlLineWriter::indent(int level) {
  // Clamping comes before the multiplication, so a negative level gives no indent and a very deep
  // one stays bounded.
  text.append(2 * static_cast<std::size_t>(std::clamp(level, 0, kMaxWrittenIndentLevel)), ' ');
}

void XmlLineWriter::startTag(int level, std::string_view name) {
  indent(level);
  text += '<';
  text += name;
}

void XmlLineWriter::endTag(int level, std::string_view name) {
  indent(level);
  text += "</";
  text += name;
  text += ">\n";
}

void XmlLineWriter::attribute(std::string_view name, std::string_view value) {
  text += ' ';
  text += name;
  text += "=\"";
  appendEscapedAttribute(text, value);
  text += '"';
}

void XmlLineWriter::numberAttribute(std::string_view name, double value) {
  text += ' ';
  text += name;
  text += "=\"";
  // Needs no escaping, as the result holds only digits, a point and a minus sign: 0.125 is written
  // as 0.13, and NaN as 0.
  text += formatCoordinate(value);
  text += '"';
}

void XmlLineWriter::textLine(int level, std::string_view name, std::string_view content) {
  startTag(level, name);
  // The content stays on the tag's line, since added breaks or indentation would become part of
  // it.
  text += '>';
  appendEscapedText(text, content);
  text += "</";
  text += name;
  text += ">\n";
}

}  // namespace varno
