// Elements the file defines where the editor keeps them (data inputs and outputs inside an
// input/output specification) are drawn, can be picked and selected, and move with their shapes.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/modeling.h"
#include "editor/scene/scene_hit_test.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

constexpr std::string_view kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="d">
  <bpmn:process id="p">
    <bpmn:ioSpecification id="io">
      <bpmn:dataInput id="in" name="Order"/>
      <bpmn:dataOutput id="out"/>
      <bpmn:inputSet id="is"><bpmn:dataInputRefs>in</bpmn:dataInputRefs></bpmn:inputSet>
      <bpmn:outputSet id="os"><bpmn:dataOutputRefs>out</bpmn:dataOutputRefs></bpmn:outputSet>
    </bpmn:ioSpecification>
    <bpmn:task id="t"/>
  </bpmn:process>
  <bpmndi:BPMNDiagram id="dg">
    <bpmndi:BPMNPlane id="pl" bpmnElement="p">
      <bpmndi:BPMNShape id="in_di" bpmnElement="in"><dc:Bounds x="100" y="100" width="36" height="50"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="out_di" bpmnElement="out"><dc:Bounds x="200" y="100" width="36" height="50"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="t_di" bpmnElement="t"><dc:Bounds x="300" y="100" width="100" height="80"/></bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

TEST(KeptKinds, DataInputsAndOutputsArePickedSelectedAndMoved) {
  for (std::string_view id : {"in", "out"}) {
    SCOPED_TRACE(id);
    testing::EditorFixture fixture;
    BpmnEditor& editor = *fixture.editor;
    editor.importXML(kDocument);
    const ElementRecord* record = editor.model()->element(id);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->definedInContent);

    // A click in the middle of the drawn shape finds the element, and selecting it marks it.
    const Point middle = record->bounds.center();
    EXPECT_EQ(targetElementIdAt(*editor.scene(), middle, 1), id);
    editor.select(id);
    EXPECT_TRUE(editor.isSelected(id));
    EXPECT_TRUE(findByElementId(*editor.scene(), id)->hasClass("is-selected"));

    // Moving it moves the shape, and the saved file carries the new place; undo takes it back.
    ASSERT_NE(editor.modeling().moveShape(id, {.dx = 40, .dy = 10}), nullptr);
    const Bounds moved = editor.model()->element(id)->bounds;
    EXPECT_EQ(moved.x, middle.x - 18 + 40);
    EXPECT_EQ(moved.y, middle.y - 25 + 10);
    EXPECT_EQ(targetElementIdAt(*editor.scene(), moved.center(), 1), id);
    const std::string saved = editor.saveXML().xml;
    const std::string bounds = "<dc:Bounds x=\"" + std::to_string(static_cast<int>(moved.x)) + "\" y=\"" +
                               std::to_string(static_cast<int>(moved.y)) + "\"";
    EXPECT_NE(saved.find(bounds), std::string::npos) << saved;
    EXPECT_NE(saved.find("<bpmn:ioSpecification"), std::string::npos);
    EXPECT_TRUE(editor.undo());
    EXPECT_EQ(editor.model()->element(id)->bounds.center(), middle);
  }
}

}  // namespace
}  // namespace varno
