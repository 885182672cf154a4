/*
 * Checks how a diagram model becomes a scene tree: label wrapping and fitting, the parts, classes
 * and colours of each shape, and the order in which things are painted. Most tests build a small
 * model with addElement and addFlow, render it, and search the tree by element id or class name. A
 * rendered tree is a snapshot, so after a change to the model a test renders again, and nodes
 * found earlier must not be used once their tree is replaced. Two tests go through the editor
 * instead, which draws on import and keeps the scene itself.
 */
#include "editor/render/diagram_renderer.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/model/construction.h"
#include "editor/render/label_layout.h"
#include "editor/render/visibility.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;

// A wrapped label has one node per line, each with the same class, so the result reads as the
// lines of the label.
std::vector<std::string> textsOf(const SceneNode& node, std::string_view className) {
  std::vector<std::string> out;
  for (const SceneNode* n : findNodes(node, [&](const SceneNode& s) { return s.hasClass(className); })) {
    out.push_back(n->text);
  }
  return out;
}

// Runs of blanks and tabs count as one space, and a word longer than a line is cut into pieces: 12
// letters at 5 per line give 5, 5 and 2.
TEST(LabelLayout, WrapsWordsIntoLines) {
  struct Case {
    std::string text;
    // Counted in characters, not bytes: "hàng" fits a line of 4 although it takes 5 bytes in
    // UTF-8.
    std::size_t perLine;
    // When words are left over, the last line ends in dots that count towards its length: "three"
    // becomes "th..." at 5 per line. At 1 per line there is no room for dots, and "b" stays as it
    // is.
    std::size_t maxLines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", 10, 4, {""}},
      {"   ", 10, 4, {""}},
      {"Check order", 20, 4, {"Check order"}},
      {"Check  the\torder", 9, 4, {"Check the", "order"}},
      {"abcdefghijkl", 5, 4, {"abcde", "fghij", "kl"}},
      {"one two three four five", 5, 3, {"one", "two", "th..."}},
      {"a b c d", 1, 2, {"a", "b"}},
      {"Đặt hàng xong", 4, 4, {"Đặt", "hàng", "xong"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wrapLabelWords(c.text, c.perLine, c.maxLines), c.expected);
  }
}

TEST(LabelLayout, FitShrinksUntilTheLinesFit) {
  FittedLabel roomy = fitLabelText("Approve invoice", 100, 80);
  EXPECT_EQ(roomy.fontSize, 12);
  EXPECT_EQ(roomy.lineStep, 15);  // ceil(1.18 × 12)
  EXPECT_EQ(roomy.charsPerLine, 11u);  // floor((100 - 24) / 6.72)
  // The whole text has 15 characters and a line holds 11, so it breaks at the space. The two lines
  // take 30 of the 80 - 12 = 68 available.
  EXPECT_EQ(roomy.lines, (std::vector<std::string>{"Approve", "invoice"}));

  // Two lines of step 15 need 30 ≤ H − 12; at 41 they fit only at a smaller size.
  FittedLabel tight = fitLabelText("Approve invoice", 100, 41);
  EXPECT_LT(tight.fontSize, 12);
  // Size 11 already meets this: the step is ceil(1.18 × 11) = 13, and two lines take 26 of the 29
  // left.
  EXPECT_LE(static_cast<double>(tight.lines.size()) * tight.lineStep, 41 - 12);

  // A height of 10 leaves nothing once 12 is taken off, so no size can fit. Shrinking must still
  // come to an end, and it stops at 9.
  FittedLabel none = fitLabelText("Approve the incoming invoice now", 60, 10);
  EXPECT_EQ(none.fontSize, 9);

  // A marked task (inset 24) of width 100 holds 7 characters at 12: "Approver" would be cut,
  // so the label shrinks until the word stays whole.
  FittedLabel whole = fitLabelText("Assign Approver", 100, 80, {.inset = 24});
  // Character width is 0.56 of the font size. The inset leaves 100 - 24 - 24 = 52, and 52 / 6.16
  // gives 8 characters at size 11, just enough for "Approver".
  EXPECT_EQ(whole.fontSize, 11);
  EXPECT_EQ(whole.lines, (std::vector<std::string>{"Assign", "Approver"}));
  EXPECT_TRUE(whole.wordsWhole);
  // Below the smallest size, a size that keeps the words whole is still taken: at 9 an
  // 83-wide marked task holds 6 characters, at 8 it holds 7 ("Service").
  FittedLabel small = fitLabelText("Service Task 15", 83, 68, {.inset = 24});
  // Here 83 - 24 - 24 = 35 is left: 35 / 5.04 gives 6 characters at size 9, and 35 / 4.48 gives 7
  // at size 8.
  EXPECT_EQ(small.fontSize, 8);
  EXPECT_EQ(small.lines, (std::vector<std::string>{"Service", "Task 15"}));
  // A word too long at every size is cut at the smallest one.
  FittedLabel cut = fitLabelText("Donaudampfschifffahrt", 100, 80, {.inset = 24});
  // Size 8 would hold only 11 of the 21 letters. Going below 9 is worth it only when it keeps the
  // words whole, so the label stays at 9, where 52 / 5.04 gives 10 letters a line.
  EXPECT_EQ(cut.fontSize, 9);
  EXPECT_FALSE(cut.wordsWhole);
  EXPECT_EQ(cut.lines, (std::vector<std::string>{"Donaudampf", "schifffahr", "t"}));
}

struct Scene {
  DiagramModel model;
  // The renderer takes selection and drill-down from the context alone. withViewOf brings in the
  // model's own, so a test can set them on the model and simply render.
  SceneNode render(const RenderContext& context = {}) const { return renderDiagram(model, withViewOf(model, context)); }
};

TEST(DiagramRenderer, LabelsOfUnnamedElements) {
  Scene s;
  const std::string task = addElement(s.model, "task", {0, 0, 100, 80});
  const std::string event = addElement(s.model, "startEvent", {200, 0, 36, 36});
  const std::string gateway = addElement(s.model, "exclusiveGateway", {300, 0, 50, 50});
  const std::string group = addElement(s.model, "group", {0, 200, 300, 200});
  SceneNode root = s.render();
  // A task without a name shows its id; the events, gateways and groups below show no such label.
  EXPECT_EQ(textsOf(*findByElementId(root, task), "varno-bpmn-label"), std::vector<std::string>{task});
  for (const std::string& id : {event, gateway, group}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(textsOf(*findByElementId(root, id), "varno-bpmn-label").empty());
  }
  s.model.element(event)->name = "Order received by the shop";
  root = s.render();
  // The name of an event goes into a label of its own class. "Order received by" has 17
  // characters, and adding "the" would make 21, so the line breaks there.
  EXPECT_EQ(textsOf(*findByElementId(root, event), "varno-bpmn-external-label"),
            (std::vector<std::string>{"Order received by", "the shop"}));
}

TEST(DiagramRenderer, LongWordAndOverflowInActivityLabel) {
  Scene s;
  const std::string task = addElement(s.model, "task", {0, 0, 100, 80});
  s.model.element(task)->name = std::string(30, 'x');
  SceneNode root = s.render();
  std::vector<std::string> lines = textsOf(*findByElementId(root, task), "varno-bpmn-label");
  // No size keeps the word whole: it is cut at the smallest size, 15 characters a line.
  ASSERT_EQ(lines.size(), 2u);
  // At size 9 a character is 5.04 wide and (100 - 24) / 5.04 gives 15, so 30 letters fill exactly
  // two lines. A plain task has no marker and so no extra inset.
  EXPECT_EQ(lines.front(), std::string(15, 'x'));
  for (const std::string& line : lines) EXPECT_LE(line.size(), 15u);

  // This name has 71 characters, while four lines of 15 hold at most 60, so some text must be left
  // out.
  s.model.element(task)->name = "one two three four five six seven eight nine ten eleven twelve thirteen";
  root = s.render();
  lines = textsOf(*findByElementId(root, task), "varno-bpmn-label");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines.back().ends_with("...")) << lines.back();
}

