#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "editor/model/import_checks.h"
#include "editor/core/bpmn_editor.h"
#include "editor/core/export_name.h"
#include "editor/core/modeling.h"
#include "editor/core/varno_bpmn.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::EventRecorder;
using ::testing::HasSubstr;
using testing::kEditorEvents;

constexpr std::string_view kSmallDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC"
    xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Definitions_1" targetNamespace="http://example.com/bpmn">
  <bpmn:process id="Process_1">
    <bpmn:startEvent id="Start_1" name="Bắt đầu" />
    <bpmn:task id="Task_1" name="Duyệt hồ sơ" />
    <bpmn:endEvent id="End_1" />
    <bpmn:sequenceFlow id="Flow_1" sourceRef="Start_1" targetRef="Task_1" />
    <bpmn:sequenceFlow id="Flow_2" sourceRef="Task_1" targetRef="End_1" />
  </bpmn:process>
  <bpmndi:BPMNDiagram id="Diagram_1">
    <bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
      <bpmndi:BPMNShape id="Start_1_di" bpmnElement="Start_1"><dc:Bounds x="100" y="100" width="36" height="36" /></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Task_1_di" bpmnElement="Task_1"><dc:Bounds x="200" y="78" width="100" height="80" /></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="End_1_di" bpmnElement="End_1"><dc:Bounds x="400" y="100" width="36" height="36" /></bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

// ---- construction

