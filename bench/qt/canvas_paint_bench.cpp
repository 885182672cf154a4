// Painting speed of the canvas, offscreen into a 1600 x 1000 picture, on two drawings: the
// generated diagram of 2,000 shapes and 2,000 flows (bench/big_diagram.h) and the generated
// document just under 10 MB (bench/generated_document.h), each at fit zoom and drawn by a
// SceneBuilder as the editor draws it.
//
//   - RepaintAfterViewChange: the prepared drawing painted whole again, as after a pan or zoom.
//   - RepaintAfterEdit: one shape moved (one chunk with a new revision), the prepared drawing
//     brought up to date, then painted whole.
//   - DragStepPaint: the same edit, then only the damaged part of the picture painted, as the
//     canvas does on each step of a drag.
//   - FullPrepare: every chunk prepared anew, for comparison.
//
// Budgets: a whole repaint of the 2,000 + 2,000 diagram 16 ms; a whole drag step (pointer, model,
// scene update, paint) 8 ms on that diagram and 16 ms on the 10 MB document, so the paint part
// must stay well under those. Times are the processor time of this thread ("cpu_ms"): the budget
// is for one core, and on a shared machine the wall clock also counts other programs' turns.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "bench/big_diagram.h"
#include "bench/generated_document.h"
#include "editor/core/navigation.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/qt/scene_painter.h"
#include "editor/render/scene_builder.h"

namespace varno {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// Fonts and the raster engine need an application object; offscreen, so no display is needed.
QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "bench_canvas_paint";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QGuiApplication> app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
  return *app;
}

const QRectF kWhole(0, 0, kWidth, kHeight);

enum class Drawing { Big, TenMegabytes };

const DiagramModel& modelOf(Drawing drawing) {
  static const DiagramModel big = bench::bigDiagram();
  static const DiagramModel tenMegabytes = readBpmn(bench::generateDocument(bench::kJustUnder10MB));
  return drawing == Drawing::Big ? big : tenMegabytes;
}

// The processor time this thread has used, in milliseconds.
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The view at fit zoom: the fitted view box shown uniformly and centred in the picture.
QTransform fitView(const DiagramModel& model) {
  const Bounds box = fittedViewBox(contentBounds(model));
  const double k = pixelsPerUnit(box, kWidth, kHeight);
  return QTransform(k, 0, 0, k, (kWidth - box.width * k) / 2 - box.x * k,
                    (kHeight - box.height * k) / 2 - box.y * k);
}

// A drawing built and prepared as the canvas holds it, and an edit that moves one shape back and
// forth: its scene node moves and gets a new revision, as the builder gives a rebuilt node.
struct Fixture {
  explicit Fixture(Drawing drawing)
      : model(modelOf(drawing)),
        view(fitView(model)),
        image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied) {
    application();
    RenderContext context = withViewOf(model);
    context.editMode = true;
    builder.update(scene, model, context, nullptr);
    for (std::size_t layer = 0; layer < SceneBuilder::kLayerCount; ++layer) {
      owned[layer] = builder.revisions(SceneBuilder::kPoolsLayer + layer);
      revisions[layer] = &owned[layer];
    }
    prepared.update(scene, revisions, true);
    // The font system loads its fonts on first use; that is not part of a repaint.
    image.fill(Qt::white);
    QPainter painter(&image);
    prepared.paint(painter, view);
  }

  // Moves the middle shape by a little and brings the prepared drawing up to date.
  void edit() {
    std::vector<SceneNode>& shapes = scene.children[SceneBuilder::kShapesLayer].children;
    const std::size_t index = shapes.size() / 2;
    moved = !moved;
    shapes[index].setAttribute("transform", moved ? "translate(30 20)" : "translate(0 0)");
    owned[SceneBuilder::kShapesLayer - SceneBuilder::kPoolsLayer][index] = nextRevision++;
    prepared.update(scene, revisions, false);
  }

  void paint(const QRectF& exposed) {
    QPainter painter(&image);
    // A partial repaint is clipped to its area, as the widget's paint event clips it.
    if (exposed != kWhole) painter.setClipRect(exposed);
    painter.fillRect(exposed, Qt::white);
    prepared.paint(painter, view, exposed);
  }

  const DiagramModel& model;
  QTransform view;
  QImage image;
  SceneBuilder builder;
  SceneNode scene;
  std::vector<std::uint64_t> owned[SceneBuilder::kLayerCount];
  LayerRevisions revisions{};
  std::uint64_t nextRevision = 1u << 30;
  bool moved = false;
  PreparedScene prepared;
};

