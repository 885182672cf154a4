/*
 * Checks that history snapshots give back document content exactly, share storage for what did not
 * change, and drive undo and redo in the editor. Models are built by helpers, captured with
 * captureSnapshot(), edited directly, then captured again, compared or restored. The snapshot
 * tests cover restore(), which makes a new model, and restoreOver(), which rewrites an existing
 * one and needs a snapshot of what that model holds now. The later tests go through History and
 * then the editor, where a step is captured before the change it will undo. List edits made by
 * hand are followed by reindex(), so that lookups by id match the lists.
 */
#include "editor/history/history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

#include "editor/core/bpmn_editor.h"
#include "editor/model/ids.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::EventRecorder;

// A model of `count` tasks in a row joined by sequence flows.
std::unique_ptr<DiagramModel> chain(int count) {
  // The first task has nothing before it, so `count` tasks give count - 1 flows and chain(300)
  // ends at flows[298]. The tests below rely on ids running one ahead of positions: elements[19]
  // is task_20. A count of 0 gives a model with just its source text.
  auto model = std::make_unique<DiagramModel>();
  model->xml = "<definitions/>";
  std::string previous;
  for (int i = 0; i < count; ++i) {
    const std::string id = testing::addElement(*model, "task", {i * 150.0, 100, 100, 80});
    if (!previous.empty()) testing::addFlow(*model, previous, id);
    previous = id;
  }
  return model;
}

// Gives the model what a file written by another tool leaves for the editor to keep: attributes,
// children and namespaces of the definitions element, nested extension content with the text
// between its elements, an event definition's expression, a flow's condition, a label placed
// away from its shape, and records tied to the process and lane set they were read in.
void addKeptContent(DiagramModel& model) {
  // The model passed in has to hold startEvent_1, task_1 and at least two flows already, because
  // the records are looked up and flows[1] is indexed directly. The tests use
  // testing::smallProcess() for this.
  model.rootAttrs = {
      {"exporter", "Acme Studio"}, {"exporterVersion", "5.1"}, {"typeLanguage", "urn:acme:types"}};
  model.namespaces = {{"acme", "urn:acme:bpmn"}, {"xsi", "http://www.w3.org/2001/XMLSchema-instance"}};
  model.rootContent = {
      {"bpmn:message", {{"id", "Message_1"}, {"name", "Đơn hàng"}}, "", "\n  ", {}},
      {"bpmn:itemDefinition", {{"id", "Item_1"}, {"structureRef", "acme:Order"}}, "", "\n", {}},
  };

  ElementRecord& start = *model.element("startEvent_1");
  // The two definitions differ in shape: the timer carries nested content and the message carries
  // none. A later case moves the content from the first to the second, so the snapshot has to keep
  // which definition owns it.
  start.eventDefinitions = {
      {"timerEventDefinition",
       {{"id", "Timer_1"}},
       {{"bpmn:timeDuration", {{"xsi:type", "bpmn:tFormalExpression"}}, "PT5M", "\n", {}}}},
      {"messageEventDefinition", {{"messageRef", "Message_1"}}, {}}};
  start.labelOffset = Bounds{-7, 40, 50, 14};
  start.containerId = "Process_1";

  ElementRecord& task = *model.element("task_1");
  task.containerId = "Process_1";
  // Positions matter here, because the change cases index into this list: 0 is the documentation,
  // 1 the extension elements and 2 the deep nesting added below. In each fragment the third value
  // is the text inside the element and the fourth the tail that follows it, so whitespace is
  // content and has to come back character for character.
  task.extraContent = {
      {"bpmn:documentation", {}, "Check <order> & \"notes\"", "\n    ", {}},
      {"bpmn:extensionElements",
       {},
       "\n      ",
       "\n  ",
       {{"acme:properties",
         {},
         "\n        ",
         "\n    ",
         {{"acme:property", {{"name", "a"}, {"value", "1"}}, "", "\n        ", {}},
          {"acme:property",
           {{"name", "b"}},
           "giá trị",
           "\n      ",
           {{"acme:note", {}, "x", " after", {}}}}}}}},
  };
  // A nesting far deeper than any file has, with the text at its bottom.
  XmlFragment* deepest = &task.extraContent.emplace_back(XmlFragment{"acme:nest", {}, "", "", {}});
  // The count starts at 1 because the outermost fragment exists already, which makes 3000
  // fragments in all. The pointer to the deepest one stays valid while the chain grows, since each
  // children list receives a single entry and is not resized after that. A depth like this puts a
  // strain on code that handles fragments by recursion.
  for (int level = 1; level < 3000; ++level)
    deepest = &deepest->children.emplace_back(
        XmlFragment{"acme:nest", {{"level", std::to_string(level)}}, "", "\n", {}});
  deepest->text = "bottom";

  ElementRecord process;
  process.id = "Process_1";
  process.setType("process");
  process.laneSetId = "LaneSet_1";
  // The process is an ordinary element record, so its own kept content and lane set id travel
  // through the same element chunks as the tasks. The containerId values set in this helper refer
  // to it by id.
  process.extraContent = {{"bpmn:ioSpecification", {{"id", "Io_1"}}, "", "", {}}};
  model.appendElement(process);
  ElementRecord input;
  input.id = "DataInput_1";
  input.setType("dataInput");
  input.name = "Order";
  input.definedInContent = true;
  input.bounds = {60, 250, 36, 50};
  input.labelOffset = Bounds{0, 55, 36, 14};
  model.appendElement(input);

  FlowRecord& condition = model.flows[1];
  condition.containerId = "Process_1";
  condition.extraContent = {
      {"bpmn:conditionExpression", {{"xsi:type", "bpmn:tFormalExpression"}}, "${amount > 100}", "", {}}};
  FlowRecord association;
  association.id = "DataInputAssociation_1";
  association.type = "dataInputAssociation";
  association.sourceRef = "DataInput_1";
  association.targetRef = "task_1";
  association.ownerEndRef = "Io_Input_1";
  association.parentActivityRef = "task_1";
  association.containerId = "Process_1";
  association.waypoints = {{78, 250}, {250, 160}};
  model.appendFlow(association);
}