// A pool without a process shows its name in the middle and has no label band. Once processRef is
// set, the band and the turned label appear, even if the pool is empty.
TEST(DiagramRenderer, StandalonePoolShowsOnlyACentredName) {
  Scene s;
  const std::string empty = addElement(s.model, "participant", {0, 0, 600, 200});
  const std::string withProcess = addElement(s.model, "participant", {0, 300, 600, 200});
  s.model.element(empty)->name = "Customer";
  s.model.element(withProcess)->processRef = "Process_1";
  SceneNode root = s.render();
  const SceneNode& lone = *findByElementId(root, empty);
  EXPECT_EQ(textsOf(lone, "varno-bpmn-pool-center-label"), std::vector<std::string>{"Customer"});
  EXPECT_EQ(findByClass(lone, "varno-bpmn-pool-label-band"), nullptr);
  EXPECT_EQ(findByClass(lone, "varno-bpmn-pool-center-label")->paint.fontWeight, 700);
  const SceneNode& banded = *findByElementId(root, withProcess);
  EXPECT_NE(findByClass(banded, "varno-bpmn-pool-label-band"), nullptr);
  EXPECT_NE(findByClass(banded, "varno-bpmn-vertical-label-wrap"), nullptr);
  // This pool was given no name, so its id stands in, as with tasks.
  EXPECT_EQ(textsOf(banded, "varno-bpmn-pool-label"), std::vector<std::string>{withProcess});
  EXPECT_EQ(findByClass(root, "varno-bpmn-pools")->children.size(), 2u);
}

