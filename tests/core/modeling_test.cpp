#include "editor/core/modeling.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/geometry/lanes.h"
#include "editor/model/construction.h"
#include "editor/core/editor_access.h"

namespace varno {
namespace {

using Ids = std::vector<std::string>;

// An editor that holds one model and writes down, in order, every capture ("capture:label"),
// every redraw ("rerender:event") and every event fired directly on its bus ("fire:event").
class RecordingEditor : public EditorAccess {
 public:
  // The name is stored without the "fire:" or "rerender:" prefix that the log adds, so only the
  // log tells a direct event from a redraw.
  struct Event {
    std::string name;
    EventPayload payload;
  };

  // The handlers keep a pointer to this object, so an editor must stay where it was built and not
  // be copied or moved. Only the two rejection events are listened for; another event fired
  // directly on the bus would not show up in the log.
  RecordingEditor() {
    for (const char* name : {"element.change.rejected", "connection.insert.rejected"}) {
      bus_.on(name, [this, name](const EventPayload& payload) {
        log.push_back(std::string("fire:") + name);
        events.push_back({name, payload});
      });
    }
  }

  // Clearing loaded makes the editor report no model even though the model member still exists.
  DiagramModel* currentModel() override { return loaded ? &model : nullptr; }
  // Only the label is written down and no snapshot is taken, so undo cannot be tested with this
  // editor. Returning true tells the operation that the capture succeeded.
  bool captureHistory(std::string_view reason) override {
    log.push_back("capture:" + std::string(reason));
    return true;
  }
  // The event is recorded but not passed on to the bus, which keeps each redraw to a single log
  // line.
  void rerender(std::string_view eventName, const EventPayload& payload) override {
    log.push_back("rerender:" + std::string(eventName));
    events.push_back({std::string(eventName), payload});
  }
  EventBus& eventBus() override { return bus_; }

  // There must be at least one recorded event, as back() on an empty vector is undefined. The
  // reference points into the events vector, so it must not be used after another operation has
  // recorded an event, since the vector may have grown and moved.
  const Event& lastEvent() const { return events.back(); }

  DiagramModel model;
  bool loaded = true;
  std::vector<std::string> log;
  std::vector<Event> events;

