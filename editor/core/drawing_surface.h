#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry_types.h"
#include "editor/scene/scene.h"

namespace varno {

// The drawing surface of an editor as navigation sees it: the view box last written to it, the
// panning mark and the classes added to drawn nodes. The editor creates it when it renders and
// forgets it when destroyed.
struct DrawingSurface {
  // The displayed view box last applied, each number rounded to two decimals.
  std::optional<Bounds> viewBox;
  // A pointer pan is under way (the canvas shows a closed hand).
  bool panning = false;
  // The editor's count of drawings when this one was made, over the editor's whole life (never
  // reused by a later document); the platform repaints when it changes.
  std::uint64_t drawCount = 0;
  // Style classes added to drawn nodes by id; a redraw builds new nodes without them.
  std::map<std::string, std::vector<std::string>, std::less<>> markers;
  // The drawing built by the last draw: the "svg" node with its markers and five layers.
  SceneNode scene;
  // The brand link shown in the shell's corner, fixed while the drawing pans and zooms.
  SceneNode brand;
};

}  // namespace varno