TEST(EditorConstruction, RefusesAMissingOrUnknownContainer) {
  struct Case {
    const char* reason;
    EditorOptions options;
    std::string message;
  };
  EditorOptions none;
  EditorOptions nullArea;
  nullArea.container = static_cast<HostArea*>(nullptr);
  EditorOptions unknown;
  unknown.container = std::string("#canvas");
  unknown.findContainer = [](std::string_view) -> HostArea* { return nullptr; };
  EditorOptions noLookup;
  noLookup.container = std::string("#editor");
  const Case cases[] = {
      {"no container option", none, "Varno BPMN requires a container."},
      {"a null host area", nullArea, "Varno BPMN requires a container."},
      {"a selector that finds nothing", unknown, "Container not found: #canvas"},
      {"a selector without a lookup", noLookup, "Container not found: #editor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    try {
      Modeler editor(c.options);
      ADD_FAILURE() << "an editor was made";
    } catch (const EditorError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(EditorConstruction, TakesOverTheHostAreaFoundBySelectorAndLetsGoOnDestroy) {
  HostArea area;
  area.childCount = 3;
  EditorOptions options;
  options.container = std::string("#canvas");
  options.findContainer = [&](std::string_view selector) { return selector == "#canvas" ? &area : nullptr; };
  Modeler editor(options);
  EXPECT_EQ(&editor.container(), &area);
  EXPECT_TRUE(area.hasClass("varno-bpmn-host"));
  EXPECT_EQ(area.childCount, 0u);
  EXPECT_EQ(editor.surface(), nullptr);  // nothing drawn before an import

  editor.importModel(testing::smallProcess());
  ASSERT_NE(editor.surface(), nullptr);
  EXPECT_EQ(area.childCount, 1u);

  editor.destroy();
  EXPECT_FALSE(area.hasClass("varno-bpmn-host"));
  EXPECT_EQ(area.childCount, 0u);
  EXPECT_EQ(editor.surface(), nullptr);
}

TEST(EditorConstruction, ModeFollowsTheVariant) {
  struct Case {
    const char* reason;
    std::optional<std::string> mode;
    std::string variant;
    std::string expected;
  };
  const Case cases[] = {
      {"viewer default", std::nullopt, "Viewer", "view"},
      {"viewer asked to edit", "edit", "Viewer", "edit"},
      {"navigated viewer asked to edit", "edit", "NavigatedViewer", "edit"},
      {"navigated viewer default", std::nullopt, "NavigatedViewer", "view"},
      {"modeler asked to view", "view", "Modeler", "edit"},
      {"modeler default", std::nullopt, "Modeler", "edit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    HostArea area;
    EditorOptions options;
    options.container = &area;
    options.mode = c.mode;
    std::unique_ptr<BpmnEditor> editor;
    if (c.variant == "Viewer") editor = std::make_unique<VarnoBpmn::Viewer>(options);
    if (c.variant == "NavigatedViewer") editor = std::make_unique<VarnoBpmn::NavigatedViewer>(options);
    if (c.variant == "Modeler") editor = std::make_unique<VarnoBpmn::Modeler>(options);
    EXPECT_EQ(editor->mode(), c.expected);
  }
}

TEST(EditorConstruction, FieldsStartAtTheirInitialValues) {
  EditorFixture f;
  BpmnEditor& editor = *f.editor;
  EXPECT_EQ(editor.getActiveTool(), "select");
  EXPECT_EQ(editor.scale(), 1);
  EXPECT_EQ(editor.viewBox(), (Bounds{0, 0, 1200, 800}));
  EXPECT_EQ(editor.model(), nullptr);
  EXPECT_EQ(editor.exportFilename(), "varno-bpmn");
  EXPECT_EQ(editor.logoSrc(), kDefaultLogoSrc);
  EXPECT_TRUE(editor.history().empty());
  EXPECT_TRUE(editor.redoStack().empty());
  EXPECT_FALSE(editor.historyLocked());

  HostArea area;
  EditorOptions options;
  options.container = &area;
  options.exportFilename = "  Quy trình: duyệt?.PNG ";
  options.logoSrc = "logo.svg";
  Viewer named(options);
  EXPECT_EQ(named.exportFilename(), "Quy trình- duyệt-");
  EXPECT_EQ(named.logoSrc(), "logo.svg");
}

TEST(VarnoBpmnNamespace, PublishesVersionAndTheFeatureList) {
  EXPECT_EQ(VarnoBpmn::version, "0.1.0-beta.1");
  const auto& features = VarnoBpmn::supportedFeatures;
  EXPECT_EQ(features.size(), 130u);
  EXPECT_EQ(features.front(), "view");
  EXPECT_EQ(features[1], "edit");
  EXPECT_EQ(features[64], "undo-redo");
  EXPECT_EQ(features.back(), "bpmn-2.0-di");
  EXPECT_EQ(std::set<std::string_view>(features.begin(), features.end()).size(), 130u);
}

TEST(ExportName, CleansTheUsersText) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  const std::string longName(130, 'a');
  std::string longVietnamese;
  for (int i = 0; i < 119; ++i) longVietnamese += "x";
  longVietnamese += "\xF0\x9F\x98\x80";  // a character of two UTF-16 units at positions 120 and 121
  const Case cases[] = {
      {"", "varno-bpmn"},
      {"   ", "varno-bpmn"},
      {"diagram.svg", "diagram"},
      {"diagram.SVG.png", "diagram.SVG"},
      {"a<b>c:d\"e/f\\g|h?i*j", "a-b-c-d-e-f-g-h-i-j"},
      {"tab\there", "tab-here"},
      {"name. . .", "name"},
      {"..", "varno-bpmn"},
      {"\xC2\xA0Sơ đồ\xC2\xA0", "Sơ đồ"},
      {"\xEF\xBB\xBF\xE3\x80\x80plan\xE2\x80\xA9.", "plan"},
      {"\xC2\x85name\xC2\x85", "\xC2\x85name\xC2\x85"},
      {longName, std::string(120, 'a')},
      {longVietnamese, std::string(119, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(sanitizeExportName(c.text), c.expected);
  }
}

// ---- services

TEST(EditorServices, GetAnswersTheFiveServicesAndNothingElse) {
  EditorFixture f;
  BpmnEditor& editor = *f.editor;
  EXPECT_EQ(std::get<EventBus*>(editor.get("eventBus")), &editor.eventBus());
  EXPECT_EQ(std::get<ElementRegistry*>(editor.get("elementRegistry")), &editor.elementRegistry());
  EXPECT_EQ(std::get<Canvas*>(editor.get("canvas")), &editor.canvas());
  EXPECT_EQ(std::get<Modeling*>(editor.get("modeling")), &editor.modeling());
  EXPECT_EQ(std::get<BpmnEditor*>(editor.get("varnoBpmn")), &editor);
  for (std::string_view name : {"", "EventBus", "modeling ", "history", "bpmnjs", "commandStack"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(editor.get(name)));
  }
}

TEST(EditorServices, RegistryListsElementsButDeclarationsThenFlows) {
  EditorFixture f;
  ElementRegistry& registry = f.editor->elementRegistry();
  EXPECT_FALSE(registry.get("task_1"));
  EXPECT_TRUE(registry.getAll().empty());

  auto model = testing::smallProcess();
  ElementDescriptor declaration;
  declaration.type = "dataObject";
  createElementRecord(*model, declaration).isDeclaration = true;
  f.editor->importModel(std::move(model));

  EXPECT_EQ(registry.get("task_1").element, f.editor->model()->element("task_1"));
  EXPECT_EQ(registry.get("Flow_1").flow, f.editor->model()->flow("Flow_1"));
  EXPECT_FALSE(registry.get("missing"));
  std::vector<std::string> ids;
  for (const RegistryEntry& entry : registry.getAll()) ids.push_back(entry.id());
  EXPECT_THAT(ids, ElementsAre("startEvent_1", "task_1", "endEvent_1", "Flow_1", "Flow_2"));
  const auto flows = registry.filter([](const RegistryEntry& e) { return e.flow != nullptr; });
  EXPECT_EQ(flows.size(), 2u);
}

// ---- documents

TEST(EditorImport, ImportModelWithoutAModelWarnsAndKeepsTheDocument) {
  EditorFixture f;
  f.editor->importModel(testing::smallProcess());
  const DiagramModel* before = f.editor->model();
  EventRecorder events(f.editor->eventBus(), kEditorEvents);
  const ImportResult result = f.editor->importModel(nullptr);
  EXPECT_THAT(result.warnings, ElementsAre("No model supplied."));
  EXPECT_EQ(f.editor->model(), before);
  EXPECT_TRUE(events.entries.empty());
}

TEST(EditorImport, ImportXmlResetsHistoryFitsAndReportsWarnings) {
  EditorFixture f;
  f.editor->importModel(testing::smallProcess());
  f.editor->captureHistory("edit");
  f.editor->canvas().zoom(2.5);
  EventRecorder events(f.editor->eventBus(), kEditorEvents);

  const ImportResult result = f.editor->importXML(kSmallDocument);
  ASSERT_NE(f.editor->model(), nullptr);
  EXPECT_NE(f.editor->model()->element("Task_1"), nullptr);
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_EQ(f.editor->scale(), 1);
  // Content spans (100, 78) to (436, 160); the process has no shape and does not count.
  EXPECT_EQ(f.editor->viewBox(), (Bounds{30, 8, 476, 240}));
  ASSERT_THAT(events.names(), ElementsAre("history.changed", "import.done"));
  EXPECT_THAT(events.entries[0].payload.names(), ElementsAre("canUndo", "canRedo"));
  const EventPayload& done = events.entries[1].payload;
  EXPECT_THAT(done.names(), ElementsAre("warnings", "model"));
  EXPECT_EQ(*done.get<std::vector<std::string>>("warnings"), result.warnings);
  EXPECT_EQ(*done.get<const DiagramModel*>("model"), f.editor->model());
}

TEST(EditorImport, ARejectedTextKeepsDocumentAndHistory) {
  EditorFixture f;
  f.editor->importXML(kSmallDocument);
  f.editor->captureHistory("edit");
  const DiagramModel* before = f.editor->model();
  try {
    f.editor->importXML("");
    ADD_FAILURE() << "the empty text was imported";
  } catch (const ImportError& e) {
    EXPECT_EQ(e.what(), kMissingXmlMessage);
  }
  EXPECT_EQ(f.editor->model(), before);
  EXPECT_EQ(f.editor->history().size(), 1u);
}

TEST(EditorImport, SaveXmlWritesTheDocumentOrNothingWithoutOne) {
  EditorFixture f;
  EXPECT_EQ(f.editor->saveXML().xml, "");
  f.editor->importXML(kSmallDocument);
  const std::string xml = f.editor->saveXML().xml;
  EXPECT_THAT(xml, HasSubstr("id=\"Task_1\""));
  EXPECT_THAT(xml, HasSubstr("Duyệt hồ sơ"));
  EXPECT_EQ(f.editor->saveXML().xml, xml);
}

TEST(EditorImport, ImportsEveryReferenceFixtureAndSavesIt) {
  const std::filesystem::path folder =
      std::filesystem::path(VARNO_SHARED_DIR) / "fixtures" / "miwg" / "reference";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "shared fixtures not found at " << folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".bpmn") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EditorFixture f;
    f.editor->importXML(text.str());
    EXPECT_FALSE(f.editor->saveXML().xml.empty());
    EXPECT_GE(f.editor->viewBox().width, 320);
  }
}

// ---- tools

TEST(EditorTools, SetActiveToolNormalisesTheName) {
  struct Case {
    std::string_view requested;
    std::string tool;
    std::optional<std::string> popover;
    bool fires;
  };
  const Case cases[] = {
      {"hand", "hand", std::nullopt, true},     {"add", "create", std::nullopt, true},
      {"pencil", "select", std::nullopt, true}, {"style", "lasso", "style", false},
      {"export", "lasso", "export", false},     {"connect", "connect", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.requested));
    EditorFixture f;
    f.editor->setActiveTool("lasso");
    EventRecorder events(f.editor->eventBus(), {"tool.changed"});
    EXPECT_EQ(f.editor->setActiveTool(c.requested), c.tool);
    EXPECT_EQ(f.editor->getActiveTool(), c.tool);
    EXPECT_EQ(f.editor->commandPopover(), c.popover);
    EXPECT_EQ(events.entries.size(), c.fires ? 1u : 0u);
  }
}

TEST(EditorTools, CreateToolKeepsTheDescriptorAndItsPaletteAction) {
  EditorFixture f;
  EventRecorder events(f.editor->eventBus(), {"tool.changed"});
  ToolOptions options;
  options.descriptor = CreateToolDescriptor{};
  options.descriptor->type = "userTask";
  options.descriptor->name = "Review";
  f.editor->setActiveTool("create", options);
  ASSERT_TRUE(f.editor->createToolDescriptor());
  EXPECT_EQ(f.editor->createToolDescriptor()->name, "Review");
  EXPECT_EQ(f.editor->createToolAction(), "create-task");
  ASSERT_EQ(events.entries.size(), 1u);
  EXPECT_THAT(events.entries[0].payload.names(), ElementsAre("tool", "options"));
  EXPECT_EQ(*events.entries[0].payload.get<std::string>("tool"), "create");

  options.descriptor->type = "intermediateCatchEvent";
  options.descriptor->action = "create-gateway";  // a palette button wins over the type
  f.editor->setActiveTool("create", options);
  EXPECT_EQ(f.editor->createToolAction(), "create-gateway");

  f.editor->setGlobalConnectSourceId("task_1");
  f.editor->setActiveTool("select");
  EXPECT_FALSE(f.editor->createToolDescriptor());
  EXPECT_EQ(f.editor->createToolAction(), "");
  EXPECT_EQ(f.editor->globalConnectSourceId(), "");
}

// ---- selection

class EditorSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    auto model = testing::smallProcess();
    testing::addElement(*model, "task", {600, 300, 100, 80});  // task_2
    f.editor->importModel(std::move(model));
  }
  const DiagramModel& model() const { return *f.editor->model(); }
  EditorFixture f;
};