TEST(DiagramRenderer, LaneStoredFromPoolEdgeIsDrawnFromTheBand) {
  Scene s;
  const std::string pool = addElement(s.model, "participant", {100, 100, 600, 250});
  const std::string lane = addElement(s.model, "lane", {100, 100, 600, 125});
  (void)pool;
  SceneNode root = s.render();
  const SceneNode& node = *findByElementId(root, lane);
  const SceneNode& body = node.children.front();
  // The pool's label band takes 34 from the left: the lane moves from 100 to 134 and narrows from
  // 600 to 566, so its right edge stays at 700.
  EXPECT_EQ(body.numberAttribute("x"), 134);
  EXPECT_EQ(body.numberAttribute("width"), 566);
  const SceneNode* band = findByClass(node, "varno-bpmn-lane-label-band");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->numberAttribute("x"), 134);
  // The band is as high as its lane, not as the pool's 250.
  EXPECT_EQ(band->numberAttribute("height"), 125);
  EXPECT_EQ(findByClass(root, "varno-bpmn-lanes")->children.size(), 1u);
  const SceneNode* wrap = findByClass(node, "varno-bpmn-vertical-label-wrap");
  ASSERT_NE(wrap, nullptr);
  // The label turns about the middle of the lane's band: 134 + 34 / 2 = 151 across and 100 + 125 /
  // 2 = 162.5 down.
  EXPECT_EQ(wrap->attribute("transform"), "rotate(-90 151 162.5)");
}

// An exclusive gateway without diagram data, as made in the editor, shows its marker. Once it has
// diagram data, the marker needs isMarkerVisible to be "true". The parallel gateway has diagram
// data without the flag and keeps its marker, so the rule is for exclusive gateways alone.
TEST(DiagramRenderer, ExclusiveMarkerFollowsTheDiFlag) {
  Scene s;
  const std::string created = addElement(s.model, "exclusiveGateway", {0, 0, 50, 50});
  const std::string read = addElement(s.model, "exclusiveGateway", {100, 0, 50, 50});
  const std::string readShown = addElement(s.model, "exclusiveGateway", {200, 0, 50, 50});
  const std::string parallel = addElement(s.model, "parallelGateway", {300, 0, 50, 50});
  s.model.element(read)->di = DiShape{};
  s.model.element(readShown)->di = DiShape{};
  s.model.element(readShown)->di->attrs.set("isMarkerVisible", "true");
  s.model.element(parallel)->di = DiShape{};
  SceneNode root = s.render();
  struct Case {
    std::string id;
    const char* icon;
    // The margin is (50 - 29) / 2 = 10.5, added to the gateway's x: at 200 the marker starts at
    // 210.5.
    const char* transform;  // 29 wide (0.58 × 50), centred
  };
  const Case cases[] = {{created, "exclusiveGatewayMarker", "translate(10.5 10.5) scale(1.21)"},
                        {read, nullptr, nullptr},
                        {readShown, "exclusiveGatewayMarker", "translate(210.5 10.5) scale(1.21)"},
                        {parallel, "parallelGatewayMarker", "translate(310.5 10.5) scale(1.21)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SceneNode* icon = findByClass(*findByElementId(root, c.id), "varno-bpmn-gateway-icon");
    if (!c.icon) {
      EXPECT_EQ(icon, nullptr);
      continue;
    }
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->attribute("data-varno-icon"), c.icon);
    EXPECT_EQ(icon->attribute("transform"), c.transform);
  }
}

