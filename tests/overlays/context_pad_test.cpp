/*
 * Checks the context pad, the button panel for the current selection, from the choice of actions
 * through layout and placement to the effects of a click. Selecting something gives an overlay
 * target, the target gives a list of actions, and these are grouped and laid out into the pad
 * model. Clicks go through handleContextAction, which works on the current selection and refuses
 * actions that the target does not offer, so the tests select before they act. Changes are then
 * read from the model, the history, the events and the saved XML. One model with a shape of many
 * kinds serves all tests, and its coordinates are the base of the expected rectangles.
 */
#include "editor/overlays/context_pad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/geometry/bpmn_import.h"

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/geometry/flow_labels.h"
#include "editor/overlays/editor_overlays.h"
#include "editor/overlays/overlay_placement.h"
#include "editor/render/icons.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;
using testing::EventRecorder;
using testing::PointerFixture;
using ::testing::ElementsAre;

using Groups = std::vector<std::vector<std::string>>;

// A pool holding task -> end (a default-capable flow), a second pool joined by a message flow,
// and free shapes of the other kinds.
struct Ids {
  std::string pool, task, end, flow, otherPool, otherTask, message, subprocess, gateway, start, data, note,
      process, group;
};

// Unlike addElement, as used here, this sets the parent pool, so the shape is a member of the pool
// and does not merely lie within its bounds.
std::string addInPool(DiagramModel& model, const std::string& type, Bounds bounds, const std::string& pool) {
  ElementDescriptor d;
  d.type = type;
  d.bounds = bounds;
  d.parentPoolId = pool;
  return createElementRecord(model, d).id;
}

// Builds the model and writes the new ids into the caller's struct on the way. A pool is created
// before its members because they need its id.
std::unique_ptr<DiagramModel> padModel(Ids& ids) {
  auto model = std::make_unique<DiagramModel>();
  ids.pool = addElement(*model, "participant", {50, 40, 600, 200});
  ids.task = addInPool(*model, "task", {200, 80, 100, 80}, ids.pool);
  ids.end = addInPool(*model, "endEvent", {400, 102, 36, 36}, ids.pool);
  // The name gives the end event a label below its shape, which the anchor test needs.
  model->element(ids.end)->name = "Done";
  ids.flow = addFlow(*model, ids.task, ids.end);
  ids.otherPool = addElement(*model, "participant", {50, 300, 600, 150});
  ids.otherTask = addInPool(*model, "task", {200, 330, 100, 80}, ids.otherPool);
  // The waypoints run straight down from the task's bottom centre, (200 + 50, 80 + 80), to the top
  // of the other task at y 330.
  ids.message = createFlowRecord(*model, ids.task, ids.otherTask, "messageFlow", {}, {{250, 160}, {250, 330}})->id;
  ids.subprocess = addElement(*model, "subProcess", {680, 120, 200, 120});
  ids.gateway = addElement(*model, "exclusiveGateway", {700, 300, 50, 50});
  ids.start = addElement(*model, "startEvent", {800, 300, 36, 36});
  ids.data = addElement(*model, "dataObjectReference", {700, 500, 36, 50});
  ids.note = addElement(*model, "textAnnotation", {800, 500, 100, 30});
  ids.group = addElement(*model, "group", {100, 600, 200, 100});
  // A container without a size of its own: it can be selected but gives no overlay target.
  ids.process = addElement(*model, "process", {0, 0, 0, 0});
  return model;
}

// The ids come first: the editor's base is built from the model that fills them.
struct IdsHolder {
  Ids ids;
};

// Bases are built from left to right, so the ids exist when padModel fills them. Swapping the two
// bases would write into an object that does not exist yet.
struct PadFixture : IdsHolder, PointerFixture {
  PadFixture() : PointerFixture(padModel(ids)) {}
  // The default shell leaves room to the right of the shapes; the placement test passes a smaller
  // width to take that room away.
  EditorOverlaysModel sync(double width = 1200, double height = 800) {
    return syncEditorOverlays(*editor, {.width = width, .height = height});
  }
  // Changes the editor's selection as a side effect, and later calls in a test may depend on it. A
  // selection without a target gives an empty list, the same as a target without actions.
  Groups groupsOf(const std::string& id) {
    editor->select(id);
    const std::optional<OverlayTarget> target = overlayTargetOf(*editor);
    if (!target) return {};
    return contextPadGroups(contextPadActions(*editor, *target));
  }
};

