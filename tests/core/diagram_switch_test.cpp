// Switching between the diagrams of one file: what the editor lists, what the top level shows,
// where new shapes go, and that switching changes the view but never the document.

#include "editor/core/diagram_switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/model/bpmn_reader.h"
#include "editor/model/diagram_planes.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using testing::EventRecorder;
using Ids = std::vector<std::string>;

// The first diagram draws the process that the main process's call activity calls; the second
// draws the main process; the third the inside of the called process's collapsed subprocess.
constexpr std::string_view kCalledFirst = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Defs" targetNamespace="urn:test">
  <bpmn:process id="Called_process" name="Check papers">
    <bpmn:task id="Called_task" name="Read"/>
    <bpmn:subProcess id="Called_sub">
      <bpmn:task id="Sub_task" name="Ask"/>
    </bpmn:subProcess>
    <bpmn:sequenceFlow id="Called_flow" sourceRef="Called_task" targetRef="Called_sub"/>
  </bpmn:process>
  <bpmn:process id="Main_process" name="Open an account">
    <bpmn:startEvent id="Start"/>
    <bpmn:callActivity id="Call" name="Check" calledElement="Called_process"/>
    <bpmn:endEvent id="End"/>
    <bpmn:sequenceFlow id="Main_flow1" sourceRef="Start" targetRef="Call"/>
    <bpmn:sequenceFlow id="Main_flow2" sourceRef="Call" targetRef="End"/>
  </bpmn:process>
  <bpmndi:BPMNDiagram id="D_called" name="Check&#10;the papers">
    <bpmndi:BPMNPlane id="P_called" bpmnElement="Called_process">
      <bpmndi:BPMNShape id="Called_task_s" bpmnElement="Called_task"><dc:Bounds x="500" y="400" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Called_sub_s" bpmnElement="Called_sub" isExpanded="false"><dc:Bounds x="700" y="400" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="Called_flow_e" bpmnElement="Called_flow"><di:waypoint x="600" y="440"/><di:waypoint x="700" y="440"/></bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
  <bpmndi:BPMNDiagram id="D_main">
    <bpmndi:BPMNPlane id="P_main" bpmnElement="Main_process">
      <bpmndi:BPMNShape id="Start_s" bpmnElement="Start"><dc:Bounds x="100" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Call_s" bpmnElement="Call"><dc:Bounds x="200" y="78" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="End_s" bpmnElement="End"><dc:Bounds x="400" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="Main_flow1_e" bpmnElement="Main_flow1"><di:waypoint x="136" y="118"/><di:waypoint x="200" y="118"/></bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="Main_flow2_e" bpmnElement="Main_flow2"><di:waypoint x="300" y="118"/><di:waypoint x="400" y="118"/></bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
  <bpmndi:BPMNDiagram id="D_sub">
    <bpmndi:BPMNPlane id="P_sub" bpmnElement="Called_sub">
      <bpmndi:BPMNShape id="Sub_task_s" bpmnElement="Sub_task"><dc:Bounds x="100" y="100" width="100" height="80"/></bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

// Both lists stand in sorted order because shownIds and drawnIds return sorted ids and the vectors
// are compared place by place. An id added here must go to its sorted place: Called_flow comes
// before Called_sub.
const Ids kMainIds = {"Call", "End", "Main_flow1", "Main_flow2", "Start"};
const Ids kCalledIds = {"Called_flow", "Called_sub", "Called_task"};

