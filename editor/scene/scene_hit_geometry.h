#pragma once

// The geometry side of hit testing: which tags have geometry, the paint members that decide
// whether a part takes the pointer, local bounds of primitives and the exact test of a point
// against one primitive. Used by the hit index (scene_hit_test.h).

#include <optional>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"
#include "editor/scene/scene.h"
#include "editor/scene/scene_transform.h"

namespace varno {

// How hit testing treats a tag: groups and nested pictures hold children; shapes have
// geometry; everything else (definitions, markers, titles, style) is never hit.
enum class HitTagKind { Container, Shape, Skipped };

HitTagKind hitTagKind(std::string_view tag);

// What hit testing needs of a node's effective paint, inherited along the walk.
struct HitPaint {
  PointerEvents events = PointerEvents::Painted;
  bool fillPainted = true;
  bool strokePainted = false;
  double strokeWidth = 1;
  double fontSize = 16;
  TextAnchor textAnchor = TextAnchor::Start;
  // Members of the node alone (not inherited).
  bool nonScalingStroke = false;
  DominantBaseline dominantBaseline = DominantBaseline::Auto;

  // The hit paint of a child node with paint `own`.
  HitPaint under(const Paint& own) const;
  // Whether the fill area and the outline take the pointer.
  bool fillCounts() const;
  bool strokeCounts() const;
};

// The map from the viewport of a nested svg element into its parent (xMidYMid meet).
Affine nestedViewport(const SceneNode& node);

// The box of the primitive's geometry in its own coordinates (outline width not included), or
// none for a primitive that draws nothing. Text boxes take glyphs as 0.56 of the font size wide.
std::optional<Bounds> localHitBounds(const SceneNode& node, const HitPaint& paint);

// True when the primitive takes the pointer at local point p; outlines count `strokeTolerance`
// local units either side of the line.
bool hitsPrimitive(const SceneNode& node, const HitPaint& paint, Point p, double strokeTolerance);

}  // namespace varno
