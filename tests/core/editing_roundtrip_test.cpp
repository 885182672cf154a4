// The whole editor without a window: a document is imported, edited with every modeling
// operation, undone step by step back to the imported text and redone step by step to the
// edited one. Every save on the way back and forth must equal the save taken at that point on
// the way forward.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;

// One editing step; every one changes the saved text (colours included).
struct EditStep {
  const char* operation;
  // Runs only inside editUndoAndRedo, not where the list is written, so it may use ids that
  // earlier steps stored. It must record exactly one undo step: the helper checks the history size
  // after each run.
  std::function<void(Modeling&, DiagramModel&)> run;
};

// The number and both versions of the first line where the texts differ, or "" when they are equal.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a);
  std::istringstream right(b);
  std::string l;
  std::string r;
  for (int line = 1;; ++line) {
    // Both reads happen before either result is tested, so the two streams stay on the same line
    // number.
    const bool moreLeft = static_cast<bool>(std::getline(left, l));
    const bool moreRight = static_cast<bool>(std::getline(right, r));
    if (!moreLeft && !moreRight) return "";
    if (!moreLeft) l = "<end of text>";
    if (!moreRight) r = "<end of text>";
    // Comparing the flags as well catches a line whose real text happens to equal the marker.
    if (l != r || moreLeft != moreRight)
      return "first difference at line " + std::to_string(line) + ":\n  " + l + "\n  " + r;
  }
}

// Runs the steps on the editor's document, then undoes and redoes them all one at a time,
// comparing saved text and history snapshot with those taken on the way forward.
void editUndoAndRedo(BpmnEditor& editor, const std::vector<EditStep>& steps) {
  // Expects an imported document with no history yet: the sizes checked below count from zero. The
  // fatal assertions need this function to return void, and they end only this function, not the
  // calling test.
  ASSERT_NE(editor.model(), nullptr);
  ASSERT_TRUE(editor.history().empty());
  // Entry 0 is the document before the first step and entry i the one after step i, so n steps
  // give n + 1 saves and as many snapshots. Both loops below index by this.
  std::vector<std::string> saves{editor.saveXML().xml};
  std::vector<HistorySnapshot> snapshots{*editor.currentSnapshot()};

  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(std::string("step ") + std::to_string(i + 1) + ": " + steps[i].operation);
    steps[i].run(editor.modeling(), *editor.model());
    // A fatal assertion inside a step leaves only that step's lambda. Without this check the
    // following steps would run on a document that lacks what they rely on, such as an id not yet
    // filled in.
    if (::testing::Test::HasFatalFailure()) return;
    saves.push_back(editor.saveXML().xml);
    snapshots.push_back(*editor.currentSnapshot());
    EXPECT_EQ(editor.history().size(), i + 1) << "each operation records exactly one undo step";
    // Snapshot and saved text are compared separately, since a change could show in one and be
    // missing from the other.
    EXPECT_FALSE(snapshots[i + 1] == snapshots[i]) << "the document did not change";
    EXPECT_NE(saves[i + 1], saves[i]) << "the saved text did not change";
  }
  const std::size_t n = steps.size();
  EXPECT_TRUE(editor.redoStack().empty());

  // Undoing step i must give back entry i - 1. With three steps, the first undo has i = 3: the
  // text equals saves[2], two steps remain to undo and one can be redone.
  for (std::size_t i = n; i > 0; --i) {
    SCOPED_TRACE(std::string("undo of step ") + std::to_string(i) + ": " + steps[i - 1].operation);
    ASSERT_TRUE(editor.undo());
    const std::string xml = editor.saveXML().xml;
    // Compared inside EXPECT_TRUE so that a failure prints the first differing line instead of two
    // whole documents.
    EXPECT_TRUE(xml == saves[i - 1]) << firstDifference(saves[i - 1], xml);
    EXPECT_TRUE(*editor.currentSnapshot() == snapshots[i - 1]);
    EXPECT_EQ(editor.history().size(), i - 1);
    EXPECT_EQ(editor.redoStack().size(), n - i + 1);
  }
  EXPECT_FALSE(editor.undo());
  EXPECT_TRUE(editor.saveXML().xml == saves.front()) << "undoing everything gives back the imported text";

  // The mirror of the undo loop: redoing step i gives entry i. With three steps, the first redo
  // leaves one step to undo and two to redo.
  for (std::size_t i = 1; i <= n; ++i) {
    SCOPED_TRACE(std::string("redo of step ") + std::to_string(i) + ": " + steps[i - 1].operation);
    ASSERT_TRUE(editor.redo());
    const std::string xml = editor.saveXML().xml;
    EXPECT_TRUE(xml == saves[i]) << firstDifference(saves[i], xml);
    EXPECT_TRUE(*editor.currentSnapshot() == snapshots[i]);
    EXPECT_EQ(editor.history().size(), i);
    EXPECT_EQ(editor.redoStack().size(), n - i);
  }
  EXPECT_FALSE(editor.redo());
  EXPECT_TRUE(editor.saveXML().xml == saves.back()) << "redoing everything gives back the last edit";
}