Ids sorted(Ids ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The ids of what the view shows (but the process and collaboration records, never drawn).
Ids shownIds(const BpmnEditor& editor) {
  Ids ids;
  for (const ElementRecord* e : editor.visibleElements())
    if (e->category != Category::Container) ids.push_back(e->id);
  for (const FlowRecord* f : editor.visibleFlows()) ids.push_back(f->id);
  return sorted(ids);
}

// The ids of the records the editor's drawing holds nodes of.
Ids drawnIds(const BpmnEditor& editor) {
  Ids ids;
  const SceneNode* scene = editor.scene();
  if (!scene) return ids;
  // The bounds are inclusive, and the loop relies on the layers from pools to shapes having
  // consecutive indices; at() throws if the scene has fewer layers. Only the direct children of a
  // layer are read, so a node nested deeper is not counted.
  for (std::size_t layer = SceneBuilder::kPoolsLayer; layer <= SceneBuilder::kShapesLayer; ++layer)
    for (const SceneNode& node : scene->children.at(layer).children)
      if (!node.elementId().empty()) ids.emplace_back(node.elementId());
  // Ids are not made unique: a record with two nodes in these layers appears twice, and the
  // comparison with an expected list then fails.
  return sorted(ids);
}

// The id of each listed diagram, the shown one marked with a star.
Ids listed(const BpmnEditor& editor) {
  Ids out;
  for (const DiagramChoice& choice : editor.diagrams())
    out.push_back(choice.planeId + (choice.shown ? "*" : ""));
  return out;
}

// The BPMNDiagram blocks of a written document, in order.
Ids diagramBlocks(const std::string& xml) {
  Ids blocks;
  const std::string endTag = "</bpmndi:BPMNDiagram>";
  for (std::size_t at = xml.find("<bpmndi:BPMNDiagram"); at != std::string::npos;
       at = xml.find("<bpmndi:BPMNDiagram", at + 1))
    blocks.push_back(xml.substr(at, xml.find(endTag, at) + endTag.size() - at));
  return blocks;
}

// The index of the only block drawing the element or flow, or -1.
int blockDrawing(const Ids& blocks, const std::string& id) {
  int found = -1;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    // A quick skip of blocks that do not mention the id. Passing it is not enough: the block of
    // P_sub names Called_sub as the element of its plane, yet has no shape or edge for it, so the
    // tag search below leaves that block out and the answer for Called_sub stays 0.
    if (blocks[b].find("Shape id=\"" + id + "_") == std::string::npos &&
        blocks[b].find("bpmnElement=\"" + id + "\"") == std::string::npos)
      continue;
    for (std::string_view tag : {"<bpmndi:BPMNShape ", "<bpmndi:BPMNEdge "}) {
      for (std::size_t at = blocks[b].find(tag); at != std::string::npos; at = blocks[b].find(tag, at + 1)) {
        // Cuts out the opening tag alone, up to but not including its closing bracket, so that
        // attributes of nested tags or of the next shape are not read as this one's.
        const std::string head = blocks[b].substr(at, blocks[b].find('>', at) - at);
        if (head.find("bpmnElement=\"" + id + "\"") == std::string::npos) continue;
        // A second shape or edge for the same id, in this block or another, gives -1 just like
        // none at all. A test that expects a block number therefore also checks that the id is
        // drawn exactly once.
        if (found != -1) return -1;
        found = static_cast<int>(b);
      }
    }
  }
  return found;
}

class DiagramSwitch : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so each one starts from a freshly imported
  // kCalledFirst with its main diagram shown, and neither view nor history carries over.
  void SetUp() override {
    f.editor->setCanvasRect({0, 0, 1200, 800});
    f.editor->importXML(kCalledFirst);
  }
  BpmnEditor& editor() { return *f.editor; }
  // Asks the editor for its model at each call. An import may put another model in place, so call
  // this again after one instead of keeping a reference.
  DiagramModel& model() { return *f.editor->model(); }

  EditorFixture f;
};

// P_main is second in the file, so the check fails if the editor simply opens the first diagram.
// Both the visible records and the drawn nodes are compared, which catches a scene that does not
// match the view.
TEST_F(DiagramSwitch, AFileOpensOnItsMainDiagramAndListsEveryDiagramWithItsLabel) {
  EXPECT_EQ(shownIds(editor()), kMainIds);
  EXPECT_EQ(drawnIds(editor()), kMainIds);
  // The list keeps the order of the file whichever diagram is shown. The number in the third label
  // counts from one: P_sub is at index 2 and gets 3, since neither D_sub nor Called_sub has a
  // name.
  const std::vector<DiagramChoice> expected = {
      {"P_called", "Check the papers", false},  // the diagram's name, on one line
      {"P_main", "Open an account", true},      // no name: the name of the process it draws
      {"P_sub", "Sơ đồ 3", false},              // nothing named: its place in the list
  };
  EXPECT_EQ(editor().diagrams(), expected);
}