// Start and end events have one ring, the end event's being thicker, and the intermediate and
// boundary events have two.
TEST(DiagramRenderer, EventRingsAndFirstDefinitionOnly) {
  Scene s;
  struct Case {
    const char* type;
    std::size_t circles;
    double outerWidth;
  };
  const Case cases[] = {{"startEvent", 1, 1.2},
                        {"endEvent", 1, 3},
                        {"intermediateCatchEvent", 2, 1.2},
                        {"intermediateThrowEvent", 2, 1.2},
                        {"boundaryEvent", 2, 1.2}};
  std::vector<std::string> ids;
  // The events may lie on top of each other because each is looked up by its id, not by its
  // position.
  for (const Case& c : cases) ids.push_back(addElement(s.model, c.type, {0, 0, 36, 36}));
  ElementRecord& multi = *s.model.element(ids[2]);
  // One type has the "bpmn:" prefix and the other has none. The timer is first, so it alone gives
  // the icon.
  multi.eventDefinitions = {{"bpmn:timerEventDefinition", {}}, {"messageEventDefinition", {}}};
  SceneNode root = s.render();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    const SceneNode& node = *findByElementId(root, ids[i]);
    std::size_t circles = 0;
    // Only direct children are counted, so a circle drawn inside a nested icon does not pass for a
    // ring.
    for (const SceneNode& child : node.children) circles += child.tag == "circle" ? 1 : 0;
    EXPECT_EQ(circles, cases[i].circles);
    EXPECT_EQ(node.children.front().paint.strokeWidth, cases[i].outerWidth);
    // One less than half of the 36-wide box; the inner ring below is 4 smaller again.
    EXPECT_EQ(node.children.front().numberAttribute("r"), 17);
    if (cases[i].circles == 2) {
      EXPECT_EQ(node.children[1].numberAttribute("r"), 13);
    }
  }
  const SceneNode& withDefinitions = *findByElementId(root, ids[2]);
  auto icons = findNodes(withDefinitions, [](const SceneNode& n) { return n.hasClass("varno-bpmn-event-definition"); });
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons.front()->attribute("data-varno-icon"), "event-timer");
  EXPECT_TRUE(icons.front()->hasClass("is-catch"));
}

