#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/core/bpmn_editor.h"
#include "editor/model/construction.h"
#include "editor/model/diagram_model.h"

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

// ---- pointer gestures

// The screen point where a diagram point is drawn.
inline PointerInput clientAt(const BpmnEditor& editor, Point diagram,
                             PointerButton button = PointerButton::Left) {
  const Bounds r = editor.clientRectForSvgBounds({diagram.x, diagram.y, 0, 0});
  PointerInput input;
  input.clientX = r.x;
  input.clientY = r.y;
  input.button = button;
  return input;
}

// Presses at `from`, moves in `steps` equal steps to `to` and releases there (diagram points).
inline PointerOutcome dragPointer(BpmnEditor& editor, Point from, Point to, int steps = 4) {
  editor.pointerDown(clientAt(editor, from));
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    editor.pointerMove(clientAt(editor, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
  }
  return editor.pointerUp(clientAt(editor, to));
}

// A press and release at one diagram point.
inline PointerOutcome clickPointer(BpmnEditor& editor, Point at, bool shift = false) {
  PointerInput input = clientAt(editor, at);
  input.shift = shift;
  editor.pointerDown(input);
  return editor.pointerUp(input);
}

// An edit-mode editor on a 1200 x 800 canvas showing the model at one unit per pixel.
struct PointerFixture : EditorFixture {
  explicit PointerFixture(std::unique_ptr<DiagramModel> model, bool edit = true) : EditorFixture(edit) {
    editor->setCanvasRect({0, 0, 1200, 800});
    editor->importModel(std::move(model));
    editor->canvas().viewbox({0, 0, 1200, 800});
    editor->resetHistory();
  }
  DiagramModel& model() { return *editor->model(); }
  const Bounds& bounds(const std::string& id) { return model().element(id)->bounds; }
};

}  // namespace varno::testing