TEST_F(DiagramSwitch, ShowingAnotherDiagramChangesTheViewButNotTheDocument) {
  EventRecorder events(editor().eventBus(), {"diagram.shown", "selection.changed", "history.changed"});
  const std::uint64_t state = editor().historyState();
  const std::string saved = editor().saveXML().xml;
  editor().setSelection({"Start", "Call"});
  events.clear();

  ASSERT_TRUE(editor().showDiagram("P_called"));
  // A diagram other than the main one is held by its plane id in viewedPlane. drilldownParent
  // stays empty because this is a switch at the top level, not a step into a subprocess.
  EXPECT_EQ(model().viewedPlane, "P_called");
  EXPECT_EQ(model().drilldownParent, "");
  EXPECT_EQ(shownIds(editor()), kCalledIds);
  EXPECT_EQ(drawnIds(editor()), kCalledIds);
  EXPECT_EQ(listed(editor()), (Ids{"P_called*", "P_main", "P_sub"}));
  // The box around what is now shown: Called_task spans x 500 to 600 and Called_sub 700 to 800,
  // both y 400 to 480, which gives 300 by 80 from 500, 400.
  EXPECT_EQ(editor().viewBox(), fittedViewBox({500, 400, 300, 80}));
  // What the view no longer shows is no longer selected.
  EXPECT_TRUE(model().selectedIds.empty());
  EXPECT_EQ(model().selectedId, "");
  // The order is checked too: the selection is dropped before diagram.shown is sent.
  // history.changed is recorded as well, so its absence shows that the switch leaves the history
  // alone.
  EXPECT_EQ(events.names(), (Ids{"selection.changed", "diagram.shown"}));
  // No undo step and the same content: the document is still as saved.
  EXPECT_TRUE(editor().history().empty());
  EXPECT_EQ(editor().historyState(), state);
  EXPECT_EQ(editor().saveXML().xml, saved);

  ASSERT_TRUE(editor().showDiagram("P_main"));
  // The main diagram is held as an empty string, not as P_main, so code that compares viewedPlane
  // with a plane id must allow for that.
  EXPECT_EQ(model().viewedPlane, "");
  EXPECT_EQ(drawnIds(editor()), kMainIds);
  EXPECT_EQ(editor().historyState(), state);

  // An unknown id is refused, and so is the empty string, although viewedPlane uses it for the
  // main diagram. A refused call leaves the drawing as it was.
  EXPECT_FALSE(editor().showDiagram("No_such_plane"));
  EXPECT_FALSE(editor().showDiagram(""));
  EXPECT_EQ(drawnIds(editor()), kMainIds);
}

TEST_F(DiagramSwitch, ShapesMadeOnAnotherDiagramAreDrawnAndSavedThere) {
  ASSERT_TRUE(editor().showDiagram("P_called"));
  ShapeDescriptor task;
  task.type = "task";
  const ElementRecord* made = editor().modeling().createShape(task, Point{900, 400});
  ASSERT_NE(made, nullptr);
  const std::string taskId = made->id;
  EXPECT_EQ(made->planeId, "P_called");
  EXPECT_EQ(made->containerId, "Called_process");
  const FlowRecord* flow = editor().modeling().connect("Called_sub", taskId);
  ASSERT_NE(flow, nullptr);
  const std::string flowId = flow->id;
  EXPECT_EQ(PlaneLookup(model()).planeOf(*flow), "P_called");
  EXPECT_EQ(drawnIds(editor()), sorted({"Called_flow", "Called_sub", "Called_task", taskId, flowId}));

  // Back on the main diagram, a new shape is the main diagram's.
  ASSERT_TRUE(editor().showDiagram("P_main"));
  const ElementRecord* onMain = editor().modeling().createShape(task, Point{600, 100});
  ASSERT_NE(onMain, nullptr);
  const std::string mainTaskId = onMain->id;
  // An empty planeId stands for the main diagram, as in viewedPlane. After saving and reading
  // back, PlaneLookup gives P_main for the same task.
  EXPECT_EQ(onMain->planeId, "");

  const std::string written = editor().saveXML().xml;
  const Ids blocks = diagramBlocks(written);
  ASSERT_EQ(blocks.size(), 3u) << written;
  struct Drawn {
    std::string id;
    int block;
  };
  for (const Drawn& d : {Drawn{"Called_task", 0}, Drawn{"Called_sub", 0}, Drawn{"Called_flow", 0},
                         Drawn{taskId, 0}, Drawn{flowId, 0}, Drawn{"Start", 1}, Drawn{"Call", 1},
                         Drawn{"Main_flow2", 1}, Drawn{mainTaskId, 1}, Drawn{"Sub_task", 2}}) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(blockDrawing(blocks, d.id), d.block);
  }
  // The new task stands in the process its diagram draws.
  const std::size_t called = written.find("<bpmn:process id=\"Called_process\"");
  const std::size_t element = written.find("<bpmn:task id=\"" + taskId + "\"");
  // Must come before the comparison: find returns npos when the task is missing, and npos, the
  // largest size, would pass the greater-than check.
  ASSERT_NE(element, std::string::npos);
  EXPECT_GT(element, called);
  // Looks for the first process end after Called_process begins. The inner Called_sub closes with
  // a subProcess tag, which does not match, so the range covers the whole process.
  EXPECT_LT(element, written.find("</bpmn:process>", called));

  const DiagramModel again = readBpmn(written);
  const PlaneLookup planes(again);
  EXPECT_EQ(planes.mainPlane(), "P_main");
  EXPECT_EQ(planes.planeOf(*again.element(taskId)), "P_called");
  EXPECT_EQ(planes.planeOf(*again.element(mainTaskId)), "P_main");
  EXPECT_EQ(planes.planeOf(*again.flow(flowId)), "P_called");
}

