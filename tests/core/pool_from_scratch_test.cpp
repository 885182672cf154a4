// A pool built from scratch through the editor's modelling steps is saved with a process of its
// own, whose lane set lists the pool's lanes and each lane exactly the flow nodes lying in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/modeling.h"
#include "editor/model/new_document.h"
#include "editor/model/xml_tree.h"
#include "editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using Ids = std::vector<std::string>;

ShapeDescriptor shapeOf(const std::string& type) {
  ShapeDescriptor d;
  d.type = type;
  return d;
}

// The first element with this local name and id, or kNoXmlNode.
std::uint32_t findNode(const XmlTree& tree, std::string_view local, std::string_view id) {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.localName(i) == local && tree.attributeValue(i, "id") == id) return i;
  return kNoXmlNode;
}

// The direct children of `node` with this local name.
std::vector<std::uint32_t> childrenNamed(const XmlTree& tree, std::uint32_t node, std::string_view local) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t child = node + 1; child < tree.nodes[node].end; child = tree.nextSibling(child))
    if (tree.localName(child) == local) found.push_back(child);
  return found;
}

std::size_t processCount(const DiagramModel& model) {
  return static_cast<std::size_t>(std::count_if(model.elements.begin(), model.elements.end(),
                                                [](const ElementRecord& e) { return e.type == "process"; }));
}

TEST(PoolFromScratch, SavedPoolNamesItsProcessWhoseLanesListTheirNodes) {
  EditorFixture f;
  f.editor->importXML(newDocumentXml());
  Modeling& modeling = f.editor->modeling();
  const std::string pool = modeling.createShape(shapeOf("participant"), Point{0, 0})->id;
  EXPECT_EQ(f.editor->model()->element(pool)->processRef, std::nullopt);  // an empty pool has none
  const std::string upper = modeling.addLane(pool)->id;
  const std::string lower = modeling.addLane(pool)->id;  // the pool's lanes: 0-80 and 80-160
  const std::string start = modeling.createShape(shapeOf("startEvent"), Point{100, 22})->id;
  const std::string check = modeling.createShape(shapeOf("task"), Point{200, 0})->id;
  const std::string ship = modeling.createShape(shapeOf("task"), Point{400, 80})->id;
  ASSERT_NE(modeling.connect(start, check), nullptr);
  ASSERT_NE(modeling.connect(check, ship), nullptr);
  const std::string written = f.editor->saveXML().xml;

  constexpr std::array<std::string_view, 1> kTexts = {"flowNodeRef"};
  const XmlTree tree = parseXmlTree(written, kTexts);
  const std::uint32_t participant = findNode(tree, "participant", pool);
  ASSERT_NE(participant, kNoXmlNode) << written;
  const std::string_view processId = tree.attributeValue(participant, "processRef");
  ASSERT_FALSE(processId.empty()) << written;
  const std::uint32_t process = findNode(tree, "process", processId);
  ASSERT_NE(process, kNoXmlNode) << written;
  const std::vector<std::uint32_t> laneSets = childrenNamed(tree, process, "laneSet");
  ASSERT_EQ(laneSets.size(), 1u) << written;
  std::map<std::string, Ids> listed;
  for (std::uint32_t lane : childrenNamed(tree, laneSets[0], "lane")) {
    Ids& refs = listed[std::string(tree.attributeValue(lane, "id"))];
    for (std::uint32_t ref : childrenNamed(tree, lane, "flowNodeRef")) refs.emplace_back(tree.text(ref));
  }
  EXPECT_EQ(listed, (std::map<std::string, Ids>{{upper, {start, check}}, {lower, {ship}}})) << written;
  for (const std::string& node : {start, check, ship}) {
    const std::uint32_t at = findNode(tree, node == start ? "startEvent" : "task", node);
    ASSERT_NE(at, kNoXmlNode) << node;
    EXPECT_EQ(tree.nodes[at].parent, process) << node;
  }

  EditorFixture again;
  again.editor->importXML(written);
  EXPECT_EQ(again.editor->saveXML().xml, written);
}

// The process a pool gets is part of the step that placed the first lane or flow node in it:
// undoing that step takes it away again.
TEST(PoolFromScratch, UndoingTheFirstPlacementTakesTheMadeProcessAway) {
  struct Case {
    std::string_view what;
    bool lane;  // else a task
  };
  for (const Case& c : {Case{"a lane", true}, Case{"a task", false}}) {
    SCOPED_TRACE(c.what);
    EditorFixture f;
    f.editor->importXML(newDocumentXml());
    Modeling& modeling = f.editor->modeling();
    const std::string pool = modeling.createShape(shapeOf("participant"), Point{0, 0})->id;
    const DiagramModel& model = *f.editor->model();
    const std::size_t before = processCount(model);
    if (c.lane) {
      modeling.addLane(pool);
    } else {
      modeling.createShape(shapeOf("task"), Point{200, 40});
    }
    ASSERT_TRUE(model.element(pool)->processRef.has_value());
    EXPECT_EQ(processCount(model), before + 1);
    ASSERT_TRUE(f.editor->undo());
    EXPECT_EQ(f.editor->model()->element(pool)->processRef, std::nullopt);
    EXPECT_EQ(processCount(*f.editor->model()), before);
    ASSERT_TRUE(f.editor->redo());
    EXPECT_TRUE(f.editor->model()->element(pool)->processRef.has_value());
  }
}

}  // namespace
}  // namespace varno
