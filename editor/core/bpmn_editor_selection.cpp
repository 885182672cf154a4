// Selection and removal of the selection.

#include <algorithm>
#include <limits>

#include "editor/geometry/modeling_ops.h"
#include "editor/core/bpmn_editor.h"

namespace varno {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Replaces the selection with the id or, when additive, toggles an element in it. The model is
// updated before the redraw and the event, so both see the new selection.
void BpmnEditor::select(std::string_view id, const SelectOptions& options) {
  if (!model_) return;
  replaceMenuState_.reset();
  const ElementRecord* element = model_->element(id);
  if (options.additive && element) {
    auto& ids = model_->selectedIds;
    // Toggling b in {a, b} leaves {a} and makes a the primary id; toggling c then gives {a, c}
    // with c as primary. Removing the last one empties both fields.
    if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) {
      ids.erase(it);
    } else {
      ids.emplace_back(id);
    }
    model_->selectedId = ids.empty() ? std::string() : ids.back();
  } else {
    // selectedIds holds elements only, so a flow is recorded in selectedId alone. A flow also
    // comes this way when additive is set, and then replaces the selection.
    model_->selectedId = std::string(id);
    model_->selectedIds.clear();
    if (element) model_->selectedIds.emplace_back(id);
  }
  draw();
  applyViewBox();
  EventPayload payload;
  if (element) {
    payload.set("element", element);
  } else if (const FlowRecord* flow = model_->flow(id)) {
    payload.set("element", flow);
  } else {
    // An id that names neither an element nor a flow still fires the event, with a null element of
    // the usual pointer type.
    payload.set("element", static_cast<const ElementRecord*>(nullptr));
  }
  payload.set("selectedIds", model_->selectedIds);
  eventBus_.fire("element.click", payload);
}

void BpmnEditor::setSelection(const std::vector<std::string>& ids) {
  if (!model_) return;
  replaceMenuState_.reset();
  // Only elements the view shows can be selected.
  std::vector<std::string> kept;
  for (const std::string& id : idsInView(ids))
    if (model_->element(id)) kept.push_back(id);
  // The last id that was kept becomes the primary one, as it does when select() adds an element.
  model_->selectedId = kept.empty() ? std::string() : kept.back();
  model_->selectedIds = kept;
  draw();
  eventBus_.fire("selection.changed", {{"ids", kept}});
}

void BpmnEditor::clearSelection() {
  if (!model_) return;
  replaceMenuState_.reset();
  model_->selectedId.clear();
  model_->selectedIds.clear();
  draw();
  eventBus_.fire("selection.changed", {{"ids", std::vector<std::string>()}});
}

bool BpmnEditor::isSelected(std::string_view id) const {
  if (!model_) return false;
  // Both fields are needed: a selected flow is found through selectedId, the other members of a
  // group through selectedIds.
  return model_->selectedId == id || contains(model_->selectedIds, id);
}

std::vector<std::string> BpmnEditor::selectedObjectIds() const {
  if (!model_) return {};
  std::vector<std::string> candidates = model_->selectedIds;
  // With no elements selected, the primary id takes their place, which is how a selected flow gets
  // here.
  if (candidates.empty()) candidates.push_back(model_->selectedId);
  // What the view does not show is never acted on, whatever the model's selection still names.
  return idsInView(candidates);
}

std::optional<MultiSelectionContext> BpmnEditor::multiSelectionContext() const {
  if (!model_) return std::nullopt;
  if (model_->selectedIds.size() < 2) return std::nullopt;
  MultiSelectionContext context;
  // Starting from infinities lets the first element set all four sides.
  double left = std::numeric_limits<double>::infinity();
  double top = left;
  double right = -left;
  double bottom = -left;
  // Only the selected elements the view shows count.
  for (const std::string& id : idsInView(model_->selectedIds)) {
    const ElementRecord* element = model_->element(id);
    if (!element) continue;
    context.ids.push_back(id);
    const Bounds& b = element->bounds;
    left = std::min(left, b.x);
    top = std::min(top, b.y);
    right = std::max(right, b.right());
    bottom = std::max(bottom, b.bottom());
  }
  // The count is checked again because ids outside the view were dropped. Boxes from (0, 0) to
  // (100, 80) and from (150, 40) to (250, 120) give x 0, y 0, width 250 and height 120.
  if (context.ids.size() < 2 || left > right || top > bottom) return std::nullopt;
  context.bounds = {left, top, right - left, bottom - top};
  return context;
}

std::vector<std::string> BpmnEditor::removeSelectedObjects(std::optional<std::vector<std::string>> ids,
                                                           const RemoveOptions& options) {
  std::vector<std::string> removed;
  if (!model_) return removed;
  const std::vector<std::string> targets = ids ? std::move(*ids) : selectedObjectIds();
  // Captured before the first removal, so the history holds the objects about to go.
  if (options.capture) captureHistory(options.reason.value_or("selection.delete"));
  for (const std::string& id : targets) {
    // An id that an earlier removal already took away (the flows of a removed shape) is passed over.
    if (model_->flow(id)) {
      if (removeConnection(*model_, id)) removed.push_back(id);
    } else if (model_->element(id)) {
      if (removeShape(*model_, id)) removed.push_back(id);
    }
  }
  // The whole selection is cleared, also when the caller passed its own ids, and before rerender()
  // so that the new drawing does not refer to removed objects.
  model_->selectedId.clear();
  model_->selectedIds.clear();
  rerender(options.eventName.value_or("selection.deleted"), {{"ids", removed}});
  return removed;
}

}  // namespace varno
