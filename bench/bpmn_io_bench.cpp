// Reading and writing BPMN files. Two generated documents, one of about 1 MB and one just under
// 10 MiB (pools with nested lanes, every shape type, subprocesses, data associations, message
// flows, sequence flows with waypoints and labels), are
//   - parsed by expat alone (start and end handlers that only count),
//   - checked and imported (readBpmn with the checks of checkBeforeImport in the same pass),
//   - written back (writeBpmn of the imported model).
// Each comes plain (ext:0) and as written by another tool (ext:1): every task with a
// documentation text, foreign extension elements with attributes and a foreign attribute, all
// of which reading keeps and writing writes back; that variant holds fewer pools in the same
// size. BM_BpmnIoBudget times the three steps side by side and reports the ratios against their
// budgets: import at most 3 x the expat parse, write at most 1 x the import. BM_ModelMemory
// reports the heap the imported model holds against its text (budget: at most 8 x).

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

#include "editor/geometry/bpmn_import.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/import_checks.h"
#include "generated_document.h"

namespace {

using namespace varno;
using namespace varno::bench;

constexpr double kImportPerParseBudget = 3.0;
constexpr double kWritePerImportBudget = 1.0;
constexpr double kModelPerTextBudget = 8.0;

// The document of the benchmark's arguments: size (1: about 1 MB, 10: just under 10 MiB) and
// extensions (0: none, 1: on every task).
const std::string& document(const benchmark::State& state) {
  static const std::string documents[2][2] = {
      {generateDocument(kOneMegabyte), generateDocument(kOneMegabyte, Extensions::onEveryTask)},
      {generateDocument(kJustUnder10MB), generateDocument(kJustUnder10MB, Extensions::onEveryTask)}};
  return documents[state.range(0) == 1 ? 0 : 1][state.range(1) == 0 ? 0 : 1];
}

// Expat alone: namespace-aware parse of the whole text, handlers that only count elements.
std::size_t expatParse(const std::string& text) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  std::size_t elements = 0;
  XML_SetUserData(parser, &elements);
  XML_SetElementHandler(
      parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(data); },
      [](void*, const XML_Char*) {});
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) throw std::runtime_error("generated document is not well-formed");
  return elements;
}

// The strict checks and the reading, in the one pass over the text an import makes.
DiagramModel importDocument(const std::string& text) {
  ReadBpmnOptions options;
  options.checked = true;
  return readBpmn(text, options);
}

void setBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

void BM_ExpatParse(benchmark::State& state) {
  const std::string& text = document(state);
  for (auto _ : state) benchmark::DoNotOptimize(expatParse(text));
  setBytes(state, text);
}

void BM_CheckAndReadBpmn(benchmark::State& state) {
  const std::string& text = document(state);
  std::size_t elements = 0;
  for (auto _ : state) {
    DiagramModel model = importDocument(text);
    elements = model.elements.size();
    benchmark::DoNotOptimize(elements);
  }
  state.counters["elements"] = static_cast<double>(elements);
  setBytes(state, text);
}

void BM_WriteBpmn(benchmark::State& state) {
  const std::string& text = document(state);
  const DiagramModel model = importDocument(text);
  state.counters["elements"] = static_cast<double>(model.elements.size());
  state.counters["flows"] = static_cast<double>(model.flows.size());
  for (auto _ : state) benchmark::DoNotOptimize(writeBpmn(model));
  setBytes(state, text);
}

// Processor time of this process in seconds (steadier than wall time on a shared machine).
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The three steps side by side, with the ratios the budgets are stated in (processor time).
void BM_BpmnIoBudget(benchmark::State& state) {
  const std::string& text = document(state);
  double parse = 0, import = 0, write = 0;
  for (auto _ : state) {
    const double t0 = cpuSeconds();
    benchmark::DoNotOptimize(expatParse(text));
    const double t1 = cpuSeconds();
    DiagramModel model = importDocument(text);
    const double t2 = cpuSeconds();
    benchmark::DoNotOptimize(writeBpmn(model));
    const double t3 = cpuSeconds();
    parse += t1 - t0;
    import += t2 - t1;
    write += t3 - t2;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["parse_ms"] = parse / n * 1e3;
  state.counters["import_ms"] = import / n * 1e3;
  state.counters["write_ms"] = write / n * 1e3;
  state.counters["import_per_parse"] = import / parse;
  state.counters["import_per_parse_budget"] = kImportPerParseBudget;
  state.counters["write_per_import"] = write / import;
  state.counters["write_per_import_budget"] = kWritePerImportBudget;
  state.counters["within_budget"] =
      (import / parse <= kImportPerParseBudget && write / import <= kWritePerImportBudget) ? 1 : 0;
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

// mb 1: about 1 MB; 10: just under 10 MiB. ext 0: plain; 1: extensions on every task.
void documentArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"mb", "ext"})->ArgsProduct({{1, 10}, {0, 1}})->Unit(benchmark::kMillisecond);
}

// The heap the imported model holds (mallinfo2, bytes in use) against the size of its text.
void BM_ModelMemory(benchmark::State& state) {
  const std::string& text = document(state);
  double ratio = 0, bytes = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    const DiagramModel model = importDocument(text);
    const std::size_t after = mallinfo2().uordblks;
    bytes = static_cast<double>(after - before);
    ratio = bytes / static_cast<double>(text.size());
    benchmark::DoNotOptimize(model.elements.size());
  }
  state.counters["model_MB"] = bytes / 1e6;
  state.counters["model_per_text"] = ratio;
  state.counters["model_per_text_budget"] = kModelPerTextBudget;
  state.counters["within_budget"] = ratio <= kModelPerTextBudget ? 1 : 0;
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_ExpatParse)->Apply(documentArgs);
BENCHMARK(BM_CheckAndReadBpmn)->Apply(documentArgs);
BENCHMARK(BM_WriteBpmn)->Apply(documentArgs);
BENCHMARK(BM_BpmnIoBudget)->Apply(documentArgs);
BENCHMARK(BM_ModelMemory)->Apply(documentArgs)->Iterations(1);

}  // namespace
