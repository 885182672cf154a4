// Labels where other tools stored them, labels that keep their words whole, open and closed
// subprocesses and the markers along an activity's bottom edge.
#include <gtest/gtest.h>

#include <sstream>

#include "editor/render/activity_look.h"
#include "editor/render/diagram_renderer.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::addElement;
using testing::addFlow;

// The view context comes from the same model, so a test changes the model and renders again
// without keeping a second state in step.
SceneNode render(const DiagramModel& model) { return renderDiagram(model, withViewOf(model)); }

// A name broken over several lines gives one text node per line, so the size of the result is also
// the line count. The pointers lead into `node`, which must outlive them.
std::vector<const SceneNode*> labelsOf(const SceneNode& node, std::string_view className) {
  return findNodes(node, [&](const SceneNode& n) { return n.tag == "text" && n.hasClass(className); });
}

// A missing attribute is read as "nan". NaN fails equality, nearness and less-than checks alike,
// so the test reports a failure instead of ending with an exception from std::stod.
double number(const SceneNode& node, std::string_view name) { return std::stod(node.attribute(name).value_or("nan")); }

// Splitting on white space makes a name and its drawn lines comparable wherever the line breaks
// fall.
std::vector<std::string> wordsOf(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(StoredLabels, ShapeAndFlowLabelsStandInTheBoxTheFileStored) {
  DiagramModel model;
  const std::string event = addElement(model, "startEvent", {100, 100, 36, 36});
  const std::string task = addElement(model, "task", {300, 80, 100, 80});
  model.element(event)->name = "Order received";
  // The offset counts from the shape's top-left corner. The box starts at (100 - 60, 100 - 40) =
  // (40, 60), and with a size of 80 by 14 its middle is (80, 67).
  model.element(event)->labelOffset = Bounds{-60, -40, 80, 14};  // above and to the left
  model.element(task)->name = "Check";
  // Here the box starts at (310, 130) and is 80 by 20, so the label is expected around (350, 140)
  // and not at the task's middle, (350, 120).
  model.element(task)->labelOffset = Bounds{10, 50, 80, 20};  // low in the box
  const std::string flow = addFlow(model, event, task);
  model.flow(flow)->name = "go";
  model.flow(flow)->waypoints = {{136, 118}, {300, 118}};
  // Unlike an element's offset, a flow's label box is in diagram coordinates: its middle is (200 +
  // 15, 140 + 7) = (215, 147).
  model.flow(flow)->labelBounds = Bounds{200, 140, 30, 14};

  const SceneNode root = render(model);
  const auto eventLabels = labelsOf(*findByElementId(root, event), "varno-bpmn-external-label");
  ASSERT_EQ(eventLabels.size(), 1u);
  EXPECT_DOUBLE_EQ(number(*eventLabels[0], "x"), 100 - 60 + 40);
  EXPECT_NEAR(number(*eventLabels[0], "y"), 100 - 40 + 7, 1.5);
  const auto taskLabels = labelsOf(*findByElementId(root, task), "varno-bpmn-label");
  ASSERT_EQ(taskLabels.size(), 1u);
  EXPECT_DOUBLE_EQ(number(*taskLabels[0], "x"), 300 + 10 + 40);
  EXPECT_NEAR(number(*taskLabels[0], "y"), 80 + 50 + 10, 1.5);
  const auto flowLabels = labelsOf(*findByElementId(root, flow), "varno-bpmn-flow-label");
  ASSERT_EQ(flowLabels.size(), 1u);
  EXPECT_DOUBLE_EQ(number(*flowLabels[0], "x"), 215);
  EXPECT_DOUBLE_EQ(number(*flowLabels[0], "y"), 147);

  // The label box is kept from the shape's corner: it follows the shape.
  model.element(event)->bounds.x += 50;
  const SceneNode moved = render(model);
  // The box now starts at 150 - 60 = 90, and half its width of 80 puts the label's x at 130.
  EXPECT_DOUBLE_EQ(number(*labelsOf(*findByElementId(moved, event), "varno-bpmn-external-label")[0], "x"), 130);
}

TEST(StoredLabels, AFlowLabelWiderThanItsTallBoxTakesSeveralLines) {
  DiagramModel model;
  const std::string a = addElement(model, "task", {0, 0, 100, 80});
  const std::string b = addElement(model, "task", {300, 0, 100, 80});
  const std::string flow = addFlow(model, a, b);
  model.flow(flow)->name = "Conditional Sequence Flow";
  model.flow(flow)->waypoints = {{100, 40}, {300, 40}};
  // The box runs from y = 50 to y = 80, which leaves room for two lines. Both must stay between
  // these bounds.
  model.flow(flow)->labelBounds = Bounds{150, 50, 80, 30};
  const SceneNode root = render(model);
  const auto lines = labelsOf(*findByElementId(root, flow), "varno-bpmn-flow-label");
  ASSERT_EQ(lines.size(), 2u);
  // Joining the lines with one space gives the name back only if the break replaced a space and no
  // word was cut or lost.
  EXPECT_EQ(lines[0]->text + " " + lines[1]->text, "Conditional Sequence Flow");
  for (const SceneNode* line : lines) {
    // Both lines carry the flow's id, so either one can be traced back to the flow it names.
    EXPECT_EQ(line->attribute(kLabelForAttribute), flow);
    EXPECT_GT(number(*line, "y"), 50);
    EXPECT_LT(number(*line, "y"), 80);
  }
  // One line in a box of one line's height, as before.
  model.flow(flow)->labelBounds = Bounds{150, 50, 80, 14};
  EXPECT_EQ(labelsOf(*findByElementId(render(model), flow), "varno-bpmn-flow-label").size(), 1u);
}

TEST(LabelFitting, NoWordIsCutAndNoTaskIconIsOverlapped) {
  struct Case {
    const char* type;
    const char* name;
    Bounds bounds;
  };
  const Case cases[] = {
      {"serviceTask", "Service Task 15", {0, 0, 83, 68}},
      {"userTask", "User Task 7 Standard Loop", {0, 0, 83, 68}},
      {"callActivity", "Collapsed Call Activity", {0, 0, 83, 68}},
      {"sendTask", "Notify the Purchasing Department", {0, 0, 100, 80}},
      {"userTask", "Approve", {0, 0, 100, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiagramModel model;
    const std::string id = addElement(model, c.type, c.bounds);
    model.element(id)->name = c.name;
    const SceneNode root = render(model);
    const auto lines = labelsOf(*findByElementId(root, id), "varno-bpmn-label");
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> drawn;
    for (const SceneNode* line : lines) {
      // Words are gathered in line order. A word cut at a line end would arrive as two pieces and
      // make the final comparison fail.
      for (std::string& word : wordsOf(line->text)) drawn.push_back(std::move(word));
      const double size = number(*line, "font-size");
      // The line's y is taken as its vertical middle, so half the font size above it is the top.
      const double top = number(*line, "y") - size / 2;
      // The left edge is estimated, not measured: 0.56 of the font size per character, centred on
      // x. Ten characters at size 12 reach 0.56 * 12 * 10 / 2 = 33.6 to the left of x.
      const double left = number(*line, "x") - 0.56 * size * static_cast<double>(line->text.size()) / 2;
      // A line beside the icon's rows starts right of it.
      if (top < c.bounds.y + 25) {
        EXPECT_GE(left, c.bounds.x + 24) << line->text;
      }
    }
    EXPECT_EQ(drawn, wordsOf(c.name));
  }
}

TEST(LabelFitting, ADataObjectTooNarrowForItsWordsIsLabelledBelow) {
  DiagramModel model;
  const std::string data = addElement(model, "dataObjectReference", {0, 0, 36, 50});
  model.element(data)->name = "Employee Details";
  const SceneNode root = render(model);
  const auto lines = labelsOf(*findByElementId(root, data), "varno-bpmn-label");
  // "Employee Details" cannot stand in a width of 36. It goes below the bottom edge at y = 50,
  // where it is not broken into lines.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->text, "Employee Details");
  EXPECT_TRUE(lines[0]->hasClass("varno-bpmn-external-label"));
  EXPECT_GT(number(*lines[0], "y"), 50);
}

// A subprocess holding a start event and a task joined by a flow.
struct SubprocessScene {
  DiagramModel model;
  std::string sub, start, task, inner;
  // Without a value the isExpanded attribute stays absent, which is a different case from "false":
  // the open or closed look then has to follow from the children.
  explicit SubprocessScene(std::optional<std::string> isExpanded) {
    sub = addElement(model, "subProcess", {100, 100, 400, 200});
    start = addElement(model, "startEvent", {150, 180, 36, 36});
    task = addElement(model, "task", {250, 160, 100, 80});
    ElementRecord& s = *model.element(sub);
    s.name = "Handle claim";
    s.subprocessChildren = {start, task};
    s.di = DiShape{.id = sub + "_di", .bpmnElement = sub, .x = 100, .y = 100, .width = 400, .height = 200};
    if (isExpanded) s.di->attrs.set("isExpanded", *isExpanded);
    for (const std::string& id : {start, task}) {
      ElementRecord& child = *model.element(id);
      child.parentSubprocessId = sub;
      // The children get shapes of their own. That is what makes the subprocess count as open when
      // the flag is absent.
      child.di = DiShape{.id = id + "_di", .bpmnElement = id};
    }
    inner = addFlow(model, start, task);
    // The flow leaves the start event at its right edge, 150 + 36 = 186, at half its height, 180 +
    // 18 = 198, and ends on the task's left edge.
    model.flow(inner)->waypoints = {{186, 198}, {250, 198}};
  }
};

// The layer (its class) and position in it of the node of `id`.
std::pair<std::string, std::size_t> layerOf(const SceneNode& root, const std::string& id) {
  // Only the direct children of a layer are compared. An id that is not found gives an empty class
  // text, so the callers' searches for a layer name in it fail the test.
  for (const SceneNode& layer : root.children) {
    for (std::size_t i = 0; i < layer.children.size(); ++i)
      if (layer.children[i].elementId() == id) return {layer.classes, i};
  }
  return {};
}

TEST(Subprocesses, AnOpenSubprocessShowsItsNameAtTheTopLeftAndItsInnerFlowsAboveItsFill) {
  // Two ways to be open: the flag says so, or there is no flag but the children are drawn inside.
  for (std::optional<std::string> flag : {std::optional<std::string>("true"), std::optional<std::string>()}) {
    SCOPED_TRACE(flag.value_or("children drawn inside"));
    SubprocessScene s(flag);
    ASSERT_TRUE(isExpandedActivity(s.model, *s.model.element(s.sub)));
    const SceneNode root = render(s.model);
    const SceneNode& node = *findByElementId(root, s.sub);
    EXPECT_TRUE(node.hasClass("is-expanded"));
    EXPECT_EQ(findByClass(node, "varno-bpmn-subprocess-marker"), nullptr);
    const auto title = labelsOf(node, "varno-bpmn-subprocess-title");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->text, "Handle claim");
    EXPECT_EQ(title[0]->paint.textAnchor, TextAnchor::Start);
    // The title starts 8 units right of the subprocess's left edge at 100, and its y lies within
    // the top 25 units.
    EXPECT_DOUBLE_EQ(number(*title[0], "x"), 108);
    EXPECT_LT(number(*title[0], "y"), 125);
    // Drawn under the edges, so the flow between its children shows; the children above all.
    EXPECT_NE(layerOf(root, s.sub).first.find("varno-bpmn-lanes"), std::string::npos);
    EXPECT_NE(layerOf(root, s.inner).first.find("varno-bpmn-edges"), std::string::npos);
    EXPECT_NE(layerOf(root, s.task).first.find("varno-bpmn-shapes"), std::string::npos);
  }
}

TEST(Subprocesses, AClosedSubprocessKeepsItsMarkerAndItsPlaceAmongTheShapes) {
  SubprocessScene s("false");
  // The children still have shapes here, so an explicit "false" wins over them.
  EXPECT_FALSE(isExpandedActivity(s.model, *s.model.element(s.sub)));
  const SceneNode root = render(s.model);
  const SceneNode& node = *findByElementId(root, s.sub);
  EXPECT_FALSE(node.hasClass("is-expanded"));
  EXPECT_NE(findByClass(node, "varno-bpmn-subprocess-marker"), nullptr);
  EXPECT_NE(layerOf(root, s.sub).first.find("varno-bpmn-shapes"), std::string::npos);
}

TEST(ActivityMarkers, LoopMultiInstanceCompensationAndAdHocInARowAtTheBottom) {
  struct Case {
    const char* type;
    const char* loopElement;  // kept child, or null
    const char* sequential;   // isSequential of a multi-instance, or null
    bool compensation;
    // The expected icons in the order in which they stand in the node's tree, so a changed order
    // fails as well.
    std::vector<std::string> icons;
  };
  const Case cases[] = {
      {"task", nullptr, nullptr, false, {}},
      {"task", "bpmn:standardLoopCharacteristics", nullptr, false, {"loopMarker"}},
      {"userTask", "bpmn:multiInstanceLoopCharacteristics", "true", false, {"sequentialMultiInstanceMarker"}},
      {"task", "bpmn:multiInstanceLoopCharacteristics", nullptr, true,
       {"parallelMultiInstanceMarker", "compensationMarker"}},
      {"subProcess", "bpmn:multiInstanceLoopCharacteristics", "false", false,
       {"parallelMultiInstanceMarker", "subProcessMarker"}},
      {"adHocSubProcess", nullptr, nullptr, false, {"subProcessMarker", "adHocMarker"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.icons.size()));
    DiagramModel model;
    const std::string id = addElement(model, c.type, {0, 0, 100, 80});
    ElementRecord& element = *model.element(id);
    if (c.loopElement) {
      // The loop element is put among the element's kept XML content, as the renderer has to find
      // it there. An absent isSequential and "false" both lead to the parallel marker.
      XmlFragment loop{.name = c.loopElement};
      if (c.sequential) loop.attrs.set("isSequential", c.sequential);
      element.extraContent.push_back(loop);
    }
    if (c.compensation) element.attrs.set("isForCompensation", "true");
    const SceneNode root = render(model);
    // The icon for the task's kind carries data-varno-icon too. Leaving out its class keeps the
    // user task's own icon out of the list of bottom markers.
    const auto groups = findNodes(*findByElementId(root, id), [](const SceneNode& n) {
      return n.hasAttribute("data-varno-icon") && !n.hasClass("varno-bpmn-task-marker");
    });
    std::vector<std::string> icons;
    for (const SceneNode* g : groups) icons.push_back(g->attribute("data-varno-icon").value_or(""));
    EXPECT_EQ(icons, c.icons);
  }
}

}  // namespace
}  // namespace varno
