#pragma once

// What the recovery tests and the program they kill share: a small document, a headless editor
// editing it, and a file system that passes every call on (tests override the calls they need).

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "host/file_system.h"
#include "host/forwarding_file_system.h"

namespace varno::testing {

// A process with a start event joined to Task_1 (named `taskName`) by a flow drawn without
// waypoints (importing routes it).
inline std::string recoverySample(std::string_view taskName) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="Definitions_1" targetNamespace="https://example.org/bpmn">
  <bpmn:process id="Process_1" isExecutable="false">
    <bpmn:startEvent id="Start_1" name="Bắt đầu" />
    <bpmn:task id="Task_1" name=")" +
         std::string(taskName) + R"(" />
    <bpmn:sequenceFlow id="Flow_1" sourceRef="Start_1" targetRef="Task_1" />
  </bpmn:process>
  <bpmndi:BPMNDiagram id="Diagram_1">
    <bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
      <bpmndi:BPMNShape id="Start_1_di" bpmnElement="Start_1">
        <dc:Bounds x="100" y="122" width="36" height="36" />
      </bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Task_1_di" bpmnElement="Task_1">
        <dc:Bounds x="200" y="100" width="100" height="80" />
      </bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";
}

// A headless editor holding a document.
struct HeadlessEditor {
  explicit HeadlessEditor(std::string_view xml) {
    EditorOptions options;
    options.container = &area;
    editor = std::make_unique<Modeler>(std::move(options));
    editor->importXML(xml);
  }
  // Renames Task_1 through the modeling service, as the rename field does.
  void renameTask(const std::string& name) {
    ElementProperties properties;
    properties.name = name;
    editor->modeling().updateProperties("Task_1", properties);
  }
  std::string taskName() const {
    const ElementRecord* task = editor->model() ? editor->model()->element("Task_1") : nullptr;
    return task ? task->name : std::string();
  }
  HostArea area;
  std::unique_ptr<Modeler> editor;
};

// The name of Task_1 in a written document, read back by a headless editor; none when the text
// does not read.
inline std::optional<std::string> taskNameIn(std::string_view xml) {
  try {
    HeadlessEditor reader(xml);
    if (!reader.editor->model() || !reader.editor->model()->element("Task_1")) return std::nullopt;
    return reader.taskName();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The host's forwarding file system, under the name the tests use.
using varno::ForwardingFileSystem;

}  // namespace varno::testing
