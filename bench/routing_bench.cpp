// Routing speed: a forced re-route of every flow of a generated 10,000-flow model, fresh and
// keeping bends (what a drag of every shape at once costs). The "per_flow" counter is the time
// one flow takes; "per_2000_flows" sets it against the drag-step budget, which allows 8 ms for
// moving, re-routing and redrawing 2,000 shapes with 2,000 flows.

#include <benchmark/benchmark.h>

#include <string>

#include "editor/geometry/routing.h"
#include "editor/model/construction.h"

namespace varno {
namespace {

constexpr int kFlows = 10'000;
constexpr int kColumns = 100;

// A grid of tasks, gateways, events, data objects and pools joined by one flow per shape to a
// neighbour, so that every route shape (I, L, Z) and both stand-offs occur.
DiagramModel generatedModel() {
  DiagramModel model;
  const char* types[] = {"task", "exclusiveGateway", "startEvent", "dataObjectReference", "participant"};
  for (int i = 0; i <= kFlows; ++i) {
    const int column = i % kColumns;
    const int row = i / kColumns;
    ElementDescriptor d;
    d.type = types[i % 5];
    d.id = "E" + std::to_string(i);
    // A little jitter makes some neighbours line up (I-routes) and others not (Z- and L-routes).
    d.bounds = Bounds{column * 200.0 + (i * 37) % 60, row * 160.0 + (i * 53) % 90, 120, 80};
    createElementRecord(model, d);
  }
  for (int i = 0; i < kFlows; ++i) {
    const int next = (i % 3 == 0 && i + kColumns <= kFlows) ? i + kColumns : i + 1;
    const bool message = i % 5 == 4 || next % 5 == 4;
    FlowDescriptor d;
    d.id = "F" + std::to_string(i);
    createFlowRecord(model, "E" + std::to_string(i), "E" + std::to_string(next),
                     message ? "messageFlow" : "sequenceFlow", d, {});
  }
  routeFlows(model);
  return model;
}

void reportPerFlow(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kFlows);
  state.counters["per_flow"] =
      benchmark::Counter(kFlows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_2000_flows"] = benchmark::Counter(
      kFlows / 2000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("budget: a whole drag step on 2,000 flows < 8 ms");
}

void BM_ForcedRouteFlows(benchmark::State& state) {
  DiagramModel model = generatedModel();
  RouteFlowsOptions options;
  options.force = true;
  for (auto _ : state) {
    routeFlows(model, options);
    benchmark::DoNotOptimize(model.flows.back().waypoints.data());
  }
  reportPerFlow(state);
}
BENCHMARK(BM_ForcedRouteFlows)->Unit(benchmark::kMillisecond);

void BM_ForcedRouteFlowsKeepingBends(benchmark::State& state) {
  DiagramModel model = generatedModel();
  RouteFlowsOptions options;
  options.force = true;
  options.elementIds.emplace();
  for (const ElementRecord& element : model.elements) options.elementIds->insert(element.id);
  const BoundsById previous = snapshotBounds(model);
  options.previousBoundsById = &previous;
  for (auto _ : state) {
    routeFlows(model, options);
    benchmark::DoNotOptimize(model.flows.back().waypoints.data());
  }
  reportPerFlow(state);
}
BENCHMARK(BM_ForcedRouteFlowsKeepingBends)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
