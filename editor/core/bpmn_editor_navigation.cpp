// The view of the editor: view box, zoom, wheel and pointer pans, drill-down.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "editor/core/bpmn_editor.h"

namespace varno {

// Keeps what part of the diagram is shown and at which scale, and moves between the levels of the
// diagram. Zooming, panning and fitting change viewBox_ or scale_, and this method then writes the
// box derived from both, rounded, to the surface; the conversions between screen and diagram
// points use the same derived box unrounded. A pan runs from startPan through pan to endPan on the
// values stored at its start. A change of level closes the open fields and menus first, then sets
// the level, trims the selection to it, and draws and fits the view.
void BpmnEditor::applyViewBox() {
  if (!surface_) return;
  surface_->viewBox = roundedViewBox(currentDisplayViewBox());
  notifyDrawingChanged();
}

Bounds BpmnEditor::currentDisplayViewBox() const { return displayedViewBox(viewBox_, scale_); }

// The reciprocal of the drawing scale, the same for both axes: at 2 pixels per unit, one pixel
// covers 0.5 units.
Point BpmnEditor::viewUnitsPerPixel() const {
  const double k = pixelsPerUnit(currentDisplayViewBox(), canvasRect_.width, canvasRect_.height);
  return {1 / k, 1 / k};
}

// The namespace must be written out, because the bare name would find this method and hide the
// free function.
Point BpmnEditor::svgPointFromClient(Point client) const {
  return varno::svgPointFromClient(client, currentDisplayViewBox(), canvasRect_);
}

Bounds BpmnEditor::clientRectForSvgBounds(const Bounds& bounds) const {
  return varno::clientRectForSvgBounds(bounds, currentDisplayViewBox(), canvasRect_);
}

Bounds BpmnEditor::contentBounds() const { return model_ ? varno::contentBounds(*model_) : kInitialViewBox; }

std::vector<const ElementRecord*> BpmnEditor::visibleElements() const {
  return model_ ? varno::visibleElements(*model_) : std::vector<const ElementRecord*>();
}

std::vector<const FlowRecord*> BpmnEditor::visibleFlows() const {
  return model_ ? varno::visibleFlows(*model_) : std::vector<const FlowRecord*>();
}

void BpmnEditor::fit() {
  scale_ = 1;
  viewBox_ = fittedViewBox(contentBounds());
  draw();
  applyViewBox();
}

void BpmnEditor::setScaleAndRedraw(double scale) {
  scale_ = clampScale(scale);
  draw();
  applyViewBox();
}

void BpmnEditor::zoomIn() { canvas_.zoom(scale_ * kZoomButtonStep); }

void BpmnEditor::zoomOut() { canvas_.zoom(scale_ / kZoomButtonStep); }

// With ctrl or meta the wheel zooms; otherwise it pans. Deltas are pixels and are scaled to
// diagram units, so at 0.5 units per pixel a deltaX of 30 moves the box by 15.
bool BpmnEditor::handleWheel(const WheelInput& wheel) {
  const Point units = viewUnitsPerPixel();
  if (wheel.ctrl || wheel.meta) {
    canvas_.zoom(wheel.deltaY < 0 ? scale_ * kWheelZoomStep : scale_ / kWheelZoomStep);
    eventBus_.fire("canvas.zoom", {{"scale", scale_}});
    return true;
  }
  // Deltas that are not numbers move nothing.
  if (std::isfinite(wheel.deltaX)) viewBox_.x += wheel.deltaX * units.x;
  if (std::isfinite(wheel.deltaY)) viewBox_.y += wheel.deltaY * units.y;
  applyViewBox();
  eventBus_.fire("canvas.pan", {{"viewbox", viewBox_}});
  return true;
}

bool BpmnEditor::navigationPointerDown(const PointerInput& pointer) {
  const bool middle = pointer.button == PointerButton::Middle;
  const bool handTool = pointer.button == PointerButton::Left && isEditMode() && activeTool_ == "hand";
  if (!middle && !handTool) return false;
  return startPan(pointer);
}

bool BpmnEditor::startPan(const PointerInput& pointer) {
  if (!surface_) return false;
  panState_ = PanState{{pointer.clientX, pointer.clientY}, viewBox_.x, viewBox_.y, viewUnitsPerPixel()};
  surface_->panning = true;
  notifyDrawingChanged();
  return true;
}

// Works from the stored start, not from the previous move, so skipped moves add no error. The box
// moves against the pointer, which makes the drawing follow it: from startX 100, 40 pixels to the
// right at 0.5 units per pixel give 80.
bool BpmnEditor::pan(const PointerInput& pointer) {
  if (!panState_) return false;
  viewBox_.x = panState_->startX - (pointer.clientX - panState_->startPointer.x) * panState_->unitsPerPixel.x;
  viewBox_.y = panState_->startY - (pointer.clientY - panState_->startPointer.y) * panState_->unitsPerPixel.y;
  applyViewBox();
  return true;
}

bool BpmnEditor::endPan(const PointerInput& /*pointer*/) {
  if (!panState_) return false;
  panState_.reset();
  if (surface_) surface_->panning = false;
  eventBus_.fire("canvas.pan.end", {{"viewbox", viewBox_}});
  notifyDrawingChanged();
  return true;
}

bool BpmnEditor::drillDownSubprocess(std::string_view id) {
  if (!model_) return false;
  const ElementRecord* element = model_->element(id);
  if (!element) return false;
  // Copied, because closing the overlays may apply a rename and change the model; after that
  // neither the record pointer nor the caller's view is relied on.
  const std::string target = element->id;
  // What was typed is applied while its element is still in view, as one undo step of its own.
  closeLevelOverlays(true);
  model_->drilldownParent = target;
  shownLevel_ = target;
  // Must follow the change of level, since it asks what the model shows now.
  keepSelectionInView();
  draw();
  fit();
  eventBus_.fire("subprocess.drilldown",
                 {{"element", static_cast<const ElementRecord*>(model_->element(target))}});
  return true;
}

// Clears drilldownParent, so it goes straight to the top level. The old value is saved first for
// the event.
void BpmnEditor::drillUp() {
  if (!model_) return;
  closeLevelOverlays(true);
  const std::string parent = model_->drilldownParent;
  model_->drilldownParent.clear();
  shownLevel_.clear();
  keepSelectionInView();
  draw();
  fit();
  eventBus_.fire("subprocess.drillup", {{"parent", parent}});
}

bool BpmnEditor::isInView(std::string_view id) const {
  if (!model_ || id.empty()) return false;
  if (const ElementRecord* element = model_->element(id)) {
    const std::vector<const ElementRecord*> shown = visibleElements();
    return std::find(shown.begin(), shown.end(), element) != shown.end();
  }
  if (const FlowRecord* flow = model_->flow(id)) {
    const std::vector<const FlowRecord*> shown = visibleFlows();
    return std::find(shown.begin(), shown.end(), flow) != shown.end();
  }
  return false;
}

// Returns the ids that are shown, in the order given and without repeats: for a, b, a, c with b
// hidden the result is a, c. An unknown id is left out.
std::vector<std::string> BpmnEditor::idsInView(const std::vector<std::string>& ids) const {
  std::vector<std::string> kept;
  if (!model_ || ids.empty()) return kept;
  // The records asked about, then one walk over each list of the view that one of them is in.
  std::unordered_set<const ElementRecord*> elements;
  std::unordered_set<const FlowRecord*> flows;
  for (const std::string& id : ids) {
    if (const ElementRecord* element = model_->element(id)) {
      elements.insert(element);
    } else if (const FlowRecord* flow = model_->flow(id)) {
      flows.insert(flow);
    }
  }
  // Holds plain addresses so that one set serves elements and flows alike.
  std::unordered_set<const void*> shown;
  if (!elements.empty())
    for (const ElementRecord* element : visibleElements())
      if (elements.contains(element)) shown.insert(element);
  if (!flows.empty())
    for (const FlowRecord* flow : visibleFlows())
      if (flows.contains(flow)) shown.insert(flow);
  for (const std::string& id : ids) {
    const ElementRecord* element = model_->element(id);
    const void* record =
        element ? static_cast<const void*>(element) : static_cast<const void*>(model_->flow(id));
    if (record && shown.contains(record) && std::find(kept.begin(), kept.end(), id) == kept.end())
      kept.push_back(id);
  }
  return kept;
}

// A rename is applied only if text was noted for it. Without that test, a field opened but not
// typed in would be closed with empty text and the name would be wiped. The link editor's text is
// dropped in either case.
void BpmnEditor::closeLevelOverlays(bool applyTypedRename) {
  if (renameEditor_) {
    const std::optional<std::string> typed = renameTyped_;
    closeRenameEditor(applyTypedRename && typed.has_value(), typed.value_or(std::string()));
  }
  closeLinkEditor(false);
  replaceMenuState_.reset();
  commandPopover_.reset();
  createFlyout_.clear();
  clearCreatePreview();
  notifyDrawingChanged();
}

void BpmnEditor::keepSelectionInView() {
  if (!model_) return;
  if (!globalConnectSourceId_.empty() && !isInView(globalConnectSourceId_)) {
    // Forgotten without a redraw of its own: the caller draws the new level.
    globalConnectSourceId_.clear();
    eventBus_.fire("connect.cancel");
  }
  // The primary selection may be missing from selectedIds, so it is added here and checked along
  // with the rest.
  std::vector<std::string> listed = model_->selectedIds;
  if (!model_->selectedId.empty() &&
      std::find(listed.begin(), listed.end(), model_->selectedId) == listed.end())
    listed.push_back(model_->selectedId);
  if (listed.empty()) return;
  const std::vector<std::string> shown = idsInView(listed);
  if (shown.size() == listed.size()) return;
  std::vector<std::string> kept;
  for (const std::string& id : model_->selectedIds)
    if (std::find(shown.begin(), shown.end(), id) != shown.end()) kept.push_back(id);
  const bool primaryShown = std::find(shown.begin(), shown.end(), model_->selectedId) != shown.end();
  model_->selectedIds = kept;
  // A hidden primary is replaced by the last id still shown: with a, b, c selected and c both
  // primary and hidden, b becomes primary. If nothing is left, it is empty.
  if (!primaryShown) model_->selectedId = kept.empty() ? std::string() : kept.back();
  eventBus_.fire("selection.changed", {{"ids", kept}});
}

// Takes over a level or plane that the model already holds. The level has changed by now, so a
// rename in progress is discarded, unlike in drillDownSubprocess and drillUp, which apply it
// before they move.
void BpmnEditor::shownLevelChanged() {
  shownLevel_ = model_ ? model_->drilldownParent : std::string();
  const std::string plane = model_ ? model_->viewedPlane : std::string();
  if (plane != shownPlane_) {
    // Another diagram at the top level: other records, in another order.
    shownPlane_ = plane;
    sceneBuilder_.reset();
  }
  closeLevelOverlays(false);
  keepSelectionInView();
}

}  // namespace varno
