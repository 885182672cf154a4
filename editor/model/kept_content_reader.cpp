#include "editor/model/kept_content_reader.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "editor/model/xml_writing.h"

namespace varno {

namespace {

struct FixedNamespace {
  std::string_view prefix;
  std::string_view uri;
};

constexpr std::array<FixedNamespace, 5> kFixedNamespaces = {{
    {"bpmn", kBpmnModelNamespace},
    {"bpmndi", kBpmnDiNamespace},
    {"dc", kDcNamespace},
    {"di", kDiNamespace},
    {"varno", kVarnoExtensionNamespace},
}};

// Prefixes the table never hands out for another namespace.
bool isReservedPrefix(std::string_view prefix) {
  if (prefix == "xml" || prefix == "xmlns") return true;
  for (const FixedNamespace& fixed : kFixedNamespaces)
    if (fixed.prefix == prefix) return true;
  return false;
}

bool isDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// One fragment being rebuilt by a second parse of its source text, which also gives the
// character data the tree does not keep. The k-th element the parse meets is tree node first + k.
struct KeptContentReader::Reparse {
  KeptContentReader* reader = nullptr;
  const std::function<bool(std::uint32_t)>* skip = nullptr;
  std::uint32_t first = 0;
  std::uint32_t seen = 0;
  int skipDepth = 0;  // > 0 while inside a left-out element
  XmlFragment root;
  std::vector<XmlFragment*> open;
  std::vector<std::uint32_t> openNodes;
  bool rootNamed = true;

  // Where character data goes now: the tail of the last child, else the open element's text.
  std::string* textTarget() {
    if (open.empty()) return nullptr;
    XmlFragment* current = open.back();
    return current->children.empty() ? &current->text : &current->children.back().tail;
  }

  static void XMLCALL onStart(void* data, const XML_Char*, const XML_Char**) {
    auto& r = *static_cast<Reparse*>(data);
    const std::uint32_t node = r.first + r.seen++;
    if (r.skipDepth > 0) {
      ++r.skipDepth;
      return;
    }
    const bool isRoot = node == r.first;
    const XmlTree& tree = r.reader->tree_;
    if (node >= tree.nodes.size() || (!isRoot && (*r.skip)(node))) {
      r.skipDepth = 1;
      return;
    }
    std::optional<std::string> name = r.reader->elementName(node);
    if (!name) {
      if (isRoot) r.rootNamed = false;
      r.skipDepth = 1;
      return;
    }
    XmlFragment* target = &r.root;
    if (!isRoot) target = &r.open.back()->children.emplace_back();
    target->name = std::move(*name);
    target->attrs = r.reader->attributes(node);
    r.open.push_back(target);
    r.openNodes.push_back(node);
  }

  static void XMLCALL onEnd(void* data, const XML_Char*) {
    auto& r = *static_cast<Reparse*>(data);
    if (r.skipDepth > 0) {
      --r.skipDepth;
      if (r.skipDepth == 0 && r.open.empty()) XML_StopParser(r.reader->parser_, XML_FALSE);
      return;
    }
    XmlFragment* closing = r.open.back();
    // A leaf whose text names a qualified name (a type reference) follows its prefix.
    if (closing->children.empty() && closing->text.find(':') != std::string::npos)
      closing->text = r.reader->qualifiedValue(r.openNodes.back(), closing->text);
    r.open.pop_back();
    r.openNodes.pop_back();
    if (r.open.empty()) XML_StopParser(r.reader->parser_, XML_FALSE);
  }

