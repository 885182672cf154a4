/*
 * Indexes the shapes, edges and planes of a parsed document in one pass, then answers lookups by
 * element or flow id from that index. The constructor gathers candidate nodes in document order
 * and settles which node draws each id; only node numbers are stored, so sizes, labels and
 * waypoints are parsed from the tree again on each request. The two hash tables map an id to a
 * position in a parallel vector. Once a kept-content reader has been attached, the same reads also
 * collect the attributes and children the editor does not interpret, which is why it has to be
 * attached before shapes and edges are read.
 */
#include "editor/model/bpmn_reader_di.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "editor/model/di_number.h"

namespace varno {

namespace {

// An absent attribute and one whose text is not a readable number both end in the fallback.
double numberOr(const XmlTree& tree, std::uint32_t node, std::string_view name, double fallback) {
  const XmlAttribute* value = tree.attribute(node, name);
  if (!value) return fallback;
  return readDiNumber(tree.view(value->value)).value_or(fallback);
}

// The first descendant of `node` with this local name, or kNoXmlNode.
std::uint32_t firstInside(const XmlTree& tree, std::uint32_t node, std::string_view localName) {
  // Nodes are numbered in document order, so the descendants of a node are exactly the numbers
  // from node + 1 up to its end, at whatever depth.
  for (std::uint32_t i = node + 1; i < tree.nodes[node].end; ++i)
    if (tree.localName(i) == localName) return i;
  return kNoXmlNode;
}

// The x, y, width and height attributes of a Bounds node; a missing or unreadable one takes its
// default.
Bounds readBounds(const XmlTree& tree, std::uint32_t node, double defaultWidth, double defaultHeight) {
  static constexpr std::string_view kNames[] = {"x", "y", "width", "height"};
  double values[] = {0, 0, defaultWidth, defaultHeight};
  bool seen[] = {false, false, false, false};
  for (std::uint32_t a = tree.nodes[node].firstAttribute; a < tree.nodes[node].lastAttribute; ++a) {
    const std::string_view name = tree.view(tree.attributes[a].name);
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      if (name != kNames[k] || seen[k]) continue;  // the first attribute of a name counts
      // Marked before the value is parsed, so an unreadable first attribute keeps the default and
      // a later one of the same name cannot fill in.
      seen[k] = true;
      values[k] = readDiNumber(tree.view(tree.attributes[a].value)).value_or(values[k]);
    }
  }
  return {values[0], values[1], values[2], values[3]};
}

}  // namespace

// Picks a power of two at least 2 * count + 2, so that a hash can be masked instead of divided and
// at least half of the slots stay free. For example, 7 ids need 16 slots and 8 ids need 18, which
// rounds up to 32.
void DiagramInterchange::IdTable::reset(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count + 2) size *= 2;
  slots_.assign(size, Slot{});
}

const std::uint32_t* DiagramInterchange::IdTable::find(std::string_view id) const {
  // A table that was never reset has no slots, and the mask below would wrap around to the largest
  // size_t.
  if (slots_.empty()) return nullptr;
  const std::size_t hash = std::hash<std::string_view>{}(id);
  const std::size_t mask = slots_.size() - 1;
  // Linear probing, wrapping at the end of the table. The first unused slot proves the id absent,
  // which holds because entries are never removed one by one; comparing hashes first avoids most
  // string comparisons.
  for (std::size_t at = hash & mask; slots_[at].used; at = (at + 1) & mask)
    if (slots_[at].hash == hash && slots_[at].id == id) return &slots_[at].value;
  return nullptr;
}

// Needs a preceding reset with a large enough count: the table does not grow here, and the probe
// stops only at a match or a free slot. For a known id the stored value stays as it is and `value`
// is dropped. The returned pointer is good until the next reset.
std::pair<std::uint32_t*, bool> DiagramInterchange::IdTable::insert(std::string_view id,
                                                                    std::uint32_t value) {
  const std::size_t hash = std::hash<std::string_view>{}(id);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at].used; at = (at + 1) & mask)
    if (slots_[at].hash == hash && slots_[at].id == id) return {&slots_[at].value, false};
  slots_[at] = {id, hash, value, true};
  return {&slots_[at].value, true};
}

