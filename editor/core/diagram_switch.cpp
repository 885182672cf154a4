// Which diagram of the document the view shows, and switching to another one.

#include "editor/core/diagram_switch.h"

#include "editor/core/bpmn_editor.h"
#include "editor/model/diagram_planes.h"

namespace varno {

namespace {

// The text on one line: runs of white space (line breaks in names included) as one space, none
// at either end.
std::string oneLine(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

}  // namespace

std::string unnamedDiagramLabel(std::size_t position) { return "Sơ đồ " + std::to_string(position); }

std::vector<DiagramChoice> diagramChoices(const DiagramModel& model) {
  std::vector<DiagramChoice> choices;
  const PlaneLookup planes(model);
  const std::string_view shown = planes.planeInView(model.drilldownParent);
  for (const DiagramPlane& plane : model.planes) {
    // A diagram without a plane draws nothing; a repeated plane id names the first plane.
    if (plane.id.empty() || planes.plane(plane.id) != &plane) continue;
    DiagramChoice choice;
    choice.planeId = plane.id;
    choice.label = oneLine(plane.diagramAttrs.get("name"));
    if (choice.label.empty())
      if (const ElementRecord* drawn = model.element(plane.bpmnElement)) choice.label = oneLine(drawn->name);
    if (choice.label.empty()) choice.label = unnamedDiagramLabel(choices.size() + 1);
    choice.shown = plane.id == shown;
    choices.push_back(std::move(choice));
  }
  return choices;
}

std::vector<DiagramChoice> BpmnEditor::diagrams() const {
  return model_ ? diagramChoices(*model_) : std::vector<DiagramChoice>();
}

bool BpmnEditor::showDiagram(std::string_view planeId) {
  if (!model_) return false;
  std::string viewed;     // the plane the top level is to show, empty for the main one
  std::string drillInto;  // the subprocess whose inside the plane draws
  {
    const PlaneLookup planes(*model_);
    const DiagramPlane* plane = planes.plane(planeId);
    if (!plane) return false;
    if (const ElementRecord* inside = planes.subprocessInside(*plane)) {
      // The inside of a subprocess is shown drilled into it, from the diagram its shape stands
      // on, so that going back up returns there.
      drillInto = inside->id;
      const std::string_view holder = planes.topLevelPlaneOf(*inside);
      if (holder != planes.mainPlane()) viewed = holder;
    } else if (plane->id != planes.mainPlane()) {
      viewed = plane->id;
    }
  }
  if (model_->viewedPlane == viewed && model_->drilldownParent == drillInto && shownPlane_ == viewed &&
      shownLevel_ == drillInto)
    return true;

  // What was typed is applied while its element is still in view, as one undo step of its own.
  // Switching itself changes only the view: no undo step, and the document stays as saved.
  closeLevelOverlays(true);
  if (model_->viewedPlane != viewed || shownPlane_ != viewed) {
    model_->viewedPlane = viewed;
    shownPlane_ = viewed;
    // Other records, in another order: the drawing is built anew.
    sceneBuilder_.reset();
  }
  if (!drillInto.empty()) {
    drillDownSubprocess(drillInto);
  } else {
    model_->drilldownParent.clear();
    shownLevel_.clear();
    keepSelectionInView();
    fit();
  }
  eventBus_.fire("diagram.shown", {{"plane", std::string(planeId)}});
  return true;
}

}  // namespace varno
