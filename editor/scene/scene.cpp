/*
 * Builds, queries, edits and writes out the tree of scene nodes. The make functions fill a node
 * through setAttribute, setNumber and addClasses, so the order of those calls settles the
 * attribute order that the writer keeps. Searches, removals and writing walk the children
 * recursively, a parent before its subtree. Numbers are stored already rounded and become text
 * only when written out or asked for as text. Pointers, references and views handed out point into
 * the tree, so they hold only until the vector or string behind them changes.
 */
#include "editor/scene/scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/number_format.h"
#include "base/xml_writing.h"

namespace varno {

namespace {

// The answer is a view into the same characters, so it lives no longer than the text passed in.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// The declarations of a style attribute as (name, value) pairs, in order.
std::vector<std::pair<std::string, std::string>> styleDeclarations(std::string_view style) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start < style.size()) {
    std::size_t end = style.find(';', start);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view declaration = style.substr(start, end - start);
    // Only the first colon separates, so a value may hold further colons. A piece without a colon
    // or with a blank name is dropped: "fill: red; x" gives just (fill, red).
    const std::size_t colon = declaration.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view name = trimBlanks(declaration.substr(0, colon));
      if (!name.empty())
        out.emplace_back(std::string(name), std::string(trimBlanks(declaration.substr(colon + 1))));
    }
    // For the last piece `end` is the size, so this steps past it and ends the loop.
    start = end + 1;
  }
  return out;
}

// Bytes from 0x80 up count as name characters, which lets UTF-8 names through without decoding
// them.
bool isNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// True for an XML name (colons allowed, as in "xlink:href").
bool isXmlName(std::string_view name) {
  if (name.empty() || !isNameStart(static_cast<unsigned char>(name.front()))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return isNameChar(static_cast<unsigned char>(c)); });
}

// Tab, newline and carriage return are written as character references because an XML reader turns
// raw ones in an attribute value into blanks. The runs between them go through appendEscapedXml:
// "a", newline, "b" becomes "a&#10;b".
void appendAttributeValue(std::string& out, std::string_view value) {
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const char* reference = c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : c == '\r' ? "&#13;" : nullptr;
    if (!reference) continue;
    appendEscapedXml(out, value.substr(runStart, i - runStart));
    out += reference;
    runStart = i + 1;
  }
  appendEscapedXml(out, value.substr(runStart));
}

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
  // Checked before anything is written, so a skipped attribute leaves no stray blank behind.
  if (!isXmlName(name)) return;
  out.push_back(' ');
  out += name;
  out += "=\"";
  appendAttributeValue(out, value);
  out.push_back('"');
}

void serializeNode(std::string& out, const SceneNode& node, const SerializeOptions& options) {
  // A tag that is no XML name drops the node together with its whole subtree, since nothing below
  // it is visited.
  if (!isXmlName(node.tag)) return;
  out.push_back('<');
  out += node.tag;
  if (!node.classes.empty()) appendAttribute(out, "class", node.classes);
  for (const SceneAttribute& attribute : node.attributes) {
    // The class list has its own member and is written above; an attribute stored under "class" is
    // skipped because an element may not carry the same attribute twice.
    if (attribute.name == "class") continue;
    if (attribute.number)
      appendAttribute(out, attribute.name, formatCoordinate(*attribute.number));
    else
      appendAttribute(out, attribute.name, attribute.text);
  }
  if (options.presentationAttributes) {
    forEachPresentationAttribute(node.paint, [&](std::string_view name, std::string_view value) {
      // The same rule against duplicates applies here: a paint value is written only when the node
      // has no attribute of that name.
      if (!node.hasAttribute(name)) appendAttribute(out, name, value);
    });
  }
  if (node.children.empty() && node.text.empty()) {
    out += "/>";
    return;
  }
  out.push_back('>');
  // The node's text is written ahead of its children, wherever the two were set in time.
  appendEscapedXml(out, node.text);
  for (const SceneNode& child : node.children) serializeNode(out, child, options);
  out += "</";
  out += node.tag;
  out.push_back('>');
}

// Node is deduced as const or non-const, so one body serves both kinds of search. It tests a node
// before its children and stops at the first match.
template <typename Node, typename Test>
Node* findIn(Node& node, const Test& test) {
  if (test(node)) return &node;
  for (auto& child : node.children)
    if (Node* found = findIn(child, test)) return found;
  return nullptr;
}

