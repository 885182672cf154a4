#pragma once

// Fakes for the shell tests: a scheduler run by hand, a window that records what it is told
// and answers the unsaved-changes question from a script, a scripted host and exporter, and a
// fixture wiring them to a controller.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "editor/model/import_checks.h"
#include "editor/core/modeling.h"
#include "shell/app_ui.h"
#include "shell/document_controller.h"
#include "shell/document_exporter.h"
#include "shell/host_api.h"
#include "shell/scheduler.h"

namespace varno::testing {

// Keeps posted tasks until the test runs them.
class ManualScheduler : public Scheduler {
 public:
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  // Runs tasks, including those they post, until none is left.
  void runAll() {
    for (int guard = 0; !tasks.empty() && guard < 10'000; ++guard) {
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      task();
    }
  }
  std::deque<std::function<void()>> tasks;
};

struct StatusLine {
  std::string text;
  StatusTone tone;
};

struct Question {
  std::string name;
  std::string action;
};

// A window that records every call and answers dirty questions from `decisions` (Cancel when
// the script is empty).
class FakeUi : public AppUi {
 public:
  void bind(std::string_view id, std::function<void()> handler) override {
    if (!missing.empty() && id == missing) throw MissingUiElement(id);
    handlers[std::string(id)] = std::move(handler);
  }
  void setDocumentState(const DocumentState& s) override {
    if (failStates > 0) {
      --failStates;
      throw std::runtime_error("window gone");
    }
    states.push_back(s);
  }
  void setDocumentStatus(std::string_view text, StatusTone tone) override {
    statuses.push_back({std::string(text), tone});
  }
  void setDocumentBusy(bool flag) override { busy.push_back(flag); }
  void setUpdateState(std::string_view, const std::optional<std::string>&, std::optional<double>) override {}
  void showUpdateReady(std::string_view, std::string_view) override {}
  void hideUpdateReady() override { ++hiddenBanners; }
  DirtyDecision requestDirtyDecision(std::string_view name, std::string_view action) override {
    questions.push_back({std::string(name), std::string(action)});
    if (duringQuestion) duringQuestion();
    if (decisions.empty()) return DirtyDecision::Cancel;
    const DirtyDecision next = decisions.front();
    decisions.pop_front();
    return next;
  }
  void setVersion(std::string_view text) override { version = text; }
  void showAbout() override { ++aboutShown; }

  // Clicks the bound element.
  void click(const std::string& id) { handlers.at(id)(); }
  const StatusLine& lastStatus() const { return statuses.back(); }
  const DocumentState& shown() const { return states.back(); }

  std::string missing;  // bind fails for this id
  int failStates = 0;   // this many setDocumentState calls throw
  std::map<std::string, std::function<void()>> handlers;
  std::vector<DocumentState> states;
  std::vector<StatusLine> statuses;
  std::vector<bool> busy;
  std::deque<DirtyDecision> decisions;
  std::function<void()> duringQuestion;
  std::vector<Question> questions;
  std::string version;
  int hiddenBanners = 0;
  int aboutShown = 0;
};

// A host answering from scripts. `during` runs inside every dialog or save command, as other
// events would while the host waits.
class FakeHost : public HostApi {
 public:
  using OptionalPayload = Result<std::optional<DocumentPayload>>;

  Result<std::optional<DocumentPayload>> take_initial_document() override {
    ++initialCalls;
    return initial;
  }
  Result<ForwardedBatch> mark_frontend_ready() override {
    ++readyCalls;
    return ready;
  }
  void exit_application() override { ++exitCalls; }
  Result<std::optional<DocumentPayload>> open_document_dialog() override {
    ++openCalls;
    runDuring();
    if (opens.empty()) return std::optional<DocumentPayload>();
    OptionalPayload next = opens.front();
    opens.pop_front();
    return next;
  }
  Result<SavedDocument> save_document(std::string_view grantId, std::string_view xml) override {
    saves.push_back({std::string(grantId), std::string(xml)});
    runDuring();
    if (saveFailure) return fail(*saveFailure);
    return SavedDocument{pathOf(grantId), nameOf(grantId), std::string(grantId)};
  }
  Result<std::optional<SavedDocument>> save_document_as_dialog(std::string_view xml,
                                                               std::string_view suggestedName) override {
    saveAsCalls.push_back({std::string(suggestedName), std::string(xml)});
    runDuring();
    if (saveAsResults.empty()) return std::optional<SavedDocument>();
    Result<std::optional<SavedDocument>> next = saveAsResults.front();
    saveAsResults.pop_front();
    return next;
  }
  Result<std::optional<ExportedFile>> export_svg_dialog(std::string_view svg,
                                                        std::string_view suggestedName) override {
    svgExports.push_back({std::string(suggestedName), std::string(svg)});
    runDuring();
    return exportResult;
  }
  Result<std::optional<ExportedFile>> export_png_dialog(const std::vector<std::uint8_t>& bytes,
                                                        std::string_view suggestedName) override {
    pngExports.push_back({std::string(suggestedName), std::string(bytes.begin(), bytes.end())});
    runDuring();
    return exportResult;
  }
  Result<void> listen(HostEvents handlers) override {
    if (listenFailure) return fail("no events");
    events = std::move(handlers);
    return {};
  }
  Result<void> open_url(std::string_view url) override {
    openedUrls.emplace_back(url);
    if (refuseUrls) return fail("refused");
    return {};
  }
  Result<std::string> app_version() override {
    if (version.empty()) return fail("unknown");
    return version;
  }

