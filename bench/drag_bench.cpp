// One pointer-move step of a drag through the headless editor: the pointer converted, the model
// changed, the drawing brought up to date (painting is the window's and is not measured here).
// Measured for a shape drag, a pool drag with snapping and a space drag on
// - the 2,000 shapes + 2,000 flows diagram (bench/big_diagram.h) with a pool laid around its
//   first rows (budget: 8 ms a step), and
// - the generated document just under 10 MiB (bench/generated_document.h; budget:
//   16 ms a step).
// Each drag is pressed and moved past its threshold before timing starts, so the one history
// capture of the drag is not part of a step. Times are the thread's processor time.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/big_diagram.h"
#include "bench/generated_document.h"
#include "editor/core/bpmn_editor.h"
#include "editor/model/construction.h"
#include "editor/model/element_helpers.h"

namespace {

using namespace varno;

constexpr double kBigDiagramBudgetMs = 8.0;
constexpr double kLargeDocumentBudgetMs = 16.0;

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

enum class Drag { Shape, Pool, Space };

// An editor on a 1200 x 800 canvas showing 1200 x 800 units around `centre`.
struct DragEditor {
  explicit DragEditor(std::unique_ptr<DiagramModel> model) {
    options.container = &area;
    editor = std::make_unique<Modeler>(options);
    editor->setCanvasRect({0, 0, 1200, 800});
    editor->importModel(std::move(model));
  }
  explicit DragEditor(const std::string& xml) {
    options.container = &area;
    editor = std::make_unique<Modeler>(options);
    editor->setCanvasRect({0, 0, 1200, 800});
    editor->importXML(xml);
  }
  void look(Point centre) { editor->canvas().viewbox({centre.x - 600, centre.y - 400, 1200, 800}); }
  PointerInput at(Point diagram) const {
    const Bounds r = editor->clientRectForSvgBounds({diagram.x, diagram.y, 0, 0});
    PointerInput input;
    input.clientX = r.x;
    input.clientY = r.y;
    return input;
  }
  HostArea area;
  EditorOptions options;
  std::unique_ptr<Modeler> editor;
};

// Presses at `press` (in view), passes the threshold, then times moves alternating between two
// points beyond it.
void runDrag(benchmark::State& state, DragEditor& e, Point press, double budgetMs, const char* what) {
  BpmnEditor& editor = *e.editor;
  editor.pointerDown(e.at(press));
  editor.pointerMove(e.at({press.x + 12, press.y + 6}));
  // Shapes and pools capture the history at the first movement, the space tool at its release.
  const bool running = editor.spaceDragState() ? editor.spaceDragState()->moved && editor.history().empty()
                                               : (editor.dragState() || editor.containerDragState()) &&
                                                     editor.history().size() == 1;
  if (!running) {
    state.SkipWithError("the drag did not start");
    return;
  }
  std::int64_t steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double dx = steps % 2 == 0 ? 40 : 23;
    const double start = threadSeconds();
    editor.pointerMove(e.at({press.x + dx, press.y + dx / 2}));
    seconds += threadSeconds() - start;
    ++steps;
  }
  editor.pointerUp(e.at({press.x + 23, press.y + 11.5}));
  const double ms = seconds * 1000 / static_cast<double>(steps > 0 ? steps : 1);
  state.SetLabel(what);
  state.counters["elements"] = static_cast<double>(editor.model()->elements.size());
  state.counters["flows"] = static_cast<double>(editor.model()->flows.size());
  state.counters["ms_per_step"] = ms;
  state.counters["budget_ms"] = budgetMs;
  state.counters["within_budget"] = ms <= budgetMs ? 1 : 0;
  // One history entry for the whole drag.
  state.counters["undo_steps"] = static_cast<double>(editor.history().size());
}

// The big diagram with a pool around its first ten columns and four rows.
std::unique_ptr<DiagramModel> bigDiagramWithPool() {
  auto model = std::make_unique<DiagramModel>(bench::bigDiagram());
  ElementDescriptor pool;
  pool.type = "participant";
  pool.id = "Pool_1";
  pool.name = "Orders";
  pool.bounds = Bounds{-60, -40, 2060, 660};
  createElementRecord(*model, pool);
  model->selectedId.clear();
  return model;
}