// Reports the mean processor time next to the budget, and their ratio (at most 1 holds it).
void report(benchmark::State& state, double totalMs, double budgetMs, const char* budget) {
  const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
  state.counters["cpu_ms"] = meanMs;
  state.counters["budget_ms"] = budgetMs;
  state.counters["budget_ratio"] = meanMs / budgetMs;
  state.SetLabel(budget);
}

Drawing drawingOf(const benchmark::State& state) {
  return state.range(0) == 0 ? Drawing::Big : Drawing::TenMegabytes;
}

// The whole budget of a drag step on the drawing.
double dragStepBudget(Drawing drawing) { return drawing == Drawing::Big ? 8 : 16; }

void BM_RepaintAfterViewChange(benchmark::State& state) {
  Fixture f(drawingOf(state));
  double total = 0;
  for (auto _ : state) {
    const double start = threadMilliseconds();
    f.paint(kWhole);
    total += threadMilliseconds() - start;
  }
  report(state, total, 16, "whole repaint after a pan or zoom < 16 ms");
}
BENCHMARK(BM_RepaintAfterViewChange)->Arg(0)->Arg(1)->ArgName("ten_mb")->Unit(benchmark::kMillisecond);

void BM_RepaintAfterEdit(benchmark::State& state) {
  Fixture f(drawingOf(state));
  double total = 0;
  for (auto _ : state) {
    const double start = threadMilliseconds();
    f.edit();
    f.paint(kWhole);
    total += threadMilliseconds() - start;
  }
  report(state, total, 16, "one chunk updated + whole repaint after an edit < 16 ms");
}
BENCHMARK(BM_RepaintAfterEdit)->Arg(0)->Arg(1)->ArgName("ten_mb")->Unit(benchmark::kMillisecond);

void BM_DragStepPaint(benchmark::State& state) {
  const Drawing drawing = drawingOf(state);
  Fixture f(drawing);
  double total = 0;
  double damagedPixels = 0;
  for (auto _ : state) {
    const double start = threadMilliseconds();
    f.edit();
    const QRect damage = f.prepared.damagedAll() ? kWhole.toRect() : f.prepared.damageOnScreen(f.view);
    f.paint(QRectF(damage.intersected(kWhole.toRect())));
    total += threadMilliseconds() - start;
    damagedPixels += damage.width() * damage.height();
  }
  state.counters["damaged_px"] =
      state.iterations() ? damagedPixels / static_cast<double>(state.iterations()) : 0;
  report(state, total, dragStepBudget(drawing),
         drawing == Drawing::Big ? "update + paint of the damage: part of a whole drag step < 8 ms"
                                 : "update + paint of the damage: part of a whole drag step < 16 ms");
}
BENCHMARK(BM_DragStepPaint)->Arg(0)->Arg(1)->ArgName("ten_mb")->Unit(benchmark::kMillisecond);

void BM_FullPrepare(benchmark::State& state) {
  Fixture f(drawingOf(state));
  double total = 0;
  for (auto _ : state) {
    const double start = threadMilliseconds();
    f.prepared.update(f.scene, f.revisions, true);
    total += threadMilliseconds() - start;
  }
  report(state, total, 16, "every chunk prepared anew, for comparison");
}
BENCHMARK(BM_FullPrepare)->Arg(0)->Arg(1)->ArgName("ten_mb")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
