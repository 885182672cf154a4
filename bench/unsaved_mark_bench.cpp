// The unsaved-changes mark on a large document. The generated document of about 10 MB is opened
// in the document controller (a headless window and host that do nothing); then each iteration
// makes one edit through the modeling service (not timed) and times the controller's decision
// that follows it: the check queued after the edit, which sets the mark from the document's
// content. Budget: under 2 ms per edit. For comparison, the same decision taken the old way (the
// whole document written and compared with the saved text) is reported once, as
// `full_write_ms`. Times are the thread's processor time.

#include <benchmark/benchmark.h>

#include <ctime>
#include <deque>
#include <functional>
#include <string>

#include "bench/generated_document.h"
#include "editor/core/host_area.h"
#include "editor/core/modeling.h"
#include "shell/document_controller.h"

namespace {

using namespace varno;

constexpr double kDecisionBudgetMs = 2.0;
constexpr std::size_t kTenMegabytes = 10'000'000;

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class QueuedWork : public Scheduler {
 public:
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void runAll() {
    while (!tasks.empty()) {
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  std::deque<std::function<void()>> tasks;
};

class SilentUi : public AppUi {
 public:
  void bind(std::string_view, std::function<void()>) override {}
  void setDocumentState(const DocumentState& state) override { dirty = state.dirty; }
  void setDocumentStatus(std::string_view, StatusTone) override {}
  void setDocumentBusy(bool) override {}
  void setUpdateState(std::string_view, const std::optional<std::string>&, std::optional<double>) override {}
  void showUpdateReady(std::string_view, std::string_view) override {}
  void hideUpdateReady() override {}
  DirtyDecision requestDirtyDecision(std::string_view, std::string_view) override { return DirtyDecision::Cancel; }
  void setVersion(std::string_view) override {}
  void showAbout() override {}
  bool dirty = false;
};

class SilentHost : public HostApi {
 public:
  Result<std::optional<DocumentPayload>> take_initial_document() override { return std::optional<DocumentPayload>(); }
  Result<ForwardedBatch> mark_frontend_ready() override { return ForwardedBatch{}; }
  void exit_application() override {}
  Result<std::optional<DocumentPayload>> open_document_dialog() override { return std::optional<DocumentPayload>(); }
  Result<SavedDocument> save_document(std::string_view, std::string_view) override { return fail("no files here"); }
  Result<std::optional<SavedDocument>> save_document_as_dialog(std::string_view, std::string_view) override {
    return std::optional<SavedDocument>();
  }
  Result<std::optional<ExportedFile>> export_svg_dialog(std::string_view, std::string_view) override {
    return std::optional<ExportedFile>();
  }
  Result<std::optional<ExportedFile>> export_png_dialog(const std::vector<std::uint8_t>&, std::string_view) override {
    return std::optional<ExportedFile>();
  }
  Result<void> listen(HostEvents) override { return {}; }
  Result<void> open_url(std::string_view) override { return fail("no browser here"); }
  Result<std::string> app_version() override { return std::string("bench"); }
};

class NoExporter : public DocumentExporter {
 public:
  Result<std::string> saveSVG(BpmnEditor&) override { return fail("no export here"); }
  Result<std::vector<std::uint8_t>> renderPngBytes(std::string_view) override { return fail("no export here"); }
};

void BM_UnsavedMarkAfterAnEditOn10MBDocument(benchmark::State& state) {
  HostArea area;
  SilentUi ui;
  SilentHost host;
  NoExporter exporter;
  QueuedWork work;
  DocumentController controller(area, ui, host, exporter, work);
  const std::string text = bench::generateDocument(kTenMegabytes);
  controller.runExclusive([&] { return controller.initialize(); });
  const DocumentPayload payload{text, "/bench/large.bpmn", "large.bpmn", false, "grant-bench"};
  if (!controller.runExclusive([&] { return controller.openForwarded(payload); })) {
    state.SkipWithError("the generated document did not open");
    return;
  }
  work.runAll();
  BpmnEditor& editor = controller.modeler();
  std::vector<std::string> tasks;
  for (const ElementRecord& element : editor.model()->elements)
    if (element.type == "task") tasks.push_back(element.id);
  if (tasks.empty()) {
    state.SkipWithError("no task to move");
    return;
  }

  double total = 0;
  std::size_t decisions = 0;
  bool allDirty = true;
  for (auto _ : state) {
    const std::string& id = tasks[decisions % tasks.size()];
    editor.modeling().moveShape(id, {.dx = decisions % 2 ? -7.0 : 7.0});
    const double start = threadSeconds();
    work.runAll();
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    total += took;
    ++decisions;
    allDirty = allDirty && ui.dirty;
  }
  // The old way, once: write the whole document and compare it with the saved text.
  const double start = threadSeconds();
  const bool differs = editor.saveXML().xml != controller.savedXml();
  const double fullWrite = threadSeconds() - start;
  benchmark::DoNotOptimize(differs);

  const double ms = decisions ? total * 1000 / static_cast<double>(decisions) : 0;
  state.counters["xml_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["ms_per_decision"] = ms;
  state.counters["budget_ms"] = kDecisionBudgetMs;
  state.counters["within_budget"] = ms < kDecisionBudgetMs ? 1 : 0;
  state.counters["marked_dirty"] = allDirty ? 1 : 0;
  state.counters["full_write_ms"] = fullWrite * 1000;
}
BENCHMARK(BM_UnsavedMarkAfterAnEditOn10MBDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