// The folder of the shared reference fixtures.
std::filesystem::path referenceFolder() {
  return std::filesystem::path(VARNO_SHARED_DIR) / "fixtures" / "miwg" / "reference";
}

// The whole text of a file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps the bytes of the file, line ends included, on every platform. The caller
  // tells a missing file by the empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- every modeling operation on a pool with two lanes

// Records of the reference diagram: one pool ("EU Bank") with the lanes "Hiring manager" and
// "Recruitment", tasks, an exclusive gateway with "Yes" / "No" branches and an end event.
constexpr const char* kPool = "_d3aa8a96-e9df-4336-9b0d-01b17e6587ad";
constexpr const char* kHiringLane = "_b836aa5e-fb94-4479-af77-64a3a5202451";
constexpr const char* kRecruitmentLane = "_dd32321b-8e95-4801-8eed-5451399b4378";
constexpr const char* kWriteDescription = "_392c86ba-38b5-4dc9-b98d-f97ad4c2add5";
constexpr const char* kApprove = "_15b00027-5049-4081-8952-fd398e8b722a";
constexpr const char* kComplete = "_d3435084-f2c7-43cc-abcc-c679bc4232ac";
constexpr const char* kApprovedGateway = "_26c40c03-5d1f-46c5-81f1-ddd485868125";
// Removed by a step, so steps after removeShape must not look it up.
constexpr const char* kDescriptionData = "_bd7b6a15-4ef8-46a9-8be9-20a5abb32abd";
constexpr const char* kVacancyAdvertised = "_c456dbcc-bbe3-4c75-b57d-9427525c0a94";
// This flow is gone after insertShapeOnConnection, which puts two new flows in its place; later
// steps must not use it.
constexpr const char* kWriteToComplete = "_8a27a9ee-b8e5-49d8-8b7d-41a59d74b3f3";
constexpr const char* kCompleteToApprove = "_842553bd-02e1-45f7-aed0-c78e9dba9e2b";
constexpr const char* kNoBranch = "_d74707c7-6af3-4db7-9403-924bfdf6a7d8";
constexpr const char* kSplitToOtherPlatforms = "_f3187dce-c37e-4d5b-b49c-ed28965abb73";

// A descriptor of a new shape of that type, everything else left to the defaults.
ShapeDescriptor shapeOf(const std::string& type) {
  ShapeDescriptor d;
  d.type = type;
  return d;
}

