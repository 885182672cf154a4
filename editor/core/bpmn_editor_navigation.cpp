// The view of the editor: view box, zoom, wheel and pointer pans, drill-down.

#include <cmath>

#include "editor/core/bpmn_editor.h"

namespace varno {

void BpmnEditor::applyViewBox() {
  if (!surface_) return;
  surface_->viewBox = roundedViewBox(currentDisplayViewBox());
  notifyDrawingChanged();
}

Bounds BpmnEditor::currentDisplayViewBox() const { return displayedViewBox(viewBox_, scale_); }

Point BpmnEditor::viewUnitsPerPixel() const {
  const double k = pixelsPerUnit(currentDisplayViewBox(), canvasRect_.width, canvasRect_.height);
  return {1 / k, 1 / k};
}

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
  model_->drilldownParent = std::string(id);
  draw();
  fit();
  eventBus_.fire("subprocess.drilldown",
                 {{"element", static_cast<const ElementRecord*>(model_->element(id))}});
  return true;
}

void BpmnEditor::drillUp() {
  if (!model_) return;
  const std::string parent = model_->drilldownParent;
  model_->drilldownParent.clear();
  draw();
  fit();
  eventBus_.fire("subprocess.drillup", {{"parent", parent}});
}

}  // namespace varno