// Shared by task, gateway and subprocess. The order is the button order, so it also decides which
// button lands in which place of the pad.
const std::vector<std::string> kAppendRow = {"connect",        "create-space",        "remove-space",
                                             "append-task",    "append-gateway",      "append-intermediate",
                                             "append-end",     "append-note"};

TEST(ContextPad, GroupsTheActionsOfEachKind) {
  PadFixture f;
  // The actions follow what a kind can do: an end event offers no connection or following step, a
  // start event lacks the space tools, and a sequence flow offers inserting where a message flow
  // can only be deleted. Subprocesses add their open action to the replace group, which would
  // otherwise hold one button.
  const std::vector<std::pair<std::string, Groups>> cases = {
      {f.ids.task, {kAppendRow, {"replace"}, {"delete"}}},
      {f.ids.gateway, {kAppendRow, {"replace"}, {"delete"}}},
      {f.ids.subprocess, {kAppendRow, {"replace", "open-subprocess"}, {"delete"}}},
      {f.ids.end, {{"append-note", "link-end"}, {"replace"}, {"delete"}}},
      {f.ids.start,
       {{"connect", "append-task", "append-gateway", "append-intermediate", "append-end", "append-note"},
        {"replace"},
        {"delete"}}},
      {f.ids.pool, {{"create-space", "remove-space"}, {"rename", "add-lane-below", "append-pool"}, {"delete"}}},
      {f.ids.data, {{"connect", "append-note"}, {"replace"}, {"delete"}}},
      {f.ids.note, {{"connect"}, {"delete"}}},
      {f.ids.group, {{"delete"}}},
      {f.ids.flow, {{"insert-task", "insert-gateway", "insert-event", "set-default-flow"}, {"delete"}}},
      {f.ids.message, {{"delete"}}},
      {f.ids.process, {}},
  };
  for (const auto& [id, groups] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(f.groupsOf(id), groups);
  }
  // Two selected elements: the stand-in target offers only "delete".
  f.editor->setSelection({f.ids.task, f.ids.gateway});
  // The target for several elements has a fixed id instead of an element's, and the real ids
  // travel in its list.
  const std::optional<OverlayTarget> multi = overlayTargetOf(*f.editor);
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->kind, OverlayTarget::Kind::Multi);
  EXPECT_EQ(multi->id, kMultiSelectionId);
  EXPECT_THAT(multi->ids, ElementsAre(f.ids.task, f.ids.gateway));
  EXPECT_EQ(contextPadGroups(contextPadActions(*f.editor, *multi)), (Groups{{"delete"}}));
}

TEST(ContextPad, LabelsAndIcons) {
  // An action without an entry of its own uses its name as both label and icon. The two lookups
  // fall back separately: "add-lane" has no label of its own, yet it maps to the icon
  // "add-lane-below".
  const std::pair<std::string_view, std::pair<std::string_view, std::string_view>> cases[] = {
      {"append-gateway", {"Append exclusive gateway", "append-gateway"}},
      {"link-end", {"Link end event", "link"}},
      {"unlink-end", {"Remove end-event link", "unlink"}},
      {"open-subprocess", {"Open subprocess", "drilldown"}},
      {"replace", {"Change type", "replace"}},
      {"add-lane", {"add-lane", "add-lane-below"}},
      {"split-lane", {"split-lane", "split-lane-2"}},
      {"something-else", {"something-else", "something-else"}},
  };
  for (const auto& [action, expected] : cases) {
    SCOPED_TRACE(std::string(action));
    EXPECT_EQ(contextActionLabel(action), expected.first);
    EXPECT_EQ(contextActionIcon(action), expected.second);
  }
}

