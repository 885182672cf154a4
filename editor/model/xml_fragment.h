#pragma once

#include <string>
#include <vector>

#include "editor/model/attribute_map.h"

namespace varno {

// An XML element of a read file that the editor does not interpret, kept so that saving writes
// it back: documentation, extension elements, conditions, messages, item definitions, the
// contents of event definitions and so on. Element and attribute names carry the prefixes of
// the model's namespace table (DiagramModel::namespaces and the writer's five), so that the
// written document declares each of them once on its root.
struct XmlFragment {
  std::string name;  // qualified name, e.g. "bpmn:documentation"
  AttributeMap attrs;
  std::string text;  // character data before the first child (all of it for a leaf)
  std::string tail;  // character data after this element, inside its parent
  std::vector<XmlFragment> children;

  friend bool operator==(const XmlFragment&, const XmlFragment&) = default;
};

using XmlFragments = std::vector<XmlFragment>;

// One namespace declaration the kept content needs beyond the writer's own five.
struct NamespaceDeclaration {
  std::string prefix;
  std::string uri;
  friend bool operator==(const NamespaceDeclaration&, const NamespaceDeclaration&) = default;
};

}  // namespace varno