 private:
  EventBus bus_;
};

// Builds the record directly in the model, without going through Modeling, so setting up a diagram
// leaves the log empty.
void addShape(DiagramModel& model, const std::string& type, const std::string& id, Bounds bounds) {
  ElementDescriptor d;
  d.type = type;
  d.id = id;
  d.bounds = bounds;
  createElementRecord(model, d);
}

// Everything but the type keeps its default, which leaves the id and the place to the operation
// under test.
ShapeDescriptor ofType(const std::string& type) {
  ShapeDescriptor d;
  d.type = type;
  return d;
}

// Id of the gateway branch; long enough to live outside the string object.
constexpr const char* kBranchFlow = "eventGatewayBranchToReceiveTask";

// A pool with one lane holding a -f1-> b -f2-> end, an event-based gateway branch ebg ->
// receive (kBranchFlow), and a second pool.
DiagramModel sampleModel() {
  DiagramModel model;
  addShape(model, "participant", "pool", {0, 0, 1000, 300});
  addShape(model, "lane", "lane", {30, 0, 970, 300});
  // The heights line up so that flows run level: a and b have their middle at 60 + 40 = 100 and
  // the end event at 82 + 18 = 100, while the gateway (200 + 25) and the receive task (185 + 40)
  // share 225. Moving one of these shapes changes the numbers that tests below expect.
  addShape(model, "task", "a", {100, 60, 120, 80});
  addShape(model, "task", "b", {400, 60, 120, 80});
  addShape(model, "endEvent", "end", {700, 82, 36, 36});
  addShape(model, "eventBasedGateway", "ebg", {100, 200, 50, 50});
  addShape(model, "receiveTask", "receive", {400, 185, 120, 80});
  addShape(model, "participant", "other", {0, 400, 1000, 200});
  // Runs after the pools and lanes have been added, because the lane of a shape can only be worked
  // out once the lanes are there.
  for (const char* id : {"a", "b", "end", "ebg", "receive"}) reassignLane(model, id);
  const char* const flows[][3] = {{"f1", "a", "b"}, {"f2", "b", "end"}, {kBranchFlow, "ebg", "receive"}};
  for (const auto& flow : flows) {
    ConnectOptions o;
    // Fixed ids let the tests name the flows directly instead of looking them up.
    o.id = flow[0];
    connect(model, flow[1], flow[2], o);
  }
  // Drops any decision left over from building the flows, so that a test can tell whether
  // validation itself stored one.
  model.lastConnectionDecision.reset();
  return model;
}

// ---- One table: label, event and payload members of every operation ----

TEST(Modeling, EveryOperationCapturesChangesRedrawsAndFiresItsEvent) {
  struct Case {
    const char* label;
    const char* event;
    // Compared as an ordered list, so the order of the payload members matters as well as their
    // names.
    Ids members;
    std::function<void(Modeling&)> run;
  };
  const Case cases[] = {
      {"element.color",
       "element.color.changed",
       {"elements", "colors"},
       [](Modeling& m) {
         m.setColor(Ids{"a", "b"}, ColorPatch{"#fee", std::nullopt, std::nullopt});
       }},
      {"element.properties",
       "element.properties.changed",
       {"element", "properties"},
       [](Modeling& m) {
         ElementProperties p;
         p.name = "Review";
         m.updateProperties("a", p);
       }},
      {"element.change",
       "element.changed",
       {"element"},
       [](Modeling& m) { m.changeObject("a", "userTask"); }},
      {"shape.create",
       "shape.added",
       {"element"},
       [](Modeling& m) {
         // An empty descriptor is enough to create a shape; the point is the only thing given.
         m.createShape({}, Point{50, 50});
       }},
      {"shape.append", "shape.appended", {"element", "flow"}, [](Modeling& m) { m.appendShape("b"); }},
      {"connection.create", "connection.added", {"flow"}, [](Modeling& m) { m.connect("a", "end"); }},
      {"connection.insert",
       "connection.inserted",
       {"element", "incoming", "outgoing", "removed"},
       [](Modeling& m) { m.insertShapeOnConnection("f1", ofType("exclusiveGateway")); }},
      {"shape.remove", "shape.removed", {"id"}, [](Modeling& m) { m.removeShape("b"); }},
      {"connection.remove", "connection.removed", {"id"}, [](Modeling& m) { m.removeConnection("f1"); }},
      {"connection.waypoints",
       "connection.waypoints.changed",
       {"flow"},
       [](Modeling& m) {
         // The points follow the shapes: a ends at x 100 + 120 = 220, b starts at 400, and both
         // have their middle at y 100.
         m.updateWaypoints("f1", {{220, 100}, {400, 100}});
       }},
      {"connection.default",
       "connection.default.changed",
       {"flow", "source", "active"},
       [](Modeling& m) { m.toggleDefaultFlow("f1"); }},
      {"connection.label",
       "connection.label.changed",
       {"flow"},
       [](Modeling& m) { m.updateLabelPosition("f1", LabelPlacement{.dx = 5, .dy = 5}); }},
      {"shape.move",
       "shape.moved",
       {"element"},
       [](Modeling& m) { m.moveShape("a", MovePlacement{.dx = 10}); }},
      {"shape.resize",
       "shape.resized",
       {"element"},
       [](Modeling& m) { m.resizeShape("a", ResizeRequest{.width = 150}); }},
      {"lane.add",
       "lane.added",
       {"lane", "pool", "position", "target"},
       [](Modeling& m) { m.addLane("pool"); }},
      {"pool.append", "pool.appended", {"pool", "source"}, [](Modeling& m) { m.appendPool("other"); }},
      {"lane.split",
       "lane.split",
       {"lane", "children", "reason"},
       [](Modeling& m) { m.splitLane("lane", 3); }},
      {"space.create",
       "space.created",
       {"moved", "resized", "amount", "axis", "origin"},
       [](Modeling& m) { m.createSpace("a"); }},
      {"space.remove",
       "space.removed",
       {"moved", "resized", "amount", "axis", "origin"},
       [](Modeling& m) { m.removeSpace("a"); }},
      {"endEvent.link",
       "endEvent.linked",
       {"element", "url"},
       [](Modeling& m) { m.linkEndEvent("end", "https://example.com"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh editor and diagram for each row keep one operation's changes from reaching the next,
    // so rows can be added or reordered freely.
    RecordingEditor editor;
    editor.model = sampleModel();
    Modeling modeling(editor);
    c.run(modeling);
    // The whole log is compared, so a second capture, a second redraw or a rejection would fail
    // the row.
    EXPECT_EQ(editor.log, (Ids{std::string("capture:") + c.label, std::string("rerender:") + c.event}));
    // Stops here if nothing was recorded, because lastEvent() needs an event to return.
    ASSERT_FALSE(editor.events.empty());
    EXPECT_EQ(editor.lastEvent().payload.names(), c.members);
  }
}

// ---- Payloads point at the live records ----

TEST(Modeling, PayloadsCarryTheLiveRecordsAndTheResults) {
  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);
  DiagramModel& model = editor.model;

  const auto inserted = modeling.insertShapeOnConnection("f1", ofType("exclusiveGateway"));
  ASSERT_TRUE(inserted.has_value());
  const EventPayload& payload = editor.lastEvent().payload;
  // The pointers themselves are compared, so a payload holding a copy of the record would fail
  // even if the contents were equal.
  EXPECT_EQ(*payload.get<const ElementRecord*>("element"), model.element(inserted->element->id));
  EXPECT_EQ(*payload.get<const FlowRecord*>("incoming"), model.flow(inserted->incoming->id));
  EXPECT_EQ(*payload.get<const FlowRecord*>("outgoing"), model.flow(inserted->outgoing->id));
  // The replaced flow has no record left to point at, so the payload carries its id as text.
  EXPECT_EQ(*payload.get<std::string>("removed"), "f1");

  const auto toggled = modeling.toggleDefaultFlow(inserted->incoming->id);
  ASSERT_TRUE(toggled.has_value());
  // The incoming half of the split flow still starts at a, so a is the element whose default is
  // switched.
  EXPECT_EQ(*editor.lastEvent().payload.get<const ElementRecord*>("source"), model.element("a"));
  EXPECT_TRUE(*editor.lastEvent().payload.get<bool>("active"));

  // An amount of 0 does not mean no space: the operation puts 140 in its place, and the result and
  // the payload both report that figure.
  const SpaceResult space = modeling.createSpace("a", SpaceRequest{.amount = 0});
  EXPECT_EQ(space.amount, 140);
  EXPECT_EQ(*editor.lastEvent().payload.get<double>("amount"), 140);
  EXPECT_EQ(*editor.lastEvent().payload.get<std::string>("axis"), "x");
  EXPECT_EQ(*editor.lastEvent().payload.get<std::vector<std::string>>("moved"), space.moved);
  // The origin is the bottom right corner of a: 100 + 120 = 220 and 60 + 80 = 140.
  EXPECT_EQ(*editor.lastEvent().payload.get<std::optional<Point>>("origin"), (Point{220, 140}));
  // Removing takes a positive amount and reports it with the sign turned, so 60 comes back as -60.
  EXPECT_EQ(modeling.removeSpace("a", SpaceRequest{.amount = 60}).amount, -60);
  EXPECT_EQ(editor.lastEvent().name, "space.removed");

  const auto children = modeling.splitLane("lane", 2);
  ASSERT_EQ(children.size(), 2u);
  // The operation returns ids while the payload holds record pointers in the same order, so the
  // two lists are matched entry by entry.
  const auto& records = *editor.lastEvent().payload.get<std::vector<const ElementRecord*>>("children");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], model.element(children[1]));
  // The reason member is present on success too, as an empty string; a failed split fills it.
  EXPECT_EQ(*editor.lastEvent().payload.get<std::string>("reason"), "");
}

// ---- Conditional operations ----

TEST(Modeling, ConditionalOperationsRecordNothingWhenTheirConditionFails) {
  struct Case {
    const char* what;
    // Each operation has its own way of saying "none", an empty optional or a null pointer, and
    // the lambda reduces it to one bool.
    std::function<bool(Modeling&)> run;  // true when the result is none
  };
  const Case cases[] = {
      {"append to a missing source", [](Modeling& m) { return !m.appendShape("missing").has_value(); }},
      {"lane on a task", [](Modeling& m) { return m.addLane("a") == nullptr; }},
      {"lane on a missing target", [](Modeling& m) { return m.addLane("missing") == nullptr; }},
      {"pool appended to a lane", [](Modeling& m) { return m.appendPool("lane") == nullptr; }},
      {"link on a task", [](Modeling& m) { return m.linkEndEvent("a", "https://example.com") == nullptr; }},
      {"link on a missing element", [](Modeling& m) { return m.linkEndEvent("missing", "x") == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEditor editor;
    editor.model = sampleModel();
    Modeling modeling(editor);
    EXPECT_TRUE(c.run(modeling));
    // No capture either: the condition is checked before history is touched, so a refused call
    // does not leave an undo step that does nothing.
    EXPECT_TRUE(editor.log.empty());
    EXPECT_FALSE(editor.model.element("a")->linkUrl.has_value());
    // The count is compared with a newly built sample, which shows that no half-made shape or lane
    // was left behind.
    EXPECT_EQ(editor.model.elements.size(), sampleModel().elements.size());
  }
}

TEST(Modeling, RefusedChangesAndInsertionsFireTheirRejectionDirectly) {
  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);

  EXPECT_EQ(modeling.changeObject("lane", "task"), nullptr);
  // The refusal is decided before the capture, so the log holds the rejection alone, with no
  // history entry and no redraw.
  EXPECT_EQ(editor.log, Ids{"fire:element.change.rejected"});
  const EventPayload& change = editor.lastEvent().payload;
  EXPECT_EQ(change.names(), (Ids{"valid", "reason", "element", "type"}));
  EXPECT_FALSE(*change.get<bool>("valid"));
  EXPECT_EQ(*change.get<std::string>("reason"), "BPMN containers cannot be replaced with flow objects.");
  EXPECT_EQ(*change.get<const ElementRecord*>("element"), editor.model.element("lane"));
  EXPECT_EQ(*change.get<std::string>("type"), "task");

  // Only the log is cleared. The events list goes on growing, so the change reference above must
  // not be used after the next call.
  editor.log.clear();
  // An end event cannot sit in the middle of a flow, so the type alone is enough to refuse it
  // before anything is captured.
  EXPECT_FALSE(modeling.insertShapeOnConnection("f2", ofType("endEvent")).has_value());
  EXPECT_EQ(editor.log, Ids{"fire:connection.insert.rejected"});
  const EventPayload& insert = editor.lastEvent().payload;
  EXPECT_EQ(insert.names(), (Ids{"flow", "descriptor", "decision"}));
  EXPECT_EQ(*insert.get<const FlowRecord*>("flow"), editor.model.flow("f2"));
  EXPECT_EQ(insert.get<ShapeDescriptor>("descriptor")->type, "endEvent");
  EXPECT_EQ(insert.get<InsertDecision>("decision")->reason,
            "Insert requires an activity, gateway, subprocess, or intermediate event.");
  // The same decision is left on the model, so it can be read later without listening for the
  // event.
  EXPECT_EQ(editor.model.lastInsertDecision, *insert.get<InsertDecision>("decision"));
}

TEST(Modeling, InsertRefusedByASecondConnectionIsRolledBackAndCarriesTheReason) {
  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);
  // Taken before the call, to show afterwards that the rollback removed the inserted shape again.
  const std::size_t elementCount = editor.model.elements.size();

  // Named by the flow's own id text, which goes away with the flow while the insert runs.
  EXPECT_FALSE(
      modeling.insertShapeOnConnection(editor.model.flow(kBranchFlow)->id, ofType("task")).has_value());
  // The capture is logged because a plain task passes the first check. The refusal comes later,
  // when the gateway is to be connected to the new task, and by then the model has already been
  // changed and must be put back.
  EXPECT_EQ(editor.log, (Ids{"capture:connection.insert", "fire:connection.insert.rejected"}));
  const auto& decision = *editor.lastEvent().payload.get<InsertDecision>("decision");
  EXPECT_FALSE(decision.valid);
  EXPECT_EQ(decision.reason,
            "BPMN event-based gateway branches must target a receive task or intermediate catch event.");
  // The payload must point at the flow as it stands after the rollback, not at the record that was
  // taken out during the attempt.
  EXPECT_EQ(*editor.lastEvent().payload.get<const FlowRecord*>("flow"), editor.model.flow(kBranchFlow));
  EXPECT_EQ(editor.model.elements.size(), elementCount);
  // The branch was the last flow of the sample and is last again, so the rollback keeps the order
  // of the flows too.
  EXPECT_EQ(editor.model.flows.back().id, kBranchFlow);
  // The attempt must not leave the id of the withdrawn shape as the selection.
  EXPECT_EQ(editor.model.selectedId, "");
}

TEST(Modeling, AppendingToAnEndEventAddsTheShapeWithoutAFlow) {
  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);
  const auto result = modeling.appendShape("end", ofType("task"));
  // A refused flow does not make the append fail: the result has a value, with a null flow and the
  // reason in its decision.
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->flow, nullptr);
  EXPECT_EQ(result->decision.reason, "BPMN end events cannot start sequence flows.");
  // Without a flow the event is shape.added, whereas an append that also connects fires
  // shape.appended.
  EXPECT_EQ(editor.log, (Ids{"capture:shape.append", "rerender:shape.added"}));
  const EventPayload& payload = editor.lastEvent().payload;
  EXPECT_EQ(*payload.get<const ElementRecord*>("element"), result->element);
  // The member is there and holds a null pointer, so a listener has to check the pointer before
  // using the flow.
  EXPECT_EQ(*payload.get<const FlowRecord*>("flow"), nullptr);
  EXPECT_EQ(editor.model.selectedId, result->element->id);
}

