#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/model/construction.h"
#include "editor/model/diagram_model.h"
#include "editor/core/bpmn_editor.h"

namespace varno::testing {

// Every event fired on the bus under the given names, in order, with its payload.
class EventRecorder {
 public:
  struct Entry {
    std::string name;
    EventPayload payload;
  };

  EventRecorder(EventBus& bus, const std::vector<std::string>& names) {
    for (const std::string& name : names)
      bus.on(name, [this, name](const EventPayload& payload) { entries.push_back({name, payload}); });
  }

  // The event names in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.name);
    return out;
  }
  void clear() { entries.clear(); }

  std::vector<Entry> entries;
};

// The event names of the editor's own operations (history, import, tools, selection, navigation).
inline const std::vector<std::string> kEditorEvents = {
    "history.changed", "history.undo",         "history.redo",       "import.done", "tool.changed",
    "element.click",   "selection.changed",    "selection.deleted",  "canvas.zoom", "canvas.pan",
    "canvas.pan.end",  "subprocess.drilldown", "subprocess.drillup", "shape.added", "shape.removed"};

// A detached host area and an editor drawing into it.
struct EditorFixture {
  explicit EditorFixture(bool edit = true) {
    EditorOptions options;
    options.container = &area;
    editor = edit ? std::unique_ptr<BpmnEditor>(std::make_unique<Modeler>(std::move(options)))
                  : std::unique_ptr<BpmnEditor>(std::make_unique<Viewer>(std::move(options)));
  }
  HostArea area;
  std::unique_ptr<BpmnEditor> editor;
};

// Adds an element of the type at the bounds; answers its id.
inline std::string addElement(DiagramModel& model, const std::string& type, Bounds bounds) {
  ElementDescriptor d;
  d.type = type;
  d.bounds = bounds;
  return createElementRecord(model, d).id;
}

// Adds a sequence flow between two elements; answers its id.
inline std::string addFlow(DiagramModel& model, const std::string& source, const std::string& target) {
  const Bounds& a = model.element(source)->bounds;
  const Bounds& b = model.element(target)->bounds;
  return createFlowRecord(model, source, target, "sequenceFlow", {}, {a.center(), b.center()})->id;
}

// startEvent_1 -> task_1 -> endEvent_1 joined by sequence flows.
inline std::unique_ptr<DiagramModel> smallProcess() {
  auto model = std::make_unique<DiagramModel>();
  const std::string start = addElement(*model, "startEvent", {100, 100, 36, 36});
  const std::string task = addElement(*model, "task", {200, 80, 100, 80});
  const std::string end = addElement(*model, "endEvent", {400, 100, 36, 36});
  addFlow(*model, start, task);
  addFlow(*model, task, end);
  return model;
}

}  // namespace varno::testing
