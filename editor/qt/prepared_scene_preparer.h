#pragma once

#include <QTransform>
#include <memory>
#include <optional>
#include <span>

#include "editor/qt/paint_style.h"
#include "editor/qt/scene_painter.h"
#include "editor/scene/scene.h"

namespace varno {

class SceneWalker;

// Turns scene nodes into the chunks of a PreparedScene. The content of line-end markers is
// prepared once per preparer and copied into every chunk that uses it.
class ScenePreparer {
 public:
  // What a container hands its children: their inherited style, the map of their units into
  // root units, their opacity.
  struct Context {
    PaintStyle style;
    QTransform toRoot;
    double opacity = 1;
  };

  explicit ScenePreparer(PaintCache& cache);
  ~ScenePreparer();

  // The whole tree (its markers included) into one chunk.
  void prepareWhole(const SceneNode& root, PreparedScene::Chunk& out);
  // Learns the markers defined in `node` or below it (`style` is the node's own style), for the
  // chunks prepared next.
  void collectMarkersOf(const SceneNode& node, const PaintStyle& style);
  // The context a container whose own style is `style` gives its children, or none when it
  // draws nothing.
  static std::optional<Context> enter(const SceneNode& node, const PaintStyle& style, const Context& parent,
                                      bool isRoot);
  // The nodes, children of a container whose context is `parent`, into one chunk.
  void prepareChunk(std::span<const SceneNode> nodes, const Context& parent, PreparedScene::Chunk& out);

 private:
  std::unique_ptr<SceneWalker> walker_;
};

}  // namespace varno