TEST_F(DiagramSwitch, DrillingDownWorksInsideEachDiagram) {
  // Into a collapsed subprocess of the viewed diagram, and back to that diagram.
  ASSERT_TRUE(editor().showDiagram("P_called"));
  ASSERT_TRUE(editor().drillDownSubprocess("Called_sub"));
  EXPECT_EQ(drawnIds(editor()), Ids{"Sub_task"});
  // A drilled-into subprocess marks the diagram that draws its inside, so the star moves to P_sub
  // and returns to P_called after drillUp.
  EXPECT_EQ(listed(editor()), (Ids{"P_called", "P_main", "P_sub*"}));
  editor().drillUp();
  EXPECT_EQ(model().viewedPlane, "P_called");
  EXPECT_EQ(drawnIds(editor()), kCalledIds);
  EXPECT_EQ(listed(editor()), (Ids{"P_called*", "P_main", "P_sub"}));

  // Choosing the inside of a subprocess drills into it from the diagram its shape stands on.
  ASSERT_TRUE(editor().showDiagram("P_main"));
  ASSERT_TRUE(editor().showDiagram("P_sub"));
  EXPECT_EQ(model().drilldownParent, "Called_sub");
  EXPECT_EQ(model().viewedPlane, "P_called");
  EXPECT_EQ(drawnIds(editor()), Ids{"Sub_task"});
  editor().drillUp();
  EXPECT_EQ(drawnIds(editor()), kCalledIds);

  // Drilled into the call activity, the called process's diagram is the one shown; choosing
  // the main diagram leaves the drilled view.
  ASSERT_TRUE(editor().showDiagram("P_main"));
  ASSERT_TRUE(editor().drillDownSubprocess("Call"));
  // The star tells which diagram is on screen, not how it was reached: drilling into Call marks
  // P_called just as choosing it would.
  EXPECT_EQ(listed(editor()), (Ids{"P_called*", "P_main", "P_sub"}));
  ASSERT_TRUE(editor().showDiagram("P_main"));
  EXPECT_EQ(model().drilldownParent, "");
  EXPECT_EQ(drawnIds(editor()), kMainIds);
  EXPECT_TRUE(editor().history().empty());
}

