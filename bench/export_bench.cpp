// Export speed: the standalone SVG and the PNG of the generated diagram of 2,000 shapes and
// 2,000 flows (bench/big_diagram.h), fitted as after an import, with the product logo embedded.
// - SVG: getStandaloneSVGString (drawing with the export paint, trimming, logo, writing out);
// - PNG, application route: renderPngBytes of that SVG (raster shrunk to at most 16,777,216
//   pixels, so about 5,070 x 3,230 for this 10,140 x 6,460 view);
// - PNG, editor route: savePNG (SVG plus a raster at the full view box size, no size limit).
// There is no budget for exports; the numbers are reported so that a change shows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/big_diagram.h"
#include "editor/core/bpmn_editor.h"
#include "editor/export/editor_export.h"
#include "editor/core/host_area.h"

namespace varno {
namespace {

// The source tree this benchmark was built from, where the editor's logo is found.
std::string assetBase() { return std::filesystem::path(__FILE__).parent_path().parent_path().string(); }

// A headless editor holding the big diagram, fitted; the host area outlives it.
struct ExportFixture {
  HostArea area;
  std::unique_ptr<Modeler> editor;

  ExportFixture() {
    editor = std::make_unique<Modeler>(EditorOptions{.container = &area});
    editor->importModel(std::make_unique<DiagramModel>(bench::bigDiagram()));
    editor->fit();
  }
};

void BM_ExportSvg(benchmark::State& state) {
  ExportFixture f;
  const std::string base = assetBase();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = getStandaloneSVGString(*f.editor, base);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg);
  }
  state.counters["svg_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * bench::kBigDiagramShapes * 2);
}
BENCHMARK(BM_ExportSvg)->Unit(benchmark::kMillisecond);

void BM_RenderPngBytes(benchmark::State& state) {
  ExportFixture f;
  const std::string svg = getStandaloneSVGString(*f.editor, assetBase());
  const Bounds& view = f.editor->viewBox();
  const PngRasterSize size = pngRasterSize(view.width, view.height);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> png = renderPngBytes(svg);
    bytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["megapixels"] = static_cast<double>(size.width) * static_cast<double>(size.height) / 1e6;
}
BENCHMARK(BM_RenderPngBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SavePng(benchmark::State& state) {
  ExportFixture f;
  const std::string base = assetBase();
  const Bounds& view = f.editor->viewBox();
  std::size_t bytes = 0;
  for (auto _ : state) {
    SavePngResult png = savePNG(*f.editor, base);
    bytes = png.png.size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["data_uri_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["megapixels"] = view.width * view.height / 1e6;
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace varno
