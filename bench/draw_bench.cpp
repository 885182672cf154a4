// Drawing speed: the scene of a generated diagram of 2,000 shapes and 2,000 flows built from
// nothing, as every drag step does. The drag-step budget allows 8 ms for moving, re-routing and
// redrawing such a diagram, so the draw alone must stay well under it.

#include <benchmark/benchmark.h>

#include <string>

#include "editor/geometry/routing.h"
#include "editor/model/construction.h"
#include "editor/view/diagram_renderer.h"

namespace varno {
namespace {

constexpr int kShapes = 2'000;
constexpr int kColumns = 50;

// Tasks of several kinds, gateways, events and data objects in a grid, each joined to a
// neighbour by one named or unnamed flow.
DiagramModel generatedModel() {
  DiagramModel model;
  const char* types[] = {"task", "userTask", "exclusiveGateway", "startEvent", "intermediateCatchEvent",
                         "dataObjectReference", "subProcess", "endEvent"};
  for (int i = 0; i < kShapes; ++i) {
    ElementDescriptor d;
    d.type = types[i % 8];
    d.id = "E" + std::to_string(i);
    d.bounds = Bounds{(i % kColumns) * 200.0, (i / kColumns) * 160.0, 100, 80};
    ElementRecord& element = createElementRecord(model, d);
    if (i % 3 == 0) element.name = "Check the order of customer " + std::to_string(i);
  }
  for (int i = 0; i < kShapes; ++i) {
    const int next = (i + 1) % kShapes;
    FlowDescriptor d;
    d.id = "F" + std::to_string(i);
    if (i % 4 == 0) d.name = "yes";
    createFlowRecord(model, "E" + std::to_string(i), "E" + std::to_string(next), "sequenceFlow", d, {});
  }
  routeFlows(model);
  model.selectedId = "E10";
  return model;
}

void BM_DrawScene(benchmark::State& state) {
  const DiagramModel model = generatedModel();
  RenderContext context;
  context.editMode = true;
  for (auto _ : state) {
    SceneNode scene = renderDiagram(model, context);
    benchmark::DoNotOptimize(scene);
  }
  state.SetItemsProcessed(state.iterations() * kShapes * 2);
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