TEST(ContextPad, LaysGroupsAndColoursOutInARow) {
  PadFixture f;
  f.editor->select(f.ids.task);
  const std::optional<ContextPadModel> pad = f.sync().contextPad;
  ASSERT_TRUE(pad);
  EXPECT_EQ(pad->kind, "context-pad");
  EXPECT_EQ(pad->role, "toolbar");
  EXPECT_EQ(pad->accessibleName, "BPMN object actions");
  EXPECT_EQ(pad->contextFor, f.ids.task);
  ASSERT_EQ(pad->groups.size(), 3u);
  // Eight buttons in two columns make four rows: 2 * 34 + 4 = 72 wide and 4 * 34 + 3 * 4 = 148
  // high. The order runs along the rows, so the second button is at x 7 + 34 + 4 = 45 and the
  // third starts the next row.
  const PadGroupModel& appends = pad->groups[0];
  EXPECT_EQ(appends.name, "Actions 1");
  EXPECT_FALSE(appends.singleAction);
  EXPECT_EQ(pad->groups[1].name, "Actions 2");
  EXPECT_TRUE(pad->groups[1].singleAction);
  EXPECT_TRUE(pad->groups[2].singleAction);
  // Inner spacing 7 with the border; eight buttons in two columns of 34 with gaps of 4.
  EXPECT_EQ(appends.rect, (Bounds{7, 7, 72, 148}));
  EXPECT_EQ(appends.buttons[1].rect, (Bounds{45, 7, 34, 34}));
  EXPECT_EQ(appends.buttons[2].rect, (Bounds{7, 45, 34, 34}));
  EXPECT_EQ(appends.buttons[3].label, "Append task");
  EXPECT_EQ(appends.buttons[3].classes, "varno-bpmn-icon-button varno-bpmn-context-append-task");
  for (const PadGroupModel& group : pad->groups)
    for (const IconButtonModel& button : group.buttons) EXPECT_NE(findIcon(button.icon), nullptr) << button.icon;
  // Groups stand 6 px apart: 7 + 72 + 6 = 85, then 85 + 34 + 6 = 125, and the colours at 165.
  EXPECT_EQ(pad->groups[1].rect, (Bounds{85, 7, 34, 34}));
  EXPECT_EQ(pad->groups[2].rect, (Bounds{125, 7, 34, 34}));
  ASSERT_TRUE(pad->colors);
  EXPECT_EQ(pad->colors->rect, (Bounds{165, 7, 53, 82}));
  // A divider is 1 px wide and centred in the 6 px gap: the first gap starts at 79, so the line is
  // at 79 + 2.5 = 81.5. It takes the height of the tallest group, also beside the single buttons.
  EXPECT_EQ(pad->dividers, (std::vector<Bounds>{{81.5, 7, 1, 148}, {121.5, 7, 1, 148}, {161.5, 7, 1, 148}}));
  // The colours end at 165 + 53 = 218, and the inner spacing of 7 closes the pad at 225.
  EXPECT_EQ(pad->rect.width, 225);
  EXPECT_EQ(pad->rect.height, 162);

  const ColorPanelModel& colors = *pad->colors;
  EXPECT_EQ(colors.classes, "varno-bpmn-context-color-panel");
  EXPECT_EQ(colors.accessibleName, "Object color");
  // Swatches are measured from the panel's corner, two per row, 24 px wide with 5 px between them.
  // Index 3 is thus the second in the second row, at (29, 29), and index 4 starts the third row at
  // y 58. Their spoken names count from 1, so index 3 is "color 4".
  ASSERT_EQ(colors.swatches.size(), 6u);
  EXPECT_EQ(colors.swatches[3].accessibleName, "Apply color 4");
  EXPECT_EQ(colors.swatches[3].tooltip, "Apply #fff7ed");
  EXPECT_EQ(colors.swatches[3].stroke, "#ea580c");
  EXPECT_EQ(colors.swatches[3].rect, (Bounds{29, 29, 24, 24}));
  EXPECT_EQ(colors.swatches[4].rect, (Bounds{0, 58, 24, 24}));

  // A flow: no colours, no divider after the last group.
  f.editor->select(f.ids.flow);
  const std::optional<ContextPadModel> flowPad = f.sync().contextPad;
  ASSERT_TRUE(flowPad);
  EXPECT_FALSE(flowPad->colors);
  ASSERT_EQ(flowPad->groups.size(), 2u);
  // Dividers stand between neighbours only, so two groups without a colour panel have one.
  EXPECT_EQ(flowPad->dividers.size(), 1u);
  EXPECT_EQ(flowPad->rect.width, 7 + 72 + 6 + 34 + 7);
  EXPECT_EQ(flowPad->rect.height, 7 + 72 + 7);

  // In a window narrower than 640 px the buttons grow to 42 px.
  const std::optional<ContextPadModel> narrow =
      syncEditorOverlays(*f.editor, OverlayShell{.width = 600, .height = 700, .windowWidth = 620}).contextPad;
  // The choice follows the window width, 620 here. The spacing stays as it was and only the
  // buttons grow.
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->groups[0].buttons[1].rect, (Bounds{7 + 42 + 4, 7, 42, 42}));
}

