/*
 * Builds a complete BPMN XML document as a string, by appending text pieces in document order. The
 * process part is the same for both layouts and only the drawing part changes, so a test can
 * compare how the same contents behave when drawn inline or on a separate plane. The shape texts
 * are prepared first because the place where the inside shapes are appended depends on the chosen
 * layout.
 */
#pragma once

#include <string>
#include <string_view>

namespace varno::testing {

// A process whose subprocess Sub_1 holds InnerStart -> InnerTask. The main diagram draws
// Start_1 -> Sub_1 -> End_1; the subprocess's shape carries `subprocessShapeAttrs` (such as
// isExpanded="false"). With `insideOnOwnPlane` the inside is drawn on a second diagram of its
// own (named "Check", with a plane attribute and a label style), at places that overlap the main
// diagram's shapes; otherwise the main plane draws it inside the subprocess.
inline std::string twoPlaneDocument(std::string_view subprocessShapeAttrs = R"(isExpanded="false")",
                                    bool insideOnOwnPlane = true) {
  // The caller's attributes are spliced into the open tag of Sub_1's shape, after a space that the
  // literal already ends with. They therefore need no leading space, and an empty view still gives
  // a valid tag.
  const std::string mainShapes = std::string(R"(
      <bpmndi:BPMNShape id="Start_1_s" bpmnElement="Start_1"><dc:Bounds x="100" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Sub_1_s" bpmnElement="Sub_1" )") +
                                 std::string(subprocessShapeAttrs) +
                                 R"(><dc:Bounds x="200" y="40" width="300" height="160"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="End_1_s" bpmnElement="End_1"><dc:Bounds x="600" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="Flow_1_e" bpmnElement="Flow_1"><di:waypoint x="136" y="118"/><di:waypoint x="200" y="118"/></bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="Flow_2_e" bpmnElement="Flow_2"><di:waypoint x="500" y="118"/><di:waypoint x="600" y="118"/></bpmndi:BPMNEdge>)";
  // Ids and references are equal in both branches; only coordinates differ. The inline places must
  // stay within Sub_1's bounds, x 200 to 500 and y 40 to 200: InnerTask, for example, spans 330 to
  // 430 and 80 to 160.
  const std::string insideShapes = insideOnOwnPlane ? R"(
      <bpmndi:BPMNShape id="InnerStart_s" bpmnElement="InnerStart"><dc:Bounds x="90" y="300" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="InnerTask_s" bpmnElement="InnerTask"><dc:Bounds x="190" y="280" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="InnerFlow_e" bpmnElement="InnerFlow"><di:waypoint x="126" y="318"/><di:waypoint x="190" y="318"/></bpmndi:BPMNEdge>)"
                                                    : R"(
      <bpmndi:BPMNShape id="InnerStart_s" bpmnElement="InnerStart"><dc:Bounds x="230" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="InnerTask_s" bpmnElement="InnerTask"><dc:Bounds x="330" y="80" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="InnerFlow_e" bpmnElement="InnerFlow"><di:waypoint x="266" y="118"/><di:waypoint x="330" y="118"/></bpmndi:BPMNEdge>)";
  // This piece stops with the main plane still open, so that shapes can be appended as its
  // children.
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" xmlns:ext="http://example.com/ext" id="Defs_1" targetNamespace="urn:test">
  <bpmn:process id="Process_1" isExecutable="false">
    <bpmn:startEvent id="Start_1"/>
    <bpmn:subProcess id="Sub_1" name="Check">
      <bpmn:startEvent id="InnerStart"/>
      <bpmn:task id="InnerTask" name="Look"/>
      <bpmn:sequenceFlow id="InnerFlow" sourceRef="InnerStart" targetRef="InnerTask"/>
    </bpmn:subProcess>
    <bpmn:endEvent id="End_1"/>
    <bpmn:sequenceFlow id="Flow_1" sourceRef="Start_1" targetRef="Sub_1"/>
    <bpmn:sequenceFlow id="Flow_2" sourceRef="Sub_1" targetRef="End_1"/>
  </bpmn:process>
  <bpmndi:BPMNDiagram id="Main" name="Main diagram">
    <bpmndi:BPMNPlane id="Main_plane" bpmnElement="Process_1">)";
  text += mainShapes;
  // This has to come before the closing tags below, or the shapes would land outside the plane.
  if (!insideOnOwnPlane) text += insideShapes;
  text += R"(
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>)";
  if (insideOnOwnPlane) {
    // The second plane is tied to the subprocess by bpmnElement="Sub_1". Its ext:zoom attribute
    // relies on the xmlns:ext declaration on the root element.
    text += R"(
  <bpmndi:BPMNDiagram id="Inside" name="Check">
    <bpmndi:BPMNPlane id="Inside_plane" bpmnElement="Sub_1" ext:zoom="2">)";
    text += insideShapes;
    text += R"(
    </bpmndi:BPMNPlane>
    <bpmndi:BPMNLabelStyle id="Style_1"><dc:Font name="Arial" size="11"/></bpmndi:BPMNLabelStyle>
  </bpmndi:BPMNDiagram>)";
  }
  text += "\n</bpmn:definitions>\n";
  return text;
}

}  // namespace varno::testing
