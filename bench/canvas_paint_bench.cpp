// Painting speed: one repaint of a generated diagram of 2,000 shapes and 2,000 flows at fit zoom
// into a 1360 x 760 picture, the size of the canvas in the main window. The budget is 16 ms, one
// frame at 60 Hz. A repaint after an edit prepares the new drawing and paints it; a repaint after
// a pan or zoom step only paints the prepared drawing.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/geometry/routing.h"
#include "editor/model/construction.h"
#include "editor/view/diagram_renderer.h"
#include "editor/view/navigation.h"
#include "editor/view/qt/scene_painter.h"

namespace varno {
namespace {

constexpr int kShapes = 2'000;
constexpr int kColumns = 50;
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

// Tasks of several kinds, gateways, events and data objects in a grid, each joined to a
// neighbour by one named or unnamed flow (the diagram of the drawing benchmark).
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

// The view at fit zoom: the fitted view box shown uniformly and centred in the picture.
QTransform fitView(const DiagramModel& model) {
  const Bounds box = fittedViewBox(contentBounds(model));
  const double k = pixelsPerUnit(box, kWidth, kHeight);
  return QTransform(k, 0, 0, k, (kWidth - box.width * k) / 2 - box.x * k, (kHeight - box.height * k) / 2 - box.y * k);
}

struct Fixture {
  Fixture() : model(generatedModel()), view(fitView(model)), image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied) {
    application();
    scene = renderDiagram(model, {.editMode = true});
  }
  DiagramModel model;
  SceneNode scene;
  QTransform view;
  QImage image;
};

// Reports the mean repaint time next to the budget, and their ratio (at most 1 holds the budget).
void reportBudget(benchmark::State& state, std::chrono::steady_clock::duration total) {
  const double meanMs =
      state.iterations() ? std::chrono::duration<double, std::milli>(total).count() / state.iterations() : 0;
  state.counters["repaint_ms"] = meanMs;
  state.counters["budget_ms"] = kBudgetMs;
  state.counters["budget_ratio"] = meanMs / kBudgetMs;
}

// A repaint after an edit: the new drawing is prepared, then painted.
void BM_RepaintAfterEdit(benchmark::State& state) {
  Fixture f;
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    f.image.fill(Qt::white);
    QPainter painter(&f.image);
    PreparedScene prepared(f.scene);
    prepared.paint(painter, f.view, QRectF(0, 0, kWidth, kHeight));
    painter.end();
    total += std::chrono::steady_clock::now() - start;
  }
  reportBudget(state, total);
}
BENCHMARK(BM_RepaintAfterEdit)->Unit(benchmark::kMillisecond);

// A repaint after a pan or zoom step: the prepared drawing is painted again.
void BM_RepaintAfterViewChange(benchmark::State& state) {
  Fixture f;
  const PreparedScene prepared(f.scene);
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    f.image.fill(Qt::white);
    QPainter painter(&f.image);
    prepared.paint(painter, f.view, QRectF(0, 0, kWidth, kHeight));
    painter.end();
    total += std::chrono::steady_clock::now() - start;
  }
  reportBudget(state, total);
}
BENCHMARK(BM_RepaintAfterViewChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varno