TEST(ContextPad, HiddenWhileDraggingWithOtherToolsAndForContainers) {
  PadFixture f;
  f.editor->select(f.ids.task);
  ASSERT_TRUE(f.sync().contextPad);
  // The press lands on the task's centre, (200 + 50, 80 + 40), and the move is long enough to
  // start a drag. The assertion on the drag state makes sure that the missing pad is due to the
  // drag.
  f.editor->pointerDown(testing::clientAt(*f.editor, {250, 120}));
  f.editor->pointerMove(testing::clientAt(*f.editor, {300, 150}));
  ASSERT_TRUE(f.editor->dragState());
  EXPECT_FALSE(f.sync().contextPad);
  f.editor->pointerUp(testing::clientAt(*f.editor, {300, 150}));
  EXPECT_TRUE(f.sync().contextPad);

  for (std::string_view tool : {"hand", "lasso", "space", "connect"}) {
    SCOPED_TRACE(std::string(tool));
    f.editor->setActiveTool(tool);
    EXPECT_FALSE(f.sync().contextPad);
  }
  // Back to the select tool first; otherwise the pad would be missing because of the tool and the
  // check for the process would prove nothing.
  f.editor->setActiveTool("select");
  f.editor->select(f.ids.process);
  EXPECT_FALSE(overlayTargetOf(*f.editor));
  EXPECT_FALSE(f.sync().contextPad);
}

TEST(ContextPad, EndEventSwitchesBetweenLinkAndUnlink) {
  PadFixture f;
  f.editor->select(f.ids.end);
  // The action only opens the link editor and names the element to edit. The link itself is set
  // separately below.
  ContextActionResult opened = handleContextAction(*f.editor, "link-end");
  EXPECT_TRUE(opened.performed);
  EXPECT_EQ(opened.openLink, f.ids.end);
  ASSERT_TRUE(f.editor->linkEditor());
  EXPECT_EQ(f.editor->linkEditor()->id, f.ids.end);

  f.editor->modeling().linkEndEvent(f.ids.end, "https://example.com/next");
  // With a link present the pad offers its removal in the same place, so the two actions are never
  // offered together here.
  EXPECT_EQ(f.groupsOf(f.ids.end), (Groups{{"append-note", "unlink-end"}, {"replace"}, {"delete"}}));
  EXPECT_FALSE(handleContextAction(*f.editor, "link-end").performed);  // not offered now
  EXPECT_TRUE(handleContextAction(*f.editor, "unlink-end").performed);
  // Accepts both a link that is unset and one that is empty.
  EXPECT_FALSE(f.model().element(f.ids.end)->linkUrl.value_or("").size());
  EXPECT_EQ(f.groupsOf(f.ids.end)[0], (std::vector<std::string>{"append-note", "link-end"}));
}