void BM_DragStepBigDiagram(benchmark::State& state) {
  const auto drag = static_cast<Drag>(state.range(0));
  DragEditor e(bigDiagramWithPool());
  switch (drag) {
    case Drag::Shape: {
      const Bounds b = e.editor->model()->element("E1025")->bounds;
      e.look(b.center());
      runDrag(state, e, b.center(), kBigDiagramBudgetMs, "shape drag, 2,000 + 2,000");
      break;
    }
    case Drag::Pool:
      e.look({400, 290});
      runDrag(state, e, {-50, 290}, kBigDiagramBudgetMs, "pool drag with snapping, 2,000 + 2,000");
      break;
    case Drag::Space:
      e.editor->setActiveTool("space");
      e.look({5150, 2000});
      runDrag(state, e, {5150, 2040}, kBigDiagramBudgetMs, "space drag, 2,000 + 2,000");
      break;
  }
}
BENCHMARK(BM_DragStepBigDiagram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(60);

const std::string& largeDocument() {
  static const std::string text = bench::generateDocument(bench::kJustUnder10MB);
  return text;
}

void BM_DragStepLargeDocument(benchmark::State& state) {
  const auto drag = static_cast<Drag>(state.range(0));
  DragEditor e(largeDocument());
  const DiagramModel& model = *e.editor->model();
  // Something in the middle of the document: a task, and a pool with its label band.
  std::vector<const ElementRecord*> tasks;
  std::vector<const ElementRecord*> pools;
  for (const ElementRecord& element : model.elements) {
    if (element.bounds.width <= 0) continue;
    if (element.category == Category::Activity) tasks.push_back(&element);
    if (element.category == Category::Pool) pools.push_back(&element);
  }
  const ElementRecord* task = tasks.empty() ? nullptr : tasks[tasks.size() / 2];
  const ElementRecord* pool = pools.empty() ? nullptr : pools[pools.size() / 2];
  if (!task || !pool) {
    state.SkipWithError("no task or pool found");
    return;
  }
  const double mb = static_cast<double>(largeDocument().size()) / 1e6;
  switch (drag) {
    case Drag::Shape: {
      const Point centre = task->bounds.center();
      e.look(centre);
      runDrag(state, e, centre, kLargeDocumentBudgetMs, "shape drag, 10 MB document");
      break;
    }
    case Drag::Pool: {
      const Point band{pool->bounds.x + effectiveLabelWidth(*pool) / 2, pool->bounds.centerY()};
      e.look({band.x + 500, band.y});
      runDrag(state, e, band, kLargeDocumentBudgetMs, "pool drag with snapping, 10 MB document");
      break;
    }
    case Drag::Space: {
      e.editor->setActiveTool("space");
      const Point blank{pool->bounds.x - 200, pool->bounds.centerY()};
      e.look(blank);
      runDrag(state, e, blank, kLargeDocumentBudgetMs, "space drag, 10 MB document");
      break;
    }
  }
  state.counters["xml_MB"] = mb;
}
BENCHMARK(BM_DragStepLargeDocument)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(30);



// One pointer move with the create tool armed: the preview follows the pointer and the flow under
// it is judged for an insertion (the step of a palette drag, too).
void runCreatePreview(benchmark::State& state, DragEditor& e, Point at, double budgetMs, const char* what) {
  BpmnEditor& editor = *e.editor;
  CreateToolDescriptor task;
  task.type = "task";
  task.name = "New Task";
  editor.armCreateTool(task);
  std::int64_t steps = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double dx = steps % 2 == 0 ? 40 : 23;
    const double start = threadSeconds();
    editor.pointerMove(e.at({at.x + dx, at.y + dx / 2}));
    seconds += threadSeconds() - start;
    ++steps;
  }
  if (!editor.createPreviewPoint()) state.SkipWithError("no create preview was shown");
  const double ms = seconds * 1000 / static_cast<double>(steps > 0 ? steps : 1);
  state.SetLabel(what);
  state.counters["ms_per_step"] = ms;
  state.counters["budget_ms"] = budgetMs;
  state.counters["within_budget"] = ms <= budgetMs ? 1 : 0;
}

void BM_CreatePreviewStep(benchmark::State& state) {
  if (state.range(0) == 0) {
    DragEditor e(bigDiagramWithPool());
    const Bounds b = e.editor->model()->element("E1025")->bounds;
    e.look(b.center());
    runCreatePreview(state, e, {b.right() + 20, b.y}, kBigDiagramBudgetMs, "create preview, 2,000 + 2,000");
    return;
  }
  DragEditor e(largeDocument());
  const ElementRecord* task = nullptr;
  std::size_t seen = 0;
  for (const ElementRecord& element : e.editor->model()->elements)
    if (element.category == Category::Activity && element.bounds.width > 0 && ++seen == 200) task = &element;
  if (!task) {
    state.SkipWithError("no task found");
    return;
  }
  e.look(task->bounds.center());
  runCreatePreview(state, e, {task->bounds.right() + 20, task->bounds.y}, kLargeDocumentBudgetMs,
                   "create preview, 10 MB document");
}
BENCHMARK(BM_CreatePreviewStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