// ---- Failing targets ----

TEST(Modeling, FailingTargetsStillRedrawWhereTheOperationAlwaysFires) {
  struct Case {
    const char* what;
    std::function<void(Modeling&)> run;
    Ids log;
  };
  // The rows show three outcomes after the capture. Remove, connect, default, waypoints and
  // properties redraw with their normal event even though nothing was found; a failed split
  // redraws with an event of its own; move, resize and label stop at the capture.
  const Case cases[] = {
      {"remove a missing shape",
       [](Modeling& m) { EXPECT_FALSE(m.removeShape("missing")); },
       {"capture:shape.remove", "rerender:shape.removed"}},
      {"remove a missing flow",
       [](Modeling& m) { EXPECT_FALSE(m.removeConnection("missing")); },
       {"capture:connection.remove", "rerender:connection.removed"}},
      {"connect to a missing element",
       [](Modeling& m) { EXPECT_EQ(m.connect("a", "missing"), nullptr); },
       {"capture:connection.create", "rerender:connection.added"}},
      {"connect refused",
       [](Modeling& m) { EXPECT_EQ(m.connect("end", "a"), nullptr); },
       {"capture:connection.create", "rerender:connection.added"}},
      {"default of a missing flow",
       [](Modeling& m) { EXPECT_FALSE(m.toggleDefaultFlow("missing")); },
       {"capture:connection.default", "rerender:connection.default.changed"}},
      {"waypoints of a missing flow",
       [](Modeling& m) {
         EXPECT_EQ(m.updateWaypoints("missing", {{0, 0}, {9, 9}}), nullptr);
       },
       {"capture:connection.waypoints", "rerender:connection.waypoints.changed"}},
      {"properties of a missing element",
       [](Modeling& m) { EXPECT_EQ(m.updateProperties("missing", {}), nullptr); },
       {"capture:element.properties", "rerender:element.properties.changed"}},
      {"split a task",
       [](Modeling& m) { EXPECT_TRUE(m.splitLane("a").empty()); },
       {"capture:lane.split", "rerender:lane.split.failed"}},
      {"move a missing shape",
       [](Modeling& m) { EXPECT_EQ(m.moveShape("missing", {.dx = 5}), nullptr); },
       {"capture:shape.move"}},
      {"resize a missing shape",
       [](Modeling& m) { EXPECT_EQ(m.resizeShape("missing", {.width = 5}), nullptr); },
       {"capture:shape.resize"}},
      {"label of a missing flow",
       [](Modeling& m) { EXPECT_EQ(m.updateLabelPosition("missing", {.dx = 5}), nullptr); },
       {"capture:connection.label"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEditor editor;
    editor.model = sampleModel();
    Modeling modeling(editor);
    c.run(modeling);
    EXPECT_EQ(editor.log, c.log);
  }

  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);
  modeling.toggleDefaultFlow("missing");
  // Since the normal event is fired for a missing flow as well, its listeners must expect a null
  // flow here, with active set to false.
  EXPECT_EQ(*editor.lastEvent().payload.get<const FlowRecord*>("flow"), nullptr);
  EXPECT_FALSE(*editor.lastEvent().payload.get<bool>("active"));
  modeling.splitLane("a");
  EXPECT_EQ(*editor.lastEvent().payload.get<std::string>("reason"), "Select a BPMN lane before splitting.");
}

TEST(Modeling, WithoutAModelNothingHappens) {
  RecordingEditor editor;
  // The operations must cope with a null model, and each returns its own empty result: a null
  // pointer, false, an empty list or an invalid decision.
  editor.loaded = false;
  Modeling modeling(editor);
  EXPECT_EQ(modeling.createShape({}), nullptr);
  EXPECT_EQ(modeling.connect("a", "b"), nullptr);
  EXPECT_FALSE(modeling.removeShape("a"));
  EXPECT_TRUE(modeling.splitLane("lane").empty());
  EXPECT_TRUE(modeling.createSpace("a").moved.empty());
  EXPECT_FALSE(modeling.validateConnection("a", "b").valid);
  // Not even a capture is logged, so the model is checked for before history is asked to record.
  EXPECT_TRUE(editor.log.empty());
}

// ---- Selection and ids ----

TEST(Modeling, SelectionFollowsTheOperation) {
  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);
  DiagramModel& model = editor.model;

  const ElementRecord* created = modeling.createShape(ofType("task"));
  EXPECT_EQ(model.selectedId, created->id);
  // For a shape, selectedId and selectedIds agree; the list holds just that one id.
  EXPECT_EQ(model.selectedIds, Ids{created->id});

  FlowRecord* flow = modeling.connect("a", created->id);
  ASSERT_NE(flow, nullptr);
  // The id is copied because the pointer may not outlive the later changes to the model, while the
  // id is needed until the end of the test.
  const std::string flowId = flow->id;
  EXPECT_EQ(model.selectedId, flowId);
  // For a flow only selectedId is set, and the list is emptied. Code that reads only selectedIds
  // would take a selected flow for no selection.
  EXPECT_TRUE(model.selectedIds.empty());

  modeling.moveShape("b", {.dy = 4});
  EXPECT_EQ(model.selectedIds, Ids{"b"});
  modeling.setColor("a", ColorPatch{"#000", std::nullopt, std::nullopt});
  // Coloring a leaves b selected, unlike moving, which selects the shape it moved.
  EXPECT_EQ(model.selectedIds, Ids{"b"});  // unchanged
  // The flow made above runs from a to the created task, so it survives the removal of b and can
  // be used below.
  modeling.removeShape("b");
  EXPECT_EQ(model.selectedId, "");
  EXPECT_TRUE(model.selectedIds.empty());

  modeling.updateLabelPosition(flowId, {.dx = 3});
  EXPECT_EQ(model.selectedId, flowId);
  modeling.removeConnection(flowId);
  EXPECT_EQ(model.selectedId, "");
}

