// Reading and writing BPMN files. Two generated documents, one of about 1 MB and one just under
// the 10 MiB file limit (pools with nested lanes, every shape type, subprocesses, data
// associations, message flows, sequence flows with waypoints and labels), are
//   - parsed by expat alone (start and end handlers that only count),
//   - checked and imported (checkBeforeImport + readBpmn),
//   - written back (writeBpmn of the imported model).
// BM_BpmnIoBudget times the three steps side by side and reports the ratios against their
// budgets: import at most 3 x the expat parse, write at most 1 x the import.

#include <benchmark/benchmark.h>
#include <expat.h>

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

const std::string& document(std::size_t limit) {
  static const std::string small = generateDocument(kOneMegabyte);
  static const std::string large = generateDocument(kJustUnderTheLimit);
  return limit == kOneMegabyte ? small : large;
}

std::size_t limitFor(const benchmark::State& state) {
  return state.range(0) == 1 ? kOneMegabyte : kJustUnderTheLimit;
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

DiagramModel importDocument(const std::string& text) {
  checkBeforeImport(text);
  return readBpmn(text);
}

void setBytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["document_bytes"] = static_cast<double>(text.size());
}

void BM_ExpatParse(benchmark::State& state) {
  const std::string& text = document(limitFor(state));
  for (auto _ : state) benchmark::DoNotOptimize(expatParse(text));
  setBytes(state, text);
}

void BM_CheckAndReadBpmn(benchmark::State& state) {
  const std::string& text = document(limitFor(state));
  for (auto _ : state) {
    DiagramModel model = importDocument(text);
    benchmark::DoNotOptimize(model.elements.size());
  }
  setBytes(state, text);
}

void BM_WriteBpmn(benchmark::State& state) {
  const std::string& text = document(limitFor(state));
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
  const std::string& text = document(limitFor(state));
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

// Argument 1: about 1 MB; 10: just under the 10 MiB limit.
BENCHMARK(BM_ExpatParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckAndReadBpmn)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBpmn)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BpmnIoBudget)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
