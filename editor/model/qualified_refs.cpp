/*
 * Rewrites prefixed references in a parsed XML tree to bare ids by narrowing the spans that mark
 * them; the text itself stays untouched. resolveOwnReferences builds a Resolver, which reads the
 * target namespace from node 0, and run then visits the attributes and text of each node.
 * Candidates holding a colon go to resolve, which looks the prefix up through the node and its
 * ancestors and changes the span in place.
 */
#include "editor/model/qualified_refs.h"

#include <array>
#include <string_view>

#include "editor/model/namespaces.h"

namespace varno {

namespace {

// Compared with the whole attribute name as written, so a prefixed attribute name does not match.
constexpr std::array<std::string_view, 10> kReferenceAttributes = {
    "bpmnElement", "sourceElement", "targetElement", "sourceRef",      "targetRef",
    "attachedToRef", "processRef",  "default",       "dataObjectRef", "calledElement"};
constexpr std::array<std::string_view, 5> kReferenceTexts = {"flowNodeRef", "sourceRef", "targetRef", "incoming",
                                                             "outgoing"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  for (std::string_view candidate : names)
    if (candidate == name) return true;
  return false;
}

class Resolver {
 public:
  explicit Resolver(XmlTree& tree) : tree_(tree) {
    if (!tree.nodes.empty()) targetNamespace_ = tree.attributeValue(0, "targetNamespace");
  }

  void run() {
    // The name test runs once per entry of the name table; nodes then fetch the answer through
    // nameId.
    std::vector<char> referenceText(tree_.names.size(), 0);
    for (std::uint32_t n = 0; n < tree_.names.size(); ++n)
      referenceText[n] = isOneOf(tree_.localNameOf(n), kReferenceTexts) ? 1 : 0;
    for (std::uint32_t node = 0; node < tree_.nodes.size(); ++node) {
      XmlNode& at = tree_.nodes[node];
      for (std::uint32_t a = at.firstAttribute; a < at.lastAttribute; ++a) {
        XmlAttribute& attribute = tree_.attributes[a];
        if (!(tree_.view(attribute.value).find(':') != std::string_view::npos)) continue;
        if (isOneOf(tree_.view(attribute.name), kReferenceAttributes)) resolve(node, attribute.value);
      }
      if (referenceText[at.nameId] && tree_.view(at.text).find(':') != std::string_view::npos) resolve(node, at.text);
    }
  }

 private:
  // Narrows the span to the local part when its prefix names the document's own namespace.
  void resolve(std::uint32_t node, XmlSpan& span) {
    const std::string_view value = tree_.view(span);
    const std::size_t colon = value.find(':');
    if (colon == 0 || colon + 1 >= value.size()) return;
    const std::string_view prefix = value.substr(0, colon);
    const std::string_view local = value.substr(colon + 1);
    for (char c : value)
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return;  // a list or not a name
    if (local.find(':') != std::string_view::npos) return;
    const std::string_view uri = namespaceOf(node, prefix);
    // An unbound prefix must stop here: with no target namespace in the document, the empty uri
    // would equal targetNamespace_ and the prefix would be cut.
    if (uri.empty()) return;
    if (uri != kBpmnModelNamespace && uri != targetNamespace_) return;
    // For "bpmn2:Task_1" the colon is at 5, so the offset grows by 6 and the length drops from 12
    // to 6, leaving "Task_1".
    span.offset += static_cast<std::uint32_t>(colon + 1);
    span.length -= static_cast<std::uint32_t>(colon + 1);
  }

  // The namespace the prefix is bound to at the node; empty when unbound.
  std::string_view namespaceOf(std::uint32_t node, std::string_view prefix) const {
    // Walks outwards from the node, so the nearest declaration wins when an ancestor binds the
    // same prefix differently.
    for (std::uint32_t at = node; at != kNoXmlNode; at = tree_.nodes[at].parent) {
      for (std::uint32_t a = tree_.nodes[at].firstAttribute; a < tree_.nodes[at].lastAttribute; ++a) {
        const std::string_view name = tree_.view(tree_.attributes[a].name);
        if (name.size() == 6 + prefix.size() && name.starts_with("xmlns:") && name.substr(6) == prefix)
          return tree_.view(tree_.attributes[a].value);
      }
    }
    return {};
  }

  XmlTree& tree_;
  std::string_view targetNamespace_;
};

}  // namespace

void resolveOwnReferences(XmlTree& tree) { Resolver(tree).run(); }

}  // namespace varno
