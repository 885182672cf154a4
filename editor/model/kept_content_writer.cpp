/*
 * Writes kept XML content back out, appending to one XmlLineWriter. Fragments are laid out line by
 * line as long as only white space stands between their elements; from an element with mixed text
 * downwards, everything stays on one line. Both layouts share the same opening and closing of
 * tags, which puts in the current name of renamed elements. Names that the document's declared
 * prefixes do not cover are filtered out on the way.
 */
#include "editor/model/kept_content_writer.h"

#include <array>

namespace varno {

namespace {

constexpr std::array<std::string_view, 6> kFixedPrefixes = {"bpmn", "bpmndi", "dc", "di", "varno", "xml"};

bool isBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

// Whether the fragment's children can be laid out one per line: no text of its own between them.
bool hasOnlyElementContent(const XmlFragment& fragment) {
  if (!isBlank(fragment.text)) return false;
  for (const XmlFragment& child : fragment.children)
    if (!isBlank(child.tail)) return false;
  return true;
}

class FragmentWriter {
 public:
  FragmentWriter(XmlLineWriter& xml, const DeclaredPrefixes& prefixes,
                 const std::unordered_map<std::string_view, KeptName>& names)
      : xml_(xml), prefixes_(prefixes), names_(names) {}

  void block(const XmlFragment& fragment, int level) {
    // An element whose name cannot be written is left out with all its descendants.
    if (!prefixes_.canWrite(fragment.name, false)) return;
    xml_.indent(level);
    open(fragment);
    if (fragment.children.empty()) {
      if (fragment.text.empty()) {
        xml_.text += " />\n";
        return;
      }
      xml_.text += '>';
      // White space that is a leaf's only text is written too, since it may be the element's
      // value.
      appendEscapedText(xml_.text, fragment.text);
    } else if (hasOnlyElementContent(fragment)) {
      xml_.text += ">\n";
      // Blank text and tails are not written here; the line breaks and indents take their place.
      for (const XmlFragment& child : fragment.children) block(child, level + 1);
      xml_.indent(level);
    } else {
      xml_.text += '>';
      inlineContent(fragment);
    }
    close(fragment);
    xml_.text += '\n';
  }

 private:
  // Leaves the tag without its closing bracket, so that the caller can end it as an empty element
  // or go on with content.
  void open(const XmlFragment& fragment) {
    xml_.text += '<';
    xml_.text += fragment.name;
    const std::string* overrideName = nullptr;
    bool overridden = false;
    if (!names_.empty()) {
      if (const std::string* id = fragment.attrs.find("id")) {
        auto it = names_.find(*id);
        const std::string_view qualified = fragment.name;
        // Without a colon, find gives npos and adding 1 wraps to 0, so the whole name counts as
        // local; bpmn:task gives task.
        const std::string_view local = qualified.substr(qualified.find(':') + 1);
        if (it != names_.end() && it->second.type == local) {
          overridden = true;
          // The entry's pointer must not be null, as it is dereferenced below.
          overrideName = it->second.name;
        }
      }
    }
    bool named = false;
    for (const auto& [name, value] : fragment.attrs) {
      if (!prefixes_.canWrite(name, true)) continue;
      if (overridden && name == "name") {
        // Remembers that the new name took the old one's place among the attributes; otherwise it
        // is appended after the loop.
        named = true;
        if (!overrideName->empty()) xml_.attribute(name, *overrideName);
        continue;
      }
      xml_.attribute(name, value);
    }
    if (overridden && !named && !overrideName->empty()) xml_.attribute("name", *overrideName);
  }

  void close(const XmlFragment& fragment) {
    xml_.text += "</";
    xml_.text += fragment.name;
    xml_.text += '>';
  }

  // Text and children exactly as read, on the current line.
  void inlineContent(const XmlFragment& fragment) {
    appendEscapedText(xml_.text, fragment.text);
    for (const XmlFragment& child : fragment.children) {
      if (prefixes_.canWrite(child.name, false)) {
        open(child);
        if (child.children.empty() && child.text.empty()) {
          xml_.text += " />";
        } else {
          xml_.text += '>';
          inlineContent(child);
          close(child);
        }
      }
      // Outside the condition, because text after a child that is left out belongs to the parent
      // and must remain.
      appendEscapedText(xml_.text, child.tail);
    }
  }

  XmlLineWriter& xml_;
  const DeclaredPrefixes& prefixes_;
  const std::unordered_map<std::string_view, KeptName>& names_;
};

}  // namespace

DeclaredPrefixes::DeclaredPrefixes(const std::vector<NamespaceDeclaration>& namespaces) {
  // Stores views, not copies: the namespace table must outlive this object and stay unchanged
  // while it is used.
  for (const NamespaceDeclaration& declared : namespaces)
    if (!declared.prefix.empty()) extra_.push_back(declared.prefix);
}

bool DeclaredPrefixes::canWrite(std::string_view name, bool attribute) const {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return isXmlNcName(name) && !(attribute && name == "xmlns");
  const std::string_view prefix = name.substr(0, colon);
  if (!isXmlNcName(prefix) || !isXmlNcName(name.substr(colon + 1))) return false;
  if (prefix == "xmlns") return false;
  for (std::string_view fixed : kFixedPrefixes)
    if (prefix == fixed) return true;
  for (std::string_view declared : extra_)
    if (prefix == declared) return true;
  return false;
}

bool isWriterAttribute(std::string_view name) {
  // A name is compared only under its own length, so a new one must go in the matching case:
  // varno:linkUrl has 6 + 7 = 13 characters.
  switch (name.size()) {
    case 2: return name == "id";
    case 4: return name == "name";
    case 5: return name == "xmlns";
    case 7: return name == "default";
    case 9: return name == "sourceRef" || name == "targetRef";
    case 10: return name == "processRef";
    case 13: return name == "dataObjectRef" || name == "varno:linkUrl";
    case 16: return name == "varno:labelWidth";
    case 19: return name == "varno:parentLaneRef";
    default: return name.starts_with("xmlns:");
  }
}

void writeKeptAttributes(XmlLineWriter& xml, const AttributeMap& attrs, const DeclaredPrefixes& prefixes,
                         std::string_view skipAlso) {
  for (const auto& [name, value] : attrs) {
    if (isWriterAttribute(name) || (!skipAlso.empty() && name == skipAlso)) continue;
    if (!prefixes.canWrite(name, true)) continue;
    xml.attribute(name, value);
  }
}

void writeKeptFragments(XmlLineWriter& xml, const XmlFragments& fragments, int level, const DeclaredPrefixes& prefixes,
                        const std::unordered_map<std::string_view, KeptName>& names) {
  FragmentWriter writer(xml, prefixes, names);
  for (const XmlFragment& fragment : fragments) writer.block(fragment, level);
}

void writeKeptFragments(XmlLineWriter& xml, const XmlFragments& fragments, int level, const DeclaredPrefixes& prefixes,
                        const std::unordered_map<std::string_view, KeptName>& names,
                        const std::function<bool(const XmlFragment&)>& which) {
  FragmentWriter writer(xml, prefixes, names);
  // The filter is asked about top-level fragments only; an accepted one is written without asking
  // about its descendants.
  for (const XmlFragment& fragment : fragments)
    if (which(fragment)) writer.block(fragment, level);
}

}  // namespace varno