// The marker is a short stroke across the line, 5.5 to each side. Its distance from the start is
// 20 on a line of 100, 10 on one of 20 and 14 on one of 40, which fits 35 % of the length held
// between 10 and 20.
TEST(DiagramRenderer, DefaultFlowMarkerDistances) {
  struct Case {
    Waypoints points;
    // No path when the flow has a single point or all its points coincide, since there is no
    // direction to draw across.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{0, 0}, {100, 0}}, "M 20 -5.5 L 20 5.5"},
      {{{0, 0}, {20, 0}}, "M 10 -5.5 L 10 5.5"},
      {{{0, 0}, {40, 0}}, "M 14 -5.5 L 14 5.5"},
      {{{5, 5}, {5, 5}, {100, 5}}, "M 25 -0.5 L 25 10.5"},  // the repeated point is dropped first
      {{{5, 5}, {5, 5}}, std::nullopt},
      {{{5, 5}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.value_or("none"));
    FlowRecord flow;
    flow.waypoints = c.points;
    EXPECT_EQ(defaultFlowMarkerPath(flow), c.expected);
  }
}

TEST(DiagramRenderer, DefaultFlowIsASequenceFlowNamedBySource) {
  Scene s;
  const std::string gateway = addElement(s.model, "exclusiveGateway", {0, 0, 50, 50});
  const std::string a = addElement(s.model, "task", {200, 0, 100, 80});
  const std::string b = addElement(s.model, "task", {200, 200, 100, 80});
  const std::string toA = addFlow(s.model, gateway, a);
  const std::string toB = addFlow(s.model, gateway, b);
  s.model.element(gateway)->defaultFlowId = toA;
  EXPECT_TRUE(isDefaultFlow(s.model, *s.model.flow(toA)));
  EXPECT_FALSE(isDefaultFlow(s.model, *s.model.flow(toB)));
  // The field is cleared first because field and attribute both count; otherwise the first flow
  // would stay a default next to the second.
  s.model.element(gateway)->defaultFlowId.reset();
  s.model.element(gateway)->attrs.set("default", toB);
  EXPECT_TRUE(isDefaultFlow(s.model, *s.model.flow(toB)));
  SceneNode root = s.render();
  EXPECT_NE(findByClass(*findByElementId(root, toB), "varno-bpmn-default-flow-marker"), nullptr);
  EXPECT_EQ(findByClass(*findByElementId(root, toA), "varno-bpmn-default-flow-marker"), nullptr);
}

// Compares three answers for each flow: isDefaultFlow, the index, and the marker in the drawing.
TEST(DiagramRenderer, DrawingFindsTheSameDefaultFlowsAsIsDefaultFlow) {
  // A whole drawing gathers the default flows once; every flow must come out as isDefaultFlow
  // says, whichever way the source names it.
  Scene s;
  const std::string gateway = addElement(s.model, "exclusiveGateway", {0, 0, 50, 50});
  const std::string other = addElement(s.model, "exclusiveGateway", {0, 300, 50, 50});
  const std::string a = addElement(s.model, "task", {200, 0, 100, 80});
  const std::string b = addElement(s.model, "task", {200, 200, 100, 80});
  const std::string byField = addFlow(s.model, gateway, a);
  const std::string byAttribute = addFlow(s.model, gateway, b);
  const std::string namedByAnother = addFlow(s.model, other, a);
  const std::string plain = addFlow(s.model, other, b);
  s.model.element(gateway)->defaultFlowId = byField;
  // The field and the attribute of one gateway name different flows here, and both flows count as
  // default.
  s.model.element(gateway)->attrs.set("default", byAttribute);
  s.model.element(a)->defaultFlowId = namedByAnother;  // names it, but is not its source
  const std::string message = addFlow(s.model, a, b);
  // Its source names it below, but a message flow is never a default flow: only sequence flows can
  // be.
  s.model.flow(message)->type = "messageFlow";
  s.model.element(a)->attrs.set("default", message);

  // Built after the last change to the model, because the index gathers the default flows up
  // front.
  const DefaultFlowIndex index(s.model);
  const SceneNode root = s.render();
  for (const FlowRecord& flow : s.model.flows) {
    SCOPED_TRACE(flow.id);
    const bool expected = isDefaultFlow(s.model, flow);
    // States the right answer on its own, so the test also fails if all three agree on a wrong
    // one.
    EXPECT_EQ(expected, flow.id == byField || flow.id == byAttribute);
    EXPECT_EQ(index.isDefault(flow), expected);
    EXPECT_EQ(findByClass(*findByElementId(root, flow.id), "varno-bpmn-default-flow-marker") != nullptr, expected);
  }
  EXPECT_FALSE(index.isDefault(*s.model.flow(plain)));
}

TEST(DiagramRenderer, ContentIsPaintedAboveWhatHoldsIt) {
  // Files often list children and boundary events before their subprocess or activity.
  Scene s;
  const std::string child = addElement(s.model, "task", {220, 40, 100, 80});
  const std::string boundary = addElement(s.model, "boundaryEvent", {240, 102, 36, 36});
  const std::string sub = addElement(s.model, "subProcess", {200, 0, 300, 200});
  const std::string plain = addElement(s.model, "task", {600, 0, 100, 80});
  // The link is set in both directions: the child names its subprocess, and the subprocess lists
  // the child.
  s.model.element(child)->parentSubprocessId = sub;
  s.model.element(sub)->subprocessChildren = {child};
  s.model.element(boundary)->attrs.set("attachedToRef", child);
  SceneNode root = s.render();
  const SceneNode* shapes = findByClass(root, "varno-bpmn-shapes");
  ASSERT_NE(shapes, nullptr);
  std::vector<std::string> order;
  for (const SceneNode& node : shapes->children) order.emplace_back(node.elementId());
  // Later nodes are painted on top. The subprocess and the plain task come first in model order,
  // then the child inside the subprocess, then the event attached to that child, although the
  // model lists child and event first.
  EXPECT_EQ(order, (std::vector<std::string>{sub, plain, child, boundary}));
}

// The subprocess has no children, yet drilling into it does not leave the drawing blank: its own
// shape is drawn, and the task outside it is left out.
TEST(DiagramRenderer, DrillDownIntoEmptySubprocessShowsItAlone) {
  Scene s;
  addElement(s.model, "task", {0, 0, 100, 80});
  const std::string sub = addElement(s.model, "subProcess", {200, 0, 200, 150});
  s.model.drilldownParent = sub;
  SceneNode root = s.render();
  auto nodes = findNodes(root, [](const SceneNode& n) { return n.hasAttribute(kElementIdAttribute); });
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes.front()->elementId(), sub);
  EXPECT_NE(findByClass(*nodes.front(), "varno-bpmn-subprocess-marker"), nullptr);
}