TEST(Modeling, NewIdsSkipTheIdsOfDeletedElements) {
  RecordingEditor editor;
  Modeling modeling(editor);
  Ids ids;
  // The model starts empty and the empty descriptor gives a task, so the numbering begins at
  // task_1.
  for (int i = 0; i < 3; ++i) ids.push_back(modeling.createShape({})->id);
  EXPECT_EQ(ids, (Ids{"task_1", "task_2", "task_3"}));
  EXPECT_TRUE(modeling.removeShape("task_2"));
  // The free number 2 is not filled again: after 1, 2 and 3 the next id is 4, so an old reference
  // to task_2 cannot come to mean a different shape.
  EXPECT_EQ(modeling.createShape({})->id, "task_4");
}

TEST(Modeling, ValidationPassthroughsChangeNothing) {
  RecordingEditor editor;
  editor.model = sampleModel();
  Modeling modeling(editor);
  // The task a lies in the first pool and the target is the second pool, so the connection is
  // judged to be a message flow.
  EXPECT_EQ(modeling.validateConnection("a", "other").type, "messageFlow");
  EXPECT_EQ(modeling.validateChange("a", "exclusiveGateway").reason, "The BPMN type change is valid.");
  EXPECT_TRUE(modeling.validateConnectionInsertion("f1", ofType("intermediateThrowEvent")).valid);
  // Validation hands its decision back without storing it on the model, unlike a refused
  // insertion, which does leave one there. The check relies on sampleModel() having cleared the
  // decision first.
  EXPECT_FALSE(editor.model.lastConnectionDecision.has_value());
  EXPECT_FALSE(editor.model.lastInsertDecision.has_value());
  EXPECT_TRUE(editor.log.empty());
}

}  // namespace
}  // namespace varno
