/*
 * Turns any byte string into a JSON string literal. The encoding is repaired before escaping, so
 * the escaper can work byte by byte and copy multi-byte characters through untouched.
 */
#include "host/json_text.h"

#include "base/utf8.h"

namespace varno {
namespace {

void append_escaped(std::string& out, std::string_view valid_text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : valid_text) {
    // Plain char may be signed; 0xC3 would then be negative and pass the control-character test
    // below.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // Room for the text and two quotes; escapes can still make it grow.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  if (is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, to_valid_utf8(text));
  }
  out.push_back('"');
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

}  // namespace varno
