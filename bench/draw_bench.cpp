// Drawing speed: the scene of a generated diagram of 2,000 shapes and 2,000 flows
// (bench/big_diagram.h) built from nothing, as every drag step does. Like the editor's draw, each
// step builds the new scene while the previous one is still held and then replaces it, so the
// time includes freeing the previous scene. The drag-step budget allows 8 ms for moving,
// re-routing and redrawing such a diagram ("budget_ms"), so the draw alone must stay well under
// it.

#include <benchmark/benchmark.h>

#include "bench/big_diagram.h"
#include "editor/render/diagram_renderer.h"

namespace varno {
namespace {

constexpr double kDragStepBudgetMs = 8.0;

void BM_DrawScene(benchmark::State& state) {
  const DiagramModel model = bench::bigDiagram();
  RenderContext context;
  context.editMode = true;
  SceneNode scene = renderDiagram(model, context);
  for (auto _ : state) {
    scene = renderDiagram(model, context);
    benchmark::DoNotOptimize(scene);
  }
  state.SetItemsProcessed(state.iterations() * bench::kBigDiagramShapes * 2);
  state.counters["budget_ms"] = kDragStepBudgetMs;
  state.SetLabel("budget: a whole drag step (move, re-route, draw) < 8 ms");
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
