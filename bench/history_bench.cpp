// Undo history on large documents. A generated BPMN document (pools of task chains with
// gateways, events and data objects, every shape and edge with diagram interchange) is imported
// into a headless editor; then:
// - one history capture on a model of 5,000 elements (budget: under 1 ms);
// - 80 captured edits (moves, renames, creations, removals through the modeling service) on a
//   document of about 10 MB, with the peak heap use of model plus history reported next to the
//   heap use of the imported model alone (budget: under 2x);
// - one undo on that document through the editor: the model brought back and the diagram drawn
//   again (budget: under 16 ms);
// - the history's part of that undo when the model is changed in place (History::undo), against
//   the same budget.
// Heap use is read with mallinfo2() (bytes in use), sampled after every edit; times are the
// thread's processor time.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <string>
#include <string_view>

#include "editor/core/bpmn_editor.h"
#include "editor/history/history.h"
#include "editor/core/modeling.h"

namespace {

using namespace varno;

constexpr double kCaptureBudgetMs = 1.0;
constexpr double kMemoryBudgetRatio = 2.0;
constexpr double kUndoBudgetMs = 16.0;

std::size_t heapInUse() { return mallinfo2().uordblks; }

// Seconds of processor time this thread has used: other programs sharing the machine do not
// count, as the budgets are for one core.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A BPMN document of `nodes` flow nodes in pools of 200, chained by sequence flows, with a data
// object for every tenth node.
std::string generateDocument(int nodes) {
  static constexpr std::array<std::string_view, 6> kTypes = {
      "task", "userTask", "exclusiveGateway", "serviceTask", "intermediateThrowEvent", "manualTask"};
  std::string semantic;
  std::string shapes;
  std::string collaboration;
  const int pools = (nodes + 199) / 200;
  int made = 0;
  for (int p = 0; p < pools; ++p) {
    const std::string process = "Process_" + std::to_string(p);
    const double top = p * 1400.0;
    collaboration += "    <bpmn:participant id=\"Pool_" + std::to_string(p) + "\" name=\"Phòng ban " +
                     std::to_string(p) + "\" processRef=\"" + process + "\" />\n";
    shapes += "      <bpmndi:BPMNShape id=\"Pool_" + std::to_string(p) + "_di\" bpmnElement=\"Pool_" +
              std::to_string(p) + "\" isHorizontal=\"true\"><dc:Bounds x=\"0\" y=\"" + std::to_string(top) +
              "\" width=\"4200\" height=\"1300\" /></bpmndi:BPMNShape>\n";
    semantic += "  <bpmn:process id=\"" + process + "\" isExecutable=\"false\">\n";
    std::string previous;
    double previousX = 0, previousY = 0;
    for (int i = 0; i < 200 && made < nodes; ++i, ++made) {
      const std::string_view type =
          i == 0 ? "startEvent" : kTypes[static_cast<std::size_t>(made) % kTypes.size()];
      const std::string id = "Node_" + std::to_string(made);
      const double x = 100 + (i % 20) * 200.0;
      const double y = top + 60 + (i / 20) * 120.0;
      const bool small =
          type.find("Event") != std::string_view::npos || type.find("Gateway") != std::string_view::npos;
      const double w = small ? 36 : 100, h = small ? 36 : 80;
      semantic += "    <bpmn:" + std::string(type) + " id=\"" + id + "\" name=\"Bước xử lý số " +
                  std::to_string(made) + "\" />\n";
      shapes += "      <bpmndi:BPMNShape id=\"" + id + "_di\" bpmnElement=\"" + id + "\"><dc:Bounds x=\"" +
                std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(w) +
                "\" height=\"" + std::to_string(h) + "\" /></bpmndi:BPMNShape>\n";
      if (!previous.empty()) {
        const std::string flow = "Flow_" + std::to_string(made);
        semantic += "    <bpmn:sequenceFlow id=\"" + flow + "\" sourceRef=\"" + previous + "\" targetRef=\"" +
                    id + "\" />\n";
        shapes += "      <bpmndi:BPMNEdge id=\"" + flow + "_di\" bpmnElement=\"" + flow +
                  "\"><di:waypoint x=\"" + std::to_string(previousX) + "\" y=\"" + std::to_string(previousY) +
                  "\" /><di:waypoint x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y + h / 2) +
                  "\" /></bpmndi:BPMNEdge>\n";
      }
      if (made % 10 == 5) {
        const std::string data = "Data_" + std::to_string(made);
        semantic += "    <bpmn:dataObjectReference id=\"" + data + "\" name=\"Hồ sơ " + std::to_string(made) +
                    "\" />\n";
        shapes += "      <bpmndi:BPMNShape id=\"" + data + "_di\" bpmnElement=\"" + data +
                  "\"><dc:Bounds x=\"" + std::to_string(x + 20) + "\" y=\"" + std::to_string(y + 90) +
                  "\" width=\"36\" height=\"50\" /></bpmndi:BPMNShape>\n";
      }
      previous = id;
      previousX = x + w;
      previousY = y + h / 2;
    }
    semantic += "  </bpmn:process>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<bpmn:definitions xmlns:bpmn=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
         "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
         "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" "
         "xmlns:di=\"http://www.omg.org/spec/DD/20100524/DI\" "
         "id=\"Definitions_1\" targetNamespace=\"http://bpmn.io/schema/bpmn\">\n"
         "  <bpmn:collaboration id=\"Collaboration_1\">\n" +
         collaboration + "  </bpmn:collaboration>\n" + semantic +
         "  <bpmndi:BPMNDiagram id=\"Diagram_1\">\n    <bpmndi:BPMNPlane id=\"Plane_1\" "
         "bpmnElement=\"Collaboration_1\">\n" +
         shapes + "    </bpmndi:BPMNPlane>\n  </bpmndi:BPMNDiagram>\n</bpmn:definitions>\n";
}

// The smallest generated document of at least `bytes` bytes.
std::string generateDocumentOfSize(std::size_t bytes) {
  int nodes = 1000;
  std::string text = generateDocument(nodes);
  nodes = static_cast<int>(static_cast<double>(nodes) * static_cast<double>(bytes) /
                           static_cast<double>(text.size())) +
          1;
  text = generateDocument(nodes);
  while (text.size() < bytes) text = generateDocument(nodes += 50);
  return text;
}

// The generated document with exactly `elements` element records after import (pools,
// processes, flow nodes and data objects together), give or take one node.
std::string generateDocumentWithElements(std::size_t elements) {
  int nodes = static_cast<int>(elements);
  for (;;) {
    HostArea area;
    EditorOptions options;
    options.container = &area;
    Modeler probe(options);
    const std::string text = generateDocument(nodes);
    probe.importXML(text);
    const std::size_t count = probe.model()->elements.size();
    if (count <= elements) return text;
    nodes -= static_cast<int>(count - elements + 1) / 2 + 1;
  }
}

struct Editor {
  Editor() {
    options.container = &area;
    editor = std::make_unique<Modeler>(options);
  }
  HostArea area;
  EditorOptions options;
  std::unique_ptr<Modeler> editor;
};

void BM_CaptureHistory5000Elements(benchmark::State& state) {
  Editor e;
  e.editor->importXML(generateDocumentWithElements(5000));
  DiagramModel& model = *e.editor->model();
  ElementRecord* moved = model.element("Node_2500");
  double total = 0;
  std::size_t captures = 0;
  for (auto _ : state) {
    moved->bounds.x += 1;  // a change, so every capture stores a step
    const double start = threadSeconds();
    const bool stored = e.editor->captureHistory("shape.move");
    const double took = threadSeconds() - start;
    benchmark::DoNotOptimize(stored);
    state.SetIterationTime(took);
    total += took;
    ++captures;
  }
  const double ms = captures ? total * 1000 / static_cast<double>(captures) : 0;
  state.counters["elements"] = static_cast<double>(model.elements.size());
  state.counters["flows"] = static_cast<double>(model.flows.size());
  state.counters["xml_MB"] = static_cast<double>(model.xml.size()) / 1e6;
  state.counters["ms_per_capture"] = ms;
  state.counters["budget_ms"] = kCaptureBudgetMs;
  state.counters["within_budget"] = ms < kCaptureBudgetMs ? 1 : 0;
}
BENCHMARK(BM_CaptureHistory5000Elements)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One of the edits a user makes, through the modeling service.
void edit(BpmnEditor& editor, int step, int nodeCount) {
  Modeling& modeling = editor.modeling();
  const std::string node = "Node_" + std::to_string((step * 7919) % nodeCount);
  switch (step % 4) {
    case 0:
      modeling.moveShape(node, MovePlacement{.dx = 30, .dy = 10});
      break;
    case 1: {
      ElementProperties rename;
      rename.name = "Đã đổi tên " + std::to_string(step);
      modeling.updateProperties(node, rename);
      break;
    }
    case 2: {
      ShapeDescriptor task;
      task.type = "task";
      task.name = "Việc mới";
      modeling.createShape(task, Point{200.0 + step, 200});
      break;
    }
    default:
      modeling.removeShape(node);
      break;
  }
}

struct LargeDocument {
  LargeDocument() : text(generateDocumentOfSize(10 * 1000 * 1000)) {
    const std::size_t before = heapInUse();
    editor.editor->importXML(text);
    modelBytes = heapInUse() - before;
    baseline = before;
    nodeCount = 0;
    while (editor.editor->model()->element("Node_" + std::to_string(nodeCount))) ++nodeCount;
  }
  std::string text;
  Editor editor;
  std::size_t baseline = 0;
  std::size_t modelBytes = 0;
  int nodeCount = 0;
};

void BM_EightyEditsOn10MBDocument(benchmark::State& state) {
  double ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LargeDocument doc;
    BpmnEditor& editor = *doc.editor.editor;
    state.ResumeTiming();
    std::size_t peak = 0;
    for (int step = 0; step < 80; ++step) {
      edit(editor, step, doc.nodeCount);
      peak = std::max(peak, heapInUse() - doc.baseline);
    }
    state.PauseTiming();
    ratio = static_cast<double>(peak) / static_cast<double>(doc.modelBytes);
    state.counters["xml_MB"] = static_cast<double>(doc.text.size()) / 1e6;
    state.counters["elements"] = static_cast<double>(editor.model()->elements.size());
    state.counters["flows"] = static_cast<double>(editor.model()->flows.size());
    state.counters["undo_steps"] = static_cast<double>(editor.history().size());
    state.counters["model_MB"] = static_cast<double>(doc.modelBytes) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_to_model"] = ratio;
    state.counters["budget_ratio"] = kMemoryBudgetRatio;
    state.counters["within_budget"] = ratio < kMemoryBudgetRatio ? 1 : 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EightyEditsOn10MBDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reports the mean of the iteration times against the undo budget.
void reportUndo(benchmark::State& state, const LargeDocument& doc, double total, std::size_t undos) {
  const double ms = undos ? total * 1000 / static_cast<double>(undos) : 0;
  state.counters["xml_MB"] = static_cast<double>(doc.text.size()) / 1e6;
  state.counters["ms_per_undo"] = ms;
  state.counters["budget_ms"] = kUndoBudgetMs;
  state.counters["within_budget"] = ms < kUndoBudgetMs ? 1 : 0;
}

void BM_UndoOn10MBDocument(benchmark::State& state) {
  LargeDocument doc;
  BpmnEditor& editor = *doc.editor.editor;
  for (int step = 0; step < 80; ++step) edit(editor, step, doc.nodeCount);
  double total = 0;
  std::size_t undos = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    const bool undone = editor.undo();
    const double took = threadSeconds() - start;
    benchmark::DoNotOptimize(undone);
    state.SetIterationTime(took);
    total += took;
    ++undos;
    editor.redo();
  }
  reportUndo(state, doc, total, undos);
}
BENCHMARK(BM_UndoOn10MBDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RedoOn10MBDocument(benchmark::State& state) {
  LargeDocument doc;
  BpmnEditor& editor = *doc.editor.editor;
  for (int step = 0; step < 80; ++step) edit(editor, step, doc.nodeCount);
  double total = 0;
  std::size_t redos = 0;
  for (auto _ : state) {
    editor.undo();
    const double start = threadSeconds();
    const bool redone = editor.redo();
    const double took = threadSeconds() - start;
    benchmark::DoNotOptimize(redone);
    state.SetIterationTime(took);
    total += took;
    ++redos;
  }
  reportUndo(state, doc, total, redos);
}
BENCHMARK(BM_RedoOn10MBDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HistoryUndoOn10MBDocument(benchmark::State& state) {
  LargeDocument doc;
  BpmnEditor& editor = *doc.editor.editor;
  for (int step = 0; step < 80; ++step) edit(editor, step, doc.nodeCount);
  // The editor's model and its last two steps, in a history of their own.
  DiagramModel model = *editor.model();
  History history;
  history.matchedBy(*editor.currentSnapshot());
  history.pushUndo(editor.history().back());
  double total = 0;
  std::size_t undos = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    const bool undone = history.undo(model);
    const double took = threadSeconds() - start;
    benchmark::DoNotOptimize(undone);
    state.SetIterationTime(took);
    total += took;
    ++undos;
    history.redo(model);
  }
  reportUndo(state, doc, total, undos);
}
BENCHMARK(BM_HistoryUndoOn10MBDocument)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