TEST(DiagramRenderer, NodesCarryClassesIdsAndNames) {
  Scene s;
  struct Case {
    const char* type;
    const char* categoryClass;
    const char* primitiveClass;
  };
  const Case cases[] = {
      {"userTask", "varno-bpmn-activity", "varno-bpmn-task-marker-agent"},
      {"callActivity", "varno-bpmn-activity", "varno-bpmn-activity-box"},
      {"transaction", "varno-bpmn-subprocess", "varno-bpmn-subprocess-marker"},
      {"dataObjectReference", "varno-bpmn-document", "varno-bpmn-document-fold"},
      {"dataStoreReference", "varno-bpmn-database", "varno-bpmn-db-body"},
      {"textAnnotation", "varno-bpmn-annotation", "varno-bpmn-annotation-bracket"},
      {"group", "varno-bpmn-group", "varno-bpmn-group-box"},
      {"intermediateThrowEvent", "varno-bpmn-event", "varno-bpmn-event-inner"},
  };
  std::vector<std::string> ids;
  // All elements share one box; the checks go by id and class, so the overlap does not matter.
  for (const Case& c : cases) ids.push_back(addElement(s.model, c.type, {0, 0, 100, 80}));
  s.model.element(ids[0])->colors = {"#ffeeee", "#aa0000", ""};
  SceneNode root = s.render();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    const SceneNode* node = findByElementId(root, ids[i]);
    ASSERT_NE(node, nullptr);
    auto names = node->classNames();
    ASSERT_GE(names.size(), 3u);
    // The order of the first three classes is fixed: the common class, the category, then the
    // exact type. More classes may follow, which is why only a minimum is asserted before the
    // indexing.
    EXPECT_EQ(names[0], "varno-bpmn-element");
    EXPECT_EQ(names[1], cases[i].categoryClass);
    EXPECT_EQ(names[2], "varno-bpmn-type-" + std::string(cases[i].type));
    EXPECT_EQ(node->attribute("role"), "button");
    // With no name set, the label read out for the element is its type followed by its id.
    EXPECT_EQ(node->attribute("aria-label"), std::string(cases[i].type) + " " + ids[i]);
    EXPECT_NE(findByClass(*node, cases[i].primitiveClass), nullptr);
  }
  const SceneNode& coloured = *findByElementId(root, ids[0]);
  EXPECT_EQ(coloured.styleProperty("--kb-fill"), "#ffeeee");
  EXPECT_EQ(coloured.styleProperty("--kb-text"), std::nullopt);
  // A stroke colour from the model reaches the paint of the shape's first child, its outline,
  // while the fill is checked above as a style property of the node.
  EXPECT_EQ(coloured.children.front().paint.stroke, "#aa0000");
  EXPECT_EQ(findByClass(*findByElementId(root, ids[1]), "varno-bpmn-activity-box")->paint.strokeWidth, 2.4);
  // Everything else lives in the shapes layer, in model order; the tools layer stays empty.
  EXPECT_EQ(findByClass(root, "varno-bpmn-shapes")->children.size(), ids.size());
  EXPECT_TRUE(findByClass(root, "varno-bpmn-tools")->children.empty());
}

// In SVG a later sibling is painted over an earlier one. Pools therefore lie at the back, lanes
// above them, then flows, then shapes, so a shape covers the ends of its flows.
TEST(DiagramRenderer, LayersAndMarkersInOrder) {
  Scene s;
  SceneNode root = s.render();
  ASSERT_EQ(root.children.size(), 6u);
  EXPECT_EQ(root.children[0].tag, "defs");
  std::vector<std::string> markerIds;
  for (const SceneNode& m : root.children[0].children) markerIds.push_back(m.attribute("id").value_or(""));
  EXPECT_EQ(markerIds, (std::vector<std::string>{"varno-sequence-arrow", "varno-message-arrow", "varno-message-start",
                                                 "varno-association-arrow"}));
  const char* layers[] = {"varno-bpmn-pools", "varno-bpmn-lanes", "varno-bpmn-edges", "varno-bpmn-shapes",
                          "varno-bpmn-tools"};
  // The first child holds the marker definitions, so layer i is child i + 1.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(root.children[i + 1].classes, std::string("varno-bpmn-layer ") + layers[i]);
}

