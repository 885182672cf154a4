/*
 * Copies parts of a parsed XML tree into fragments and attribute maps, respelling prefixes so that
 * one namespace keeps one prefix throughout. A prefix is looked up in the declarations around its
 * node, and the URI found there decides the prefix to store. New URIs are appended to the caller's
 * namespace table, which all calls share, so the order of calls decides which spelling a namespace
 * gets. The fragment walk uses its own stack and applies the same conversions to the nodes it
 * keeps.
 */
#include "editor/model/kept_content_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/xml_writing.h"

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

KeptContentReader::KeptContentReader(const XmlTree& tree, std::vector<NamespaceDeclaration>& namespaces)
    : tree_(tree), namespaces_(namespaces) {}

std::string_view KeptContentReader::resolve(std::uint32_t node, std::string_view prefix) const {
  // Climbs from the node towards the root, so the nearest declaration wins. A match ends the
  // search even when its value is empty, which lets xmlns="" cancel an outer default namespace.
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
  // A default namespace arrives with no preferred prefix and gets ns1 or the next free number. So
  // does a foreign URI that the file binds to bpmn, because reserved prefixes count as taken.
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
    // The default namespace becomes an explicit prefix: a plain task under the BPMN model URI is
    // stored as bpmn:task.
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
  // Unlike elements, attributes without a prefix do not take the default namespace, so the name
  // needs no lookup.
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
  // Both halves must be XML names without a colon, which leaves values such as 12:30 or a URL as
  // they are.
  if (prefix == "xml" || !isXmlNcName(prefix) || !isXmlNcName(core.substr(colon + 1)))
    return std::string(value);
  const std::string_view uri = resolve(node, prefix);
  if (uri.empty()) return std::string(value);
  // This also records the namespace if it is new, so a prefix used only inside a value still
  // reaches the table.
  const std::string mapped = prefixFor(uri, prefix);
  if (mapped == prefix) return std::string(value);
  // Here first counts the leading white space, while colon is relative to the trimmed text. For "
  // bpmn2:tTask" they are 1 and 5, so the rest is copied from index 6, and outer white space
  // survives.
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

// Meant for names still spelled as in the file, and once only: a name already mapped to bpmn would
// be looked up again at the node, where bpmn may be unbound, and be dropped.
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
  if (node >= tree_.nodes.size()) return std::nullopt;
  std::optional<std::string> rootName = elementName(node);
  if (!rootName) return std::nullopt;
  XmlFragment root;
  root.name = std::move(*rootName);
  // Elements still to fill, each with the node it comes from. A fragment's list of children is
  // complete before any child is filled, so the pointers stay valid.
  struct Pending {
    XmlFragment* fragment;
    std::uint32_t node;
    std::uint32_t depth;
  };
  std::vector<Pending> pending{{&root, node, 1}};
  std::vector<std::uint32_t> childNodes;
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    XmlFragment& fragment = *at.fragment;
    fragment.attrs = attributes(at.node);
    fragment.text = tree_.text(at.node);
    childNodes.clear();
    const std::uint32_t end = tree_.nodes[at.node].end;
    // Descendants occupy the indexes after the node up to end, and nextSibling steps over a
    // child's whole subtree, so leaving a child out leaves out everything below it.
    for (std::uint32_t child = at.node + 1; child < end; child = tree_.nextSibling(child)) {
      std::optional<std::string> name;
      // The root has depth 1, so elements at depth 256 are still kept and their children are not.
      if (at.depth < kMaxKeptDepth && !skip(child)) name = elementName(child);
      if (!name) {
        // Left out; what followed it stays where it stood.
        std::string& before = fragment.children.empty() ? fragment.text : fragment.children.back().tail;
        // With a, x, b, y, c in a row, where x and y are elements, dropping only x makes the text
        // ab; dropping only y gives x the tail bc.
        before += tree_.tail(child);
        continue;
      }
      XmlFragment& added = fragment.children.emplace_back();
      added.name = std::move(*name);
      added.tail = tree_.tail(child);
      childNodes.push_back(child);
    }
    // A leaf whose text names a qualified name (a type reference) follows its prefix.
    if (fragment.children.empty() && fragment.text.find(':') != std::string::npos)
      fragment.text = qualifiedValue(at.node, fragment.text);
    // Pushed last to first so that the first child is taken next and its subtree is finished
    // before its sibling's. Attributes therefore add their namespaces in document order.
    for (std::size_t k = childNodes.size(); k-- > 0;)
      pending.push_back({&fragment.children[k], childNodes[k], at.depth + 1});
  }
  return root;
}

}  // namespace varno
