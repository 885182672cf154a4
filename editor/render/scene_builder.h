#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry_types.h"
#include "editor/model/diagram_model.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/tools_layer.h"
#include "editor/scene/scene.h"

namespace varno {

// What the caller knows of the change since the last update, so that the update looks only
// there: the elements and flows that may differ from what it last saw (an id may repeat or name
// nothing). Every other record must be the same, in the same place, as then; the view (selection,
// drill-down, connect source, create target) and the tools layer are looked at anyway. A hint
// with no ids says that no record changed.
//
// A hint may also tell of records added and removed: with `spliced`, the stretches listed replaced
// records (positions counted in the lists as the last update saw them, in ascending order), every
// record outside them is the same as then, only shifted by what came and went before it, and the
// ids name records that may differ after that.
struct SceneSplice {
  std::size_t at = 0;
  std::size_t oldCount = 0;
  std::size_t newCount = 0;
};

struct SceneUpdateHint {
  std::vector<std::string> elementIds;
  std::vector<std::string> flowIds;
  bool spliced = false;
  std::vector<SceneSplice> elementSplices;
  std::vector<SceneSplice> flowSplices;
};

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

  SceneBuilder();
  ~SceneBuilder();
  SceneBuilder(SceneBuilder&&) noexcept;
  SceneBuilder& operator=(SceneBuilder&&) noexcept;

  // Brings `scene` up to date; `scene` must be the node this builder last updated (or any node
  // after reset(), which is then replaced whole). The tools layer is filled from `tools` in
  // "edit" mode; in "view" mode or without `tools` it stays empty. With a `hint`, only the records
  // it names are compared with what was drawn (all of them when records were added, removed or
  // reordered); without one, every record is.
  void update(SceneNode& scene, const DiagramModel& model, const RenderContext& context,
              const ToolsLayerInput* tools, const SceneUpdateHint* hint = nullptr);
  // Forgets everything: the next update builds the whole scene.
  void reset();

  // The revision of every child of a layer (kPoolsLayer … kToolsLayer), in child order. The tools
  // layer has one revision for its whole content.
  const std::vector<std::uint64_t>& revisions(std::size_t layer) const;
  // True when the last update rebuilt everything (the first one, after reset, or when the view
  // changed in a way that touches every node).
  bool rebuiltAll() const { return rebuiltAll_; }
  // Changes whenever a node of the pools, lanes, edges or shapes layer was replaced, added,
  // removed or moved to another place in memory; while it stays the same, every such node (and
  // everything below it) is where it was.
  std::uint64_t diagramNodesRevision() const { return diagramNodesRevision_; }

 private:
  struct Memory;  // what the last update drew, and from what

  std::vector<std::uint64_t> revisions_[kLayerCount];
  std::uint64_t nextRevision_ = 1;
  std::uint64_t diagramNodesRevision_ = 0;
  bool rebuiltAll_ = true;
  std::unique_ptr<Memory> memory_;
};

}  // namespace varno