TEST(DiagramRenderer, SelectionPaint) {
  Scene s;
  const std::string task = addElement(s.model, "userTask", {0, 0, 100, 80});
  const std::string other = addElement(s.model, "task", {300, 0, 100, 80});
  const std::string flow = addFlow(s.model, task, other);
  s.model.flow(flow)->name = "yes";
  const Theme& theme = screenTheme();

  s.model.selectedIds = {task};
  SceneNode root = s.render();
  const SceneNode& node = *findByElementId(root, task);
  EXPECT_TRUE(node.hasClass("is-selected"));
  EXPECT_EQ(node.children.front().paint.stroke, theme.colors.selected);
  EXPECT_EQ(node.children.front().paint.strokeWidth, 2);
  // Selection recolours the outline and the task marker only; the fill and the label keep the
  // theme's usual colours.
  EXPECT_EQ(node.children.front().paint.fill, theme.colors.surface);
  EXPECT_EQ(findByClass(node, "varno-bpmn-label")->paint.fill, theme.colors.text);
  EXPECT_EQ(findByClass(node, "varno-bpmn-task-marker")->children.front().paint.stroke, theme.colors.selected);
  EXPECT_FALSE(findByElementId(root, other)->hasClass("is-selected"));

  // Flows are selected through the primary selection only.
  s.model.selectedIds = {flow};
  root = s.render();
  EXPECT_FALSE(findByElementId(root, flow)->hasClass("is-selected"));
  // selectedIds still holds the flow here, so the change in the drawing comes from selectedId
  // alone.
  s.model.selectedId = flow;
  root = s.render();
  const SceneNode& edge = *findByElementId(root, flow);
  EXPECT_TRUE(edge.hasClass("is-selected"));
  EXPECT_EQ(findByClass(edge, "varno-bpmn-flow-path")->paint.stroke, theme.colors.selected);
  // The hit path runs along the flow with a stroke of 24, much wider than the visible line, so the
  // pointer need not be exactly on it.
  EXPECT_EQ(findByClass(edge, "varno-bpmn-flow-hit")->paint.strokeWidth, 24);
  EXPECT_EQ(findByClass(edge, "varno-bpmn-flow-path")->attribute("marker-end"), "url(#varno-sequence-arrow)");
  // The label carries the id of its flow, which leads from a label back to the flow it belongs to.
  EXPECT_EQ(findByClass(edge, "varno-bpmn-flow-label")->attribute(kLabelForAttribute), flow);
}

TEST(DiagramRenderer, SelectionAndDrillDownComeFromTheContextNotTheModel) {
  Scene s;
  const std::string task = addElement(s.model, "task", {0, 0, 100, 80});
  const std::string sub = addElement(s.model, "subProcess", {200, 0, 200, 150});
  s.model.selectedId = task;
  s.model.drilldownParent = sub;

  // A context that names neither draws the top level with nothing selected, whatever the model holds.
  SceneNode root = renderDiagram(s.model, {});
  ASSERT_NE(findByElementId(root, task), nullptr);
  EXPECT_FALSE(findByElementId(root, task)->hasClass("is-selected"));

  const std::vector<std::string> selection{sub};
  RenderContext context;
  // The context selects the subprocess while the model still names the task, so a highlighted
  // subprocess shows which of the two the renderer followed.
  context.selectedIds = selection;
  root = renderDiagram(s.model, context);
  EXPECT_TRUE(findByElementId(root, sub)->hasClass("is-selected"));

  context.drilldownParent = sub;
  root = renderDiagram(s.model, context);
  // Drilled into the subprocess, the top-level task is no longer drawn at all, rather than drawn
  // unselected.
  EXPECT_EQ(findByElementId(root, task), nullptr);
  EXPECT_EQ(s.model.selectedId, task);  // the model is only read
}

