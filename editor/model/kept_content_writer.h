#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/model/diagram_model.h"
#include "base/xml_writing.h"

namespace varno {

// The prefixes a written document declares: the writer's five, "xml", and the model's own
// namespace table.
class DeclaredPrefixes {
 public:
  explicit DeclaredPrefixes(const std::vector<NamespaceDeclaration>& namespaces);
  // True when an attribute or element of this qualified name can stand in the document.
  bool canWrite(std::string_view qualifiedName, bool attribute) const;

 private:
  std::vector<std::string_view> extra_;
};

// True for the attributes the writer decides itself and never writes back as read.
bool isWriterAttribute(std::string_view name);

// Writes an element's kept attributes (those the writer does not decide, whose names the
// document can hold) in their stored order.
void writeKeptAttributes(XmlLineWriter& xml, const AttributeMap& attrs, const DeclaredPrefixes& prefixes,
                         std::string_view skipAlso = {});

// The name of an element kept in place that the editor shows (and may rename), and the local
// name of its kind.
struct KeptName {
  std::string_view type;
  const std::string* name = nullptr;
};

// Writes kept fragments one per line at `level`, their children indented below them; elements
// whose text mixes with child elements are written on one line exactly as read. The name of a
// fragment whose id is a key of `names` and whose kind is the one given there is written from
// that map (an empty name leaves the attribute out); a repeat of the id on another kind of
// element keeps its own.
void writeKeptFragments(XmlLineWriter& xml, const XmlFragments& fragments, int level, const DeclaredPrefixes& prefixes,
                        const std::unordered_map<std::string_view, KeptName>& names);
// The same for those of the fragments that `which` accepts, in their order.
void writeKeptFragments(XmlLineWriter& xml, const XmlFragments& fragments, int level, const DeclaredPrefixes& prefixes,
                        const std::unordered_map<std::string_view, KeptName>& names,
                        const std::function<bool(const XmlFragment&)>& which);

}  // namespace varno
