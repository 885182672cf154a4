#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/scene/scene.h"
#include "editor/scene/scene_hit_geometry.h"

namespace varno {

// The topmost drawn primitive under a point and the nodes above it.
struct SceneHit {
  const SceneNode* node = nullptr;          // the primitive that takes the pointer at the point
  std::vector<const SceneNode*> ancestors;  // from the root down to the primitive's parent

  // The primitive or its nearest ancestor that carries the class, or null.
  const SceneNode* closestWithClass(std::string_view className) const;
  // The primitive or its nearest ancestor drawn for an element or flow (it carries
  // data-element-id), or null.
  const SceneNode* owner() const;
};

// The topmost primitive of the tree at a point in diagram units, or none. Later nodes lie on top
// of earlier ones. A primitive is hit where its fill or outline is painted (as SVG's
// pointer-events decide, see PointerEvents); outlines of non-scaling strokes count
// `strokeWidth / 2` screen pixels either side of the line, turned into diagram units with
// `unitsPerPixel`. Transforms are followed; definitions, titles and style elements are never
// hit; nodes with display="none" are skipped with their subtrees. This and the functions below
// answer one question each; for many questions about one scene, build a SceneHitIndex.
std::optional<SceneHit> hitTestScene(const SceneNode& root, Point point, double unitsPerPixel);

// What a press at a point of the drawing lands on.
enum class SceneTargetKind {
  None,     // nothing drawn, or a drawn node that belongs to no element or flow
  Element,  // an element's node
  Flow,     // a flow's node (its hit path, line or label)
  Tools     // the tools layer: previews and handles
};

struct SceneTarget {
  SceneTargetKind kind = SceneTargetKind::None;
  std::string id;                        // the element or flow id, else empty
  const SceneNode* owner = nullptr;      // the element or flow node
  const SceneNode* primitive = nullptr;  // the primitive hit
  // True on blank canvas: over nothing, or over the body of a pool or lane (not its label band,
  // not the body of a standalone pool); false over a flow, the tools layer or any other element.
  // Floating overlays above the drawing (context pad, palettes, brand mark) are the caller's.
  bool blankCanvas = true;
};

// The primitives of a scene that can take the pointer, in painting order, with their boxes in
// diagram units: built once after a draw and asked many times (every pointer move), so that a
// question looks at boxes first and at exact geometry only near the point. It refers to the
// scene's nodes: build it again when the scene changes, and never use it after the scene is
// gone.
class SceneHitIndex {
 public:
  explicit SceneHitIndex(const SceneNode& root);
  // The same without the subtrees of nodes carrying `skippedClass` (a layer whose nodes are
  // replaced more often than the rest, and that the caller tests on its own).
  SceneHitIndex(const SceneNode& root, std::string_view skippedClass);

  // See hitTestScene, sceneTargetAt, targetElementIdAt, targetFlowIdAt and isBlankCanvasAt.
  std::optional<SceneHit> hitTest(Point point, double unitsPerPixel) const;
  SceneTarget targetAt(Point point, double unitsPerPixel) const;
  std::string targetElementIdAt(Point point, double unitsPerPixel) const;
  std::string targetFlowIdAt(Point point, double unitsPerPixel) const;
  bool isBlankCanvasAt(Point point, double unitsPerPixel) const;
  // How many primitives can take the pointer.
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    const SceneNode* node = nullptr;
    int container = -1;  // the parent's index in containers_
    HitPaint paint;
    Affine fromDiagram;      // diagram point to the primitive's own coordinates
    double lengthScale = 1;  // how the primitive's coordinates scale into the diagram
  };
  struct Container {
    const SceneNode* node = nullptr;
    int parent = -1;
  };
  void add(const SceneNode& node, int container, const Affine& toDiagram, bool invertible,
           const HitPaint& inherited, bool isRoot);
  std::string_view skippedClass_;

  std::vector<Bounds> boxes_;  // geometry box of each entry in diagram units, outline not included
  std::vector<double> pads_;   // half outline width of each entry: screen pixels if non-scaling, else units
  std::vector<Entry> entries_;
  std::vector<Container> containers_;
};

// The target at a point in diagram units, the topmost drawn node counting.
SceneTarget sceneTargetAt(const SceneNode& root, Point point, double unitsPerPixel);

// The id of the element whose drawn node is topmost at the point, or the empty text.
std::string targetElementIdAt(const SceneNode& root, Point point, double unitsPerPixel);

// The id of the flow whose drawn node is topmost at the point, or the empty text.
std::string targetFlowIdAt(const SceneNode& root, Point point, double unitsPerPixel);

// True when the point is on blank canvas (see SceneTarget::blankCanvas).
bool isBlankCanvasAt(const SceneNode& root, Point point, double unitsPerPixel);

}  // namespace varno