TEST_F(EditorSelection, SelectAndAdditiveSelect) {
  EventRecorder events(f.editor->eventBus(), kEditorEvents);
  f.editor->select("task_1");
  EXPECT_EQ(model().selectedId, "task_1");
  EXPECT_THAT(model().selectedIds, ElementsAre("task_1"));
  f.editor->select("task_2", {.additive = true});
  EXPECT_THAT(model().selectedIds, ElementsAre("task_1", "task_2"));
  EXPECT_EQ(model().selectedId, "task_2");
  f.editor->select("task_2", {.additive = true});  // toggles off
  EXPECT_THAT(model().selectedIds, ElementsAre("task_1"));
  EXPECT_EQ(model().selectedId, "task_1");
  f.editor->select("Flow_1", {.additive = true});  // a flow is selected alone
  EXPECT_EQ(model().selectedId, "Flow_1");
  EXPECT_TRUE(model().selectedIds.empty());
  EXPECT_TRUE(f.editor->isSelected("Flow_1"));
  EXPECT_FALSE(f.editor->isSelected("task_1"));

  ASSERT_EQ(events.names(), std::vector<std::string>(4, "element.click"));
  const EventPayload& last = events.entries.back().payload;
  EXPECT_THAT(last.names(), ElementsAre("element", "selectedIds"));
  EXPECT_EQ(*last.get<const FlowRecord*>("element"), model().flow("Flow_1"));
  EXPECT_EQ(*events.entries[0].payload.get<const ElementRecord*>("element"), model().element("task_1"));
}