TEST_F(DiagramSwitch, UndoAndRedoShowTheDiagramOfTheStep) {
  ASSERT_TRUE(editor().showDiagram("P_called"));
  ASSERT_TRUE(editor().modeling().updateProperties("Called_task", {.name = "Read twice"}));
  ASSERT_TRUE(editor().showDiagram("P_main"));
  const std::uint64_t edited = editor().historyState();

  ASSERT_TRUE(editor().undo());
  EXPECT_EQ(model().element("Called_task")->name, "Read");
  // The undo happens while P_main is in view, but brings back P_called, where the edit was made,
  // so the undone change is on screen.
  EXPECT_EQ(model().viewedPlane, "P_called");
  EXPECT_EQ(drawnIds(editor()), kCalledIds);
  EXPECT_EQ(listed(editor()), (Ids{"P_called*", "P_main", "P_sub"}));

  ASSERT_TRUE(editor().redo());
  EXPECT_EQ(model().element("Called_task")->name, "Read twice");
  // Redo returns to the view held when undo was called, here the main diagram, rather than to the
  // one the edit was made on.
  EXPECT_EQ(model().viewedPlane, "");
  EXPECT_EQ(drawnIds(editor()), kMainIds);
  EXPECT_EQ(editor().historyState(), edited);
}

TEST_F(DiagramSwitch, OpeningADocumentShowsItsMainDiagram) {
  ASSERT_TRUE(editor().showDiagram("P_called"));
  editor().importXML(kCalledFirst);
  EXPECT_EQ(model().viewedPlane, "");
  EXPECT_EQ(drawnIds(editor()), kMainIds);

  auto handed = std::make_unique<DiagramModel>(readBpmn(kCalledFirst));
  // A view already set in the model handed over is not kept either: the import starts at the main
  // diagram. The model goes to the editor by move, so the checks read it through the editor and
  // not through handed.
  handed->viewedPlane = "P_called";
  editor().importModel(std::move(handed));
  EXPECT_EQ(model().viewedPlane, "");
  EXPECT_EQ(drawnIds(editor()), kMainIds);
  EXPECT_EQ(listed(editor()), (Ids{"P_called", "P_main*", "P_sub"}));
}

TEST(DiagramChoices, ADocumentWithoutDiagramsOfItsOwnListsNone) {
  EditorFixture f;
  EXPECT_TRUE(f.editor->diagrams().empty());
  f.editor->importModel(testing::smallProcess());
  EXPECT_TRUE(f.editor->diagrams().empty());
  EXPECT_FALSE(f.editor->showDiagram("BPMNPlane_Varno"));
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DiagramChoices, EveryDiagramOfTheSharedFilesCanBeShownAndSavingStaysTheSame) {
  const std::filesystem::path folder = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures/miwg/reference";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "shared fixtures not found at " << folder;
  struct Case {
    const char* file;
    Ids labels;
  };
  const Case cases[] = {
      {"C.4.0.bpmn", {"Onboarding employee", "IT", "Payroll", "Facilities"}},
      {"C.5.0.bpmn", {"Create New Customer", "Check for connected clients"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EditorFixture f;
    f.editor->importXML(readText(folder / c.file));
    const std::string saved = f.editor->saveXML().xml;
    const std::vector<DiagramChoice> choices = f.editor->diagrams();
    Ids labels;
    for (const DiagramChoice& choice : choices) labels.push_back(choice.label);
    EXPECT_EQ(labels, c.labels);
    ASSERT_FALSE(choices.empty());
    EXPECT_TRUE(choices.front().shown) << "opens on the first diagram, the collaboration's";
    for (const DiagramChoice& choice : choices) {
      SCOPED_TRACE(choice.label);
      ASSERT_TRUE(f.editor->showDiagram(choice.planeId));
      const PlaneLookup planes(*f.editor->model());
      const std::vector<const ElementRecord*> shown = f.editor->visibleElements();
      EXPECT_FALSE(shown.empty());
      for (const ElementRecord* e : shown) EXPECT_EQ(planes.planeOf(*e), choice.planeId) << e->id;
      const Ids drawn = drawnIds(*f.editor);
      const Ids inView = shownIds(*f.editor);
      EXPECT_FALSE(drawn.empty());
      // includes needs both ranges sorted, which drawnIds and shownIds ensure. The check runs one
      // way: a record in view may lack a node in the scene, but a drawn node must belong to the
      // view.
      EXPECT_TRUE(std::includes(inView.begin(), inView.end(), drawn.begin(), drawn.end()));
      EXPECT_EQ(f.editor->saveXML().xml, saved);
    }
    EXPECT_TRUE(f.editor->history().empty());
  }
}

}  // namespace
}  // namespace varno