TEST(EditingRoundTrip, EveryOperationOnAReferenceDiagramUndoesAndRedoes) {
  // No folder skips the test, but a folder without C.7.0.bpmn fails it below, since then the
  // fixtures are there and incomplete.
  if (!std::filesystem::is_directory(referenceFolder()))
    GTEST_SKIP() << "shared reference fixtures not found at " << referenceFolder();
  const std::string xml = readFile(referenceFolder() / "C.7.0.bpmn");
  ASSERT_FALSE(xml.empty()) << "C.7.0.bpmn is missing or empty in " << referenceFolder();
  EditorFixture f;
  f.editor->importXML(xml);
  ASSERT_NE(f.editor->model(), nullptr);
  // The steps use many of these records without a null check, so an id missing from the file is
  // reported here by name instead of crashing a step.
  for (const char* id : {kPool, kHiringLane, kRecruitmentLane, kWriteDescription, kApprove, kComplete,
                         kApprovedGateway, kDescriptionData, kVacancyAdvertised})
    ASSERT_NE(f.editor->model()->element(id), nullptr) << id;
  for (const char* id : {kWriteToComplete, kCompleteToApprove, kNoBranch, kSplitToOtherPlatforms})
    ASSERT_NE(f.editor->model()->flow(id), nullptr) << id;

  // The lambdas hold a reference to it, so it must stay alive until editUndoAndRedo returns. It is
  // empty while the list is built and filled when the createShape step runs.
  std::string createdTask;  // id of the task a step makes, for the steps after it
  // The order matters. appendShape and connect need the task made by createShape, and a step that
  // removes a record must come after the ones that use it. A new step must also change the saved
  // text, or the helper reports it.
  const std::vector<EditStep> steps = {
      {"setColor",
       [](Modeling& m, DiagramModel& model) {
         m.setColor(kWriteDescription, ColorPatch{.fill = "#ffe0b2", .stroke = "#e65100", .text = {}});
         EXPECT_EQ(model.element(kWriteDescription)->colors.fill, "#ffe0b2");
         EXPECT_EQ(model.element(kWriteDescription)->colors.stroke, "#e65100");
       }},
      {"updateProperties",
       [](Modeling& m, DiagramModel&) {
         ElementProperties rename;
         rename.name = "Viết mô tả công việc";
         ElementRecord* task = m.updateProperties(kWriteDescription, rename);
         ASSERT_NE(task, nullptr);
         EXPECT_EQ(task->name, "Viết mô tả công việc");
       }},
      {"changeObject",
       [](Modeling& m, DiagramModel&) {
         // Asking whether the change is allowed comes first, to give a reason on failure. It must
         // not record anything itself, since the step may add only one entry to the history.
         const ChangeDecision decision = m.validateChange(kApprove, ObjectChange("manualTask"));
         ASSERT_TRUE(decision.valid) << decision.reason;
         ElementRecord* task = m.changeObject(kApprove, ObjectChange("manualTask"));
         ASSERT_NE(task, nullptr);
         EXPECT_EQ(task->type, "manualTask");
       }},
      {"createShape",
       [&](Modeling& m, DiagramModel&) {
         ElementRecord* task = m.createShape(shapeOf("task"), Point{980, 130});
         ASSERT_NE(task, nullptr);
         createdTask = task->id;
         // The point given to createShape becomes the top left corner of the new bounds, not its
         // centre.
         EXPECT_EQ(task->bounds.x, 980);
         EXPECT_EQ(task->bounds.y, 130);
       }},
      {"appendShape",
       [&](Modeling& m, DiagramModel&) {
         const auto appended = m.appendShape(createdTask, shapeOf("endEvent"));
         ASSERT_TRUE(appended);
         ASSERT_NE(appended->element, nullptr);
         ASSERT_NE(appended->flow, nullptr) << appended->decision.reason;
         EXPECT_EQ(appended->flow->sourceRef, createdTask);
         EXPECT_EQ(appended->flow->targetRef, appended->element->id);
       }},
      {"connect",
       [&](Modeling& m, DiagramModel&) {
         const ConnectionDecision decision = m.validateConnection(kWriteDescription, createdTask);
         ASSERT_TRUE(decision.valid) << decision.reason;
         FlowRecord* flow = m.connect(kWriteDescription, createdTask);
         ASSERT_NE(flow, nullptr);
         EXPECT_EQ(flow->type, "sequenceFlow");
         EXPECT_GE(flow->waypoints.size(), 2u);
       }},
      {"insertShapeOnConnection",
       [](Modeling& m, DiagramModel& model) {
         const InsertDecision decision =
             m.validateConnectionInsertion(kWriteToComplete, shapeOf("intermediateThrowEvent"));
         ASSERT_TRUE(decision.valid) << decision.reason;
         const auto inserted = m.insertShapeOnConnection(kWriteToComplete, shapeOf("intermediateThrowEvent"));
         ASSERT_TRUE(inserted);
         ASSERT_NE(inserted->element, nullptr);
         EXPECT_EQ(inserted->removed, kWriteToComplete);
         // The old flow is gone from the model, and the new event stands between its former ends:
         // kWriteDescription leads in and kComplete follows.
         EXPECT_EQ(model.flow(kWriteToComplete), nullptr);
         ASSERT_NE(inserted->incoming, nullptr);
         ASSERT_NE(inserted->outgoing, nullptr);
         EXPECT_EQ(inserted->incoming->sourceRef, kWriteDescription);
         EXPECT_EQ(inserted->outgoing->targetRef, kComplete);
       }},
      {"removeShape",
       [](Modeling& m, DiagramModel& model) {
         ASSERT_TRUE(m.removeShape(kDescriptionData));
         EXPECT_EQ(model.element(kDescriptionData), nullptr);
       }},
      {"removeConnection",
       [](Modeling& m, DiagramModel& model) {
         ASSERT_TRUE(m.removeConnection(kSplitToOtherPlatforms));
         EXPECT_EQ(model.flow(kSplitToOtherPlatforms), nullptr);
       }},
      {"updateWaypoints",
       [](Modeling& m, DiagramModel& model) {
         // From the top of "Complete advertisement" to the bottom of "Approve advertisement",
         // instead of right side to left side.
         const Waypoints before = model.flow(kCompleteToApprove)->waypoints;
         FlowRecord* flow = m.updateWaypoints(kCompleteToApprove, {{491, 566}, {687, 332}});
         ASSERT_NE(flow, nullptr);
         EXPECT_NE(flow->waypoints, before);
       }},
      {"toggleDefaultFlow",
       [](Modeling& m, DiagramModel& model) {
         const auto toggled = m.toggleDefaultFlow(kNoBranch);
         ASSERT_TRUE(toggled);
         EXPECT_TRUE(toggled->active);
         // The default is recorded on the gateway the flow leaves, not on the flow, so this is
         // where the toggle has to show.
         EXPECT_EQ(model.element(kApprovedGateway)->defaultFlowId, std::optional<std::string>(kNoBranch));
       }},
      {"updateLabelPosition",
       [](Modeling& m, DiagramModel&) {
         FlowRecord* flow = m.updateLabelPosition(kNoBranch, LabelPlacement{.dx = 24, .dy = -12});
         ASSERT_NE(flow, nullptr);
         // After the move the flow holds label bounds of its own; only their presence is checked,
         // not the place that dx 24 and dy -12 lead to.
         EXPECT_TRUE(flow->labelBounds.has_value());
       }},
      {"moveShape",
       [](Modeling& m, DiagramModel& model) {
         const double x = model.element(kComplete)->bounds.x;
         ElementRecord* moved = m.moveShape(kComplete, MovePlacement{.dx = 40, .dy = 0});
         ASSERT_NE(moved, nullptr);
         EXPECT_DOUBLE_EQ(moved->bounds.x, x + 40);
       }},
      {"resizeShape",
       [](Modeling& m, DiagramModel&) {
         ElementRecord* resized = m.resizeShape(kApprove, ResizeRequest{.width = 130, .height = 90});
         ASSERT_NE(resized, nullptr);
         EXPECT_DOUBLE_EQ(resized->bounds.width, 130);
         EXPECT_DOUBLE_EQ(resized->bounds.height, 90);
       }},
      {"addLane",
       [](Modeling& m, DiagramModel&) {
         ElementRecord* lane = m.addLane(kPool, "Pháp chế", "bottom");
         ASSERT_NE(lane, nullptr);
         EXPECT_EQ(lane->type, "lane");
         EXPECT_EQ(lane->name, "Pháp chế");
       }},
      {"appendPool",
       [](Modeling& m, DiagramModel& model) {
         ElementRecord* pool = m.appendPool(kPool, "Ứng viên");
         ASSERT_NE(pool, nullptr);
         EXPECT_EQ(pool->type, "participant");
         // The bottom of kPool is read after the call, so it counts whatever addLane did to the
         // pool in the step before; the new pool must start strictly below it.
         EXPECT_GT(pool->bounds.y, model.element(kPool)->bounds.bottom());
       }},
      {"splitLane",
       [](Modeling& m, DiagramModel& model) {
         const std::vector<std::string> lanes = m.splitLane(kRecruitmentLane, 2);
         // Fatal, so the loop below does not pass with nothing to check. lastLaneSplitError may be
         // unset, hence the empty fallback.
         ASSERT_EQ(lanes.size(), 2u) << model.lastLaneSplitError.value_or("");
         for (const std::string& id : lanes) EXPECT_EQ(model.element(id)->type, "lane");
       }},
      {"createSpace",
       [](Modeling& m, DiagramModel&) {
         const SpaceResult space = m.createSpace(kWriteDescription, SpaceRequest{.axis = SpaceAxis::X, .amount = 60});
         EXPECT_EQ(space.amount, 60);
         EXPECT_FALSE(space.moved.empty());
       }},
      {"removeSpace",
       [](Modeling& m, DiagramModel&) {
         const SpaceResult space = m.removeSpace(kWriteDescription, SpaceRequest{.axis = SpaceAxis::X, .amount = 30});
         // Space taken away is reported with a negative sign: 30 asked for gives -30, while
         // createSpace gave 60 for 60. Only half of the earlier amount is taken back.
         EXPECT_EQ(space.amount, -30);
         EXPECT_FALSE(space.moved.empty());
       }},
      {"linkEndEvent",
       [](Modeling& m, DiagramModel&) {
         ElementRecord* end = m.linkEndEvent(kVacancyAdvertised, "https://example.com/tuyen-dung");
         ASSERT_NE(end, nullptr);
         EXPECT_EQ(end->linkUrl, std::optional<std::string>("https://example.com/tuyen-dung"));
       }},
  };
  editUndoAndRedo(*f.editor, steps);
}