TEST_F(EditorSelection, SetSelectionKeepsElementsOnceAndClearSelectionEmptiesBoth) {
  EventRecorder events(f.editor->eventBus(), {"selection.changed"});
  f.editor->setReplaceMenuState(ReplaceMenuState{"task_1", {"userTask"}});
  f.editor->setSelection({"task_2", "Flow_1", "missing", "task_1", "task_2"});
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_THAT(model().selectedIds, ElementsAre("task_2", "task_1"));
  EXPECT_EQ(model().selectedId, "task_1");
  EXPECT_THAT(f.editor->selectedObjectIds(), ElementsAre("task_2", "task_1"));
  const auto context = f.editor->multiSelectionContext();
  ASSERT_TRUE(context);
  EXPECT_EQ(context->id, "__multi-selection__");
  EXPECT_EQ(context->bounds, (Bounds{200, 80, 500, 300}));
  EXPECT_THAT(context->ids, ElementsAre("task_2", "task_1"));

  f.editor->clearSelection();
  EXPECT_EQ(model().selectedId, "");
  EXPECT_TRUE(model().selectedIds.empty());
  EXPECT_FALSE(f.editor->multiSelectionContext());
  ASSERT_EQ(events.entries.size(), 2u);
  EXPECT_THAT(*events.entries[0].payload.get<std::vector<std::string>>("ids"),
              ElementsAre("task_2", "task_1"));
  EXPECT_TRUE(events.entries[1].payload.get<std::vector<std::string>>("ids")->empty());
}

