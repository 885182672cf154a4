#include "editor/render/visibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varno {

namespace {

const ElementRecord* drilledParent(const DiagramModel& model, std::string_view drilldownParent) {
  return drilldownParent.empty() ? nullptr : model.element(drilldownParent);
}

}  // namespace

std::vector<const ElementRecord*> visibleElements(const DiagramModel& model, std::string_view drilldownParent) {
  std::vector<const ElementRecord*> out;
  const ElementRecord* parent = drilledParent(model, drilldownParent);
  if (!parent) {
    // At the top level, and also when the drilled-into subprocess no longer exists.
    for (const ElementRecord& e : model.elements)
      if (!e.isDeclaration) out.push_back(&e);
    return out;
  }
  const IdSet children(parent->subprocessChildren.begin(), parent->subprocessChildren.end());
  for (const ElementRecord& e : model.elements)
    if (!e.isDeclaration && children.contains(e.id)) out.push_back(&e);
  if (out.empty()) out.push_back(parent);
  return out;
}

std::vector<const FlowRecord*> visibleFlows(const DiagramModel& model, std::string_view drilldownParent) {
  std::vector<const FlowRecord*> out;
  if (!drilledParent(model, drilldownParent)) {
    for (const FlowRecord& f : model.flows) out.push_back(&f);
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
