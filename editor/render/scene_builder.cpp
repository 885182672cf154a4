#include "editor/render/scene_builder.h"

namespace varno {

void SceneBuilder::update(SceneNode& scene, const DiagramModel& model, const RenderContext& context,
                          const ToolsLayerInput* tools) {
  scene = renderDiagram(model, context);
  if (tools && scene.children.size() > kToolsLayer)
    fillToolsLayer(scene.children[kToolsLayer], model, *tools, contextTheme(context));
  for (std::size_t layer = 0; layer < kLayerCount; ++layer) {
    const std::size_t index = layer + kPoolsLayer;
    const std::size_t count = layer + kPoolsLayer == kToolsLayer ? 1 : scene.children[index].children.size();
    revisions_[layer].assign(count, 0);
    for (std::uint64_t& revision : revisions_[layer]) revision = nextRevision_++;
  }
  rebuiltAll_ = true;
}

void SceneBuilder::reset() {
  for (auto& list : revisions_) list.clear();
  rebuiltAll_ = true;
}

const std::vector<std::uint64_t>& SceneBuilder::revisions(std::size_t layer) const {
  return revisions_[layer - kPoolsLayer];
}

}  // namespace varno