TEST_F(EditorSelection, SelectedObjectIdsFallsBackToThePrimarySelection) {
  f.editor->select("Flow_2");
  EXPECT_THAT(f.editor->selectedObjectIds(), ElementsAre("Flow_2"));
  f.editor->model()->selectedId = "gone";
  EXPECT_TRUE(f.editor->selectedObjectIds().empty());
  f.editor->select("task_1");
  EXPECT_FALSE(f.editor->multiSelectionContext());  // one element is no multi-selection
}

TEST(EditorSelectionWithoutModel, DoesNothingAndFiresNothing) {
  EditorFixture f;
  EventRecorder events(f.editor->eventBus(), kEditorEvents);
  f.editor->select("task_1");
  f.editor->setSelection({"task_1"});
  f.editor->clearSelection();
  f.editor->rerender("shape.added", {});
  EXPECT_TRUE(f.editor->removeSelectedObjects().empty());
  EXPECT_FALSE(f.editor->captureHistory());
  EXPECT_FALSE(f.editor->undo());
  EXPECT_FALSE(f.editor->redo());
  EXPECT_TRUE(events.entries.empty());
}

// ---- removal

TEST_F(EditorSelection, RemovingTheSelectionIsOneUndoStepAndIdsAreNotReused) {
  f.editor->setSelection({"task_2", "task_1"});
  EventRecorder events(f.editor->eventBus(), kEditorEvents);
  const std::vector<std::string> removed = f.editor->removeSelectedObjects();
  EXPECT_THAT(removed, ElementsAre("task_2", "task_1"));
  EXPECT_EQ(model().element("task_1"), nullptr);
  EXPECT_EQ(model().flow("Flow_1"), nullptr);  // went with its task
  EXPECT_TRUE(model().selectedIds.empty());
  ASSERT_THAT(events.names(), ElementsAre("history.changed", "selection.deleted"));
  EXPECT_EQ(*events.entries[0].payload.get<std::string>("reason"), "selection.delete");
  EXPECT_THAT(*events.entries[1].payload.get<std::vector<std::string>>("ids"),
              ElementsAre("task_2", "task_1"));
  EXPECT_EQ(f.editor->history().size(), 1u);

  // New tasks never take the ids of removed ones.
  ShapeDescriptor task;
  task.type = "task";
  EXPECT_EQ(f.editor->modeling().createShape(task, Point{100, 300})->id, "task_3");
  EXPECT_EQ(f.editor->modeling().createShape(task, Point{300, 300})->id, "task_4");
  EXPECT_TRUE(f.editor->undo());
  EXPECT_TRUE(f.editor->undo());
  EXPECT_TRUE(f.editor->undo());
  EXPECT_NE(f.editor->model()->element("task_1"), nullptr);
}

