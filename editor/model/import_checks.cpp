/*
 * Refuses documents that cannot be imported, throwing an ImportError for the first test that
 * fails. There are two routes: checkBeforeImport parses the text itself with expat, while
 * checkTextBeforeParsing and checkParsedDocument stand before and after a parse that fills an
 * XmlTree. Both routes share the raw text tests and the diagram limits, so a change to a limit
 * reaches both. The raw text tests must run first, because they keep a document type declaration
 * away from the parser.
 */
#include "editor/model/import_checks.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/utf8.h"
#include "editor/model/attribute_number.h"

namespace varno {

namespace {

// Separates a namespace URI from the local name in names the parser reports; it cannot occur
// in UTF-8 text.
constexpr char kNamespaceSeparator = '\xFF';

// True when the text holds nothing but the white space a JavaScript trim removes: ASCII white
// space, the byte order mark, the Unicode space separators and the line and paragraph separators.
bool onlyWhiteSpace(std::string_view text) {
  // An empty text skips the loop and counts as white space, so it gets the "no XML" message.
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decode_utf8_at(text, pos);
    if (!is_trimmable_white_space(c.code_point)) return false;
    pos += c.length;
  }
  return true;
}

// A plain search of the text that ignores ASCII case, run without knowing XML structure, so a
// match inside a comment counts too.
bool containsDoctype(std::string_view text) {
  constexpr std::string_view kDoctype = "<!doctype";
  for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 1)) {
    // Later matches lie even closer to the end, so none of them could fit the word either.
    if (text.size() - at < kDoctype.size()) return false;
    bool same = true;
    // Starts at 2 because the search has already matched "<!".
    for (std::size_t i = 2; i < kDoctype.size() && same; ++i) {
      const char c = text[at + i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kDoctype[i];
    }
    if (same) return true;
  }
  return false;
}

// Both ends are allowed. A value that does not read as a number is outside the range, so a present
// but unreadable coordinate is refused.
bool numberWithin(std::string_view value, double low, double high) {
  const std::optional<double> number = readAttributeNumber(value);
  return number && *number >= low && *number <= high;
}

// The limits of a Bounds or waypoint element; `valueOf(name)` answers the attribute's value or
// nothing when it is absent (an absent number is within its limits).
template <typename ValueOf>
bool diLimitsHold(std::string_view localName, ValueOf valueOf) {
  const bool bounds = localName == "Bounds";
  if (!bounds && localName != "waypoint") return true;
  const auto within = [&valueOf](std::string_view name, double low, double high) {
    const std::optional<std::string_view> value = valueOf(name);
    return !value || numberWithin(*value, low, high);
  };
  // Tested for both kinds of element: x="10000000" passes and x="10000001" does not.
  for (std::string_view axis : {"x", "y"})
    if (!within(axis, -kDiCoordinateLimit, kDiCoordinateLimit)) return false;
  if (!bounds) return true;
  // A size may be 0 but not negative, unlike a coordinate; waypoints have returned before this
  // point.
  for (std::string_view size : {"width", "height"})
    if (!within(size, 0, kDiSizeLimit)) return false;
  return true;
}

bool diLimitsHold(std::string_view localName, const AttributeMap& attributes) {
  return diLimitsHold(localName, [&attributes](std::string_view name) -> std::optional<std::string_view> {
    const std::string* value = attributes.find(name);
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
  });
}

// What one parse of the document found.
struct CheckState {
  bool sawRoot = false;
  bool rootIsDefinitions = false;
  bool diLimitsBroken = false;
};

std::string_view localPart(std::string_view expandedName) {
  const std::size_t at = expandedName.rfind(kNamespaceSeparator);
  return at == std::string_view::npos ? expandedName : expandedName.substr(at + 1);
}

// Expat calls this for each start tag, with the name as namespace URI, separator byte and local
// name. It records what it finds rather than throwing, so the parse runs on and a later syntax
// error is still reported ahead of a broken limit.
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& state = *static_cast<CheckState*>(data);
  const std::string_view expanded(name);
  if (!state.sawRoot) {
    state.sawRoot = true;
    // The first start tag is the root. Comparing the expanded name makes the test independent of
    // the prefix the document chose.
    const std::string expected = std::string(kBpmnModelNamespace) + kNamespaceSeparator + "definitions";
    state.rootIsDefinitions = expanded == expected;
  }
  if (state.diLimitsBroken) return;
  const std::string_view local = localPart(expanded);
  if (local != "Bounds" && local != "waypoint") return;
  AttributeMap attributes;
  // Expat passes names and values in turn, ended by a null. Unprefixed attributes arrive under
  // their plain names, which is how the limits look them up.
  for (const XML_Char** a = atts; a[0]; a += 2) attributes.set(a[0], a[1]);
  state.diLimitsBroken = !diLimitsHold(local, attributes);
}

// Parses the whole text as UTF-8, whatever its declaration says; answers whether it is
// well-formed and namespace-well-formed.
bool parseForChecks(std::string_view text, CheckState& state) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", kNamespaceSeparator);
  if (!parser) return false;
  XML_SetUserData(parser, &state);
  XML_SetStartElementHandler(parser, onStart);
  bool ok = true;
  constexpr std::size_t kChunk = INT_MAX / 2;
  // XML_Parse takes an int length, hence the chunks. The body runs at least once, so even an empty
  // text gets a final call, and the last flag is set just for the chunk that reaches the end.
  do {
    const std::size_t n = std::min(text.size(), kChunk);
    const bool last = n == text.size();
    ok = XML_Parse(parser, text.data(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    text.remove_prefix(n);
  } while (ok && !text.empty());
  XML_ParserFree(parser);
  return ok;
}

}  // namespace

void checkDiLimits(std::string_view localName, const AttributeMap& attributes) {
  if (!diLimitsHold(localName, attributes)) throw ImportError(kDiLimitsMessage);
}

void checkTextBeforeParsing(std::string_view text) {
  if (onlyWhiteSpace(text)) throw ImportError(kNoXmlMessage);
  if (containsDoctype(text)) throw ImportError(kDoctypeMessage);
}

void checkParsedDocument(const XmlTree& tree) {
  if (!tree.wellFormed) throw ImportError(kInvalidXmlMessage);
  // The empty test must come first, since localName(0) reads the root node.
  if (tree.nodes.empty() || tree.rootNamespace != kBpmnModelNamespace || tree.localName(0) != "definitions")
    throw ImportError(kNotBpmnMessage);
  for (std::uint32_t node = 0; node < tree.nodes.size(); ++node) {
    const auto valueOf = [&tree, node](std::string_view name) -> std::optional<std::string_view> {
      const XmlAttribute* found = tree.attribute(node, name);
      return found ? std::optional<std::string_view>(tree.view(found->value)) : std::nullopt;
    };
    if (!diLimitsHold(tree.localName(node), valueOf)) throw ImportError(kDiLimitsMessage);
  }
}

void checkBeforeImport(std::string_view text) {
  checkTextBeforeParsing(text);
  CheckState state;
  // The order of these three tests decides the message: a malformed document with a broken limit
  // is reported as invalid XML.
  if (!parseForChecks(text, state)) throw ImportError(kInvalidXmlMessage);
  if (!state.rootIsDefinitions) throw ImportError(kNotBpmnMessage);
  if (state.diLimitsBroken) throw ImportError(kDiLimitsMessage);
}

}  // namespace varno
