#include "editor/model/xml_tree.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

namespace varno {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Number of UTF-8 bytes a character reference or predefined entity (the text between "&" and
// ";") stands for, or 0 when it is neither.
std::size_t referenceLength(std::string_view ref) {
  if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos") return 1;
  if (ref.size() < 2 || ref[0] != '#') return 0;
  const bool hex = ref[1] == 'x';
  const std::string_view digits = ref.substr(hex ? 2 : 1);
  unsigned long code = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The parsed value with the line breaks and tabs written literally in the raw value put back
// where the parser's normalisation turned them into spaces (a CR LF pair stays a pair); nothing
// when the two do not line up.
std::optional<std::string> restoreWhiteSpace(std::string_view raw, std::string_view parsed) {
  std::string out;
  out.reserve(parsed.size() + 8);
  std::size_t i = 0, j = 0;
  while (i < raw.size()) {
    if (j >= parsed.size()) return std::nullopt;
    const char c = raw[i];
    if (c == '&') {
      const std::size_t semi = raw.find(';', i);
      const std::size_t length =
          semi == std::string_view::npos ? 0 : referenceLength(raw.substr(i + 1, semi - i - 1));
      if (length == 0 || j + length > parsed.size()) return std::nullopt;
      out.append(parsed.substr(j, length));
      i = semi + 1;
      j += length;
    } else if (c == '\r') {
      const bool pair = i + 1 < raw.size() && raw[i + 1] == '\n';
      out.append(pair ? "\r\n" : "\r");
      i += pair ? 2 : 1;
      ++j;
    } else {
      out.push_back(c == '\n' || c == '\t' ? c : parsed[j]);
      ++i;
      ++j;
    }
  }
  if (j != parsed.size()) return std::nullopt;
  return out;
}

// Calls visit(name, rawValue) for each attribute of a start tag the parser accepted, in the
// order written.
template <typename Visit>
void forEachRawAttribute(std::string_view tag, Visit&& visit) {
  std::size_t i = 1;
  while (i < tag.size() && !isXmlSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;
  for (;;) {
    while (i < tag.size() && isXmlSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] == '>' || tag[i] == '/') return;
    const std::size_t nameStart = i;
    while (i < tag.size() && tag[i] != '=' && !isXmlSpace(tag[i])) ++i;
    const std::string_view name = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && isXmlSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') return;
    ++i;
    while (i < tag.size() && isXmlSpace(tag[i])) ++i;
    if (i >= tag.size()) return;
    const char quote = tag[i++];
    const std::size_t close = tag.find(quote, i);
    if (close == std::string_view::npos) return;
    visit(name, tag.substr(i, close - i));
    i = close + 1;
  }
}

// Separates the namespace name, local name and prefix in the names a namespace-checking parser
// reports; it cannot occur in UTF-8 text.
constexpr char kNamespaceSeparator = '\xFF';

void XMLCALL onCharacters(void* data, const XML_Char* s, int len);

struct TextCollector {
  std::uint32_t node;
  std::string text;
  std::string fromReference;  // one flag per byte of `text`
  // Length of `text` when the element's first child element opened: the element's own text.
  std::size_t beforeFirstChild = std::string::npos;
};

// The distinct element and attribute names met so far, each stored once in the character store.
struct Interned {
  XmlSpan span;
  std::uint32_t hash = 0;
  std::uint32_t nameId = kNoXmlNode;  // its XmlTree::names entry once used as an element name
  bool textElement = false;           // an element name whose local name is a text element
  bool contentElement = false;        // an element name whose character data is kept as read
};

constexpr std::uint32_t kNoSlot = UINT32_MAX;

// A quick hash of a short text, eight bytes at a time.
std::uint32_t hashOf(std::string_view text) {
  std::uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    for (std::size_t k = i; k < text.size(); ++k) word = (word << 8) | static_cast<unsigned char>(text[k]);
    h = (h ^ word) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

struct Builder {
  XML_Parser parser = nullptr;
  std::string_view input;
  std::span<const std::string_view> textElements;
  std::span<const std::string_view> structureElements;
  XmlTree tree;
  std::vector<std::uint32_t> open;
  // Per open element: whether it is a content element, and its last child so far.
  std::vector<char> openContent;
  std::vector<std::uint32_t> lastChild;
  std::size_t contentOpen = 0;
  // Character data of a content element not yet stored: the text of `pendingOwner`, or its tail.
  std::string pending;
  std::uint32_t pendingOwner = kNoXmlNode;
  bool pendingTail = false;
  std::vector<TextCollector> collectors;
  bool full = false;
  bool checkNamespaces = false;
  std::string qualified;  // writtenName's answer
  // Namespace declarations of the next start tag, as attribute name and value.
  std::vector<std::pair<std::string, std::string>> declarations;
  std::vector<Interned> interned;
  // Positions in `interned` by hash, open addressing; never more than half full.
  std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(64, kNoSlot);

  // The interned copy of a name the parser reports (NUL-terminated); kNoSlot when the store
  // is full.
  std::uint32_t intern(const char* name) {
    const std::string_view text(name);
    const std::uint32_t hash = hashOf(text);
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hash & mask;
    for (; slots[at] != kNoSlot; at = (at + 1) & mask) {
      const Interned& known = interned[slots[at]];
      if (known.hash == hash && tree.view(known.span) == text) return slots[at];
    }
    const XmlSpan span = store(text);
    if (full) return kNoSlot;
    const auto index = static_cast<std::uint32_t>(interned.size());
    interned.push_back({span, hash, kNoXmlNode, false});
    slots[at] = index;
    if (interned.size() * 2 > slots.size()) growSlots();
    return index;
  }

  void growSlots() {
    slots.assign(slots.size() * 2, kNoSlot);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t i = 0; i < interned.size(); ++i) {
      std::size_t at = interned[i].hash & mask;
      while (slots[at] != kNoSlot) at = (at + 1) & mask;
      slots[at] = i;
    }
  }

  // Attribute names as the parser reports them, by address: the parser keeps one copy of each
  // attribute name, so the same address usually brings the same name back. A hit is checked
  // against the interned copy before it is trusted.
  struct RecentName {
    const char* address = nullptr;
    std::uint32_t index = 0;
  };
  std::array<RecentName, 256> recentAttributeNames{};

  // intern for an attribute name, trying the copy that last came from the same address first.
  std::uint32_t internAttributeName(const char* name) {
    RecentName& recent = recentAttributeNames[(reinterpret_cast<std::uintptr_t>(name) >> 3) & 255];
    if (recent.address == name) {
      const XmlSpan span = interned[recent.index].span;
      const char* copy = tree.chars.data() + span.offset;
      if (std::strncmp(name, copy, span.length) == 0 && name[span.length] == '\0') return recent.index;
    }
    const std::uint32_t index = intern(name);
    if (index != kNoSlot) recent = {name, index};
    return index;
  }

  // The XmlTree::names entry of an interned element name.
  std::uint32_t elementName(std::uint32_t index) {
    Interned& name = interned[index];
    if (name.nameId != kNoXmlNode) return name.nameId;
    const std::string_view qualified = tree.view(name.span);
    const std::size_t colon = qualified.rfind(':');
    const XmlName entry{name.span,
                        colon == std::string_view::npos ? 0 : static_cast<std::uint32_t>(colon + 1)};
    name.nameId = static_cast<std::uint32_t>(tree.names.size());
    tree.names.push_back(entry);
    const std::string_view local = qualified.substr(entry.localStart);
    name.textElement = std::find(textElements.begin(), textElements.end(), local) != textElements.end();
    name.contentElement = !structureElements.empty() && !name.textElement &&
                          std::find(structureElements.begin(), structureElements.end(), local) ==
                              structureElements.end();
    return name.nameId;
  }

  // Copies text into the character store; stops the parse when the store is full.
  XmlSpan store(std::string_view text) {
    if (full || tree.chars.size() + text.size() > UINT32_MAX) {
      if (!full) XML_StopParser(parser, XML_FALSE);
      full = true;
      return {};
    }
    const XmlSpan span{static_cast<std::uint32_t>(tree.chars.size()),
                       static_cast<std::uint32_t>(text.size())};
    tree.chars.append(text);
    return span;
  }

  // Raw bytes of the current parser event.
  std::string_view currentEvent() const {
    const XML_Index at = XML_GetCurrentByteIndex(parser);
    const int count = XML_GetCurrentByteCount(parser);
    if (at < 0 || count <= 0 || static_cast<std::size_t>(at) + static_cast<std::size_t>(count) > input.size())
      return {};
    return input.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
  }

  // The value of the attribute with this name among the node's attributes, or nothing.
  XmlAttribute* findAttribute(const XmlNode& node, std::string_view name) {
    for (std::uint32_t a = node.firstAttribute; a < node.lastAttribute; ++a)
      if (tree.view(tree.attributes[a].name) == name) return &tree.attributes[a];
    return nullptr;
  }

  void restoreAttributeWhiteSpace(const XmlNode& node) {
    bool normalised = false;
    for (std::uint32_t a = node.firstAttribute; a < node.lastAttribute && !normalised; ++a)
      normalised = tree.view(tree.attributes[a].value).find(' ') != std::string_view::npos;
    if (!normalised) return;
    const std::string_view tag = currentEvent();
    if (tag.find_first_of("\t\n\r") == std::string_view::npos) return;
    // The tag is well-formed (the parser accepted it): name, then name = quoted value pairs.
    forEachRawAttribute(tag, [&](std::string_view name, std::string_view raw) {
      if (raw.find_first_of("\t\n\r") == std::string_view::npos) return;
      XmlAttribute* attribute = findAttribute(node, name);
      if (!attribute) return;
      if (auto restored = restoreWhiteSpace(raw, tree.view(attribute->value)))
        attribute->value = store(*restored);
    });
  }

  // Puts the node's attributes back in the order the start tag writes them (a namespace-checking
  // parser reports the declarations apart from the other attributes).
  void restoreAttributeOrder(const XmlNode& node) {
    std::vector<std::string_view> written;
    forEachRawAttribute(currentEvent(), [&](std::string_view name, std::string_view) { written.push_back(name); });
    const auto placeOf = [&](const XmlAttribute& a) {
      const auto at = std::find(written.begin(), written.end(), tree.view(a.name));
      return static_cast<std::size_t>(at - written.begin());
    };
    std::stable_sort(tree.attributes.begin() + node.firstAttribute, tree.attributes.begin() + node.lastAttribute,
                     [&](const XmlAttribute& a, const XmlAttribute& b) { return placeOf(a) < placeOf(b); });
  }

  // The name as written ("prefix:local" or "local") of a name reported by a namespace-checking
  // parser ("namespace<sep>local<sep>prefix", "namespace<sep>local" or "local"); valid until the
  // next call.
  const char* writtenName(const char* reported, std::string_view* namespaceName = nullptr) {
    const std::string_view name(reported);
    const std::size_t first = name.find(kNamespaceSeparator);
    if (namespaceName) *namespaceName = first == std::string_view::npos ? std::string_view() : name.substr(0, first);
    if (first == std::string_view::npos) return reported;
    const std::string_view rest = name.substr(first + 1);
    const std::size_t second = rest.find(kNamespaceSeparator);
    qualified.clear();
    if (second != std::string_view::npos) {
      qualified.append(rest.substr(second + 1));
      qualified.push_back(':');
    }
    qualified.append(rest.substr(0, second));
    return qualified.c_str();
  }

  void finishText(TextCollector& collector) {
    std::size_t first = 0, last = collector.text.size();
    while (first < last && isXmlSpace(collector.text[first]) && collector.fromReference[first] == 0) ++first;
    while (last > first && isXmlSpace(collector.text[last - 1]) && collector.fromReference[last - 1] == 0)
      --last;
    tree.nodes[collector.node].text = store(std::string_view(collector.text).substr(first, last - first));
  }

  // Character data matters only inside text and content elements: the parser reports it only
  // while one is open.
  bool wantsCharacters() const { return !collectors.empty() || contentOpen > 0; }

  void openText(std::uint32_t index) {
    if (!wantsCharacters() && parser) XML_SetCharacterDataHandler(parser, onCharacters);
    collectors.push_back({index, {}, {}});
  }

  // Stores the character data gathered since the last tag.
  void flushPending() {
    if (pendingOwner == kNoXmlNode) return;
    const XmlSpan span = store(pending);
    XmlNode& owner = tree.nodes[pendingOwner];
    (pendingTail ? owner.tail : owner.text) = span;
    pending.clear();
    pendingOwner = kNoXmlNode;
  }

  void noteOpened(std::uint32_t index, bool content) {
    if (!open.empty()) lastChild.back() = index;
    open.push_back(index);
    openContent.push_back(content ? 1 : 0);
    lastChild.push_back(kNoXmlNode);
    if (content) {
      if (!wantsCharacters() && parser) XML_SetCharacterDataHandler(parser, onCharacters);
      ++contentOpen;
    }
  }

  void closeNode() {
    flushPending();
    const std::uint32_t index = open.back();
    const bool content = openContent.back() != 0;
    open.pop_back();
    openContent.pop_back();
    lastChild.pop_back();
    tree.nodes[index].end = static_cast<std::uint32_t>(tree.nodes.size());
    bool changed = content;
    if (content) --contentOpen;
    if (!collectors.empty() && collectors.back().node == index) {
      // A text element holding elements keeps the text before them only: all of its text would
      // be written again before the elements that hold part of it, and grow with every save.
      TextCollector& collector = collectors.back();
      if (collector.beforeFirstChild != std::string::npos) {
        collector.text.resize(collector.beforeFirstChild);
        collector.fromReference.resize(collector.beforeFirstChild);
      }
      finishText(collector);
      collectors.pop_back();
      changed = true;
    }
    if (changed && !wantsCharacters() && parser) XML_SetCharacterDataHandler(parser, nullptr);
  }

  // Character data of the innermost open element when it is a content element.
  void contentCharacters(std::string_view chars) {
    if (open.empty() || !openContent.back()) return;
    const std::uint32_t child = lastChild.back();
    const std::uint32_t owner = child == kNoXmlNode ? open.back() : child;
    if (pendingOwner != owner) {
      flushPending();
      pendingOwner = owner;
      pendingTail = child != kNoXmlNode;
    }
    pending.append(chars);
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& b = *static_cast<Builder*>(data);
  if (b.full) return;
  b.flushPending();
  const auto index = static_cast<std::uint32_t>(b.tree.nodes.size());
  std::string_view namespaceName;
  const std::uint32_t interned = b.intern(b.checkNamespaces ? b.writtenName(name, &namespaceName) : name);
  if (b.full) return;
  if (index == 0 && b.checkNamespaces) b.tree.rootNamespace = std::string(namespaceName);
  XmlNode node;
  node.nameId = b.elementName(interned);
  node.parent = b.open.empty() ? kNoXmlNode : b.open.back();
  node.sourceOffset = static_cast<std::uint32_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(b.parser)));
  node.firstAttribute = static_cast<std::uint32_t>(b.tree.attributes.size());
  for (const XML_Char** a = atts; a[0] && !b.full; a += 2) {
    // Names the parser expanded come back as written; plain names are taken as they are.
    const bool expanded = b.checkNamespaces && std::strchr(a[0], kNamespaceSeparator);
    const std::uint32_t attributeName = expanded ? b.intern(b.writtenName(a[0])) : b.internAttributeName(a[0]);
    if (b.full) break;
    b.tree.attributes.push_back({b.interned[attributeName].span, b.store(a[1])});
  }
  const bool declares = !b.declarations.empty();
  for (const auto& [declaration, value] : b.declarations) {
    if (b.full) break;
    const std::uint32_t attributeName = b.intern(declaration.c_str());
    if (b.full) break;
    b.tree.attributes.push_back({b.interned[attributeName].span, b.store(value)});
  }
  b.declarations.clear();
  node.lastAttribute = static_cast<std::uint32_t>(b.tree.attributes.size());
  if (b.full) return;
  if (declares && node.lastAttribute - node.firstAttribute > 1) b.restoreAttributeOrder(node);
  b.restoreAttributeWhiteSpace(node);
  if (!b.collectors.empty() && b.collectors.back().node == node.parent &&
      b.collectors.back().beforeFirstChild == std::string::npos)
    b.collectors.back().beforeFirstChild = b.collectors.back().text.size();
  b.tree.nodes.push_back(node);
  b.noteOpened(index, b.interned[interned].contentElement);
  if (b.interned[interned].textElement) b.openText(index);
}

void XMLCALL onNamespaceDeclaration(void* data, const XML_Char* prefix, const XML_Char* uri) {
  auto& b = *static_cast<Builder*>(data);
  b.declarations.emplace_back(prefix ? "xmlns:" + std::string(prefix) : std::string("xmlns"), uri ? uri : "");
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto& b = *static_cast<Builder*>(data);
  if (!b.open.empty()) b.closeNode();
}

void XMLCALL onCharacters(void* data, const XML_Char* s, int len) {
  auto& b = *static_cast<Builder*>(data);
  if (len <= 0) return;
  if (b.contentOpen > 0) b.contentCharacters(std::string_view(s, static_cast<std::size_t>(len)));
  if (b.collectors.empty()) return;
  // A reference arrives as its own event whose raw text starts with "&" and is longer than
  // the character it stands for.
  const std::string_view raw = b.currentEvent();
  const char flag = !raw.empty() && raw.front() == '&' && raw.size() != static_cast<std::size_t>(len) ? 1 : 0;
  std::string_view chars(s, static_cast<std::size_t>(len));
  // A line break written as CR LF or CR is kept as written rather than as the parser's LF.
  if (chars == "\n" && !raw.empty() && raw.front() == '\r')
    chars = raw.substr(0, raw.size() > 1 && raw[1] == '\n' ? 2 : 1);
  for (TextCollector& collector : b.collectors) {
    collector.text.append(chars);
    collector.fromReference.append(chars.size(), flag);
  }
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XML_StopParser(static_cast<Builder*>(data)->parser, XML_FALSE);
}

}  // namespace

const XmlAttribute* XmlTree::attribute(std::uint32_t node, std::string_view qualifiedName) const {
  for (std::uint32_t a = nodes[node].firstAttribute; a < nodes[node].lastAttribute; ++a)
    if (view(attributes[a].name) == qualifiedName) return &attributes[a];
  return nullptr;
}

std::string_view XmlTree::attributeValue(std::uint32_t node, std::string_view qualifiedName) const {
  const XmlAttribute* found = attribute(node, qualifiedName);
  return found ? view(found->value) : std::string_view();
}

AttributeMap XmlTree::attributeMap(std::uint32_t node) const {
  AttributeMap map;
  map.reserve(nodes[node].lastAttribute - nodes[node].firstAttribute);
  for (std::uint32_t a = nodes[node].firstAttribute; a < nodes[node].lastAttribute; ++a)
    map.set(view(attributes[a].name), std::string(view(attributes[a].value)));
  return map;
}

XmlTree parseXmlTree(std::string_view text, std::span<const std::string_view> textElements,
                     std::span<const std::string_view> structureElements, XmlNamespaces namespaces) {
  Builder b;
  b.input = text;
  b.textElements = textElements;
  b.structureElements = structureElements;
  // Generous guesses, so that large documents do not regrow them: unused capacity costs address
  // space only. With names stored once, values and texts rarely fill half the text.
  b.tree.nodes.reserve(text.size() / 48 + 16);
  b.tree.attributes.reserve(text.size() / 20 + 16);
  b.tree.chars.reserve(text.size() / 2 + 64);
  b.checkNamespaces = namespaces == XmlNamespaces::checked;
  b.parser = b.checkNamespaces ? XML_ParserCreateNS("UTF-8", kNamespaceSeparator) : XML_ParserCreate("UTF-8");
  if (!b.parser) return {};
  XML_SetUserData(b.parser, &b);
  if (b.checkNamespaces) {
    XML_SetReturnNSTriplet(b.parser, XML_TRUE);
    XML_SetStartNamespaceDeclHandler(b.parser, onNamespaceDeclaration);
  }
  XML_SetElementHandler(b.parser, onStart, onEnd);
  XML_SetStartDoctypeDeclHandler(b.parser, onDoctype);

  bool ok = true;
  std::string_view rest = text;
  constexpr std::size_t kChunk = INT_MAX / 2;
  do {
    const std::size_t n = std::min(rest.size(), kChunk);
    const bool last = n == rest.size();
    ok = XML_Parse(b.parser, rest.data(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    rest.remove_prefix(n);
  } while (ok && !rest.empty());
  XML_ParserFree(b.parser);
  b.parser = nullptr;

  while (!b.open.empty()) b.closeNode();
  b.tree.wellFormed = ok;
  return std::move(b.tree);
}

}  // namespace varno
