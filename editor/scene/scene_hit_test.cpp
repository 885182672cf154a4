/*
 * Flattens a scene tree into matching lists of boxes, outline pads and entries, then answers what
 * lies under a point by scanning those lists from the end. The recursive add carries the
 * transform, paint and parent index down the tree, so a query needs no walk from the root. A query
 * tests the padded box in diagram units first, then maps the point back into the primitive's own
 * coordinates for the exact test. The target functions classify that one hit by the classes and
 * ids on the primitive and its ancestors.
 */
#include "editor/scene/scene_hit_test.h"

#include <algorithm>
#include <cmath>

#include "editor/scene/scene_transform.h"

namespace varno {

namespace {

bool isPoolOrLane(const SceneNode& node) {
  return node.hasClass("varno-bpmn-pool") || node.hasClass("varno-bpmn-lane");
}

bool hasChildWithClass(const SceneNode& node, std::string_view className) {
  return std::any_of(node.children.begin(), node.children.end(),
                     [&](const SceneNode& child) { return child.hasClass(className); });
}

// True when the primitive is the body of a pool or lane that counts as blank canvas: the first
// drawn part, not a label band, and not the drag surface of a standalone pool (one without band).
bool isBlankBody(const SceneNode& owner, const SceneNode& primitive) {
  // Addresses are compared, so the primitive must be the owner's own first direct child; a deeper
  // primitive, or an owner that is itself the primitive, is not a blank body.
  if (!isPoolOrLane(owner) || owner.children.empty() || &owner.children.front() != &primitive) return false;
  if (primitive.hasClass("varno-bpmn-pool-drag-surface")) return false;
  if (primitive.hasClass("varno-bpmn-pool-label-band") || primitive.hasClass("varno-bpmn-lane-label-band"))
    return false;
  if (owner.hasClass("varno-bpmn-pool") && !hasChildWithClass(owner, "varno-bpmn-pool-label-band"))
    return false;
  return true;
}

}  // namespace

const SceneNode* SceneHit::closestWithClass(std::string_view className) const {
  if (node && node->hasClass(className)) return node;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if ((*it)->hasClass(className)) return *it;
  return nullptr;
}

const SceneNode* SceneHit::owner() const {
  if (node && !node->elementId().empty()) return node;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
    if (!(*it)->elementId().empty()) return *it;
  return nullptr;
}

// The root starts from the identity map with parent index -1, and isRoot keeps a root svg from
// being mapped like a nested viewport.
SceneHitIndex::SceneHitIndex(const SceneNode& root) { add(root, -1, Affine{}, true, HitPaint{}, true); }

SceneHitIndex::SceneHitIndex(const SceneNode& root, std::string_view skippedClass) : skippedClass_(skippedClass) {
  add(root, -1, Affine{}, true, HitPaint{}, true);
  // The view borrows the caller's characters and is needed only while add runs; clearing it leaves
  // no reference to text that may be gone later.
  skippedClass_ = {};
}

void SceneHitIndex::add(const SceneNode& node, int container, const Affine& parentMap, bool invertible,
                        const HitPaint& inherited, bool isRoot) {
  const HitTagKind kind = hitTagKind(node.tag);
  if (kind == HitTagKind::Skipped) return;
  if (!skippedClass_.empty() && node.hasClass(skippedClass_)) return;
  const std::string* transform = nullptr;
  for (const SceneAttribute& a : node.attributes) {
    if (a.number) continue;
    if (a.name == "display" && a.text == "none") return;
    if (a.name == "transform") transform = &a.text;
  }
  Affine map = parentMap;
  if (transform) {
    // The node's own transform is multiplied on the right, so it acts on a point before the
    // parent's map; text that does not parse leaves the parent's map in force.
    if (auto parsed = parseTransform(*transform)) map = map * *parsed;
  }
  if (node.tag == "svg" && !isRoot) map = map * nestedViewport(node);
  const auto inverse = map.inverse();
  // Once a map collapses, as with scale(0), the flag stays false for all descendants, since no
  // point could be mapped back into their coordinates.
  invertible = invertible && inverse.has_value();
  const HitPaint paint = inherited.under(node.paint);

  const bool takesPointer =
      paint.events != PointerEvents::None && (paint.fillCounts() || paint.strokeCounts());
  if (kind == HitTagKind::Shape && invertible && takesPointer) {
    if (auto local = localHitBounds(node, paint)) {
      // All four corners are mapped because a rotation can move the extremes: a 10 by 4 box at the
      // origin turned by 90 degrees has x from -4 to 0 and y from 0 to 10.
      const Point corners[] = {map.apply({local->x, local->y}), map.apply({local->right(), local->y}),
                               map.apply({local->x, local->bottom()}),
                               map.apply({local->right(), local->bottom()})};
      double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
      for (Point c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
      }
      const double halfWidth = paint.strokeCounts() ? paint.strokeWidth / 2 : 0;
      // The three lists share one index, so they must grow together. With stroke width 2 and
      // length scale 3 the stored pad is 3 units, or 1 pixel when the stroke does not scale.
      boxes_.push_back({minX, minY, maxX - minX, maxY - minY});
      pads_.push_back(paint.nonScalingStroke ? halfWidth : halfWidth * map.lengthScale());
      entries_.push_back({&node, container, paint, *inverse, map.lengthScale()});
    }
  }
  if (node.children.empty()) return;
  containers_.push_back({&node, container});
  // An index is kept rather than a pointer, because deeper calls append to containers_ and may
  // move its storage.
  const int self = static_cast<int>(containers_.size()) - 1;
  for (const SceneNode& child : node.children) add(child, self, map, invertible, paint, false);
}

std::optional<SceneHit> SceneHitIndex::hitTest(Point point, double unitsPerPixel) const {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
  const double upp = std::isfinite(unitsPerPixel) && unitsPerPixel > 0 ? unitsPerPixel : 1;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    const Entry& entry = entries_[i];
    const double pad = entry.paint.nonScalingStroke ? pads_[i] * upp : pads_[i];
    const Bounds& box = boxes_[i];
    if (point.x < box.x - pad || point.x > box.right() + pad || point.y < box.y - pad ||
        point.y > box.bottom() + pad)
      continue;
    const double halfWidth = entry.paint.strokeWidth / 2;
    // The tolerance is in local units. For width 4, 0.5 units per pixel and length scale 2, a
    // non-scaling stroke gives 2 * 0.5 / 2 = 0.5; a scaling one keeps 2, since the inverse map
    // already undoes the scale.
    const double tolerance = entry.paint.nonScalingStroke ? halfWidth * upp / entry.lengthScale : halfWidth;
    if (!hitsPrimitive(*entry.node, entry.paint, entry.fromDiagram.apply(point), tolerance)) continue;
    SceneHit hit;
    hit.node = entry.node;
    for (int c = entry.container; c >= 0; c = containers_[static_cast<std::size_t>(c)].parent)
      hit.ancestors.push_back(containers_[static_cast<std::size_t>(c)].node);
    std::reverse(hit.ancestors.begin(), hit.ancestors.end());
    return hit;
  }
  return std::nullopt;
}

