#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/attribute_map.h"
#include "editor/model/namespaces.h"
#include "editor/model/xml_fragment.h"
#include "editor/model/xml_tree.h"

namespace varno {

// Turns parts of a read document that the editor does not interpret into XmlFragments and
// attribute maps whose names use one prefix per namespace: the writer's own five for the BPMN,
// DI and program namespaces, and for every other namespace the prefix the file used (or a fresh
// "nsN" where that prefix is taken), recorded in `namespaces`. Prefixed values that name a
// qualified name (xsi:type="bpmn2:tFormalExpression", typeRef="xsd:string") follow their prefix.
// Kept elements nested deeper than this (inside one kept element) are left out, so that no
// document can nest kept content deeper than the program's own recursion can follow.
inline constexpr std::uint32_t kMaxKeptDepth = 256;

class KeptContentReader {
 public:
  // The tree must outlive this reader and have been parsed with the reader's structure
  // elements, so that it holds the character data of everything else.
  KeptContentReader(const XmlTree& tree, std::vector<NamespaceDeclaration>& namespaces);

  // The element at `node` with its attributes, text and descendants, leaving out the
  // descendants `skip` accepts (elements the reader made records of). Nothing when its name
  // uses a prefix that is not declared.
  std::optional<XmlFragment> fragment(std::uint32_t node, const std::function<bool(std::uint32_t)>& skip);

  // The node's attributes as kept: names and qualified-name values in the table's prefixes;
  // namespace declarations and attributes of undeclared prefixes are left out.
  AttributeMap attributes(std::uint32_t node);

  // Puts the names and values of attributes read as written on `node` into the table's
  // prefixes (a no-op for the usual unprefixed attributes). Namespace declarations stay.
  void canonicalise(std::uint32_t node, AttributeMap& attrs);

  // True when the attribute map has anything canonicalise would look at.
  static bool mayNeedCanonicalising(const AttributeMap& attrs);

 private:
  struct Reparse;

  // The URI the prefix ("" for the default namespace) is bound to at `node`; empty when unbound.
  std::string_view resolve(std::uint32_t node, std::string_view prefix) const;
  // The table's prefix for a namespace URI, recording a new declaration when needed.
  std::string prefixFor(std::string_view uri, std::string_view preferred);
  std::optional<std::string> elementName(std::uint32_t node);
  // Nothing for a declaration or an attribute with an undeclared prefix.
  std::optional<std::string> attributeName(std::uint32_t node, std::string_view name);
  // A value that is a qualified name with a bound prefix, in the table's prefix; else the value.
  std::string qualifiedValue(std::uint32_t node, std::string_view value);

  const XmlTree& tree_;
  std::vector<NamespaceDeclaration>& namespaces_;
};

}  // namespace varno