TEST(ContextPad, DefaultFlowToggleChangesItsLabel) {
  PadFixture f;
  // Selects the flow again on each call, so the label comes from a pad built after the last
  // action. Index 3 is the fourth button of the insert group, and a missing pad gives an empty
  // text that fails the comparison.
  const auto toggleLabel = [&] {
    f.editor->select(f.ids.flow);
    const std::optional<ContextPadModel> pad = f.sync().contextPad;
    return pad ? pad->groups[0].buttons[3].label : std::string();
  };
  EXPECT_EQ(toggleLabel(), "Set default flow");
  EXPECT_TRUE(handleContextAction(*f.editor, "set-default-flow").performed);
  // The default is stored on the flow's source element, not on the flow itself.
  EXPECT_EQ(f.model().element(f.ids.task)->defaultFlowId, f.ids.flow);
  EXPECT_EQ(toggleLabel(), "Unset default flow");
  EXPECT_TRUE(handleContextAction(*f.editor, "unset-default-flow").performed);
  EXPECT_FALSE(f.model().element(f.ids.task)->defaultFlowId);
}

TEST(ContextPad, PerformsActionsAndReportsThem) {
  PadFixture f;
  EventRecorder events(f.editor->eventBus(), {"contextPad.action", "selection.deleted"});

  f.editor->select(f.ids.task);
  // The count before the action is also the index of the first element added by it.
  const std::size_t elements = f.model().elements.size();
  EXPECT_TRUE(handleContextAction(*f.editor, "append-gateway").performed);
  // The gateway, and the process its pool gets once a flow node is placed in it.
  ASSERT_EQ(f.model().elements.size(), elements + 2);
  const ElementRecord& appended = f.model().elements[elements];
  EXPECT_EQ(f.model().elements.back().type, "process");
  EXPECT_EQ(appended.type, "exclusiveGateway");
  EXPECT_EQ(appended.name, "Decision?");
  ASSERT_EQ(events.entries.size(), 1u);
  EXPECT_EQ(*events.entries[0].payload.get<std::string>("action"), "append-gateway");
  // The event carries the element whose pad was used, not the gateway that was appended.
  EXPECT_EQ(*events.entries[0].payload.get<const ElementRecord*>("element"), f.model().element(f.ids.task));

  // A click on "connect" does nothing; actions the target does not offer do nothing.
  f.editor->select(f.ids.task);
  // Selected again just above, so that these refusals are tested against the task whatever the
  // append did to the selection.
  EXPECT_FALSE(handleContextAction(*f.editor, "connect").performed);
  EXPECT_FALSE(handleContextAction(*f.editor, "split-lane-2").performed);

  const ContextActionResult rename = handleContextAction(*f.editor, "rename");
  EXPECT_FALSE(rename.performed);  // a task offers no rename in its pad
  f.editor->select(f.ids.pool);
  // Like the link action, this opens an editor and reports whose name to edit; the name is still
  // unchanged.
  EXPECT_EQ(handleContextAction(*f.editor, "rename").openRename, f.ids.pool);
  ASSERT_TRUE(f.editor->renameEditor());
  EXPECT_EQ(f.editor->renameEditor()->id, f.ids.pool);

  f.editor->select(f.ids.flow);
  EXPECT_TRUE(handleContextAction(*f.editor, "insert-event").performed);
  // Inserting into a flow removes the old flow, so its id must not be used afterwards.
  EXPECT_FALSE(f.model().flow(f.ids.flow));
  EXPECT_EQ(f.model().elements.back().type, "intermediateThrowEvent");
  EXPECT_EQ(f.model().elements.back().name, "Event");

  // The multi-selection deletes its elements in one step.
  f.editor->setSelection({f.ids.gateway, f.ids.start});
  // Created after the selection is set, so it records only what the delete sends.
  EventRecorder deleting(f.editor->eventBus(), {"history.changed", "selection.deleted", "contextPad.action"});
  const std::size_t steps = f.editor->history().size();
  EXPECT_TRUE(handleContextAction(*f.editor, "delete").performed);
  EXPECT_FALSE(f.model().element(f.ids.gateway));
  EXPECT_FALSE(f.model().element(f.ids.start));
  EXPECT_EQ(f.editor->history().size(), steps + 1);
  // The order is part of the contract: the history entry exists before the listeners for the
  // deletion and for the pad action run.
  ASSERT_THAT(deleting.names(), ElementsAre("history.changed", "selection.deleted", "contextPad.action"));
  EXPECT_EQ(*deleting.entries[0].payload.get<std::string>("reason"), "selection.delete");
  const auto* removed = deleting.entries[2].payload.get<std::vector<ContextPadRemoval>>("result");
  ASSERT_TRUE(removed);
  // The result has one entry per selected id, in selection order, with a flag for whether it was
  // removed.
  EXPECT_EQ(*removed, (std::vector<ContextPadRemoval>{{f.ids.gateway, true}, {f.ids.start, true}}));
}