TEST(DiagramRenderer, EditorDrawStoresTheScene) {
  testing::EditorFixture fixture;
  // There is no scene until a model has been imported, so callers have to expect null.
  ASSERT_EQ(fixture.editor->scene(), nullptr);
  fixture.editor->importModel(testing::smallProcess());
  const SceneNode* scene = fixture.editor->scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(findNodes(*scene, [](const SceneNode& n) { return n.hasAttribute(kElementIdAttribute); }).size(), 5u);
  EXPECT_EQ(fixture.editor->surface()->brand.attribute("href"), std::string(kBrandSiteUrl));
  fixture.editor->select("task_1");
  // Selecting draws again, so the scene is fetched anew instead of going through the pointer taken
  // before.
  EXPECT_TRUE(findByElementId(*fixture.editor->scene(), "task_1")->hasClass("is-selected"));
}

// Runs Expat over the whole text. On failure the parser's message goes into error; on success
// error is left as it was.
bool parsesAsXml(const std::string& text, std::string& error) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  // The last argument marks this as the final piece, so a document that breaks off early fails
  // instead of waiting for more.
  bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  // The error code belongs to the parser and has to be read before the parser is freed.
  if (!ok) error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return ok;
}

TEST(DiagramRenderer, DrawsEveryReferenceFixture) {
  const std::filesystem::path folder = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures/miwg/reference";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no reference fixtures at " << folder;
  std::size_t drawn = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".bpmn") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // Binary mode hands the file to the importer byte for byte, with no line ending translated.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    testing::EditorFixture fixture(false);
    fixture.editor->importXML(text.str());
    const SceneNode* scene = fixture.editor->scene();
    ASSERT_NE(scene, nullptr);
    std::string error;
    // The scene must also survive being written out: an unescaped character in a name from a file
    // would break the XML.
    EXPECT_TRUE(parsesAsXml(serializeScene(*scene), error)) << error;
    std::size_t expected = fixture.editor->visibleFlows().size();
    // Containers are visible elements but get no node with an id, so they are left out. The
    // comparison adds 1 or 0, on top of one node for each visible flow.
    for (const ElementRecord* e : fixture.editor->visibleElements()) expected += e->category != Category::Container;
    EXPECT_EQ(findNodes(*scene, [](const SceneNode& n) { return n.hasAttribute(kElementIdAttribute); }).size(),
              expected);
    ++drawn;
  }
  // Without this the test would pass on a folder that holds no .bpmn file.
  EXPECT_GT(drawn, 0u);
}

// Colours a file gave a shape or a flow are drawn; a value the drawing cannot show as a colour
// leaves the theme's paint (and never reaches the exported style).
TEST(DiagramRenderer, ColoursOfShapesAndFlowsAreDrawn) {
  Scene s;
  const std::string task = addElement(s.model, "task", {0, 0, 100, 80});
  const std::string other = addElement(s.model, "task", {300, 0, 100, 80});
  const std::string flow = addFlow(s.model, task, other);
  s.model.flow(flow)->name = "yes";
  s.model.element(task)->colors = {"#ffeeaa", "#aa0000", "#123456"};
  // Starts with a valid colour name but goes on with a second style declaration. The value is
  // refused as a whole, not cut down to "red", so the fill below is the theme's.
  s.model.element(other)->colors = {"red;stroke:url(http://x)", "", ""};
  s.model.flow(flow)->colors = {"", "#00aa00", "#0000ff"};
  const Theme& theme = screenTheme();
  const SceneNode root = s.render();

  const SceneNode& shape = *findByElementId(root, task);
  EXPECT_EQ(shape.children.front().paint.fill, "#ffeeaa");
  EXPECT_EQ(shape.children.front().paint.stroke, "#aa0000");
  // The three colours are fill, stroke and text in that order; the third reaches the label only.
  EXPECT_EQ(findByClass(shape, "varno-bpmn-label")->paint.fill, "#123456");
  const SceneNode& unsafe = *findByElementId(root, other);
  EXPECT_EQ(unsafe.children.front().paint.fill, theme.colors.surface);
  EXPECT_EQ(unsafe.attribute("style").value_or("").find("url("), std::string::npos);

  const SceneNode& edge = *findByElementId(root, flow);
  EXPECT_EQ(findByClass(edge, "varno-bpmn-flow-path")->paint.stroke, "#00aa00");
  const std::vector<const SceneNode*> labels =
      findNodes(edge, [](const SceneNode& n) { return n.tag == "text"; });
  ASSERT_FALSE(labels.empty());
  // The text colour of a flow goes to its label and leaves the line in the stroke colour.
  EXPECT_EQ(labels.front()->paint.fill, "#0000ff");
}

}  // namespace
}  // namespace varno