// ---- a short sequence on a document of its own

constexpr std::string_view kTinyDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC"
    xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Definitions_Tiny" targetNamespace="http://example.com/tiny">
  <bpmn:process id="Process_Tiny">
    <bpmn:startEvent id="Start" name="Nhận đơn" />
    <bpmn:task id="Check" name="Kiểm tra" />
    <bpmn:endEvent id="Done" />
    <bpmn:sequenceFlow id="StartToCheck" sourceRef="Start" targetRef="Check" />
    <bpmn:sequenceFlow id="CheckToDone" sourceRef="Check" targetRef="Done" />
  </bpmn:process>
  <bpmndi:BPMNDiagram id="Diagram_Tiny">
    <bpmndi:BPMNPlane id="Plane_Tiny" bpmnElement="Process_Tiny">
      <bpmndi:BPMNShape id="Start_di" bpmnElement="Start"><dc:Bounds x="100" y="120" width="36" height="36" /></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Check_di" bpmnElement="Check"><dc:Bounds x="200" y="98" width="100" height="80" /></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Done_di" bpmnElement="Done"><dc:Bounds x="380" y="120" width="36" height="36" /></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="StartToCheck_di" bpmnElement="StartToCheck">
        <di:waypoint x="136" y="138" /><di:waypoint x="200" y="138" />
      </bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="CheckToDone_di" bpmnElement="CheckToDone">
        <di:waypoint x="300" y="138" /><di:waypoint x="380" y="138" />
      </bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

