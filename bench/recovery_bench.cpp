// Recovery files of the generated document just under 10 MiB (bench/generated_document.h):
// - the user-interface thread's part of one recovery step after an edit: the change noted, then
//   the due write's snapshot taken and handed to the worker (budget: under 1 ms, thread processor
//   time). Measured with the snapshot taken anew by BpmnEditor::currentSnapshot() (argument 0),
//   and with the snapshot the unsaved-changes check already took after the edit handed over as it
//   is (argument 1);
// - for information, the worker's whole write of that step (model restored from the snapshot,
//   text written, recovery file encoded and written atomically, wall time), and its parts.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/generated_document.h"
#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/geometry/bpmn_export.h"
#include "shell/recovery.h"
#include "shell/recovery_keeper.h"

namespace {

using namespace varno;

constexpr double kUiStepBudgetMs = 1.0;

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const std::string& largeDocument() {
  static const std::string text = bench::generateDocument(bench::kJustUnder10MB);
  return text;
}

// A scratch folder, removed with what it holds.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varno-recovery-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// The large document in a headless editor, a recovery folder and a keeper whose timers run when
// the benchmark says.
struct RecoveryBench {
  RecoveryBench() : folder(scratch.path, newRecoveryOwnerId()) {
    options.container = &area;
    editor = std::make_unique<Modeler>(options);
    editor->importXML(largeDocument());
    for (const ElementRecord& element : editor->model()->elements)
      if (element.type == "task") tasks.push_back(element.id);
    keeper = std::make_unique<RecoveryKeeper>(
        folder,
        [this]() -> std::optional<RecoveryCapture> {
          std::optional<HistorySnapshot> content = reuseChecked ? checked : editor->currentSnapshot();
          if (!content) return std::nullopt;
          return RecoveryCapture{std::move(*content), "Tài liệu lớn.bpmn",
                                 std::string("/tài liệu/Tài liệu lớn.bpmn")};
        },
        [this](int, std::function<void()> task) { due.push_back(std::move(task)); },
        [] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
              .count();
        });
  }
  ~RecoveryBench() {
    keeper->clean();
    keeper.reset();
  }
  // One edit as a user makes it: a task renamed through the modeling service.
  void edit(int step) {
    ElementProperties rename;
    rename.name = "Đã đổi tên " + std::to_string(step);
    editor->modeling().updateProperties(tasks[static_cast<std::size_t>(step * 7919) % tasks.size()], rename);
  }
  void runDue() {
    std::vector<std::function<void()>> now = std::move(due);
    due.clear();
    for (auto& task : now) task();
  }

  ScratchFolder scratch;
  RecoveryFolder folder;
  HostArea area;
  EditorOptions options;
  std::unique_ptr<Modeler> editor;
  std::vector<std::string> tasks;
  std::vector<std::function<void()>> due;
  bool reuseChecked = false;
  std::optional<HistorySnapshot> checked;  // taken by the unsaved-changes check after the edit
  std::unique_ptr<RecoveryKeeper> keeper;
};

void BM_RecoveryStepOnTheUiThread(benchmark::State& state) {
  RecoveryBench b;
  if (b.tasks.empty()) {
    state.SkipWithError("no task in the document");
    return;
  }
  b.reuseChecked = state.range(0) == 1;
  double seconds = 0;
  std::int64_t steps = 0;
  for (auto _ : state) {
    b.edit(static_cast<int>(steps));
    if (b.reuseChecked) b.checked = b.editor->currentSnapshot();
    const double start = threadSeconds();
    b.keeper->changed();
    b.runDue();  // the write is due: the snapshot is taken and handed over
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    seconds += took;
    ++steps;
    b.keeper->flushForTesting();  // the worker's part is measured below
  }
  const double ms = seconds * 1000 / static_cast<double>(steps > 0 ? steps : 1);
  state.SetLabel(b.reuseChecked ? "snapshot of the unsaved check handed over" : "snapshot taken anew");
  state.counters["xml_MB"] = static_cast<double>(largeDocument().size()) / 1e6;
  state.counters["elements"] = static_cast<double>(b.editor->model()->elements.size());
  state.counters["writes"] = static_cast<double>(b.keeper->writesForTesting());
  state.counters["ms_per_step"] = ms;
  state.counters["budget_ms"] = kUiStepBudgetMs;
  state.counters["within_budget"] = ms < kUiStepBudgetMs ? 1 : 0;
}
BENCHMARK(BM_RecoveryStepOnTheUiThread)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

void BM_RecoveryWriteOnTheWorker(benchmark::State& state) {
  RecoveryBench b;
  double seconds = 0;
  std::int64_t steps = 0;
  for (auto _ : state) {
    b.edit(static_cast<int>(steps));
    b.keeper->changed();
    const double start = wallSeconds();
    b.runDue();
    b.keeper->flushForTesting();
    const double took = wallSeconds() - start;
    state.SetIterationTime(took);
    seconds += took;
    ++steps;
  }
  if (b.keeper->lastError()) state.SkipWithError(b.keeper->lastError()->c_str());
  state.counters["xml_MB"] = static_cast<double>(largeDocument().size()) / 1e6;
  state.counters["ms_per_write"] = seconds * 1000 / static_cast<double>(steps > 0 ? steps : 1);
}
BENCHMARK(BM_RecoveryWriteOnTheWorker)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The parts of the worker's write, one after another on this thread.
void BM_RecoveryWriteParts(benchmark::State& state) {
  RecoveryBench b;
  double restoreS = 0, exportS = 0, encodeS = 0, writeS = 0;
  std::int64_t steps = 0;
  for (auto _ : state) {
    b.edit(static_cast<int>(steps));
    const HistorySnapshot snapshot = *b.editor->currentSnapshot();
    double t = wallSeconds();
    std::unique_ptr<DiagramModel> model = snapshot.restore();
    restoreS += wallSeconds() - t;
    t = wallSeconds();
    RecoveryDocument document{"Tài liệu lớn.bpmn", std::nullopt, 0, exportBpmn(*model)};
    exportS += wallSeconds() - t;
    t = wallSeconds();
    const std::string bytes = encodeRecoveryDocument(document);
    encodeS += wallSeconds() - t;
    t = wallSeconds();
    const Result<void> written = b.folder.write(bytes);
    writeS += wallSeconds() - t;
    if (!written) state.SkipWithError(written.error().c_str());
    ++steps;
  }
  const double n = static_cast<double>(steps > 0 ? steps : 1);
  state.counters["restore_ms"] = restoreS * 1000 / n;
  state.counters["export_ms"] = exportS * 1000 / n;
  state.counters["encode_ms"] = encodeS * 1000 / n;
  state.counters["write_ms"] = writeS * 1000 / n;
}
BENCHMARK(BM_RecoveryWriteParts)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