void collect(const SceneNode& node, const std::function<bool(const SceneNode&)>& test,
             std::vector<const SceneNode*>& out) {
  if (test(node)) out.push_back(&node);
  for (const SceneNode& child : node.children) collect(child, test, out);
}

std::size_t removeBelow(SceneNode& node, const std::function<bool(const SceneNode&)>& test) {
  const std::size_t before = node.children.size();
  // Matching children go first, each with its subtree, and only the survivors are searched
  // further. The count therefore holds the matches erased directly, not the nodes inside them: a
  // matching group with two matching children counts as 1.
  std::erase_if(node.children, [&](const SceneNode& child) { return test(child); });
  std::size_t removed = before - node.children.size();
  for (SceneNode& child : node.children) removed += removeBelow(child, test);
  return removed;
}

// Where the class name starts in a blank-separated class list, or npos.
std::size_t classPosition(std::string_view classes, std::string_view name) {
  if (name.empty()) return std::string::npos;
  std::size_t from = 0;
  // A hit counts only as a whole word, with a blank or the end of the list on both sides. Looking
  // for "node" in "node-a node" rejects position 0, because "-" follows, and answers 7.
  while ((from = classes.find(name, from)) != std::string_view::npos) {
    const std::size_t end = from + name.size();
    if ((from == 0 || classes[from - 1] == ' ') && (end == classes.size() || classes[end] == ' '))
      return from;
    // Continuing after the rejected hit loses nothing, as a whole name starting inside it would
    // need a blank within the searched name.
    from = end;
  }
  return std::string::npos;
}

bool isAsciiNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

std::string SceneAttribute::value() const { return number ? formatCoordinate(*number) : text; }

bool SceneNode::hasClass(std::string_view name) const {
  return classPosition(classes, name) != std::string::npos;
}

SceneNode& SceneNode::addClass(std::string_view name) {
  // Refusing empty, blank-holding and repeated names keeps the list free of duplicates and
  // separated by single blanks, which classPosition and removeClass rely on.
  if (name.empty() || name.find(' ') != std::string_view::npos || hasClass(name)) return *this;
  if (!classes.empty()) classes.push_back(' ');
  classes += name;
  return *this;
}

SceneNode& SceneNode::addClasses(std::string_view blankSeparated) {
  // Room for the whole list at once rather than growing name by name.
  classes.reserve(classes.size() + 1 + blankSeparated.size());
  std::size_t start = 0;
  while (start < blankSeparated.size()) {
    std::size_t end = blankSeparated.find(' ', start);
    if (end == std::string_view::npos) end = blankSeparated.size();
    // Doubled blanks in the list give empty pieces, which addClass ignores.
    addClass(blankSeparated.substr(start, end - start));
    start = end + 1;
  }
  return *this;
}

bool SceneNode::removeClass(std::string_view name) {
  const std::size_t at = classPosition(classes, name);
  if (at == std::string::npos) return false;
  // One neighbouring blank goes with the name so that the separators stay single. Removing "b"
  // from "a b c" erases 2 characters from position 1 and leaves "a c"; removing "a" erases 2 from
  // position 0 and leaves "b c"; a sole name has no blank to take.
  std::size_t from = at;
  std::size_t count = name.size();
  if (from > 0) {
    --from;  // the blank before
    ++count;
  } else if (count < classes.size()) {
    ++count;  // the blank after
  }
  classes.erase(from, count);
  return true;
}

