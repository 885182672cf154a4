#include "editor/render/visibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/model/diagram_planes.h"

namespace varno {

namespace {

const ElementRecord* drilledParent(const DiagramModel& model, std::string_view drilldownParent) {
  return drilldownParent.empty() ? nullptr : model.element(drilldownParent);
}

// Whether a subprocess between the element and `stop` (or the top, when `stop` is null) keeps
// it out of view. The walk is bounded by the number of elements, so a loop of parents ends.
bool hiddenInCollapsedParent(const DiagramModel& model, const PlaneLookup& planes,
                             const ElementRecord& element, const ElementRecord* stop) {
  const ElementRecord* at = &element;
  for (std::size_t step = 0; step < model.elements.size() && at->parentSubprocessId; ++step) {
    const ElementRecord* parent = model.element(*at->parentSubprocessId);
    if (!parent || parent == at || parent == stop) return false;
    if (planes.hidesChildren(*parent)) return true;
    at = parent;
  }
  return false;
}

// Whether the element stands inside `parent` on the view of its inside: a listed child, or a
// descendant reached through subprocesses that show their children in place.
bool shownInside(const DiagramModel& model, const PlaneLookup& planes, const ElementRecord& element,
                 const ElementRecord& parent, const IdSet& listed) {
  if (listed.contains(element.id)) return true;
  const ElementRecord* at = &element;
  for (std::size_t step = 0; step < model.elements.size() && at->parentSubprocessId; ++step) {
    const ElementRecord* up = model.element(*at->parentSubprocessId);
    if (!up || up == at) return false;
    if (up == &parent) return true;
    if (planes.hidesChildren(*up)) return false;
    at = up;
  }
  return false;
}

// Whether the top level shows every element and flow: one diagram at most, and no subprocess
// that keeps its children out of it. The usual case, answered without looking anything up.
bool topLevelShowsEverything(const DiagramModel& model, const PlaneLookup& planes) {
  if (model.planes.size() > 1) return false;
  for (const ElementRecord& e : model.elements)
    if (e.category == Category::Subprocess && planes.hidesChildren(e)) return false;
  return true;
}

// The subprocess whose inside the top level shows when the user chose that diagram; null for the
// diagram of a process or collaboration.
const ElementRecord* topLevelHolder(const DiagramModel& model, const PlaneLookup& planes,
                                    std::string_view shown) {
  const DiagramPlane* plane = planes.plane(shown);
  return plane && !model.viewedPlane.empty() ? planes.subprocessInside(*plane) : nullptr;
}

// The elements of the plane `planeId` that no collapsed subprocess below `stop` hides.
void appendPlaneElements(const DiagramModel& model, const PlaneLookup& planes, std::string_view planeId,
                         const ElementRecord* stop, std::vector<const ElementRecord*>& out) {
  for (const ElementRecord& e : model.elements) {
    if (e.isDeclaration || planes.planeOf(e) != planeId) continue;
    if (!hiddenInCollapsedParent(model, planes, e, stop)) out.push_back(&e);
  }
}

}  // namespace

std::vector<const ElementRecord*> visibleElements(const DiagramModel& model,
                                                  std::string_view drilldownParent) {
  std::vector<const ElementRecord*> out;
  const PlaneLookup planes(model);
  const ElementRecord* parent = drilledParent(model, drilldownParent);
  if (!parent) {
    // At the top level, and also when the drilled-into subprocess no longer exists: the diagram
    // the top level shows (the main one unless the user chose another).
    if (!topLevelShowsEverything(model, planes)) {
      const std::string_view shown = planes.planeInView("");
      appendPlaneElements(model, planes, shown, topLevelHolder(model, planes, shown), out);
      return out;
    }
    out.reserve(model.elements.size());
    for (const ElementRecord& e : model.elements)
      if (!e.isDeclaration) out.push_back(&e);
    return out;
  }
  if (const DiagramPlane* inside = planes.contentPlane(*parent)) {
    appendPlaneElements(model, planes, inside->id, parent, out);
  } else {
    const IdSet listed(parent->subprocessChildren.begin(), parent->subprocessChildren.end());
    for (const ElementRecord& e : model.elements)
      if (!e.isDeclaration && &e != parent && shownInside(model, planes, e, *parent, listed))
        out.push_back(&e);
  }
  if (out.empty()) out.push_back(parent);
  return out;
}

std::vector<const FlowRecord*> visibleFlows(const DiagramModel& model, std::string_view drilldownParent) {
  std::vector<const FlowRecord*> out;
  if (!drilledParent(model, drilldownParent)) {
    // The flows of the diagram the top level shows whose ends are in view; an end that names no
    // element or a declaration hides nothing.
    const PlaneLookup planes(model);
    if (topLevelShowsEverything(model, planes)) {
      out.reserve(model.flows.size());
      for (const FlowRecord& f : model.flows) out.push_back(&f);
      return out;
    }
    const std::string_view shown = planes.planeInView("");
    const ElementRecord* holder = topLevelHolder(model, planes, shown);
    const auto endShown = [&](const std::string& end) {
      const ElementRecord* e = model.element(end);
      return !e || e->isDeclaration ||
             (planes.planeOf(*e) == shown && !hiddenInCollapsedParent(model, planes, *e, holder));
    };
    for (const FlowRecord& f : model.flows)
      if (planes.planeOf(f) == shown && endShown(f.sourceRef) && endShown(f.targetRef)) out.push_back(&f);
    return out;
  }
  IdSet visible;
  for (const ElementRecord* e : visibleElements(model, drilldownParent)) visible.insert(e->id);
  for (const FlowRecord& f : model.flows)
    if (visible.contains(f.sourceRef) && visible.contains(f.targetRef)) out.push_back(&f);
  return out;
}

Bounds contentBounds(const DiagramModel& model, std::string_view drilldownParent) {
  const std::vector<const ElementRecord*> elements = visibleElements(model, drilldownParent);
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  for (const ElementRecord* e : elements) {
    // A process or collaboration without a shape in the file is never drawn: the place the
    // reader gave it must not pull the view away from the diagram.
    if (e->category == Category::Container && !e->di) continue;
    const Bounds& b = e->bounds;
    if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.width) || !std::isfinite(b.height))
      continue;
    left = std::min({left, b.x, b.right()});
    top = std::min({top, b.y, b.bottom()});
    right = std::max({right, b.x, b.right()});
    bottom = std::max({bottom, b.y, b.bottom()});
  }
  if (left > right) return kInitialViewBox;  // no element with usable bounds
  return {left, top, right - left, bottom - top};
}

}  // namespace varno