  // The file a grant stands for in this fake: "/docs/{grant}.bpmn".
  static std::string pathOf(std::string_view grantId) { return "/docs/" + std::string(grantId) + ".bpmn"; }
  static std::string nameOf(std::string_view grantId) { return std::string(grantId) + ".bpmn"; }

  struct Call {
    std::string first;   // grant id or suggested name
    std::string second;  // the text or bytes handed over
  };

  OptionalPayload initial = std::optional<DocumentPayload>();
  Result<ForwardedBatch> ready = ForwardedBatch{};
  std::deque<OptionalPayload> opens;
  std::optional<std::string> saveFailure;
  std::deque<Result<std::optional<SavedDocument>>> saveAsResults;
  Result<std::optional<ExportedFile>> exportResult = std::optional<ExportedFile>();
  bool listenFailure = false;
  bool refuseUrls = false;
  std::string version = "0.1.0-beta.1";
  std::function<void()> during;

  HostEvents events;
  int initialCalls = 0;
  int readyCalls = 0;
  int exitCalls = 0;
  int openCalls = 0;
  std::vector<Call> saves;
  std::vector<Call> saveAsCalls;
  std::vector<Call> svgExports;
  std::vector<Call> pngExports;
  std::vector<std::string> openedUrls;

 private:
  void runDuring() {
    if (during) {
      std::function<void()> once = std::move(during);
      during = nullptr;
      once();
    }
  }
};

// An exporter answering fixed data or messages.
class FakeExporter : public DocumentExporter {
 public:
  Result<std::string> saveSVG(BpmnEditor&) override {
    ++svgCalls;
    return svg;
  }
  Result<std::vector<std::uint8_t>> renderPngBytes(std::string_view svgText) override {
    renderedSvg = std::string(svgText);
    return png;
  }
  Result<std::string> svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  Result<std::vector<std::uint8_t>> png = std::vector<std::uint8_t>{137, 80, 78, 71, 13, 10, 26, 10};
  std::string renderedSvg;
  int svgCalls = 0;
};

// A BPMN document with one task of the given name.
inline std::string bpmnWithTask(const std::string& taskName) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="Definitions_1" targetNamespace="https://example.org/bpmn">
  <bpmn:process id="Process_1" isExecutable="false">
    <bpmn:task id="Task_1" name=")" +
         taskName + R"(" />
  </bpmn:process>
  <bpmndi:BPMNDiagram id="Diagram_1">
    <bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
      <bpmndi:BPMNShape id="Task_1_di" bpmnElement="Task_1">
        <dc:Bounds x="100" y="100" width="100" height="80" />
      </bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";
}

// A payload as the host hands it over, for a document with one task named after the file.
inline DocumentPayload payloadFor(const std::string& stem, bool readOnly = false) {
  return {bpmnWithTask(stem), "/docs/" + stem + ".bpmn", stem + ".bpmn", readOnly, "grant-" + stem};
}

// The name of the document's first task, or empty.
inline std::string firstTaskName(DocumentController& controller) {
  const DiagramModel* model = controller.modeler().model();
  if (!model) return {};
  for (const auto& element : model->elements)
    if (element.type == "task") return element.name;
  return {};
}

// The controller with its trial import observable and, on request, failing.
class TestController : public DocumentController {
 public:
  using DocumentController::DocumentController;
  std::optional<std::string> trialFailure;  // the trial import fails with this message
  int trials = 0;
  const DiagramModel* trialModel = nullptr;  // the model the last trial import made

 protected:
  std::unique_ptr<DiagramModel> validateImportWithoutReplacing(std::string_view xml) override {
    ++trials;
    if (trialFailure) throw ImportError(*trialFailure);
    std::unique_ptr<DiagramModel> model = DocumentController::validateImportWithoutReplacing(xml);
    trialModel = model.get();
    return model;
  }
};

// A controller wired to the fakes.
struct ControllerFixture {
  HostArea area;
  FakeUi ui;
  FakeHost host;
  FakeExporter exporter;
  ManualScheduler scheduler;
  TestController controller{area, ui, host, exporter, scheduler};

  // Loads the start-up document the host holds (none by default) and marks the shell ready.
  void start() {
    controller.runExclusive([this] { return controller.initialize(); });
    controller.markFrontendReady();
    scheduler.runAll();
  }
  // Opens a handed-over document without questions.
  void open(const DocumentPayload& payload) {
    ASSERT_TRUE(controller.runExclusive([&] { return controller.openForwarded(payload); }));
    scheduler.runAll();
  }
  // Adds a task through the modeling service, as a user's edit would, and lets the dirty check run.
  void edit(bool settle = true) {
    ShapeDescriptor task;
    task.type = "task";
    controller.modeler().modeling().createShape(task, Point{400, 300});
    if (settle) scheduler.runAll();
  }
};

}  // namespace varno::testing