std::vector<std::string_view> SceneNode::classNames() const {
  std::vector<std::string_view> out;
  const std::string_view all = classes;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find(' ', start);
    if (end == std::string_view::npos) end = all.size();
    if (end > start) out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

const SceneAttribute* SceneNode::findAttribute(std::string_view name) const {
  for (const SceneAttribute& a : attributes)
    if (a.name == name) return &a;
  return nullptr;
}

std::optional<std::string> SceneNode::attribute(std::string_view name) const {
  const SceneAttribute* a = findAttribute(name);
  if (!a) return std::nullopt;
  return a->value();
}

const std::string* SceneNode::textAttribute(std::string_view name) const {
  const SceneAttribute* a = findAttribute(name);
  // A value set through setNumber gives null here even though attribute() would answer its written
  // form.
  return a && !a->number ? &a->text : nullptr;
}

std::optional<double> SceneNode::numberAttribute(std::string_view name) const {
  const SceneAttribute* a = findAttribute(name);
  if (!a) return std::nullopt;
  if (a->number) return a->number;
  std::string_view value = trimBlanks(a->text);
  // from_chars does not accept a leading plus sign, so it is taken off first.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  double number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars also reads "inf" and "nan", hence the check for a finite number. With the unit rule
  // below, "12px" gives 12, while "50%" and "12 px" give none.
  if (ec != std::errc() || value.empty() || !std::isfinite(number)) return std::nullopt;
  // A trailing "px" unit is accepted; anything else is not a plain number.
  const std::string_view rest(end, static_cast<std::size_t>(value.data() + value.size() - end));
  if (!rest.empty() && rest != "px") return std::nullopt;
  return number;
}

SceneNode& SceneNode::setAttribute(std::string_view name, std::string_view value) {
  for (SceneAttribute& a : attributes) {
    if (a.name == name) {
      a.text = value;
      // Only one of text and number holds the value. Without this reset, value() would go on
      // answering the old number.
      a.number.reset();
      return *this;
    }
  }
  attributes.push_back({std::string(name), std::string(value), std::nullopt});
  return *this;
}

SceneNode& SceneNode::setNumber(std::string_view name, double value) {
  // Rounding on the way in makes stored numbers compare and read the same as they are written;
  // infinities and NaN become 0.
  const double rounded = std::isfinite(value) ? roundCoordinate(value) : 0;
  for (SceneAttribute& a : attributes) {
    if (a.name == name) {
      // Clearing the old text keeps this attribute equal, under operator==, to one set as a number
      // from the start.
      a.text.clear();
      a.number = rounded;
      return *this;
    }
  }
  attributes.push_back({std::string(name), std::string(), rounded});
  return *this;
}

bool SceneNode::removeAttribute(std::string_view name) {
  return std::erase_if(attributes, [&](const SceneAttribute& a) { return a.name == name; }) > 0;
}

SceneNode& SceneNode::setStyleProperty(std::string_view name, std::string_view value) {
  if (value.empty() || name.empty()) return *this;
  // The declarations are copied out of the current text, so overwriting the attribute at the end
  // is harmless to them. A style stored as a number counts as empty and is replaced.
  const std::string* current = textAttribute("style");
  auto declarations = styleDeclarations(current ? std::string_view(*current) : std::string_view());
  bool replaced = false;
  for (auto& [existing, existingValue] : declarations) {
    if (existing == name) {
      // There is no early exit, so every repeated declaration of the name takes the new value and
      // keeps its place. Setting fill to green in "fill:red;stroke:blue" gives "fill: green;
      // stroke: blue;".
      existingValue = value;
      replaced = true;
    }
  }
  if (!replaced) declarations.emplace_back(std::string(name), std::string(value));
  std::string style;
  for (const auto& [n, v] : declarations) {
    if (!style.empty()) style.push_back(' ');
    style += n + ": " + v + ";";
  }
  return setAttribute("style", style);
}

std::optional<std::string> SceneNode::styleProperty(std::string_view name) const {
  const std::string* style = textAttribute("style");
  if (!style) return std::nullopt;
  std::optional<std::string> found;
  for (auto& [n, v] : styleDeclarations(*style))
    if (n == name) found = v;
  return found;
}

SceneNode& SceneNode::append(SceneNode child) {
  // Growing the vector may move the siblings, so references and pointers to earlier children must
  // not be kept across this call.
  children.push_back(std::move(child));
  return children.back();
}

std::string_view SceneNode::elementId() const {
  const std::string* id = textAttribute(kElementIdAttribute);
  return id ? std::string_view(*id) : std::string_view();
}

SceneNode makeGroup(std::string_view classes) {
  SceneNode node("g");
  node.addClasses(classes);
  return node;
}

SceneNode makeRect(const Bounds& bounds, double radius) {
  SceneNode node("rect");
  // The reserve matches the number of attributes set below: four, plus rx and ry for a rounded
  // rectangle.
  node.attributes.reserve(radius > 0 ? 6 : 4);
  node.setNumber("x", bounds.x).setNumber("y", bounds.y);
  node.setNumber("width", bounds.width).setNumber("height", bounds.height);
  if (radius > 0) node.setNumber("rx", radius).setNumber("ry", radius);
  return node;
}

SceneNode makeCircle(Point center, double radius) {
  SceneNode node("circle");
  node.attributes.reserve(3);
  node.setNumber("cx", center.x).setNumber("cy", center.y).setNumber("r", radius);
  return node;
}

SceneNode makeEllipse(Point center, double rx, double ry) {
  SceneNode node("ellipse");
  node.attributes.reserve(4);
  node.setNumber("cx", center.x).setNumber("cy", center.y).setNumber("rx", rx).setNumber("ry", ry);
  return node;
}

SceneNode makePolygon(const std::vector<Point>& points) {
  SceneNode node("polygon");
  // No points give an empty attribute value, but the attribute itself is still there.
  node.setAttribute("points", formatPoints(points));
  return node;
}

SceneNode makePath(std::string_view pathData) {
  SceneNode node("path");
  node.setAttribute("d", pathData);
  return node;
}

SceneNode makeLine(Point from, Point to) {
  SceneNode node("line");
  node.attributes.reserve(4);
  node.setNumber("x1", from.x).setNumber("y1", from.y).setNumber("x2", to.x).setNumber("y2", to.y);
  return node;
}

SceneNode makeText(Point at, std::string_view content) {
  SceneNode node("text");
  node.attributes.reserve(3);  // x, y and, for every label, one more (its size or the flow it names)
  node.setNumber("x", at.x).setNumber("y", at.y);
  // The content is stored raw; escaping happens when the node is written out.
  node.text = content;
  return node;
}

std::string formatPoints(const std::vector<Point>& points) {
  std::string out;
  for (Point p : points) {
    // The separator is written only once something is there, so the text has no leading or
    // trailing blank: (4, 6) and (20, 6) give "4,6 20,6".
    if (!out.empty()) out.push_back(' ');
    out += formatCoordinate(p.x);
    out.push_back(',');
    out += formatCoordinate(p.y);
  }
  return out;
}

std::string classToken(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isAsciiNameChar(c)) {
      // With "-" as the replacement, "Größe 1" becomes "Gr--e-1": the two-byte letters and the
      // blank each yield a single "-".
      out.push_back(ch);
    } else if ((c & 0xC0) != 0x80) {
      out.push_back(replacement);  // one replacement per character: continuation bytes add none
    }
  }
  return out;
}

