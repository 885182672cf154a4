#include "editor/model/diagram_planes.h"

namespace varno {

PlaneLookup::PlaneLookup(const DiagramModel& model) : model_(model) {
  const DiagramPlane* first = nullptr;
  const DiagramPlane* main = nullptr;
  for (std::size_t p = 0; p < model.planes.size(); ++p) {
    const DiagramPlane& plane = model.planes[p];
    if (plane.id.empty()) continue;  // a diagram without a plane draws nothing
    byElement_.try_emplace(plane.bpmnElement, p);
    if (!first) first = &plane;
    if (main) continue;
    const ElementRecord* drawn = model.element(plane.bpmnElement);
    if (drawn && drawn->category == Category::Container) main = &plane;
  }
  if (!main) main = first;
  if (main) mainPlane_ = main->id;
}

const DiagramPlane* PlaneLookup::planeDrawing(std::string_view elementId) const {
  if (elementId.empty()) return nullptr;
  auto it = byElement_.find(elementId);
  if (it == byElement_.end()) return nullptr;
  const DiagramPlane& plane = model_.planes[it->second];
  return plane.id == mainPlane_ ? nullptr : &plane;
}

bool PlaneLookup::isPlane(std::string_view id) const {
  for (const DiagramPlane& plane : model_.planes)
    if (plane.id == id) return true;
  return false;
}

const DiagramPlane* PlaneLookup::contentPlane(const ElementRecord& element) const {
  if (byElement_.empty()) return nullptr;
  if (const DiagramPlane* own = planeDrawing(element.id)) return own;
  if (element.type != "callActivity") return nullptr;
  const std::string* called = element.attrs.find("calledElement");
  return called ? planeDrawing(*called) : nullptr;
}

std::string_view PlaneLookup::planeOf(const ElementRecord& element) const {
  if (mainPlane_.empty()) return mainPlane_;
  const ElementRecord* at = &element;
  // Bounded by the number of elements, so that a loop of parents ends.
  for (std::size_t step = 0; step <= model_.elements.size(); ++step) {
    if (!at->planeId.empty()) return isPlane(at->planeId) ? std::string_view(at->planeId) : mainPlane_;
    if (!at->parentSubprocessId) return mainPlane_;
    const ElementRecord* parent = model_.element(*at->parentSubprocessId);
    if (!parent || parent == at) return mainPlane_;
    if (const DiagramPlane* inside = contentPlane(*parent)) return inside->id;
    at = parent;
  }
  return mainPlane_;
}

std::string_view PlaneLookup::planeOf(const FlowRecord& flow) const {
  if (mainPlane_.empty()) return mainPlane_;
  if (!flow.planeId.empty()) return isPlane(flow.planeId) ? std::string_view(flow.planeId) : mainPlane_;
  if (const ElementRecord* source = model_.element(flow.sourceRef)) return planeOf(*source);
  if (const ElementRecord* target = model_.element(flow.targetRef)) return planeOf(*target);
  return mainPlane_;
}

bool PlaneLookup::hidesChildren(const ElementRecord& subprocess) const {
  if (subprocess.di) {
    if (const std::string* expanded = subprocess.di->attrs.find("isExpanded")) return *expanded == "false";
  }
  return contentPlane(subprocess) != nullptr;
}

std::string_view PlaneLookup::planeInView(std::string_view drilldownParent) const {
  const ElementRecord* parent = drilldownParent.empty() ? nullptr : model_.element(drilldownParent);
  if (!parent) return mainPlane_;
  if (const DiagramPlane* inside = contentPlane(*parent)) return inside->id;
  return planeOf(*parent);
}

}  // namespace varno