TEST(EditingRoundTrip, CreateConnectMoveRemoveOnAnInlineDocumentUndoesAndRedoes) {
  EditorFixture f;
  f.editor->importXML(kTinyDocument);
  // Filled by the first step and read by the second, through references held in the lambdas, so it
  // has to outlive the call of editUndoAndRedo.
  std::string review;
  const std::vector<EditStep> steps = {
      {"createShape",
       [&](Modeling& m, DiagramModel&) {
         ElementRecord* task = m.createShape(shapeOf("userTask"), Point{200, 260});
         ASSERT_NE(task, nullptr);
         review = task->id;
       }},
      {"connect",
       [&](Modeling& m, DiagramModel&) {
         FlowRecord* flow = m.connect("Check", review);
         ASSERT_NE(flow, nullptr);
         EXPECT_EQ(flow->targetRef, review);
       }},
      {"moveShape",
       [](Modeling& m, DiagramModel& model) {
         // Done starts at 380, 120, so moving it by 60 and 20 puts it at 440, 140. The offsets add
         // to the old place; they do not replace it.
         ASSERT_NE(m.moveShape("Done", MovePlacement{.dx = 60, .dy = 20}), nullptr);
         EXPECT_EQ(model.element("Done")->bounds.x, 440);
         EXPECT_EQ(model.element("Done")->bounds.y, 140);
       }},
      {"removeShape",
       [](Modeling& m, DiagramModel& model) {
         // Removing Start takes its only flow along in the same undo step, so a single undo has to
         // bring back both the event and the flow.
         ASSERT_TRUE(m.removeShape("Start"));
         EXPECT_EQ(model.element("Start"), nullptr);
         EXPECT_EQ(model.flow("StartToCheck"), nullptr);  // went with its source
       }},
  };
  editUndoAndRedo(*f.editor, steps);
}

}  // namespace
}  // namespace varno