// True when both hold the same document content, kept content included.
bool sameContent(const DiagramModel& a, const DiagramModel& b) {
  // Leaves out selection, drill-down, meta record, used ids and the id indexes. A true result
  // therefore means the same diagram and kept content, not the same model; expectSameModel() adds
  // those other parts.
  return a.elements == b.elements && a.flows == b.flows && a.rootAttrs == b.rootAttrs &&
         a.rootContent == b.rootContent && a.namespaces == b.namespaces && a.xml == b.xml &&
         a.definitionsId == b.definitionsId && a.targetNamespace == b.targetNamespace;
}

// ---- snapshots

TEST(HistorySnapshot, EqualContentComparesEqualAndAnyChangeDoesNot) {
  // With 300 tasks the lists are long enough for a change in the middle, such as the one at
  // elements[150], to lie far from both ends.
  auto model = chain(300);
  const HistorySnapshot first = captureSnapshot(*model);
  EXPECT_EQ(captureSnapshot(*model), first);          // built apart, nothing shared
  EXPECT_EQ(captureSnapshot(*model, &first), first);  // built against it

  struct Case {
    const char* reason;
    std::function<void(DiagramModel&)> change;
  };
  const Case cases[] = {
      {"a moved element", [](DiagramModel& m) { m.elements[150].bounds.x += 0.5; }},
      {"a renamed flow", [](DiagramModel& m) { m.flows[299 - 1].name = "yes"; }},
      {"a removed element",
       [](DiagramModel& m) {
         // The list is edited directly, so reindex() has to follow before anything looks an
         // element up by id.
         m.elements.pop_back();
         m.reindex();
       }},
      {"a swapped order",
       [](DiagramModel& m) {
         // Both records keep their content and only trade places, so this case fails if the
         // comparison ignores order.
         std::swap(m.elements[3], m.elements[4]);
         m.reindex();
       }},
      {"the source text", [](DiagramModel& m) { m.xml += " "; }},
      {"the selection", [](DiagramModel& m) { m.selectedIds.push_back("task_1"); }},
      {"the drill-down", [](DiagramModel& m) { m.drilldownParent = "task_2"; }},
      {"the meta record", [](DiagramModel& m) { m.meta.source = "file.bpmn"; }},
      {"a used id", [](DiagramModel& m) { reserveId(m, "task_999"); }},
      {"a used id given up for another",
       [](DiagramModel& m) {
         // One id leaves and one comes in, so the set keeps its size. A comparison by count alone
         // would call the two models equal. The element task_1 itself stays, which shows that used
         // ids are kept apart from the records.
         m.usedIds.erase("task_1");
         reserveId(m, "task_999");
       }},
      {"the definitions id", [](DiagramModel& m) { m.definitionsId = "Definitions_2"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Each case starts from a fresh copy, so the changes do not add up and a failure points to the
    // one named in the trace.
    auto changed = std::make_unique<DiagramModel>(*model);
    c.change(*changed);
    // The difference has to show both ways: when the new snapshot may reuse parts of `first`, and
    // when it is built alone. The first would fail if a changed part were wrongly taken for
    // unchanged, the second if the content were compared incompletely.
    EXPECT_FALSE(captureSnapshot(*changed, &first) == first);
    EXPECT_FALSE(captureSnapshot(*changed) == first);
  }
}

TEST(HistorySnapshot, UnchangedPartsAndTheTextAreShared) {
  // The list has to be long enough for more than ten chunks per part. With one or two chunks, the
  // lower bounds on sharing further down would hold even if nothing were shared.
  auto model = chain(2000);
  const HistorySnapshot first = captureSnapshot(*model);
  ASSERT_GT(first.elements.chunkCount(), 10u);
  ASSERT_GT(first.flows.chunkCount(), 10u);
  ASSERT_GT(first.usedIds.chunkCount(), 10u);

  model->elements[1000].bounds.y += 10;  // one changed record
  ElementDescriptor extra;
  extra.type = "task";
  createElementRecord(*model, extra);            // one record appended
  // Removing flow 5 moves every later flow one place forward. If chunks were cut at fixed
  // positions, nearly all of them would differ from then on, and the check that all but one flow
  // chunk is shared would fail.
  model->flows.erase(model->flows.begin() + 5);  // one record removed near the start
  model->reindex();
  const HistorySnapshot second = captureSnapshot(*model, &first);

  EXPECT_EQ(second.xml, first.xml);  // the same text object
  // Only the chunks around the three changes are new.
  EXPECT_GE(second.elements.sharedChunksWith(first.elements), first.elements.chunkCount() - 2);
  // The allowance follows the number of edits: the flows had one removal and may lose one chunk,
  // while the elements had a change in the middle and an append at the end and may lose two.
  EXPECT_GE(second.flows.sharedChunksWith(first.flows), first.flows.chunkCount() - 1);
  EXPECT_GE(second.usedIds.sharedChunksWith(first.usedIds), first.usedIds.chunkCount() - 2);
  EXPECT_FALSE(second == first);

  // Restored and captured again against its snapshot, the model shares everything.
  const HistorySnapshot again = captureSnapshot(*second.restore(), &second);
  EXPECT_EQ(again, second);
  // Here the count has to be exact. Restoring and capturing again changes nothing, so a single
  // chunk that is not shared would mean the restored records were cut or encoded differently.
  EXPECT_EQ(again.elements.sharedChunksWith(second.elements), second.elements.chunkCount());
  EXPECT_EQ(again.flows.sharedChunksWith(second.flows), second.flows.chunkCount());
  EXPECT_EQ(again.usedIds.sharedChunksWith(second.usedIds), second.usedIds.chunkCount());
}

TEST(HistorySnapshot, KeepsEveryFieldOfEveryRecord) {
  DiagramModel model;
  ElementRecord element;
  // In UTF-8 this id takes 7 bytes for 6 characters, so a length counted in characters would cut
  // it short.
  element.id = "Task_Ω";
  element.setType("userTask");
  // The Vietnamese text asks to approve a file and says it is long enough to lie outside the small
  // string buffer. It makes the round trip cover text held on the heap as well as short text held
  // inside the string object.
  element.name = "Duyệt hồ sơ rất dài để chuỗi nằm ngoài bộ đệm nhỏ";
  element.attrs = {{"name", "x"}, {"varno:labelWidth", "40"}};
  element.incoming = {"Flow_1"};
  element.outgoing = {"Flow_2", "Flow_3"};
  element.laneRefs = {"Lane_1"};
  // The first definition has an attribute and the second has none, so a lost boundary between them
  // would move the attribute or misread the next field.
  element.eventDefinitions = {{"timerEventDefinition", {{"id", "T1"}}}, {"messageEventDefinition", {}}};
  element.subprocessChildren = {"a", "b"};
  element.colors = {"#fff", "#000", "#123456"};
  // A negative and fractional values show a sign or fraction being dropped. They are exact in
  // binary, so the comparison after restoring needs no tolerance.
  element.bounds = {1.5, -2.25, 100, 80};
  element.di = DiShape{"Task_di", "Task_Ω", {{"id", "Task_di"}}, true, 1, 2, 3, 4};
  element.labelWidth = 44;
  element.processRef = "Process_1";
  element.defaultFlowId = "Flow_2";
  element.linkUrl = "https://example.com";
  element.parentLaneId = "Lane_1";
  element.childLaneRefs = {"Lane_2"};
  element.parentPoolId = "Pool_1";
  element.laneId = "Lane_1";
  element.parentSubprocessId = "Sub_1";
  element.isDeclaration = true;
  element.planeId = "Plane_inside";
  model.appendElement(element);
  model.appendElement(ElementRecord{});  // every field at its default
  FlowRecord flow;
  flow.id = "Flow_2";
  flow.type = "messageFlow";
  flow.name = "yes";
  flow.attrs = {{"conditionExpression", "a > b"}};
  flow.sourceRef = "Task_Ω";
  flow.targetRef = "b";
  // The largest double does not fit a float and is altered by printing it with few digits, so this
  // waypoint demands that coordinates keep their full precision.
  flow.waypoints = {{0, 0}, {10.125, -3}, {std::numeric_limits<double>::max(), 7}};
  flow.labelBounds = Bounds{1, 2, 3, 4};
  flow.parentActivityRef = "Task_Ω";
  flow.planeId = "Plane_inside";
  model.appendFlow(flow);
  model.appendFlow(FlowRecord{});
  XmlFragment style{"bpmndi:BPMNLabelStyle", {{"id", "S1"}}, "", "", {}};
  // The planes are filled in opposite places: the first has a value in its second field and none
  // in its last two, the second the reverse. A value that slipped into a neighbouring field or
  // plane would break the comparison.
  model.planes = {{"Diagram_1", {{"name", "Chính"}}, "Plane_main", "Process_1", {}, {}},
                  {"Diagram_2", {}, "Plane_inside", "Sub_1", {{"ext:zoom", "2"}}, {style}}};

  // The snapshot is a temporary that is gone after this statement, so the restored model has to
  // stand on its own without leaning on the snapshot's storage.
  const auto restored = captureSnapshot(model).restore();
  // Planes are compared here directly because sameContent() does not look at them.
  EXPECT_EQ(restored->planes, model.planes);
  ASSERT_EQ(restored->elements.size(), 2u);
  ASSERT_EQ(restored->flows.size(), 2u);
  EXPECT_EQ(restored->elements[0], element);
  EXPECT_EQ(restored->elements[1], ElementRecord{});
  EXPECT_EQ(restored->flows[0], flow);
  EXPECT_EQ(restored->flows[1], FlowRecord{});
}

TEST(HistorySnapshot, RestoresAnEqualDocument) {
  auto model = chain(50);
  model->selectedId = "task_3";
  model->selectedIds = {"task_3"};
  model->drilldownParent = "task_7";
  model->meta.source = "a.bpmn";
  // No task in a chain of 50 has this id, so it cannot be worked out from the records. It comes
  // back only if the snapshot stores the used ids themselves, and without it a new element could
  // be given an id that was already taken.
  reserveId(*model, "task_777");
  // Set so that its absence after the restore means something; on a model without a decision the
  // check would pass in any case.
  model->lastConnectionDecision = ConnectionDecision{};
  const HistorySnapshot snapshot = captureSnapshot(*model);
  const std::unique_ptr<DiagramModel> restored = snapshot.restore();

  EXPECT_EQ(captureSnapshot(*restored), snapshot);
  // Compares addresses, not content: the lookup has to lead into the restored model's own list. An
  // index that was not rebuilt, or one shifted by a place, fails here.
  EXPECT_EQ(restored->element("task_20"), &restored->elements[19]);
  EXPECT_NE(restored->flow("Flow_4"), nullptr);
  EXPECT_TRUE(restored->usedIds.contains("task_777"));
  EXPECT_EQ(restored->usedIds, model->usedIds);
  EXPECT_FALSE(restored->lastConnectionDecision);  // decisions are not document content
  EXPECT_EQ(restored->xml, model->xml);
}

TEST(HistorySnapshot, KeepsContentOtherToolsWroteAndSeesEveryChangeInIt) {
  auto model = testing::smallProcess();
  addKeptContent(*model);
  const HistorySnapshot snapshot = captureSnapshot(*model);
  const auto restored = snapshot.restore();
  EXPECT_TRUE(sameContent(*restored, *model));
  EXPECT_EQ(captureSnapshot(*restored), snapshot);
  // Capturing against the earlier snapshot has to find the kept content unchanged as well, down to
  // the 3000 nested fragments. That is why the checks after it ask for the same root content
  // object and for every element chunk to be shared.
  const HistorySnapshot again = captureSnapshot(*restored, &snapshot);
  EXPECT_EQ(again, snapshot);
  EXPECT_EQ(again.rootContent, snapshot.rootContent);  // the same object
  EXPECT_EQ(again.elements.sharedChunksWith(snapshot.elements), snapshot.elements.chunkCount());

  const auto tail = [](DiagramModel& m) -> XmlFragment& {
    // Follows the content of task_1 from the extension elements to the properties element and then
    // to its second property, the one named "b". That fragment has text, a tail, an attribute and
    // a child, so three cases can change different parts of it.
    return m.element("task_1")->extraContent[1].children[0].children[1];
  };
  struct Case {
    const char* reason;
    std::function<void(DiagramModel&)> change;
  };
  const Case cases[] = {
      {"a tail deep inside an element's content", [&](DiagramModel& m) { tail(m).tail += " "; }},
      {"the text of a nested fragment", [&](DiagramModel& m) { tail(m).children[0].text = "y"; }},
      {"an attribute of a nested fragment", [&](DiagramModel& m) { tail(m).attrs.set("name", "c"); }},
      {"the order of kept fragments",
       [](DiagramModel& m) {
         std::swap(m.element("task_1")->extraContent[0], m.element("task_1")->extraContent[1]);
       }},
      {"the bottom of a deep nesting",
       [](DiagramModel& m) {
         // Goes down in a loop, 2999 steps from the outermost fragment to the innermost. The
         // change lies where a walk that stopped at some depth limit would miss it.
         XmlFragment* f = &m.element("task_1")->extraContent[2];
         while (!f->children.empty()) f = &f->children[0];
         f->text = "floor";
       }},
      {"an event definition's content",
       [](DiagramModel& m) { m.element("startEvent_1")->eventDefinitions[0].content[0].text = "PT6M"; }},
      {"an event definition's content moved to the next one",
       [](DiagramModel& m) {
         // The fragments stay the same in number and content, and only their owner changes. An
         // encoding that listed all content in one run without a count for each definition would
         // not show it.
         auto& definitions = m.element("startEvent_1")->eventDefinitions;
         definitions[1].content = std::move(definitions[0].content);
         // A vector that was moved from is not promised to be in a particular state, so it is
         // emptied explicitly.
         definitions[0].content.clear();
       }},
      {"a label offset", [](DiagramModel& m) { m.element("startEvent_1")->labelOffset->y = 41; }},
      {"a removed label offset", [](DiagramModel& m) { m.element("DataInput_1")->labelOffset.reset(); }},
      {"an element's process", [](DiagramModel& m) { m.element("task_1")->containerId = "Process_2"; }},
      {"a lane set", [](DiagramModel& m) { m.element("Process_1")->laneSetId.clear(); }},
      {"an element defined in content",
       [](DiagramModel& m) { m.element("DataInput_1")->definedInContent = false; }},
      {"a flow's owner end",
       [](DiagramModel& m) { m.flow("DataInputAssociation_1")->ownerEndRef = "Io_Input_2"; }},
      {"a flow's process", [](DiagramModel& m) { m.flow("DataInputAssociation_1")->containerId.clear(); }},
      {"a flow's condition", [](DiagramModel& m) { m.flows[1].extraContent[0].attrs.erase("xsi:type"); }},
      {"the root attributes", [](DiagramModel& m) { m.rootAttrs.set("exporterVersion", "5.2"); }},
      {"a root fragment", [](DiagramModel& m) { m.rootContent[1].tail.clear(); }},
      {"the root content removed", [](DiagramModel& m) { m.rootContent.clear(); }},
      {"a namespace", [](DiagramModel& m) { m.namespaces[0].uri = "urn:acme:bpmn:2"; }},
      {"the namespaces' order", [](DiagramModel& m) { std::swap(m.namespaces[0], m.namespaces[1]); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    auto changed = std::make_unique<DiagramModel>(*model);
    c.change(*changed);
    // Guards the case itself: a change that altered nothing, such as clearing a field that was
    // already empty, would make the checks below meaningless. It also ties these cases to the
    // values addKeptContent() sets.
    ASSERT_FALSE(sameContent(*changed, *model));
    const HistorySnapshot against = captureSnapshot(*changed, &snapshot);
    EXPECT_FALSE(against == snapshot);
    EXPECT_FALSE(captureSnapshot(*changed) == snapshot);
    // Being different is not enough. The snapshot taken against the old one mixes reused and new
    // parts, and has to restore exactly the changed model.
    EXPECT_TRUE(sameContent(*against.restore(), *changed));
  }
}

// ---- restoring over the model a snapshot was taken of

// The model holds what `expected` (a freshly restored model) holds: content, document fields,
// indexes and used ids, and no decisions.
void expectSameModel(const DiagramModel& model, const DiagramModel& expected) {
  // Takes a freshly restored model as the measure, so each test of restoring in place comes down
  // to one question: does rewriting an old model end where building a new one does?
  EXPECT_TRUE(sameContent(model, expected));
  EXPECT_EQ(model.id, expected.id);
  EXPECT_EQ(model.selectedId, expected.selectedId);
  EXPECT_EQ(model.selectedIds, expected.selectedIds);
  EXPECT_EQ(model.drilldownParent, expected.drilldownParent);
  EXPECT_EQ(model.meta, expected.meta);
  // The indexes are compared apart from the lists because a restore in place can bring back the
  // right records and still leave entries for ids or positions from before.
  EXPECT_EQ(model.elementsById, expected.elementsById);
  EXPECT_EQ(model.flowsById, expected.flowsById);
  EXPECT_EQ(model.usedIds, expected.usedIds);
  EXPECT_FALSE(model.lastConnectionDecision);
  EXPECT_FALSE(model.lastInsertDecision);
  EXPECT_FALSE(model.lastLaneSplitError);
}

// The stretches a restore reported, replaced in the list as it was by what now stands there,
// give the list as it is: every record outside them stayed as it was.
template <typename Record>
void expectSplicesExplain(const std::deque<Record>& was, const std::deque<Record>& now,
                          const std::vector<RecordSplice>& splices) {
  // Replays the splices on the old list. With was = A B C D, now = A X D and one splice at 1 with
  // oldCount 2 and newCount 1, A is copied, X is taken from `now`, reading goes on at old position
  // 3, and D follows. A record that changed outside the splices would be copied in its old form
  // and make the last comparison fail.
  std::deque<Record> rebuilt;
  std::size_t from = 0;
  for (const RecordSplice& s : splices) {
    // Splices have to be in ascending order and must not overlap, since `from` marks how much of
    // the old list has been used. A failed ASSERT leaves this helper only, and the test that
    // called it goes on.
    ASSERT_GE(s.at, from);
    ASSERT_LE(s.at + s.oldCount, was.size());
    rebuilt.insert(rebuilt.end(), was.begin() + static_cast<std::ptrdiff_t>(from),
                   was.begin() + static_cast<std::ptrdiff_t>(s.at));
    // A splice gives its position in the old list only. The position in the new list is the number
    // of records rebuilt so far, which takes in the growth or shrinkage caused by earlier splices.
    const std::size_t newAt = rebuilt.size();
    ASSERT_LE(newAt + s.newCount, now.size());
    rebuilt.insert(rebuilt.end(), now.begin() + static_cast<std::ptrdiff_t>(newAt),
                   now.begin() + static_cast<std::ptrdiff_t>(newAt + s.newCount));
    from = s.at + s.oldCount;
  }
  rebuilt.insert(rebuilt.end(), was.begin() + static_cast<std::ptrdiff_t>(from), was.end());
  EXPECT_TRUE(rebuilt == now);
}

TEST(HistorySnapshot, RestoringOverTheModelMakesWhatRestoreMakes) {
  auto original = chain(600);
  original->selectedId = "task_3";
  original->meta.source = "a.bpmn";
  const auto renameId = [](DiagramModel& m, std::size_t k, const std::string& id) {
    // The index is rebuilt last because it is keyed by the id that was just changed. The old id
    // stays reserved, so the used ids grow by one when the new id is not among them yet.
    m.elements[k].id = id;
    reserveId(m, id);
    m.reindex();
  };
  struct Case {
    const char* reason;
    std::function<void(DiagramModel&)> change;
  };
  // The cases differ in what the index has to cope with. Two of them repeat an id: element 500
  // takes task_21 from element 20, or element 20 takes task_501 from element 500. The rewritten
  // stretch then lies after or before the other holder of that id, and the lookup still has to
  // settle on the same record as in a freshly restored model.
  const Case cases[] = {
      {"a moved element", [](DiagramModel& m) { m.elements[300].bounds.x += 5; }},
      {"the first and the last records",
       [](DiagramModel& m) {
         m.elements.front().name = "first";
         m.flows.back().name = "last";
       }},
      {"every record",
       [](DiagramModel& m) {
         for (ElementRecord& e : m.elements) e.bounds.y += 1;
       }},
      {"an element removed from the middle",
       [](DiagramModel& m) {
         m.elements.erase(m.elements.begin() + 200);
         m.reindex();
       }},
      {"elements inserted in the middle",
       [&](DiagramModel& m) {
         // Three copies land at 100 to 102 and the original moves to 103. Only the first two are
         // renamed, so 102 and 103 both hold task_101, and the case covers a repeated id side by
         // side as well as a longer list.
         m.elements.insert(m.elements.begin() + 100, 3, m.elements[100]);
         renameId(m, 100, "new_1");
         renameId(m, 101, "new_2");
       }},
      {"an element appended",
       [](DiagramModel& m) {
         ElementDescriptor extra;
         extra.type = "task";
         createElementRecord(m, extra);
       }},
      {"two records swapped",
       [](DiagramModel& m) {
         // The two places are far apart, so the restore has to deal with two separate stretches in
         // one pass.
         std::swap(m.elements[3], m.elements[400]);
         m.reindex();
       }},
      {"an id changed", [&](DiagramModel& m) { renameId(m, 50, "renamed_50"); }},
      {"an id repeated further on", [&](DiagramModel& m) { renameId(m, 500, m.elements[20].id); }},
      {"an id repeated further back", [&](DiagramModel& m) { renameId(m, 20, m.elements[500].id); }},
      {"every flow removed",
       [](DiagramModel& m) {
         // One direction empties a full list and the other fills an empty one, which covers a
         // restore where one side has no flow chunks at all.
         m.flows.clear();
         m.reindex();
       }},
      {"a used id", [](DiagramModel& m) { reserveId(m, "task_999"); }},
      {"a used id given up for another",
       [](DiagramModel& m) {
         m.usedIds.erase("task_1");
         reserveId(m, "task_999");
       }},
      {"the source text", [](DiagramModel& m) { m.xml += " "; }},
      {"the document fields",
       [](DiagramModel& m) {
         m.selectedIds = {"task_1", "task_2"};
         m.drilldownParent = "task_7";
         m.definitionsId = "Definitions_2";
         m.namespaces = {{"acme", "urn:acme"}};
       }},
      {"the root content",
       [](DiagramModel& m) {
         m.rootContent = {{"bpmn:message", {{"id", "M"}}, "", "", {}}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const HistorySnapshot before = captureSnapshot(*original);
    DiagramModel edited = *original;
    c.change(edited);
    // Captured against `before`, as history does between steps, so the two snapshots share their
    // unchanged parts.
    const HistorySnapshot after = captureSnapshot(edited, &before);

    DiagramModel undone = edited;
    undone.lastConnectionDecision = ConnectionDecision{};  // not content: forgotten
    // The second argument has to describe what the model holds at this moment. `undone` is a copy
    // of `edited`, which is what `after` was taken of; the decision set above is not part of any
    // snapshot and does not break that rule.
    before.restoreOver(undone, after);
    expectSameModel(undone, *before.restore());
    EXPECT_EQ(captureSnapshot(undone, &before), before);

    DiagramModel redone = *original;
    RestoredRecords changed;
    // Runs the other way and also asks for the report of replaced stretches. The model starts as a
    // copy of `original`, so the report can be checked against that list as the old state.
    after.restoreOver(redone, before, &changed);
    expectSameModel(redone, *after.restore());
    EXPECT_EQ(captureSnapshot(redone, &after), after);
    expectSplicesExplain(original->elements, redone.elements, changed.elements);
    expectSplicesExplain(original->flows, redone.flows, changed.flows);
    // Stretches cover little more than the change.
    std::size_t replaced = 0;
    // Counts the old records covered by splices. The bound is asked of the single moved element
    // only, where fewer than 200 of 600 records may be replaced; other cases, such as the one that
    // changes every record, rightly cover far more.
    for (const RecordSplice& s : changed.elements) replaced += s.oldCount;
    if (std::string_view(c.reason) == "a moved element") {
      EXPECT_LT(replaced, 200u);
    }
  }
}

TEST(HistorySnapshot, RestoringOverTheModelLeavesRecordsAwayFromTheChangeAlone) {
  auto model = chain(2000);
  const HistorySnapshot before = captureSnapshot(*model);
  model->elements[1000].bounds.x += 1;
  const HistorySnapshot after = captureSnapshot(*model, &before);
  // A rewritten record gets new attribute lists: mark every list, then count the marks left.
  for (ElementRecord& element : model->elements) element.attrs.reserve(64);
  // Reserving room changed the capacity of the lists and not their content, so the model still
  // holds what `after` describes.
  before.restoreOver(*model, after);
  const auto rewritten =
      std::count_if(model->elements.begin(), model->elements.end(),
                    [](const ElementRecord& e) { return e.attrs.entries().capacity() < 64; });
  // At least one list has to have lost its mark, or nothing was rewritten and the upper bound
  // would prove nothing. The upper bound leaves room for the neighbours that share a chunk with
  // the changed record.
  EXPECT_GE(rewritten, 1);
  EXPECT_LT(rewritten, 200);
  EXPECT_EQ(model->elements[1000].bounds.x, 1000 * 150.0);
}

TEST(History, RestoreBringsTheModelToTheSnapshotThoughItChangedUnseen) {
  History history;
  auto model = chain(300);
  // Neither snapshot is recorded as an undo step. The test uses History only to capture and
  // restore, so the stacks play no part in the result.
  const HistorySnapshot first = history.snapshotOf(*model);
  model->elements[5].name = "renamed";
  const HistorySnapshot second = history.snapshotOf(*model);
  model->elements[7].bounds.x += 3;  // a change no snapshot has seen
  model->flows.pop_back();
  model->reindex();

  // The last snapshot History took is `second`, but the model has moved on from it. A restore that
  // relied on `second` to tell what differs would skip element 7 and the missing flow, and leave
  // both as they are.
  history.restore(first, *model);
  expectSameModel(*model, *first.restore());
  const HistorySnapshot again = history.snapshotOf(*model);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again.elements.sharedChunksWith(first.elements), first.elements.chunkCount());

  // Goes forward to the newer snapshot, so the restore has to work in either direction between the
  // two.
  history.restore(second, *model);
  expectSameModel(*model, *second.restore());
}

TEST(History, UndoAndRedoChangeTheModelInPlace) {
  History history;
  auto model = chain(300);
  const HistorySnapshot original = history.snapshotOf(*model);
  // The state stored is the one before the change. Recording after the edit would make undo return
  // to the edited model.
  EXPECT_TRUE(history.record(original));
  model->elements[5].name = "renamed";
  model->flows.pop_back();
  model->reindex();
  const HistorySnapshot edited = history.snapshotOf(*model);
  const DiagramModel* const same = model.get();

  ASSERT_TRUE(history.undo(*model));
  expectSameModel(*model, *original.restore());
  EXPECT_FALSE(history.canUndo());
  ASSERT_EQ(history.redoStack().size(), 1u);
  // The edited state was not recorded by the test. Undo itself has to put the content it is about
  // to replace on the redo stack, or redo would have nothing to return to.
  EXPECT_EQ(history.redoStack().back(), edited);
  // An empty stack gives false and no exception, so callers can test the result instead of asking
  // canUndo() first.
  EXPECT_FALSE(history.undo(*model));

  ASSERT_TRUE(history.redo(*model));
  expectSameModel(*model, *edited.restore());
  EXPECT_FALSE(history.canRedo());
  ASSERT_EQ(history.undoStack().size(), 1u);
  EXPECT_EQ(history.undoStack().back(), original);
  EXPECT_FALSE(history.redo(*model));
  EXPECT_EQ(model.get(), same);
}

// ---- the editor's history

class EditorHistory : public ::testing::Test {
 protected:
  void SetUp() override { f.editor->importModel(testing::smallProcess()); }
  // A change the way the modeling operations make one: capture, then change.
  void moveTask(double dx) {
    // The order matters: the capture stores the position from before the move. With the two lines
    // swapped, undo would bring back the moved task.
    f.editor->captureHistory("shape.move");
    f.editor->model()->element("task_1")->bounds.x += dx;
  }
  double taskX() const { return f.editor->model()->element("task_1")->bounds.x; }
  EditorFixture f;
};

TEST_F(EditorHistory, CaptureStoresOnlyChangesAndFiresHistoryChanged) {
  EventRecorder events(f.editor->eventBus(), {"history.changed"});
  EXPECT_TRUE(f.editor->captureHistory("element.color"));
  EXPECT_FALSE(f.editor->captureHistory("selection.delete"));  // nothing changed since
  ASSERT_EQ(events.entries.size(), 1u);
  const EventPayload& payload = events.entries[0].payload;
  EXPECT_THAT(payload.names(), ElementsAre("canUndo", "canRedo", "reason"));
  // Undo is possible as soon as a state is captured, even though the model has not been changed
  // yet.
  EXPECT_TRUE(*payload.get<bool>("canUndo"));
  EXPECT_FALSE(*payload.get<bool>("canRedo"));
  EXPECT_EQ(*payload.get<std::string>("reason"), "element.color");

  // Changes the content directly, because a capture of content equal to the last one is refused.
  // The capture after it gives no reason, and the event then reports "edit".
  f.editor->model()->element("task_1")->name = "Changed";
  EXPECT_TRUE(f.editor->captureHistory());
  EXPECT_EQ(*events.entries[1].payload.get<std::string>("reason"), "edit");
}

TEST_F(EditorHistory, OnlyTheNewestEightyStatesCanBeReached) {
  // The captures store x = 200 up to 280, 81 states in all. The limit drops the oldest, 200, so 80
  // undos end at 201.
  for (int i = 1; i <= 81; ++i) moveTask(1);
  EXPECT_EQ(f.editor->history().size(), 80u);
  int undone = 0;
  while (f.editor->undo()) ++undone;
  EXPECT_EQ(undone, 80);
  EXPECT_EQ(taskX(), 201);  // the state before the first change is gone
  EXPECT_EQ(f.editor->redoStack().size(), 80u);
}

// The history's state tells at no cost whether the model holds the content of an earlier moment.
TEST_F(EditorHistory, TheStateComesBackWithTheContentItStandsFor) {
  // The number stands for content, not for a count of steps. Undo and redo bring an earlier number
  // back, which a counter that only went up could not do.
  const std::uint64_t loaded = f.editor->historyState();
  moveTask(10);
  const std::uint64_t once = f.editor->historyState();
  EXPECT_NE(once, loaded);
  moveTask(10);
  const std::uint64_t twice = f.editor->historyState();
  EXPECT_NE(twice, once);
  EXPECT_NE(twice, loaded);

  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->historyState(), once);
  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->historyState(), loaded);
  ASSERT_TRUE(f.editor->redo());
  ASSERT_TRUE(f.editor->redo());
  EXPECT_EQ(f.editor->historyState(), twice);

  // A change after an undo is new content, never one of the states it replaced.
  ASSERT_TRUE(f.editor->undo());
  // This capture discards the redo step that led to `twice`. Its number must not be given to the
  // new content, or a caller comparing states would take a different document for the one it
  // remembers.
  moveTask(3);
  const std::uint64_t branched = f.editor->historyState();
  EXPECT_NE(branched, twice);
  EXPECT_NE(branched, once);
  EXPECT_NE(branched, loaded);
  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->historyState(), once);

  // Steps dropped beyond the limit keep the others' states in step.
  for (int i = 0; i < 85; ++i) moveTask(1);
  const std::uint64_t newest = f.editor->historyState();
  // One step is left on the stack at this point and 85 moves follow, so the limit drops the oldest
  // steps. Walking all the way back and forward then shows that the remaining steps still match
  // their numbers.
  while (f.editor->undo()) {
  }
  while (f.editor->redo()) {
  }
  EXPECT_EQ(f.editor->historyState(), newest);

  f.editor->resetHistory();
  // The reset leaves the content as it was but starts a new history, and its state must differ
  // from the one before.
  EXPECT_NE(f.editor->historyState(), newest);
}

TEST_F(EditorHistory, UndoThenRedoReturnsToTheSameContentAndANewChangeEmptiesRedo) {
  moveTask(10);
  moveTask(10);
  // Copied by value, because the editor's current snapshot changes with the undo that follows.
  const HistorySnapshot edited = *f.editor->currentSnapshot();
  const DiagramModel* model = f.editor->model();
  EXPECT_TRUE(f.editor->undo());
  EXPECT_EQ(taskX(), 210);
  EXPECT_EQ(f.editor->model(), model);  // restored in place: what holds the model stays valid
  EXPECT_TRUE(f.editor->redo());
  EXPECT_EQ(*f.editor->currentSnapshot(), edited);
  EXPECT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->redoStack().size(), 1u);
  // The task stands at 210 after the undo, so this move ends at 215. The redo step for 220 no
  // longer follows from that content and has to go.
  moveTask(5);
  EXPECT_TRUE(f.editor->redoStack().empty());
  EXPECT_FALSE(f.editor->redo());
  EXPECT_EQ(taskX(), 215);
}

TEST_F(EditorHistory, UndoWithNothingToUndoFiresNothing) {
  // Created after SetUp() has imported the model, so the events of the import are not counted.
  EventRecorder events(f.editor->eventBus(), testing::kEditorEvents);
  EXPECT_FALSE(f.editor->undo());
  EXPECT_FALSE(f.editor->redo());
  EXPECT_TRUE(events.entries.empty());
}

TEST_F(EditorHistory, UndoFiresItsEventThenHistoryChangedAndLocksCapture) {
  moveTask(10);
  EventRecorder events(f.editor->eventBus(), {"history.undo", "history.redo", "history.changed"});
  std::vector<bool> lockedDuringEvent;
  f.editor->eventBus().on("history.undo", [&](const EventPayload&) {
    lockedDuringEvent.push_back(f.editor->historyLocked());
    // A capture made by a handler while the model is being restored has to be refused. If it went
    // through, it could add a step and empty the redo stack in the middle of an undo, and a second
    // "history.changed" would show up below.
    lockedDuringEvent.push_back(f.editor->captureHistory("from a handler"));
  });
  ASSERT_TRUE(f.editor->undo());
  EXPECT_THAT(lockedDuringEvent, ElementsAre(true, false));
  EXPECT_FALSE(f.editor->historyLocked());
  ASSERT_THAT(events.names(), ElementsAre("history.undo", "history.changed"));
  EXPECT_THAT(events.entries[0].payload.names(), ElementsAre("model"));
  EXPECT_EQ(*events.entries[0].payload.get<const DiagramModel*>("model"), f.editor->model());
  // Unlike a capture, an undo reports no reason. The single step has been used, so only redo
  // remains possible.
  EXPECT_THAT(events.entries[1].payload.names(), ElementsAre("canUndo", "canRedo"));
  EXPECT_FALSE(*events.entries[1].payload.get<bool>("canUndo"));
  EXPECT_TRUE(*events.entries[1].payload.get<bool>("canRedo"));

  events.clear();
  ASSERT_TRUE(f.editor->redo());
  EXPECT_THAT(events.names(), ElementsAre("history.redo", "history.changed"));
}

TEST_F(EditorHistory, AFailingHandlerStillUnlocksHistory) {
  moveTask(10);
  f.editor->eventBus().on("history.undo",
                          [](const EventPayload&) { throw std::runtime_error("handler failed"); });
  // The exception reaches the caller, yet the lock has to be released on the way out. If it
  // stayed, later captures would be refused for the rest of the session.
  EXPECT_THROW(f.editor->undo(), std::runtime_error);
  EXPECT_FALSE(f.editor->historyLocked());
  EXPECT_EQ(taskX(), 200);  // the model was restored before the handler ran
}

TEST_F(EditorHistory, UndoAndRedoKeepZoomAndViewBox) {
  moveTask(10);
  f.editor->canvas().zoom(2.5);
  f.editor->canvas().viewbox({.x = -40, .y = 15});
  // Read after both calls and used as the expected value, so the test does not depend on how the
  // canvas turns zoom and position into a view box.
  const Bounds viewBox = f.editor->viewBox();
  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->scale(), 2.5);
  EXPECT_EQ(f.editor->viewBox(), viewBox);
  ASSERT_TRUE(f.editor->redo());
  EXPECT_EQ(f.editor->scale(), 2.5);
  EXPECT_EQ(f.editor->viewBox(), viewBox);
}

TEST_F(EditorHistory, UndoBringsBackTheDrillDownOfItsSnapshot) {
  ElementDescriptor sub;
  sub.type = "subProcess";
  sub.bounds = Bounds{600, 80, 120, 80};
  createElementRecord(*f.editor->model(), sub);
  ASSERT_TRUE(f.editor->drillDownSubprocess("subProcess_1"));
  // This snapshot includes both the new subprocess and the drilled-in state, since both were set
  // on the model before the capture. One undo is therefore enough to return to them.
  moveTask(10);  // captured while drilled in
  f.editor->drillUp();
  const Bounds fitted = f.editor->viewBox();
  ASSERT_TRUE(f.editor->undo());
  EXPECT_EQ(f.editor->model()->drilldownParent, "subProcess_1");
  EXPECT_EQ(f.editor->viewBox(), fitted);  // undo does not fit
  // The subprocess has no children, so the drilled-in view shows just the subprocess itself. The
  // tasks of the outer process have to be filtered out again after the undo.
  ASSERT_EQ(f.editor->visibleElements().size(), 1u);
  EXPECT_EQ(f.editor->visibleElements()[0]->id, "subProcess_1");
}

TEST_F(EditorHistory, UndoAndRedoBringBackKeptContent) {
  addKeptContent(*f.editor->model());
  // A full copy, needed because the model is edited and restored in place and would otherwise be
  // compared with itself.
  const DiagramModel kept = *f.editor->model();
  f.editor->captureHistory("element.properties");
  DiagramModel& model = *f.editor->model();
  model.element("task_1")->extraContent[1].children[0].children.pop_back();
  model.element("startEvent_1")->eventDefinitions[0].content[0].text = "PT1H";
  model.element("startEvent_1")->labelOffset.reset();
  model.flow("DataInputAssociation_1")->ownerEndRef.clear();
  model.rootContent.erase(model.rootContent.begin());
  model.rootAttrs.erase("exporter");
  model.namespaces.pop_back();
  const DiagramModel edited = model;

  // Nothing captured the edited state, so redo depends on undo saving the model as it stands,
  // removed fragments and attributes included.
  ASSERT_TRUE(f.editor->undo());
  EXPECT_TRUE(sameContent(*f.editor->model(), kept));
  ASSERT_TRUE(f.editor->redo());
  EXPECT_TRUE(sameContent(*f.editor->model(), edited));
}

TEST_F(EditorHistory, ResetEmptiesBothStacks) {
  moveTask(10);
  moveTask(10);
  // Leaves one step on each stack, so the reset has something to empty on both sides.
  f.editor->undo();
  EventRecorder events(f.editor->eventBus(), {"history.changed"});
  f.editor->resetHistory();
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_TRUE(f.editor->redoStack().empty());
  ASSERT_EQ(events.entries.size(), 1u);
  EXPECT_FALSE(*events.entries[0].payload.get<bool>("canUndo"));
  EXPECT_FALSE(*events.entries[0].payload.get<bool>("canRedo"));
}

TEST_F(EditorHistory, RestoringAnySnapshotBringsBackItsContent) {
  const HistorySnapshot original = *f.editor->currentSnapshot();
  moveTask(30);
  // Set after the capture, so no snapshot holds this selection. The restore has to clear it along
  // with the move, because selection is part of the snapshot.
  f.editor->model()->selectedIds = {"task_1"};
  f.editor->restoreHistorySnapshot(original, "history.undo");
  EXPECT_EQ(taskX(), 200);
  EXPECT_TRUE(f.editor->model()->selectedIds.empty());
  EXPECT_EQ(*f.editor->currentSnapshot(), original);
}

}  // namespace
}  // namespace varno
