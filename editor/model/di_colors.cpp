/*
 * Reads colours from the diagram attributes into the records, finds or declares the namespace
 * prefix those attributes need, and judges whether a colour text can be drawn. Reading depends on
 * the namespace table being filled first, since attribute names are built from the declared
 * prefix. The drawing check stands apart from reading, which stores values unchecked.
 */
#include "editor/model/di_colors.h"

#include <cctype>

namespace varno {

namespace {

// Treats an empty attribute like a missing one, so the caller's fallback applies to both.
const std::string* value(const AttributeMap& attrs, const std::string& name) {
  const std::string* found = attrs.find(name);
  return found && !found->empty() ? found : nullptr;
}

// Serves shapes and edges alike, as both have attributes and an optional label.
template <typename Di>
ElementColors colorsOf(const Di& di, const std::string& prefix) {
  ElementColors colors;
  if (const std::string* fill = value(di.attrs, prefix + ":background-color")) colors.fill = *fill;
  if (const std::string* stroke = value(di.attrs, prefix + ":border-color")) colors.stroke = *stroke;
  const std::string text = prefix + ":color";
  // An empty colour on the label does not hide the one on the shape or edge.
  const std::string* onLabel = di.label ? value(di.label->attrs, text) : nullptr;
  if (const std::string* found = onLabel ? onLabel : value(di.attrs, text)) colors.text = *found;
  return colors;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string colorPrefixOf(const std::vector<NamespaceDeclaration>& namespaces) {
  // The first matching declaration wins when the namespace is declared more than once.
  for (const NamespaceDeclaration& declared : namespaces)
    if (declared.uri == kColorNamespace) return declared.prefix;
  return {};
}

std::string declareColorNamespace(DiagramModel& model) {
  if (std::string prefix = colorPrefixOf(model.namespaces); !prefix.empty()) return prefix;
  const auto taken = [&](std::string_view prefix) {
    for (const NamespaceDeclaration& declared : model.namespaces)
      if (declared.prefix == prefix) return true;
    return false;
  };
  std::string prefix(kColorPrefix);
  // Tries numbered prefixes until one is free: with "color" and "color1" taken, the result is
  // "color2".
  for (int n = 1; taken(prefix); ++n) prefix = std::string(kColorPrefix) + std::to_string(n);
  model.namespaces.push_back({prefix, std::string(kColorNamespace)});
  return prefix;
}

void readDiagramColors(DiagramModel& model) {
  const std::string prefix = colorPrefixOf(model.namespaces);
  if (prefix.empty()) return;
  // A record with a shape or edge has its colours replaced as a whole, so parts without an
  // attribute become empty; records without one keep theirs.
  for (ElementRecord& e : model.elements)
    if (e.di) e.colors = colorsOf(*e.di, prefix);
  for (FlowRecord& flow : model.flows)
    if (flow.di) flow.colors = colorsOf(*flow.di, prefix);
}

bool isDrawableColor(std::string_view value) {
  if (value.empty() || value.size() > 64) return false;
  if (value.front() == '#') {
    const std::string_view digits = value.substr(1);
    // The length is counted without the '#', so "#1a2b3c" has six digits.
    if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) return false;
    for (char c : digits)
      if (!isHex(c)) return false;
    return true;
  }
  const auto letters = [](std::string_view text) {
    for (char c : text)
      if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return !text.empty();
  };
  if (letters(value)) return true;
  // The opening bracket is part of each name, so "rgb(" does not match a text starting with
  // "rgba(".
  for (std::string_view function : {"rgb(", "rgba("}) {
    if (!value.starts_with(function) || value.back() != ')') continue;
    // Looks at the text between the brackets: "rgb(10, 20, 30)" has 15 characters, so 15 - 4 - 1 =
    // 10 are checked, "10, 20, 30".
    for (char c : value.substr(function.size(), value.size() - function.size() - 1))
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != ',' && c != ' ' && c != '%') return false;
    return true;
  }
  return false;
}

}  // namespace varno