DiagramInterchange::DiagramInterchange(const XmlTree& tree) : tree_(tree) {
  enum Kind : char { kOther, kShape, kEdge, kPlane, kDefinitions, kDiagram };
  // Names are classified once per distinct name id, so the walk over the nodes compares small
  // numbers instead of strings.
  std::vector<Kind> kindOfName(tree.names.size(), kOther);
  for (std::uint32_t n = 0; n < kindOfName.size(); ++n) {
    const std::string_view local = tree.localNameOf(n);
    kindOfName[n] = local == "BPMNShape"     ? kShape
                    : local == "BPMNEdge"    ? kEdge
                    : local == "BPMNPlane"   ? kPlane
                    : local == "definitions" ? kDefinitions
                    : local == "BPMNDiagram" ? kDiagram
                                             : kOther;
  }
  std::vector<std::uint32_t> nodes;
  std::size_t shapes = 0;
  std::uint32_t diagramEnd = 0;  // one past the diagram being read
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const Kind kind = kindOfName[tree.nodes[i].nameId];
    if (kind == kOther) continue;
    // A definitions element inside the document is content: its diagrams draw nothing here.
    if (kind == kDefinitions) {
      // Skips the whole subtree: the loop's own increment then lands on the node after it. Node 0,
      // the root, is entered instead.
      if (i > 0) i = tree.nodes[i].end - 1;
      continue;
    }
    // So is a diagram written anywhere but among the definitions' children (inside a process,
    // say): the element around it keeps it, and its shapes draw nothing.
    if (kind == kDiagram) {
      if (tree.nodes[i].parent != 0) i = tree.nodes[i].end - 1;
      else diagramEnd = tree.nodes[i].end;
      continue;
    }
    // Planes, shapes and edges outside a diagram (written inside a process, say) are content
    // of the element around them and draw nothing either.
    if (i >= diagramEnd) continue;
    if (kind == kPlane) {
      planeNodes_.push_back(i);
      continue;
    }
    nodes.push_back(i);
    shapes += kind == kShape;
  }
  // Tables sized for every shape and edge node, so that they never fill up.
  shapeIds_.reset(shapes);
  // What is not a shape in `nodes` is an edge, since planes were put aside earlier.
  edges_.reset(nodes.size() - shapes);
  shapes_.reserve(shapes);
  shapeOrder_.reserve(shapes);
  // Shape and edge nodes come in document order, so the plane around each is found by walking
  // the planes alongside them.
  std::size_t nextPlane = 0;
  std::uint32_t plane = kNoPlane;
  // Must be called with rising node numbers, because nextPlane never moves back. With planes at
  // nodes 5 (ending at 20) and 30, node 8 gives plane 0, node 25 gives kNoPlane and node 31 gives
  // plane 1.
  const auto planeAround = [&](std::uint32_t node) {
    while (nextPlane < planeNodes_.size() && planeNodes_[nextPlane] < node)
      plane = static_cast<std::uint32_t>(nextPlane++);
    if (plane != kNoPlane && node >= tree.nodes[planeNodes_[plane]].end) plane = kNoPlane;
    return plane;
  };
  for (std::uint32_t i : nodes) {
    const bool shape = kindOfName[tree.nodes[i].nameId] == kShape;
    const std::string_view element = tree.attributeValue(i, "bpmnElement");
    if (element.empty()) continue;
    const std::uint32_t on = planeAround(i);
    if (!shape) {
      // The value offered is the position the new entry would take in edgeNodes_, so it is right
      // only if the push below follows each successful insert.
      const auto [slot, inserted] = edges_.insert(element, static_cast<std::uint32_t>(edgeNodes_.size()));
      if (inserted) {
        edgeNodes_.push_back({i, on});
      } else if (edgeNodes_[*slot].plane == on) {
        edgeNodes_[*slot].edge = i;  // a later edge replaces an earlier one
      }
      continue;
    }
    const std::uint32_t bounds = firstInside(tree, i, "Bounds");
    // Skipped before the insert, so a shape without Bounds does not claim the id, and a later
    // shape that has them can still be chosen.
    if (bounds == kNoXmlNode) continue;
    const auto [slot, inserted] = shapeIds_.insert(element, static_cast<std::uint32_t>(shapes_.size()));
    if (inserted) {
      // Pushed together with shapes_, so one position serves both vectors. A replacement below
      // leaves this entry alone, and the element keeps the place where it was first met.
      shapeOrder_.push_back(element);
      shapes_.push_back({i, bounds, on});
    } else if (shapes_[*slot].plane == on) {
      shapes_[*slot] = {i, bounds, on};  // a later shape replaces an earlier one
    }
  }
}

