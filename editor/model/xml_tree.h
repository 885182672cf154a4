#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/attribute_map.h"

namespace varno {

inline constexpr std::uint32_t kNoXmlNode = UINT32_MAX;

// A piece of XmlTree::chars.
struct XmlSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// One attribute of an element: its qualified name as written and its value with references
// decoded once.
struct XmlAttribute {
  XmlSpan name;
  XmlSpan value;
};

// One distinct element name of a document.
struct XmlName {
  XmlSpan name;                  // qualified name as written, e.g. "bpmn:task"
  std::uint32_t localStart = 0;  // where the local name starts inside the name
};

// One element of a parsed document.
struct XmlNode {
  std::uint32_t nameId = 0;  // index in XmlTree::names
  std::uint32_t parent = kNoXmlNode;
  std::uint32_t end = 0;             // one past the last descendant
  std::uint32_t firstAttribute = 0;  // attributes are firstAttribute … lastAttribute - 1
  std::uint32_t lastAttribute = 0;
  // Text elements: their trimmed text content. Content elements: their character data before
  // their first child element, as read. Empty for structure elements.
  XmlSpan text;
  // Character data after the element inside its parent, when the parent is a content element.
  XmlSpan tail;
  std::uint32_t sourceOffset = 0;  // where its start tag begins in the parsed text
};

// The elements of a document in document order: the descendants of node i are the nodes
// i + 1 … end - 1, and its children are found by jumping from one child's end to the next.
// Names, values and texts live in one character store; each distinct element or attribute
// name is stored once.
struct XmlTree {
  std::vector<XmlNode> nodes;
  std::vector<XmlAttribute> attributes;
  std::vector<XmlName> names;
  std::string chars;
  bool wellFormed = false;  // false when parsing stopped early; the nodes read so far are kept
  // With XmlNamespaces::checked: the namespace name of the root element (empty when it has none).
  std::string rootNamespace;

  std::string_view view(XmlSpan span) const {
    return std::string_view(chars).substr(span.offset, span.length);
  }
  // The local name of a distinct name (the part after the last ":").
  std::string_view localNameOf(std::uint32_t nameId) const {
    return view(names[nameId].name).substr(names[nameId].localStart);
  }
  // The qualified name of a node.
  std::string_view name(std::uint32_t node) const { return view(names[nodes[node].nameId].name); }
  // The local name of a node (the part after the last ":").
  std::string_view localName(std::uint32_t node) const { return localNameOf(nodes[node].nameId); }
  // The trimmed text of a text element, the leading character data of a content element; empty
  // for structure elements.
  std::string_view text(std::uint32_t node) const { return view(nodes[node].text); }
  // The character data that follows the node inside a content element.
  std::string_view tail(std::uint32_t node) const { return view(nodes[node].tail); }
  // The attribute with this qualified name, or nothing.
  const XmlAttribute* attribute(std::uint32_t node, std::string_view qualifiedName) const;
  // The value of an attribute, or an empty text when it is absent.
  std::string_view attributeValue(std::uint32_t node, std::string_view qualifiedName) const;
  // All attributes of a node, in the order written.
  AttributeMap attributeMap(std::uint32_t node) const;
  // Index of the first node after `node` and its descendants.
  std::uint32_t nextSibling(std::uint32_t node) const { return nodes[node].end; }
};

// How parseXmlTree treats namespaces. Either way names are kept as written ("bpmn:task") and
// namespace declarations stay among the attributes in the order written. With `checked`, a
// document that is not namespace-well-formed (an unbound prefix, a name with two colons, a
// reserved prefix rebound, two attributes with the same expanded name) stops being
// well-formed where the fault is, and the root element's namespace is recorded.
enum class XmlNamespaces { ignored, checked };

// Parses text as UTF-8 (whatever its encoding declaration says), keeping every element read
// before the first well-formedness error. A document type declaration stops the parse, so no
// entity is ever expanded. Elements whose local name is in
// `textElements` keep their text content, trimmed of surrounding white space except white
// space written as a character reference. Line breaks (CR LF and CR included) and tabs
// written literally inside attribute values and texts are kept as written.
// When `structureElements` is given, every element whose local name is in neither list is a
// content element: its own character data and the character data between and after its
// children (their tails) are kept as the parser reports them.
XmlTree parseXmlTree(std::string_view text, std::span<const std::string_view> textElements,
                     std::span<const std::string_view> structureElements = {},
                     XmlNamespaces namespaces = XmlNamespaces::ignored);

}  // namespace varno
