#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry_types.h"
#include "editor/model/diagram_model.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/tools_layer.h"
#include "editor/scene/scene.h"

namespace varno {

// Keeps one drawing up to date with a model. Each update gives exactly the scene a full
// renderDiagram with the tools layer filled would give, but rebuilds only the nodes whose
// input changed since the last update.
//
// Every node of a layer (an element, a flow, or the whole tools layer's content) carries a
// revision: a number that changes whenever the node is rebuilt and never comes back, so that a
// painter can keep what it prepared for a node until its revision changes.
class SceneBuilder {
 public:
  // Index of each layer among the scene root's children (the markers come first).
  static constexpr std::size_t kPoolsLayer = 1;
  static constexpr std::size_t kLanesLayer = 2;
  static constexpr std::size_t kEdgesLayer = 3;
  static constexpr std::size_t kShapesLayer = 4;
  static constexpr std::size_t kToolsLayer = 5;
  static constexpr std::size_t kLayerCount = 5;

  // Brings `scene` up to date; `scene` must be the node this builder last updated (or any node
  // after reset(), which is then replaced whole).
  void update(SceneNode& scene, const DiagramModel& model, const RenderContext& context,
              const ToolsLayerInput* tools);
  // Forgets everything: the next update builds the whole scene.
  void reset();

  // The revision of every child of a layer (kPoolsLayer … kToolsLayer), in child order. The tools
  // layer has one revision for its whole content.
  const std::vector<std::uint64_t>& revisions(std::size_t layer) const;
  // True when the last update rebuilt everything (the first one, after reset, or when the view
  // changed in a way that touches every node).
  bool rebuiltAll() const { return rebuiltAll_; }

 private:
  std::vector<std::uint64_t> revisions_[kLayerCount];
  std::uint64_t nextRevision_ = 1;
  bool rebuiltAll_ = true;
};

}  // namespace varno
