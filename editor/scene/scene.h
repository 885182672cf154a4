#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/scene/scene_paint.h"

namespace varno {

// Attribute names of drawn nodes that other parts of the editor look up.
inline constexpr std::string_view kElementIdAttribute = "data-element-id";
inline constexpr std::string_view kLabelForAttribute = "data-label-for";
inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kXlinkNamespace = "http://www.w3.org/1999/xlink";

// One attribute of a scene node; the order of a node's attributes is kept as set. A number
// value is kept as a number (rounded to two decimals) and written out by formatCoordinate, so
// that building a scene formats nothing and readers take the number as it is.
struct SceneAttribute {
  std::string name;
  std::string text;              // the value, unless it is a number
  std::optional<double> number;  // the value when it is a number

  // The value as written out: the number by formatCoordinate, else the text.
  std::string value() const;
  friend bool operator==(const SceneAttribute&, const SceneAttribute&) = default;
};

// One node of the drawing: an SVG element with its tag ("g", "rect", "path", "text", …), its
// class names, its other attributes in order, its children (later ones painted on top), its
// text content and its resolved paint. The same tree is written out as SVG, painted by the
// canvas and hit-tested. Nodes are plain values: copying a node copies its whole subtree.
struct SceneNode {
  std::string tag;
  std::string classes;  // class names separated by single blanks, in the order added
  std::vector<SceneAttribute> attributes;
  std::vector<SceneNode> children;
  std::string text;
  Paint paint;

  SceneNode() = default;
  explicit SceneNode(std::string tagName) : tag(std::move(tagName)) {}

  // ---- classes
  // True when the node carries the class.
  bool hasClass(std::string_view name) const;
  // Adds the class unless present (empty names and names with blanks are ignored); answers
  // the node for chaining.
  SceneNode& addClass(std::string_view name);
  // Adds each class of a blank-separated list, in order.
  SceneNode& addClasses(std::string_view blankSeparated);
  // Removes the class; answers whether it was there.
  bool removeClass(std::string_view name);
  // The class names in order (views into `classes`).
  std::vector<std::string_view> classNames() const;

  // ---- attributes
  // The attribute of that name, or null.
  const SceneAttribute* findAttribute(std::string_view name) const;
  bool hasAttribute(std::string_view name) const { return findAttribute(name) != nullptr; }
  // The value of the attribute as written out, or none when the node has none of that name.
  std::optional<std::string> attribute(std::string_view name) const;
  // The text of an attribute set as text, or null (absent, or set as a number).
  const std::string* textAttribute(std::string_view name) const;
  // The attribute as a number: a number value, or a text that reads as one (a trailing "px"
  // allowed); none otherwise.
  std::optional<double> numberAttribute(std::string_view name) const;
  // Sets a text attribute: a present one keeps its place, a new one goes last. Answers the node.
  SceneNode& setAttribute(std::string_view name, std::string_view value);
  // Sets a number attribute, rounded to two decimals (written by formatCoordinate).
  SceneNode& setNumber(std::string_view name, double value);
  // Removes the attribute; answers whether it was there.
  bool removeAttribute(std::string_view name);
  // Adds "name: value;" to the style attribute (replacing an earlier value of that name); an
  // empty value sets nothing. Used for the colour properties --kb-fill, --kb-stroke, --kb-text.
  SceneNode& setStyleProperty(std::string_view name, std::string_view value);
  // The value of a property in the style attribute, or none.
  std::optional<std::string> styleProperty(std::string_view name) const;

  // ---- children
  // Appends the child and answers a reference to it (valid until the next change of children).
  SceneNode& append(SceneNode child);
  // The `data-element-id` of the node, or the empty text.
  std::string_view elementId() const;

  friend bool operator==(const SceneNode&, const SceneNode&) = default;
};

// ---- building primitives (geometry attributes in SVG's order, numbers via formatCoordinate)

// A group ("g") with the classes of a blank-separated list.
SceneNode makeGroup(std::string_view classes = {});
// A rectangle over the bounds: x, y, width, height, then rx and ry when the radius is above 0.
SceneNode makeRect(const Bounds& bounds, double radius = 0);
// A circle: cx, cy, r.
SceneNode makeCircle(Point center, double radius);
// An ellipse: cx, cy, rx, ry.
SceneNode makeEllipse(Point center, double rx, double ry);
// A polygon through the points ("x,y x,y …").
SceneNode makePolygon(const std::vector<Point>& points);
// A path with the given path data.
SceneNode makePath(std::string_view pathData);
// A straight line: x1, y1, x2, y2.
SceneNode makeLine(Point from, Point to);
// A text node at (x, y) holding one line.
SceneNode makeText(Point at, std::string_view content);
// The points attribute text of a polygon or polyline: "x,y x,y …".
std::string formatPoints(const std::vector<Point>& points);

// A class name token: `text` with every character outside ASCII letters, digits, "_" and "-"
// replaced by `replacement` (one replacement per character, multi-byte ones included).
std::string classToken(std::string_view text, char replacement);

// ---- walking the tree

// The first node in document order (the root included) that satisfies the test, or null.
const SceneNode* findNode(const SceneNode& root, const std::function<bool(const SceneNode&)>& test);
SceneNode* findNode(SceneNode& root, const std::function<bool(const SceneNode&)>& test);
// Every node in document order that satisfies the test.
std::vector<const SceneNode*> findNodes(const SceneNode& root,
                                        const std::function<bool(const SceneNode&)>& test);
// The first node that carries the class, or null.
const SceneNode* findByClass(const SceneNode& root, std::string_view className);
SceneNode* findByClass(SceneNode& root, std::string_view className);
// The node drawn for the element or flow of that id (its data-element-id), or null.
const SceneNode* findByElementId(const SceneNode& root, std::string_view id);
SceneNode* findByElementId(SceneNode& root, std::string_view id);
// Removes, below the root, every node that satisfies the test (with its subtree); answers how
// many were removed.
std::size_t removeNodes(SceneNode& root, const std::function<bool(const SceneNode&)>& test);
// Counts the nodes of the tree, the root included.
std::size_t countNodes(const SceneNode& root);

// ---- writing out

struct SerializeOptions {
  // Write each node's paint as SVG presentation attributes after its own attributes.
  bool presentationAttributes = true;
};

// The tree as XML text: "<tag class=… attributes… paint…>text children</tag>", childless nodes
// without text as "<tag …/>". Attribute order is kept; class comes first; an attribute set
// explicitly wins over the paint member of the same name. Text and attribute values are
// escaped; control characters XML cannot hold are left out; names that are not XML names are
// skipped.
std::string serializeScene(const SceneNode& root, const SerializeOptions& options = {});
// Appends the text of serializeScene to `out`.
void appendSerializedScene(std::string& out, const SceneNode& root, const SerializeOptions& options = {});

}  // namespace varno