TEST_F(EditorSelection, RemovalPassesOverWhatAnEarlierRemovalTookAndHonoursItsOptions) {
  EventRecorder events(f.editor->eventBus(), {"history.changed", "selection.cut", "selection.deleted"});
  const auto removed =
      f.editor->removeSelectedObjects(std::vector<std::string>{"task_1", "Flow_1", "nothing", "Flow_2"},
                                      {.capture = false, .eventName = "selection.cut"});
  EXPECT_THAT(removed, ElementsAre("task_1"));
  EXPECT_TRUE(f.editor->history().empty());
  ASSERT_THAT(events.names(), ElementsAre("selection.cut"));

  f.editor->removeSelectedObjects(std::vector<std::string>{"task_2"}, {.reason = "selection.cut"});
  EXPECT_EQ(*events.entries[1].payload.get<std::string>("reason"), "selection.cut");
}

// ---- the whole editor without a window

TEST(EditorHeadless, ModelingStepsUndoBackToTheImportedTextAndRedoForward) {
  EditorFixture f;
  BpmnEditor& editor = *f.editor;
  editor.importXML(kSmallDocument);
  const std::string imported = editor.saveXML().xml;
  Modeling& modeling = editor.modeling();

  ShapeDescriptor gateway;
  gateway.type = "exclusiveGateway";
  ASSERT_TRUE(modeling.appendShape("Task_1", gateway));
  ShapeDescriptor note;
  note.type = "textAnnotation";
  ASSERT_NE(modeling.createShape(note, Point{200, 300}), nullptr);
  ASSERT_NE(modeling.connect("Start_1", "End_1"), nullptr);
  ElementProperties rename;
  rename.name = "Kiểm tra";
  ASSERT_NE(modeling.updateProperties("Task_1", rename), nullptr);
  ASSERT_TRUE(modeling.removeConnection("Flow_2"));
  ASSERT_TRUE(modeling.removeShape("Start_1"));
  const std::string edited = editor.saveXML().xml;
  const std::size_t steps = editor.history().size();
  ASSERT_EQ(steps, 6u);

  while (editor.undo()) {
  }
  EXPECT_EQ(editor.saveXML().xml, imported);
  EXPECT_EQ(editor.redoStack().size(), steps);
  while (editor.redo()) {
  }
  EXPECT_EQ(editor.saveXML().xml, edited);
  EXPECT_EQ(editor.history().size(), steps);
}

}  // namespace
}  // namespace varno

namespace varno {
namespace {

// One signal tells the drawing surface that what it shows may have changed, whatever changed it.
TEST(EditorChangeSignal, FollowsEveryChangeOfWhatIsShownAndStopsWhenRemoved) {
  testing::EditorFixture f;
  int calls = 0;
  const std::function<void()> remove = f.editor->onDrawingChanged([&calls] { ++calls; });
  const struct {
    const char* what;
    std::function<void(BpmnEditor&)> change;
  } changes[] = {
      {"an import", [](BpmnEditor& e) { e.importXML(std::string(kSmallDocument)); }},
      {"a selection", [](BpmnEditor& e) { e.select("Task_1"); }},
      {"a model change", [](BpmnEditor& e) { e.modeling().removeShape("End_1"); }},
      {"an undo", [](BpmnEditor& e) { e.undo(); }},
      {"a zoom", [](BpmnEditor& e) { e.zoomIn(); }},
      {"a tool", [](BpmnEditor& e) { e.setActiveTool("hand"); }},
      {"the export popover", [](BpmnEditor& e) { e.setActiveTool("export"); }},
      {"a drill-up", [](BpmnEditor& e) { e.drillUp(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const int before = calls;
    c.change(*f.editor);
    EXPECT_GT(calls, before);
  }
  remove();
  const int before = calls;
  f.editor->zoomOut();
  EXPECT_EQ(calls, before);
  // Removing again, even after the editor is gone, does nothing.
  const std::function<void()> late = f.editor->onDrawingChanged([] {});
  f.editor.reset();
  late();
  remove();
}

}  // namespace
}  // namespace varno
