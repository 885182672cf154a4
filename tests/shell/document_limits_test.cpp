// Opening keeps to what can be saved: the host reads and saves documents of up to the same limit,
// and the controller refuses at opening a document whose saved form would pass it. The refusal is
// tested with a document of the real size; the boundary, saving and opening again with the limit
// lowered, so that the documents stay small.

#include <gtest/gtest.h>

#include <string>

#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "shell/document_controller.h"
#include "shell_test_support.h"

namespace varno::testing {
namespace {

constexpr std::size_t kSaveLimit = 52'428'800;

// A document with one task documented by `markup` '>' characters, then `plain` letters. The editor
// writes each '>' as "&gt;" and each letter as itself, so the saved form grows by four bytes for
// every '>' and one for every letter.
std::string documentedTask(std::size_t markup, std::size_t plain) {
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="Definitions_1" targetNamespace="https://example.org/bpmn">
  <bpmn:process id="Process_1" isExecutable="false">
    <bpmn:task id="Task_1" name="Hồ sơ lớn"><bpmn:documentation>)";
  text.append(markup, '>');
  text.append(plain, 'a');
  text += R"(</bpmn:documentation></bpmn:task>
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
  return text;
}

std::size_t savedSize(const std::string& xml) { return exportBpmn(readBpmn(xml)).size(); }

// A document whose saved form is `target` bytes long: `markup` '>' make it three bytes longer
// than its text for each; letters, which are cheap to read and write, fill the rest.
std::string documentSavedAs(std::size_t target, std::size_t markup = 100'000) {
  const std::size_t fixed = savedSize(documentedTask(markup, 0));
  return documentedTask(markup, target - fixed);
}

DocumentPayload payloadOf(std::string xml, const std::string& stem) {
  return {std::move(xml), "/docs/" + stem + ".bpmn", stem + ".bpmn", false, "grant-" + stem};
}

class DocumentLimitsTest : public ::testing::Test, public ControllerFixture {};

TEST_F(DocumentLimitsTest, ADocumentWhoseSavedFormPassesTheLimitIsRefusedAndTheCurrentOneStays) {
  start();
  open(payloadFor("kept"));
  edit();
  const DocumentState kept = controller.state();
  const std::string keptSaved = controller.savedXml();
  const std::string keptForm = controller.modeler().saveXML().xml;
  ASSERT_TRUE(kept.dirty);

  // The text itself is within what the host reads; only its saved form is too long.
  const std::string xml = documentSavedAs(kSaveLimit + 1);
  ASSERT_LT(xml.size(), kSaveLimit - 300'000);

  ui.decisions = {DirtyDecision::Discard};
  const std::size_t shownBefore = ui.states.size();
  EXPECT_FALSE(controller.runExclusive([&] { return controller.openForwarded(payloadOf(xml, "lớn")); }));
  scheduler.runAll();
  EXPECT_EQ(ui.lastStatus().text, "Không thể mở: khi lưu, tài liệu này sẽ vượt quá giới hạn 50 MB.");
  EXPECT_EQ(ui.lastStatus().tone, StatusTone::Error);
  EXPECT_EQ(controller.state(), kept);
  EXPECT_EQ(controller.state().displayName, "kept.bpmn");
  EXPECT_TRUE(controller.state().dirty);
  EXPECT_EQ(ui.states.size(), shownBefore) << "the window is not told of another document";
  EXPECT_EQ(controller.savedXml(), keptSaved);
  EXPECT_EQ(controller.modeler().saveXML().xml, keptForm);
  EXPECT_EQ(firstTaskName(controller), "kept");
}

// The controller with a save limit the test chooses.
class LimitedController : public TestController {
 public:
  using TestController::TestController;
  std::size_t limit = kMaxDocumentBytes;
  std::size_t programLimit() const { return DocumentController::savedFormLimit(); }

 protected:
  std::size_t savedFormLimit() const override { return limit; }
};

class LoweredLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.runExclusive([this] { return controller.initialize(); });
    controller.markFrontendReady();
    scheduler.runAll();
  }
  bool openForwarded(const DocumentPayload& payload) {
    const bool opened = controller.runExclusive([&] { return controller.openForwarded(payload); });
    scheduler.runAll();
    return opened;
  }

  HostArea area;
  FakeUi ui;
  FakeHost host;
  FakeExporter exporter;
  ManualScheduler scheduler;
  LimitedController controller{area, ui, host, exporter, scheduler};
};

TEST_F(LoweredLimitTest, TheProgramsLimitIsTheHostsSaveLimit) {
  EXPECT_EQ(controller.programLimit(), kSaveLimit);
  EXPECT_EQ(controller.programLimit(), kMaxDocumentBytes);
}

TEST_F(LoweredLimitTest, ADocumentOpensWhenItsSavedFormIsAtMostTheLimit) {
  constexpr std::size_t kSaved = 5'000;
  const std::string xml = documentSavedAs(kSaved, 500);
  const struct {
    std::size_t limit;
    bool opens;
  } cases[] = {{kSaved - 1, false}, {kSaved, true}, {kSaved + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    controller.limit = kMaxDocumentBytes;
    ASSERT_TRUE(openForwarded(payloadFor("kept")));
    const DocumentState kept = controller.state();
    controller.limit = c.limit;
    EXPECT_EQ(openForwarded(payloadOf(xml, "lớn")), c.opens);
    if (c.opens) {
      EXPECT_EQ(ui.lastStatus().text, "Đã mở lớn.bpmn");
      EXPECT_EQ(controller.state().displayName, "lớn.bpmn");
      EXPECT_EQ(controller.savedXml().size(), kSaved);
    } else {
      EXPECT_EQ(ui.lastStatus().text, "Không thể mở: khi lưu, tài liệu này sẽ vượt quá giới hạn 50 MB.");
      EXPECT_EQ(controller.state(), kept);
      EXPECT_EQ(firstTaskName(controller), "kept");
    }
  }
}

TEST_F(LoweredLimitTest, ADocumentSavedAtExactlyTheLimitOpensSavesAndOpensAgain) {
  constexpr std::size_t kSaved = 5'000;
  controller.limit = kSaved;
  host.opens = {std::optional(payloadOf(documentSavedAs(kSaved, 500), "lớn"))};
  ASSERT_TRUE(controller.runCommand(DocumentCommand::Open));
  scheduler.runAll();
  EXPECT_EQ(ui.lastStatus().text, "Đã mở lớn.bpmn");
  EXPECT_FALSE(controller.state().dirty);
  EXPECT_EQ(firstTaskName(controller), "Hồ sơ lớn");
  ASSERT_EQ(controller.savedXml().size(), kSaved);

  ASSERT_TRUE(controller.runCommand(DocumentCommand::Save));
  ASSERT_EQ(host.saves.size(), 1u);
  EXPECT_EQ(host.saves[0].first, "grant-lớn");
  const std::string saved = host.saves[0].second;
  EXPECT_EQ(saved.size(), kSaved);
  EXPECT_EQ(ui.lastStatus().text, "Đã lưu grant-lớn.bpmn");

  // The text as saved opens again, and its saved form is the same.
  ASSERT_TRUE(openForwarded(payloadOf(saved, "lại")));
  EXPECT_EQ(controller.state().displayName, "lại.bpmn");
  EXPECT_FALSE(controller.state().dirty);
  EXPECT_EQ(controller.savedXml(), saved);
}

}  // namespace
}  // namespace varno::testing