TEST(ContextPad, OtherActionsCloseTheReplaceMenu) {
  PadFixture f;
  f.editor->select(f.ids.task);
  EXPECT_TRUE(handleContextAction(*f.editor, "replace").performed);
  ASSERT_TRUE(f.editor->replaceMenuState());
  // The pad and the replace menu exclude each other: while the menu is open, the selection alone
  // does not bring the pad back.
  EXPECT_FALSE(f.sync().contextPad);
  EXPECT_TRUE(f.sync().replaceMenu);
  EXPECT_TRUE(handleContextAction(*f.editor, "create-space").performed);
  EXPECT_FALSE(f.editor->replaceMenuState());
  EXPECT_TRUE(f.sync().contextPad);
}

TEST(ContextPad, OneColourStepForThreeShapes) {
  PadFixture f;
  EventRecorder events(f.editor->eventBus(), {"selection.color.changed"});
  EventRecorder history(f.editor->eventBus(), {"history.changed"});
  const std::size_t steps = f.editor->history().size();
  // The flow and the unknown id can't take a colour here. They are skipped and do not spoil the
  // step for the three shapes.
  const std::vector<std::string> ids = {f.ids.task, f.ids.gateway, f.ids.note, f.ids.flow, "missing"};
  EXPECT_TRUE(applySelectionColor(*f.editor, ids, 3));
  EXPECT_EQ(f.editor->history().size(), steps + 1);
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(*history.entries[0].payload.get<std::string>("reason"), "element.color");
  for (const std::string& id : {f.ids.task, f.ids.gateway, f.ids.note}) {
    SCOPED_TRACE(id);
    const ElementColors& colors = f.model().element(id)->colors;
    EXPECT_EQ(colors, (ElementColors{"#eff6ff", "#2563eb", "#111827"}));
  }
  // The selection shrinks to the shapes that were coloured, and the last of them becomes the main
  // one.
  EXPECT_THAT(f.model().selectedIds, ElementsAre(f.ids.task, f.ids.gateway, f.ids.note));
  EXPECT_EQ(f.model().selectedId, f.ids.note);
  ASSERT_EQ(events.entries.size(), 1u);
  EXPECT_THAT(*events.entries[0].payload.get<std::vector<std::string>>("ids"),
              ElementsAre(f.ids.task, f.ids.gateway, f.ids.note));

  // Without a shape to colour, or with a number outside 1 to 6, the call returns false and adds no
  // history step.
  EXPECT_FALSE(applySelectionColor(*f.editor, {f.ids.flow, "missing"}, 1));
  EXPECT_FALSE(applySelectionColor(*f.editor, {f.ids.task}, 0));
  EXPECT_FALSE(applySelectionColor(*f.editor, {f.ids.task}, 7));
  EXPECT_EQ(f.editor->history().size(), steps + 1);
}

// A colour from the pad is part of the document: it changes what is saved (in the colour
// namespace other tools read), counts as a change, and is read back.
TEST(ContextPad, AColourIsSavedAsAChangeAndReadBack) {
  PadFixture f;
  // The state is a value to compare, not a counter of actions: undo brings back the same value, as
  // checked below.
  const std::uint64_t before = f.editor->historyState();
  const std::string saved = f.editor->saveXML().xml;
  // Colour 4 is the swatch at index 3, whose fill is #fff7ed.
  ASSERT_TRUE(applySelectionColor(*f.editor, {f.ids.task}, 4));
  EXPECT_NE(f.editor->historyState(), before) << "the document counts as changed";
  const std::string written = f.editor->saveXML().xml;
  EXPECT_NE(written.find("xmlns:color=\"http://www.omg.org/spec/BPMN/non-normative/color/1.0\""), std::string::npos);
  EXPECT_NE(written.find("color:background-color=\"#fff7ed\" color:border-color=\"#ea580c\""), std::string::npos)
      << written;
  EXPECT_EQ(readBpmn(written).element(f.ids.task)->colors, (ElementColors{"#fff7ed", "#ea580c", "#111827"}));
  f.editor->undo();
  EXPECT_EQ(f.editor->historyState(), before);
  EXPECT_EQ(f.editor->saveXML().xml, saved) << "undo takes the colour and its namespace away";
}

