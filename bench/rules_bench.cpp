// Whole-model rule check on generated diagrams: pools holding chains of tasks, gateways and
// events joined by sequence flows, data objects attached by data associations, and message
// flows between neighbouring pools. The "per_element" counter is the time per element.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>

#include "editor/model/construction.h"
#include "editor/model/rules.h"

namespace {

using namespace varno;

// The 250 include the pool shape itself, its start event and its end event, which leaves 247 nodes
// for the chain and its data elements.
constexpr int kElementsPerPool = 250;

ElementRecord& addElement(DiagramModel& model, std::string_view type, Bounds bounds) {
  // Explicit ids keep the set-up linear.
  ElementDescriptor d;
  d.type = std::string(type);
  // Ids follow the element count, so they stay unique as long as elements are only added.
  d.id = "n" + std::to_string(model.elements.size() + 1);
  d.bounds = bounds;
  return createElementRecord(model, d);
}

// Both ends must already be in the model, since their bounds are read here. The flow gets a
// straight two-point path from centre to centre, so no routing is needed.
void connect(DiagramModel& model, const std::string& source, const std::string& target,
             const std::string& type) {
  const Bounds& a = model.element(source)->bounds;
  const Bounds& b = model.element(target)->bounds;
  FlowDescriptor d;
  d.id = "f" + std::to_string(model.flows.size() + 1);
  createFlowRecord(model, source, target, type, d, {a.center(), b.center()});
}

// A model of exactly `elementCount` elements (a multiple of kElementsPerPool).
DiagramModel generateModel(int elementCount) {
  static constexpr std::array<std::string_view, 9> chain = {
      "task",        "exclusiveGateway", "userTask", "intermediateCatchEvent",
      "serviceTask", "parallelGateway",  "sendTask", "intermediateThrowEvent",
      "receiveTask"};
  DiagramModel model;
  std::vector<std::vector<std::string>> sendersByPool, receiversByPool;
  // The division drops a remainder: 1100 would give 4 pools and 1000 elements, which the count
  // check in BM_ValidateModel rejects.
  const int pools = elementCount / kElementsPerPool;
  for (int p = 0; p < pools; ++p) {
    const double top = p * 1000.0;
    addElement(model, "participant", {0, top, 9600, 900});
    // Lays nodes out in rows of 50. The last index, 248, falls in column 48 of row 4, so its
    // bottom edge is at top + 820, still inside the pool's height of 900.
    const auto place = [&](int i) {
      return Bounds{100.0 + (i % 50) * 180, top + 100 + (i / 50) * 160, 100, 80};
    };
    std::string previous = addElement(model, "startEvent", place(0)).id;
    std::string lastActivity;
    std::vector<std::string> senders, receivers;
    const int nodes = kElementsPerPool - 3;  // besides the pool, the start and the end
    for (int i = 1; i <= nodes; ++i) {
      // Every tenth node is a data element hung on the latest activity. It leaves `previous`
      // alone, so the sequence flow runs from node 9 straight to node 11.
      if (i % 10 == 0 && !lastActivity.empty()) {
        const std::string data =
            addElement(model, i % 20 == 0 ? "dataStoreReference" : "dataObjectReference", place(i)).id;
        connect(model, data, lastActivity, "dataInputAssociation");
        continue;
      }
      const std::string_view type = chain[static_cast<std::size_t>(i) % chain.size()];
      const std::string id = addElement(model, type, place(i)).id;
      connect(model, previous, id, "sequenceFlow");
      // Matching "ask" catches both "task" and the capitalised "userTask", while gateways and
      // events don't match.
      if (type.find("ask") != std::string_view::npos) lastActivity = id;
      if (type == "sendTask") senders.push_back(id);
      if (type == "receiveTask") receivers.push_back(id);
      previous = id;
    }
    const std::string end = addElement(model, "endEvent", place(nodes + 1)).id;
    connect(model, previous, end, "sequenceFlow");
    sendersByPool.push_back(std::move(senders));
    receiversByPool.push_back(std::move(receivers));
  }
  for (int p = 0; p + 1 < pools; ++p) {
    const auto& senders = sendersByPool[static_cast<std::size_t>(p)];
    const auto& receivers = receiversByPool[static_cast<std::size_t>(p) + 1];
    // Each pool has 24 send tasks and 25 receive tasks, so a step of 4 gives 6 message flows per
    // neighbouring pair, or 18 for 4 pools.
    for (std::size_t k = 0; k < senders.size() && k < receivers.size(); k += 4)
      connect(model, senders[k], receivers[k], "messageFlow");
  }
  return model;
}

void BM_ValidateModel(benchmark::State& state) {
  const int elementCount = static_cast<int>(state.range(0));
  const DiagramModel model = generateModel(elementCount);
  // Checked once before timing, so that the figures describe a model without warnings and of the
  // requested size.
  const ValidationReport check = validateModel(model);
  if (!check.ok || !check.warnings.empty() ||
      check.counts.elements != static_cast<std::size_t>(elementCount)) {
    state.SkipWithError(("generated model is not sound: " +
                         (check.warnings.empty() ? std::string("element count") : check.warnings.front()))
                            .c_str());
    return;
  }
  for (auto _ : state) {
    ValidationReport report = validateModel(model);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * elementCount);
  state.counters["flows"] = static_cast<double>(model.flows.size());
  // The inverted rate divides elapsed time by elements times iterations: 2 ms per pass over 1000
  // elements reads as 2 µs.
  state.counters["per_element"] =
      benchmark::Counter(static_cast<double>(elementCount),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Both sizes are multiples of 250, giving 4 and 20 pools.
BENCHMARK(BM_ValidateModel)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