  static void XMLCALL onCharacters(void* data, const XML_Char* s, int len) {
    auto& r = *static_cast<Reparse*>(data);
    if (r.skipDepth > 0 || len <= 0) return;
    if (std::string* target = r.textTarget()) target->append(s, static_cast<std::size_t>(len));
  }
};

KeptContentReader::KeptContentReader(const XmlTree& tree, std::string_view text,
                                     std::vector<NamespaceDeclaration>& namespaces)
    : tree_(tree), text_(text), namespaces_(namespaces) {}

KeptContentReader::~KeptContentReader() {
  if (parser_) XML_ParserFree(parser_);
}

std::string_view KeptContentReader::resolve(std::uint32_t node, std::string_view prefix) const {
  for (std::uint32_t at = node; at != kNoXmlNode; at = tree_.nodes[at].parent) {
    for (std::uint32_t a = tree_.nodes[at].firstAttribute; a < tree_.nodes[at].lastAttribute; ++a) {
      const std::string_view name = tree_.view(tree_.attributes[a].name);
      if (!name.starts_with("xmlns")) continue;
      if (prefix.empty() ? name.size() == 5 : (name.size() == 6 + prefix.size() && name[5] == ':' &&
                                               name.substr(6) == prefix))
        return tree_.view(tree_.attributes[a].value);
    }
  }
  return {};
}

std::string KeptContentReader::prefixFor(std::string_view uri, std::string_view preferred) {
  for (const FixedNamespace& fixed : kFixedNamespaces)
    if (fixed.uri == uri) return std::string(fixed.prefix);
  for (const NamespaceDeclaration& declared : namespaces_)
    if (declared.uri == uri) return declared.prefix;
  const auto taken = [&](std::string_view prefix) {
    if (isReservedPrefix(prefix)) return true;
    for (const NamespaceDeclaration& declared : namespaces_)
      if (declared.prefix == prefix) return true;
    return false;
  };
  std::string prefix(preferred);
  if (prefix.empty() || !isXmlNcName(prefix) || taken(prefix)) {
    for (int n = 1;; ++n) {
      prefix = "ns" + std::to_string(n);
      if (!taken(prefix)) break;
    }
  }
  namespaces_.push_back({prefix, std::string(uri)});
  return prefix;
}

std::optional<std::string> KeptContentReader::elementName(std::uint32_t node) {
  const std::string_view name = tree_.name(node);
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) {
    const std::string_view uri = resolve(node, "");
    if (uri.empty()) return std::string(name);  // in no namespace: stays unprefixed
    return prefixFor(uri, "") + ":" + std::string(name);
  }
  const std::string_view prefix = name.substr(0, colon);
  const std::string_view uri = resolve(node, prefix);
  if (uri.empty()) return std::nullopt;
  std::string mapped = prefixFor(uri, prefix);
  if (mapped == prefix) return std::string(name);
  return mapped + std::string(name.substr(colon));
}

std::optional<std::string> KeptContentReader::attributeName(std::uint32_t node, std::string_view name) {
  if (isDeclaration(name)) return std::nullopt;
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::string(name);
  const std::string_view prefix = name.substr(0, colon);
  if (prefix == "xml" || prefix == "varno") return std::string(name);  // varno: is ours in any file
  const std::string_view uri = resolve(node, prefix);
  if (uri.empty()) return std::nullopt;
  std::string mapped = prefixFor(uri, prefix);
  if (mapped == prefix) return std::string(name);
  return mapped + std::string(name.substr(colon));
}

std::string KeptContentReader::qualifiedValue(std::uint32_t node, std::string_view value) {
  std::size_t first = 0, last = value.size();
  while (first < last && isWhiteSpace(value[first])) ++first;
  while (last > first && isWhiteSpace(value[last - 1])) --last;
  const std::string_view core = value.substr(first, last - first);
  const std::size_t colon = core.find(':');
  if (colon == std::string_view::npos) return std::string(value);
  const std::string_view prefix = core.substr(0, colon);
  if (prefix == "xml" || !isXmlNcName(prefix) || !isXmlNcName(core.substr(colon + 1)))
    return std::string(value);
  const std::string_view uri = resolve(node, prefix);
  if (uri.empty()) return std::string(value);
  const std::string mapped = prefixFor(uri, prefix);
  if (mapped == prefix) return std::string(value);
  return std::string(value.substr(0, first)) + mapped + std::string(value.substr(first + colon));
}

AttributeMap KeptContentReader::attributes(std::uint32_t node) {
  AttributeMap attrs;
  for (std::uint32_t a = tree_.nodes[node].firstAttribute; a < tree_.nodes[node].lastAttribute; ++a) {
    const std::optional<std::string> name = attributeName(node, tree_.view(tree_.attributes[a].name));
    if (!name) continue;
    attrs.set(*name, qualifiedValue(node, tree_.view(tree_.attributes[a].value)));
  }
  return attrs;
}

bool KeptContentReader::mayNeedCanonicalising(const AttributeMap& attrs) {
  for (const auto& [name, value] : attrs)
    if (name.find(':') != std::string::npos || value.find(':') != std::string::npos) return true;
  return false;
}

void KeptContentReader::canonicalise(std::uint32_t node, AttributeMap& attrs) {
  if (!mayNeedCanonicalising(attrs)) return;
  AttributeMap out;
  out.reserve(attrs.size());
  for (const auto& [name, value] : attrs) {
    if (isDeclaration(name)) {
      out.set(name, value);
      continue;
    }
    const std::optional<std::string> mapped = attributeName(node, name);
    if (!mapped) continue;
    out.set(*mapped, qualifiedValue(node, value));
  }
  attrs = std::move(out);
}

std::optional<XmlFragment> KeptContentReader::fragment(std::uint32_t node,
                                                       const std::function<bool(std::uint32_t)>& skip) {
  if (node >= tree_.nodes.size() || tree_.nodes[node].sourceOffset >= text_.size()) return std::nullopt;
  if (!parser_) {
    parser_ = XML_ParserCreate("UTF-8");
    if (!parser_) return std::nullopt;
  } else {
    XML_ParserReset(parser_, "UTF-8");
  }
  Reparse state;
  state.reader = this;
  state.skip = &skip;
  state.first = node;
  XML_SetUserData(parser_, &state);
  XML_SetElementHandler(parser_, Reparse::onStart, Reparse::onEnd);
  XML_SetCharacterDataHandler(parser_, Reparse::onCharacters);
  // The element ends before the next element that is not inside it begins: the parse reads no
  // further than that and stops itself at the element's end tag.
  const std::uint32_t after = tree_.nodes[node].end;
  const std::size_t start = tree_.nodes[node].sourceOffset;
  std::size_t stop = after < tree_.nodes.size() ? tree_.nodes[after].sourceOffset : text_.size();
  if (stop <= start || stop > text_.size()) stop = text_.size();
  const std::string_view source = text_.substr(start, stop - start);
  XML_Parse(parser_, source.data(), static_cast<int>(std::min<std::size_t>(source.size(), INT32_MAX)), XML_FALSE);
  if (!state.rootNamed || state.seen == 0) return std::nullopt;
  return std::move(state.root);
}

}  // namespace varno