SceneTarget SceneHitIndex::targetAt(Point point, double unitsPerPixel) const {
  SceneTarget target;
  const auto hit = hitTest(point, unitsPerPixel);
  if (!hit) return target;
  target.primitive = hit->node;
  // Tools are checked before any owner, so a handle that carries an element id still counts as a
  // tool.
  if (hit->closestWithClass("varno-bpmn-tools")) {
    target.kind = SceneTargetKind::Tools;
    target.blankCanvas = false;
    return target;
  }
  const SceneNode* owner = hit->owner();
  if (!owner) {
    // A flow label placed outside its flow's node still names the flow.
    if (const SceneNode* label = hit->closestWithClass("varno-bpmn-flow-label")) {
      if (const std::string* flowId = label->textAttribute(kLabelForAttribute)) {
        target.kind = SceneTargetKind::Flow;
        target.id = *flowId;
        target.owner = label;
        target.blankCanvas = false;
      }
    }
    // Without an owner or a flow id the kind stays None and blankCanvas stays true, even though
    // primitive is set.
    return target;
  }
  target.owner = owner;
  target.id = std::string(owner->elementId());
  if (owner->hasClass("varno-bpmn-flow")) {
    target.kind = SceneTargetKind::Flow;
    target.blankCanvas = false;
    return target;
  }
  target.kind = SceneTargetKind::Element;
  target.blankCanvas = isBlankBody(*owner, *hit->node);
  return target;
}

std::string SceneHitIndex::targetElementIdAt(Point point, double unitsPerPixel) const {
  SceneTarget target = targetAt(point, unitsPerPixel);
  return target.kind == SceneTargetKind::Element ? std::move(target.id) : std::string();
}

std::string SceneHitIndex::targetFlowIdAt(Point point, double unitsPerPixel) const {
  SceneTarget target = targetAt(point, unitsPerPixel);
  return target.kind == SceneTargetKind::Flow ? std::move(target.id) : std::string();
}

bool SceneHitIndex::isBlankCanvasAt(Point point, double unitsPerPixel) const {
  return targetAt(point, unitsPerPixel).blankCanvas;
}

std::optional<SceneHit> hitTestScene(const SceneNode& root, Point point, double unitsPerPixel) {
  // The temporary index ends here, but the hit stays usable because it points at scene nodes, not
  // into the index.
  return SceneHitIndex(root).hitTest(point, unitsPerPixel);
}

SceneTarget sceneTargetAt(const SceneNode& root, Point point, double unitsPerPixel) {
  return SceneHitIndex(root).targetAt(point, unitsPerPixel);
}

std::string targetElementIdAt(const SceneNode& root, Point point, double unitsPerPixel) {
  return SceneHitIndex(root).targetElementIdAt(point, unitsPerPixel);
}

std::string targetFlowIdAt(const SceneNode& root, Point point, double unitsPerPixel) {
  return SceneHitIndex(root).targetFlowIdAt(point, unitsPerPixel);
}

bool isBlankCanvasAt(const SceneNode& root, Point point, double unitsPerPixel) {
  return SceneHitIndex(root).isBlankCanvasAt(point, unitsPerPixel);
}

}  // namespace varno
