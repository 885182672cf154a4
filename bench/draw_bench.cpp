// Drawing speed on a generated diagram of 2,000 shapes and 2,000 flows (bench/big_diagram.h) and
// on the generated document just under 10 MiB (bench/generated_document.h):
//   - BM_DrawScene: the whole scene built from nothing, as a first drawing does (like the
//     editor's draw, the previous scene is freed on the way);
//   - BM_DragStep: one step of a shape drag without the paint: the shape moved with moveElement
//     (which re-routes its flows) and the scene brought up to date by SceneBuilder::update;
//   - BM_SceneUpdateAfterMove: the scene update of that step alone (the thread's processor time);
//   - BM_ToolsLayerUpdate: the update after a pointer move that changes only a preview.
// The second argument of the last three: 0 for an update that compares every record with what
// was drawn (what the editor does at rest), 1 for one given the hint a drag step gives (the
// records the move reported, or none for a preview).
// A whole drag step (move, re-route, scene update, paint) may take 8 ms on the big diagram
// ("budget_ms" 8) and 16 ms on the 10 MiB document ("budget_ms" 16); what these steps take
// leaves the rest for the paint.

#include <benchmark/benchmark.h>

#include <ctime>
#include <stdexcept>

#include "bench/big_diagram.h"
#include "bench/generated_document.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/geometry/lanes.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/scene_builder.h"

namespace varno {
namespace {

constexpr double kBigDiagramBudgetMs = 8.0;
constexpr double kLargeDocumentBudgetMs = 16.0;

// The diagram of the benchmark's argument (0: the big diagram, 1: the 10 MiB document), the shape
// a drag moves in it, and the budget of a drag step on it.
struct Subject {
  DiagramModel model;
  std::string moved;
  double budgetMs = 0;
};

Subject subject(std::int64_t which) {
  Subject s;
  if (which == 0) {
    s.model = bench::bigDiagram();
    s.moved = "E1010";
    s.budgetMs = kBigDiagramBudgetMs;
    return s;
  }
  s.model = readBpmn(bench::generateDocument(bench::kJustUnder10MB));
  // The middle one of the document's top-level tasks.
  std::vector<std::string> tasks;
  for (const ElementRecord& element : s.model.elements)
    if (element.type == "task" && !element.parentSubprocessId) tasks.push_back(element.id);
  if (tasks.empty()) throw std::runtime_error("the generated document holds no task");
  s.moved = tasks[tasks.size() / 2];
  s.budgetMs = kLargeDocumentBudgetMs;
  return s;
}

// Seconds of processor time this thread has used: other programs sharing the machine do not
// count.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

RenderContext editContext(const DiagramModel& model) {
  RenderContext context = withViewOf(model);
  context.editMode = true;
  return context;
}

void report(benchmark::State& state, const Subject& s) {
  state.counters["budget_ms"] = s.budgetMs;
  state.counters["elements"] = static_cast<double>(s.model.elements.size());
  state.counters["flows"] = static_cast<double>(s.model.flows.size());
}

void BM_DrawScene(benchmark::State& state) {
  const Subject s = subject(state.range(0));
  const RenderContext context = editContext(s.model);
  SceneNode scene = renderDiagram(s.model, context);
  for (auto _ : state) {
    scene = renderDiagram(s.model, context);
    benchmark::DoNotOptimize(scene);
  }
  report(state, s);
  state.SetLabel("a first drawing; drag steps update instead");
}
BENCHMARK(BM_DrawScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& state) {
  Subject s = subject(state.range(0));
  SceneBuilder builder;
  SceneNode scene;
  ToolsLayerInput tools;
  builder.update(scene, s.model, editContext(s.model), &tools);
  const bool hinted = state.range(1) != 0;
  double dx = 10;
  for (auto _ : state) {
    ChangedRecords changed;
    moveElement(s.model, s.moved, {.dx = dx, .dy = 0}, &changed);
    const SceneUpdateHint hint{std::move(changed.elementIds), std::move(changed.flowIds)};
    builder.update(scene, s.model, editContext(s.model), &tools, hinted ? &hint : nullptr);
    benchmark::DoNotOptimize(scene);
    dx = -dx;
  }
  report(state, s);
  state.SetLabel(hinted ? "move + re-route + hinted scene update; budget with the paint: budget_ms"
                        : "move + re-route + scene update; budget with the paint: budget_ms");
}
BENCHMARK(BM_DragStep)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_SceneUpdateAfterMove(benchmark::State& state) {
  Subject s = subject(state.range(0));
  SceneBuilder builder;
  SceneNode scene;
  ToolsLayerInput tools;
  builder.update(scene, s.model, editContext(s.model), &tools);
  const bool hinted = state.range(1) != 0;
  double dx = 10;
  for (auto _ : state) {
    ChangedRecords changed;
    moveElement(s.model, s.moved, {.dx = dx, .dy = 0}, &changed);
    const SceneUpdateHint hint{std::move(changed.elementIds), std::move(changed.flowIds)};
    const double start = threadSeconds();
    builder.update(scene, s.model, editContext(s.model), &tools, hinted ? &hint : nullptr);
    benchmark::DoNotOptimize(scene);
    state.SetIterationTime(threadSeconds() - start);
    dx = -dx;
  }
  report(state, s);
  state.SetLabel(hinted ? "hinted scene update alone" : "scene update alone");
}
BENCHMARK(BM_SceneUpdateAfterMove)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ToolsLayerUpdate(benchmark::State& state) {
  Subject s = subject(state.range(0));
  SceneBuilder builder;
  SceneNode scene;
  ToolsLayerInput tools;
  tools.selectedFlowId = s.model.flows.front().id;
  const ElementRecord& from = *s.model.element(s.moved);
  tools.connectPreview = ToolsLayerInput::Line{from.bounds.center(), from.bounds.center()};
  builder.update(scene, s.model, editContext(s.model), &tools);
  const SceneUpdateHint noRecords;
  const bool hinted = state.range(1) != 0;
  double dx = 10;
  for (auto _ : state) {
    tools.connectPreview->to.x += dx;
    builder.update(scene, s.model, editContext(s.model), &tools, hinted ? &noRecords : nullptr);
    benchmark::DoNotOptimize(scene);
    dx = -dx;
  }
  report(state, s);
  state.SetLabel(hinted ? "a connect-preview pointer move, hinted" : "a connect-preview pointer move");
}
BENCHMARK(BM_ToolsLayerUpdate)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