const SceneNode* findNode(const SceneNode& root, const std::function<bool(const SceneNode&)>& test) {
  return findIn(root, test);
}

SceneNode* findNode(SceneNode& root, const std::function<bool(const SceneNode&)>& test) {
  return findIn(root, test);
}

std::vector<const SceneNode*> findNodes(const SceneNode& root,
                                        const std::function<bool(const SceneNode&)>& test) {
  std::vector<const SceneNode*> out;
  collect(root, test, out);
  return out;
}

const SceneNode* findByClass(const SceneNode& root, std::string_view className) {
  return findIn(root, [&](const SceneNode& n) { return n.hasClass(className); });
}

SceneNode* findByClass(SceneNode& root, std::string_view className) {
  return findIn(root, [&](const SceneNode& n) { return n.hasClass(className); });
}

const SceneNode* findByElementId(const SceneNode& root, std::string_view id) {
  // elementId() answers the empty text for nodes without an id, so an empty id would otherwise
  // match the first such node.
  if (id.empty()) return nullptr;
  return findIn(root, [&](const SceneNode& n) { return n.elementId() == id; });
}

SceneNode* findByElementId(SceneNode& root, std::string_view id) {
  if (id.empty()) return nullptr;
  return findIn(root, [&](const SceneNode& n) { return n.elementId() == id; });
}

std::size_t removeNodes(SceneNode& root, const std::function<bool(const SceneNode&)>& test) {
  // The root itself is not tested, so it stays even when it would match.
  return removeBelow(root, test);
}

std::size_t countNodes(const SceneNode& root) {
  std::size_t count = 1;
  for (const SceneNode& child : root.children) count += countNodes(child);
  return count;
}

std::string serializeScene(const SceneNode& root, const SerializeOptions& options) {
  std::string out;
  // The reserve only saves regrowing the string; a poor estimate does not change the result.
  out.reserve(countNodes(root) * 160);  // about the size of a drawn primitive with its paint
  appendSerializedScene(out, root, options);
  return out;
}

void appendSerializedScene(std::string& out, const SceneNode& root, const SerializeOptions& options) {
  // What `out` already holds is kept, so several trees can be written one after another into the
  // same string.
  serializeNode(out, root, options);
}

}  // namespace varno