std::uint32_t DiagramInterchange::shapePlane(std::string_view elementId) const {
  const std::uint32_t* found = shapeIds_.find(elementId);
  return found ? shapes_[*found].plane : kNoPlane;
}

std::uint32_t DiagramInterchange::edgePlane(std::string_view flowId) const {
  const std::uint32_t* found = edges_.find(flowId);
  return found ? edgeNodes_[*found].plane : kNoPlane;
}

// Works in two stages: id, flags and box are always read, while label, extra attributes and other
// children are added only when details are kept.
std::optional<DiShape> DiagramInterchange::shape(std::string_view elementId) const {
  const std::uint32_t* found = shapeIds_.find(elementId);
  if (!found) return std::nullopt;
  const std::uint32_t node = shapes_[*found].shape;
  const std::uint32_t boundsNode = shapes_[*found].bounds;
  // A missing or unreadable width reads as 100 and height as 80.
  const Bounds bounds = readBounds(tree_, boundsNode, 100, 80);
  std::optional<DiShape> shape(std::in_place);
  const std::string_view element = shapeOrder_[*found];
  const std::string_view id = tree_.attributeValue(node, "id");
  if (id.empty()) {
    // A shape without an id gets one made from its element, so \"Task_1\" gives \"Task_1_di\"; the
    // 3 is the length of the suffix.
    shape->id.reserve(element.size() + 3);
    shape->id.append(element).append("_di");
  } else {
    shape->id = id;
  }
  shape->bpmnElement = element;
  shape->attrs = kept_ ? keptAttributes(node) : tree_.attributeMap(node);
  const XmlAttribute* marker = tree_.attribute(node, "isMarkerVisible");
  // Only the exact text \"true\" counts; an absent attribute or \"1\" gives false.
  shape->isMarkerVisible = marker && tree_.view(marker->value) == "true";
  shape->x = bounds.x;
  shape->y = bounds.y;
  shape->width = bounds.width;
  shape->height = bounds.height;
  if (!kept_) return shape;
  shape->boundsAttrs = extraAttributes(boundsNode, {"x", "y", "width", "height"});
  std::vector<std::uint32_t> read{boundsNode};
  // Steps from sibling to sibling, so only a label directly under the shape is taken. The walk
  // stops at the first one; a further label is not in `read` and goes through keepChildren like
  // other content.
  for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; i = tree_.nextSibling(i)) {
    if (tree_.localName(i) != "BPMNLabel") continue;
    shape->label = readLabel(i);
    read.push_back(i);
    break;
  }
  keepChildren(node, boundsNode, read, shape->leadingContent, shape->content);
  return shape;
}

// Needs kept_ to be set, since the map comes from it as soon as one attribute is not among those
// named.
AttributeMap DiagramInterchange::extraAttributes(std::uint32_t node, std::initializer_list<std::string_view> read) const {
  // Most bounds and waypoints have nothing else: no map is made for them.
  bool other = false;
  for (std::uint32_t a = tree_.nodes[node].firstAttribute; a < tree_.nodes[node].lastAttribute && !other; ++a) {
    const std::string_view name = tree_.view(tree_.attributes[a].name);
    other = std::find(read.begin(), read.end(), name) == read.end();
  }
  if (!other) return {};
  AttributeMap attrs = kept_->attributes(node);
  for (std::string_view name : read) attrs.erase(name);
  return attrs;
}

AttributeMap DiagramInterchange::keptAttributes(std::uint32_t node) const {
  return extraAttributes(node, {"id", "bpmnElement"});
}

// Children numbered below `at` go to `leading`, the others to `after`. With `at` 14 and children
// 11, 14 and 17, where 14 is skipped, 11 leads and 17 follows. When `at` is kNoXmlNode everything
// goes to `after`.
void DiagramInterchange::keepChildren(std::uint32_t node, std::uint32_t at, const std::vector<std::uint32_t>& skip,
                                      XmlFragments& leading, XmlFragments& after) const {
  const auto none = [](std::uint32_t) { return false; };
  for (std::uint32_t child = node + 1; child < tree_.nodes[node].end; child = tree_.nextSibling(child)) {
    if (std::find(skip.begin(), skip.end(), child) != skip.end()) continue;
    std::optional<XmlFragment> fragment = kept_->fragment(child, none);
    if (!fragment) continue;
    (at != kNoXmlNode && child < at ? leading : after).push_back(std::move(*fragment));
  }
}

