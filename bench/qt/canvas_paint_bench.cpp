// Painting speed: one repaint of a generated diagram of 2,000 shapes and 2,000 flows at fit zoom
// into a 1360 x 760 picture, the size of the canvas in the main window. The budget is 16 ms, one
// frame at 60 Hz. A repaint after an edit prepares the new drawing and paints it; a repaint after
// a pan or zoom step only paints the prepared drawing.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "bench/big_diagram.h"
#include "editor/render/diagram_renderer.h"
#include "editor/core/navigation.h"
#include "editor/qt/scene_painter.h"

namespace varno {
namespace {

constexpr int kWidth = 1360;
constexpr int kHeight = 760;
constexpr double kBudgetMs = 16;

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

// The view at fit zoom: the fitted view box shown uniformly and centred in the picture.
QTransform fitView(const DiagramModel& model) {
  const Bounds box = fittedViewBox(contentBounds(model));
  const double k = pixelsPerUnit(box, kWidth, kHeight);
  return QTransform(k, 0, 0, k, (kWidth - box.width * k) / 2 - box.x * k,
                    (kHeight - box.height * k) / 2 - box.y * k);
}

struct Fixture {
  Fixture()
      : model(bench::bigDiagram()),
        view(fitView(model)),
        image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied) {
    application();
    scene = renderDiagram(model, {.editMode = true});
    // The font system loads its fonts on first use; that is not part of a repaint.
    PreparedScene warmUp(scene);
  }
  DiagramModel model;
  SceneNode scene;
  QTransform view;
  QImage image;
};

// The processor time this thread has used, in milliseconds: the budget is for one core, and on a
// shared machine the wall clock also counts other programs' turns.
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Reports the mean repaint time next to the budget, and their ratio (at most 1 holds the budget).
void reportBudget(benchmark::State& state, double totalMs) {
  const double meanMs = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0;
  state.counters["repaint_ms"] = meanMs;
  state.counters["budget_ms"] = kBudgetMs;
  state.counters["budget_ratio"] = meanMs / kBudgetMs;
}

// A repaint after an edit: the new drawing is prepared in place of the last one (as the canvas
// does), then painted.
void BM_RepaintAfterEdit(benchmark::State& state) {
  Fixture f;
  PreparedScene prepared(f.scene);
  double total = 0;
  for (auto _ : state) {
    const double start = threadMilliseconds();
    f.image.fill(Qt::white);
    QPainter painter(&f.image);
    prepared.prepare(f.scene);
    prepared.paint(painter, f.view, QRectF(0, 0, kWidth, kHeight));
    painter.end();
    total += threadMilliseconds() - start;
  }
  reportBudget(state, total);
}
BENCHMARK(BM_RepaintAfterEdit)->Unit(benchmark::kMillisecond);

// A repaint after a pan or zoom step: the prepared drawing is painted again.
void BM_RepaintAfterViewChange(benchmark::State& state) {
  Fixture f;
  const PreparedScene prepared(f.scene);
  double total = 0;
  for (auto _ : state) {
    const double start = threadMilliseconds();
    f.image.fill(Qt::white);
    QPainter painter(&f.image);
    prepared.paint(painter, f.view, QRectF(0, 0, kWidth, kHeight));
    painter.end();
    total += threadMilliseconds() - start;
  }
  reportBudget(state, total);
}
BENCHMARK(BM_RepaintAfterViewChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