TEST(ContextPad, AnchorsOnTheDrawnShapeTheFlowMiddleOrTheSelection) {
  PadFixture f;
  // The anchor comes from the drawn node, which can differ slightly from the model's bounds, hence
  // the tolerances of 1 and 2 px.
  const std::optional<Bounds> task = overlayAnchorFor(*f.editor, {OverlayTarget::Kind::Element, f.ids.task, {}});
  ASSERT_TRUE(task);
  EXPECT_NEAR(task->x, 200, 1);
  EXPECT_NEAR(task->y, 80, 1);
  EXPECT_NEAR(task->width, 100, 2);
  EXPECT_NEAR(task->height, 80, 2);
  // The end event's label below it belongs to its drawn node.
  const std::optional<Bounds> end = overlayAnchorFor(*f.editor, {OverlayTarget::Kind::Element, f.ids.end, {}});
  ASSERT_TRUE(end);
  // The shape alone ends at 102 + 36 = 138, so a bottom beyond 145 shows that the label is
  // included. The pad can then keep clear of the label too.
  EXPECT_GT(end->bottom(), 145);

  // A flow has no box of its own, so it gets a 2 by 2 box centred on its middle point.
  const Point middle = flowMiddlePoint(*f.model().flow(f.ids.flow));
  EXPECT_EQ(overlayAnchorFor(*f.editor, {OverlayTarget::Kind::Flow, f.ids.flow, {}}),
            (Bounds{middle.x - 1, middle.y - 1, 2, 2}));
  f.editor->setSelection({f.ids.gateway, f.ids.start});
  // The box around both shapes: the gateway starts at 700 and the start event ends at 800 + 36 =
  // 836, which gives a width of 136. The gateway, the taller one, gives the height of 50.
  EXPECT_EQ(overlayAnchorFor(*f.editor, *overlayTargetOf(*f.editor)), (Bounds{700, 300, 136, 50}));
}

TEST(ContextPad, PlacedLeftNearTheRightEdgeAndClampedWhenNoSideIsFree) {
  PadFixture f;
  f.editor->select(f.ids.subprocess);  // {680, 120, 200, 120}
  // Expected places are computed from the anchor and not from the bounds above, because the drawn
  // shape may differ a little.
  const Bounds anchor = *overlayAnchorFor(*f.editor, *overlayTargetOf(*f.editor));
  // Wide enough on the right: the pad sits 12 px right of the shape.
  const ContextPadModel right = *f.sync().contextPad;
  // Adding 0.5 and taking the floor rounds to whole pixels, with halves going up.
  EXPECT_EQ(right.rect.x, std::floor(anchor.right() + 12 + 0.5));
  // Near the right edge it moves to the left of the shape.
  const ContextPadModel left = *f.sync(1000, 800).contextPad;
  // The pad's own width counts here, since its right edge is what has to stay 12 px away from the
  // shape. Vertically it is centred on the shape.
  EXPECT_EQ(left.rect.x, std::floor(anchor.x - 12 - left.rect.width + 0.5));
  EXPECT_EQ(left.rect.y, std::floor(anchor.centerY() - left.rect.height / 2 + 0.5));
  // No side is free: clamped 8 px inside the shell.
  const ContextPadModel clamped = *contextPadModel(*f.editor, *overlayTargetOf(*f.editor), 240, 170, {});
  EXPECT_EQ(clamped.rect.x, 8);
  EXPECT_EQ(clamped.rect.y, 8);
}

}  // namespace
}  // namespace varno
