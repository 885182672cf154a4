// Keeping a PreparedScene in step with a drawing: chunks kept while their revision holds,
// prepared when new, dropped when gone, and the damage all that does to the picture.

#include <QRect>
#include <algorithm>
#include <span>
#include <unordered_map>

#include "editor/qt/prepared_scene_preparer.h"
#include "editor/qt/scene_painter.h"

namespace varno {

namespace {

constexpr std::size_t kFirstLayer = SceneBuilder::kPoolsLayer;
constexpr std::size_t kLayers = SceneBuilder::kLayerCount;

bool isLayerIndex(std::size_t index) { return index >= kFirstLayer && index < kFirstLayer + kLayers; }

// What of a container reaches the items below it: its tag, paint, transform and display.
SceneNode shellOf(const SceneNode& node) {
  SceneNode shell(node.tag);
  shell.paint = node.paint;
  for (std::string_view name : {"transform", "display"})
    if (const std::string* value = node.textAttribute(name)) shell.setAttribute(name, *value);
  return shell;
}

// What every chunk of a layered drawing is prepared under: the root's and the layers' shells
// and the root's other children (the marker definitions) whole.
std::vector<SceneNode> frameOf(const SceneNode& root) {
  std::vector<SceneNode> frame{shellOf(root)};
  for (std::size_t i = 0; i < root.children.size(); ++i)
    frame.push_back(isLayerIndex(i) ? shellOf(root.children[i]) : root.children[i]);
  return frame;
}

}  // namespace

PreparedScene::PreparedScene(const SceneNode& root) { prepare(root); }

void PreparedScene::clearChunks() {
  whole_.clear();
  for (std::vector<Chunk>& layer : layers_) layer.clear();
  for (std::vector<std::uint64_t>& held : heldRevisions_) held.clear();
  layerItems_.fill(0);
  frame_.clear();
  itemCount_ = 0;
}

void PreparedScene::prepare(const SceneNode& root) {
  clearChunks();
  ScenePreparer(cache_).prepareWhole(root, whole_.emplace_back());
  itemCount_ = whole_.back().items.size();
  damagedAll_ = true;
  damage_ = QRectF();
  damageReach_ = 0;
}

void PreparedScene::update(const SceneNode& root, const SceneBuilder& builder) {
  LayerRevisions revisions{};
  for (std::size_t layer = 0; layer < kLayers; ++layer)
    revisions[layer] = &builder.revisions(kFirstLayer + layer);
  update(root, revisions, builder.rebuiltAll());
}

void PreparedScene::addDamage(const Chunk& chunk) {
  if (chunk.bounds.isNull()) return;
  damage_ = damage_.isNull() ? chunk.bounds : damage_.united(chunk.bounds);
  damageReach_ = std::max(damageReach_, chunk.padPixels);
}

void PreparedScene::update(const SceneNode& root, const LayerRevisions& revisions, bool rebuiltAll) {
  bool layered = root.children.size() >= kFirstLayer + kLayers;
  for (std::size_t layer = 0; layered && layer < kLayers; ++layer) {
    const std::size_t count = kFirstLayer + layer == SceneBuilder::kToolsLayer
                                  ? 1
                                  : root.children[kFirstLayer + layer].children.size();
    layered = revisions[layer] && revisions[layer]->size() == count;
  }
  if (!layered) return prepare(root);

  std::vector<SceneNode> frame = frameOf(root);
  damagedAll_ = rebuiltAll || !whole_.empty() || frame != frame_;
  damage_ = QRectF();
  damageReach_ = 0;
  if (damagedAll_) clearChunks();
  frame_ = std::move(frame);

  ScenePreparer preparer(cache_);
  const PaintStyle rootStyle = PaintStyle().under(root.paint);
  for (std::size_t i = 0; i < root.children.size(); ++i)
    if (!isLayerIndex(i))
      preparer.collectMarkersOf(root.children[i], rootStyle.under(root.children[i].paint));
  const std::optional<ScenePreparer::Context> rootContext =
      ScenePreparer::enter(root, rootStyle, ScenePreparer::Context{}, true);

  itemCount_ = 0;
  for (std::size_t layer = 0; layer < kLayers; ++layer) {
    const SceneNode& node = root.children[kFirstLayer + layer];
    const std::vector<std::uint64_t>& wanted = *revisions[layer];
    std::optional<ScenePreparer::Context> context;
    if (rootContext)
      context = ScenePreparer::enter(node, rootContext->style.under(node.paint), *rootContext, false);
    const bool tools = kFirstLayer + layer == SceneBuilder::kToolsLayer;
    const auto nodesOf = [&](std::size_t i) {
      return tools ? std::span<const SceneNode>(node.children) : std::span<const SceneNode>(&node.children[i], 1);
    };
    std::vector<Chunk>& chunks = layers_[layer];
    std::vector<std::uint64_t>& held = heldRevisions_[layer];
    const std::uint64_t newestOld = held.empty() ? 0 : *std::max_element(held.begin(), held.end());

    // Nodes rebuilt where they stand (an edit's usual change) are prepared again in their
    // chunks' places; the others stay untouched.
    bool inPlace = held.size() == wanted.size();
    for (std::size_t i = 0; inPlace && i < wanted.size(); ++i)
      inPlace = held[i] == wanted[i] || wanted[i] > newestOld;
    if (inPlace) {
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (held[i] == wanted[i]) continue;
        Chunk& chunk = chunks[i];
        addDamage(chunk);
        layerItems_[layer] -= chunk.items.size();
        chunk = Chunk{};
        chunk.revision = held[i] = wanted[i];
        if (context) preparer.prepareChunk(nodesOf(i), *context, chunk);
        addDamage(chunk);
        layerItems_[layer] += chunk.items.size();
      }
      itemCount_ += layerItems_[layer];
      continue;
    }

    std::vector<Chunk> old = std::move(chunks);
    chunks.clear();
    layerItems_[layer] = 0;
    chunks.reserve(wanted.size());
    std::vector<bool> taken(old.size(), false);
    // Chunks mostly keep their order: look a revision up by walking on, by index when that fails.
    // Rebuilt nodes have revisions newer than any prepared, and leave one chunk behind the cursor
    // each: neither needs the index, which costs a pass over the layer.
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::size_t cursor = 0;
    std::size_t latest = 0;  // one past the last old chunk kept so far
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      std::optional<std::size_t> found;
      if (cursor < old.size() && old[cursor].revision == wanted[i]) {
        found = cursor;
      } else if (cursor + 1 < old.size() && old[cursor + 1].revision == wanted[i]) {
        found = cursor + 1;
      } else if (!old.empty() && wanted[i] <= newestOld) {
        if (index.empty())
          for (std::size_t j = 0; j < old.size(); ++j) index.emplace(old[j].revision, j);
        if (auto it = index.find(wanted[i]); it != index.end()) found = it->second;
      }
      if (found && !taken[*found]) {
        taken[*found] = true;
        cursor = *found + 1;
        Chunk& kept = chunks.emplace_back(std::move(old[*found]));
        // A chunk that now comes before one it was painted after lies over other chunks anew.
        if (*found + 1 < latest) addDamage(kept);
        latest = std::max(latest, *found + 1);
      } else {
        Chunk& fresh = chunks.emplace_back();
        fresh.revision = wanted[i];
        if (context) preparer.prepareChunk(nodesOf(i), *context, fresh);
        addDamage(fresh);
      }
      layerItems_[layer] += chunks.back().items.size();
    }
    for (std::size_t j = 0; j < old.size(); ++j)
      if (!taken[j]) addDamage(old[j]);
    held = wanted;
    itemCount_ += layerItems_[layer];
  }
}

std::size_t PreparedScene::chunkCount() const {
  std::size_t count = whole_.size();
  for (const std::vector<Chunk>& layer : layers_) count += layer.size();
  return count;
}

QRect PreparedScene::damageOnScreen(const QTransform& view) const {
  if (damage_.isNull()) return {};
  const double reach = damageReach_ + 1;
  return view.mapRect(damage_).adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

}  // namespace varno
