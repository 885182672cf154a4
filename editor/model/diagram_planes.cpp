#include "editor/model/diagram_planes.h"

#include <optional>
#include <unordered_set>
#include <vector>

namespace varno {

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text without the XML white space around it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

PlaneLookup::PlaneLookup(const DiagramModel& model) : model_(model) {
  for (std::size_t p = 0; p < model.planes.size(); ++p) {
    const DiagramPlane& plane = model.planes[p];
    if (plane.id.empty()) continue;  // a diagram without a plane draws nothing
    byElement_.try_emplace(plane.bpmnElement, p);
    byId_.try_emplace(plane.id, p);
  }
  mainPlane_ = chooseMainPlane();
  topLevelPlane_ = isPlane(model.viewedPlane) ? std::string_view(model.viewedPlane) : mainPlane_;
}

std::string_view PlaneLookup::chooseMainPlane() const {
  std::vector<const DiagramPlane*> planes;
  for (std::size_t p = 0; p < model_.planes.size(); ++p) {
    const DiagramPlane& plane = model_.planes[p];
    if (!plane.id.empty() && byId_.at(plane.id) == p) planes.push_back(&plane);
  }
  if (planes.size() < 2) return planes.empty() ? std::string_view() : std::string_view(planes.front()->id);

  // Records on the main plane leave their planeId empty, so a plane that a record outside any
  // subprocess names is another diagram. This keeps the choice the same before and after the
  // reader names the planes of what it read, and while records come and go on other diagrams.
  std::unordered_set<std::string_view> named;
  std::unordered_set<std::string_view> called;
  for (const ElementRecord& e : model_.elements) {
    if (!e.planeId.empty() && !e.parentSubprocessId) named.insert(e.planeId);
    if (e.type == "callActivity")
      if (const std::string* calledElement = e.attrs.find("calledElement"))
        called.insert(trimmed(*calledElement));
  }
  std::vector<const DiagramPlane*> candidates;
  for (const DiagramPlane* plane : planes)
    if (!named.contains(plane->id)) candidates.push_back(plane);
  if (candidates.empty()) candidates = planes;

  const auto drawnType = [this](const DiagramPlane& plane) -> std::string_view {
    const ElementRecord* drawn = model_.element(plane.bpmnElement);
    return drawn ? std::string_view(drawn->type) : std::string_view();
  };
  for (const DiagramPlane* plane : candidates)
    if (drawnType(*plane) == "collaboration") return plane->id;
  for (const DiagramPlane* plane : candidates)
    if (drawnType(*plane) == "process" && !called.contains(plane->bpmnElement)) return plane->id;

  // Else the plane that draws the most records. What a plane draws is told from what the records
  // stand in (the nearest subprocess with a plane of its own, else their process or collaboration),
  // not from their planeId, which the reader fills in only after choosing.
  const auto homeOf = [this](const ElementRecord& e) -> std::optional<std::size_t> {
    const ElementRecord* at = &e;
    for (std::size_t step = 0; step <= model_.elements.size() && at->parentSubprocessId; ++step) {
      const ElementRecord* parent = model_.element(*at->parentSubprocessId);
      if (!parent || parent == at) break;
      if (auto it = byElement_.find(parent->id); it != byElement_.end()) return it->second;
      at = parent;
    }
    if (auto it = byElement_.find(at->containerId); !at->containerId.empty() && it != byElement_.end())
      return it->second;
    return std::nullopt;
  };
  std::vector<std::size_t> drawn(model_.planes.size(), 0);
  for (const ElementRecord& e : model_.elements) {
    if (e.isDeclaration || e.category == Category::Container) continue;
    if (const std::optional<std::size_t> home = homeOf(e)) ++drawn[*home];
  }
  for (const FlowRecord& f : model_.flows) {
    if (const ElementRecord* source = model_.element(f.sourceRef))
      if (const std::optional<std::size_t> home = homeOf(*source)) ++drawn[*home];
  }
  const DiagramPlane* most = nullptr;
  std::size_t mostDrawn = 0;
  for (const DiagramPlane* plane : candidates) {
    const std::size_t count = drawn[byId_.at(plane->id)];
    if (!most || count > mostDrawn) {
      most = plane;
      mostDrawn = count;
    }
  }
  return most->id;
}

const DiagramPlane* PlaneLookup::plane(std::string_view planeId) const {
  auto it = byId_.find(planeId);
  return it == byId_.end() ? nullptr : &model_.planes[it->second];
}

const DiagramPlane* PlaneLookup::planeDrawing(std::string_view elementId) const {
  if (elementId.empty()) return nullptr;
  auto it = byElement_.find(elementId);
  if (it == byElement_.end()) return nullptr;
  const DiagramPlane& plane = model_.planes[it->second];
  return plane.id == mainPlane_ ? nullptr : &plane;
}

const DiagramPlane* PlaneLookup::contentPlane(const ElementRecord& element) const {
  if (byElement_.empty()) return nullptr;
  if (const DiagramPlane* own = planeDrawing(element.id)) return own;
  if (element.type != "callActivity") return nullptr;
  const std::string* called = element.attrs.find("calledElement");
  return called ? planeDrawing(trimmed(*called)) : nullptr;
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
  if (!parent) return topLevelPlane_;
  if (const DiagramPlane* inside = contentPlane(*parent)) return inside->id;
  return planeOf(*parent);
}

const ElementRecord* PlaneLookup::subprocessInside(const DiagramPlane& plane) const {
  const ElementRecord* drawn = model_.element(plane.bpmnElement);
  if (!drawn || drawn->category != Category::Subprocess) return nullptr;
  return contentPlane(*drawn) == &plane ? drawn : nullptr;
}

std::string_view PlaneLookup::topLevelPlaneOf(const ElementRecord& element) const {
  std::string_view at = planeOf(element);
  // Bounded by the number of planes, so that subprocesses drawn inside each other end.
  for (std::size_t step = 0; step <= model_.planes.size(); ++step) {
    const DiagramPlane* onPlane = plane(at);
    const ElementRecord* holder = onPlane ? subprocessInside(*onPlane) : nullptr;
    if (!holder) return at;
    at = planeOf(*holder);
  }
  return at;
}

void placeOnShownDiagram(const DiagramModel& model, ElementRecord& element) {
  if (element.parentSubprocessId || !element.planeId.empty()) return;
  const PlaneLookup planes(model);
  std::string_view plane = planes.planeInView("");
  // A lane or an element in a pool stands on the diagram of its lane or pool.
  const std::optional<std::string>& holderId =
      element.parentLaneId ? element.parentLaneId : element.parentPoolId;
  if (holderId)
    if (const ElementRecord* holder = model.element(*holderId)) plane = planes.planeOf(*holder);
  if (plane.empty() || plane == planes.mainPlane()) return;
  element.planeId = std::string(plane);
  if (!element.containerId.empty()) return;
  const DiagramPlane* drawing = planes.plane(plane);
  const ElementRecord* drawn = drawing ? model.element(drawing->bpmnElement) : nullptr;
  if (!drawn) return;
  if (drawn->type == "process" || (drawn->type == "collaboration" && element.category == Category::Pool))
    element.containerId = drawn->id;
}

}  // namespace varno