DiLabel DiagramInterchange::readLabel(std::uint32_t label) const {
  DiLabel read;
  read.attrs = kept_->attributes(label);
  const std::uint32_t bounds = firstInside(tree_, label, "Bounds");
  // Bounds nested deeper in the label are not treated as read: the child around them is kept
  // whole, so listing their attributes separately would record them twice.
  const bool direct = bounds != kNoXmlNode && tree_.nodes[bounds].parent == label;
  keepChildren(label, direct ? bounds : kNoXmlNode, direct ? std::vector<std::uint32_t>{bounds} : std::vector<std::uint32_t>{},
               read.leadingContent, read.content);
  if (direct) read.boundsAttrs = extraAttributes(bounds, {"x", "y", "width", "height"});
  return read;
}

// False for a node that was replaced, that lost to one on another plane, or that is a shape
// without Bounds. Both tables are asked because one id may appear in each; comparing node numbers
// tells which node won.
bool DiagramInterchange::isChosen(std::uint32_t node) const {
  const std::string_view element = tree_.attributeValue(node, "bpmnElement");
  if (element.empty()) return false;
  if (const std::uint32_t* found = shapeIds_.find(element); found && shapes_[*found].shape == node) return true;
  if (const std::uint32_t* found = edges_.find(element); found && edgeNodes_[*found].edge == node) return true;
  return false;
}

std::optional<Bounds> DiagramInterchange::shapeLabel(std::string_view elementId) const {
  const std::uint32_t* found = shapeIds_.find(elementId);
  if (!found) return std::nullopt;
  const std::uint32_t node = shapes_[*found].shape;
  for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; ++i) {
    if (tree_.localName(i) != "BPMNLabel") continue;
    const std::uint32_t bounds = firstInside(tree_, i, "Bounds");
    // The first label decides: if it has no Bounds, later labels are not tried.
    if (bounds == kNoXmlNode) return std::nullopt;
    return readBounds(tree_, bounds, 80, 18);
  }
  return std::nullopt;
}

// Walks the edge twice: over its direct children for the kept details, then over all descendants
// for waypoints and label box.
bool DiagramInterchange::readEdge(std::string_view flowId, Waypoints& waypoints, std::optional<Bounds>& labelBounds,
                                  std::optional<DiEdge>& edge) const {
  const std::uint32_t* found = edges_.find(flowId);
  if (!found) return false;
  const std::uint32_t node = edgeNodes_[*found].edge;
  if (kept_) {
    DiEdge& di = edge.emplace();
    di.id = tree_.attributeValue(node, "id");
    di.attrs = keptAttributes(node);
    std::vector<std::uint32_t> read;
    std::uint32_t firstWaypoint = kNoXmlNode;
    bool labelSeen = false;
    for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; i = tree_.nextSibling(i)) {
      const std::string_view local = tree_.localName(i);
      if (local == "waypoint") {
        read.push_back(i);
        if (firstWaypoint == kNoXmlNode) firstWaypoint = i;
        // One entry is added per waypoint, even an empty one, so that positions keep matching. If
        // only the second of three has extras, the list still holds three entries; if none has
        // any, it is cleared below.
        di.waypointAttrs.push_back(extraAttributes(i, {"x", "y"}));
      } else if (local == "BPMNLabel" && !labelSeen) {
        labelSeen = true;
        di.label = readLabel(i);
        read.push_back(i);
      }
    }
    keepChildren(node, firstWaypoint, read, di.leadingContent, di.content);
    const bool extras = std::any_of(di.waypointAttrs.begin(), di.waypointAttrs.end(),
                                    [](const AttributeMap& attrs) { return !attrs.empty(); });
    if (!extras) di.waypointAttrs.clear();
  }
  Waypoints points;
  std::optional<Bounds> label;
  for (std::uint32_t i = node + 1; i < tree_.nodes[node].end; ++i) {
    const std::string_view local = tree_.localName(i);
    if (local == "waypoint") {
      points.push_back({numberOr(tree_, i, "x", 0), numberOr(tree_, i, "y", 0)});
    } else if (local == "BPMNLabel" && !label) {
      // A label without Bounds leaves `label` unset, so a later label can still supply the box,
      // unlike in shapeLabel.
      if (const std::uint32_t bounds = firstInside(tree_, i, "Bounds"); bounds != kNoXmlNode)
        label = readBounds(tree_, bounds, 80, 18);
    }
  }
  // An edge without waypoints leaves the caller's points untouched, whereas labelBounds is
  // overwritten even when no box was found.
  if (!points.empty()) waypoints = std::move(points);
  labelBounds = label;
  return true;
}

}  // namespace varno
