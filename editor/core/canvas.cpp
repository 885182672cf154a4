/*
 * Turns outside view requests into changes of one editor's scale, view box and marker lists. The
 * zoom and fit calls hand over to the editor, while viewbox edits the stored box in place and then
 * has the editor apply it. Markers live on the drawing surface, so there are none before the
 * editor has rendered.
 */
#include "editor/core/canvas.h"

#include <algorithm>
#include <cmath>

#include "editor/core/bpmn_editor.h"

namespace varno {

double Canvas::zoom(double level) {
  if (!std::isfinite(level)) return editor_.scale_;
  editor_.setScaleAndRedraw(level);
  // Read back after the call because the level may have been clamped: zoom(10) answers 4.
  return editor_.scale_;
}

double Canvas::zoom(std::string_view level) {
  if (level == kFitViewport) editor_.fit();
  return editor_.scale_;
}

double Canvas::zoom() const { return editor_.scale_; }

void Canvas::fitViewport() { editor_.fit(); }

void Canvas::resized() { editor_.fit(); }

Bounds Canvas::viewbox(const PartialViewBox& changes) {
  const auto merge = [](double& field, const std::optional<double>& value) {
    if (value && std::isfinite(*value)) field = *value;
  };
  // Without fields the call is a plain read and applies nothing. Fields merge one by one: x = 10
  // with a NaN width moves x and keeps the width.
  const bool given = changes.x || changes.y || changes.width || changes.height;
  if (given) {
    merge(editor_.viewBox_.x, changes.x);
    merge(editor_.viewBox_.y, changes.y);
    merge(editor_.viewBox_.width, changes.width);
    merge(editor_.viewBox_.height, changes.height);
    editor_.applyViewBox();
  }
  return editor_.viewBox_;
}

bool Canvas::addMarker(std::string_view id, std::string_view className) {
  if (!editor_.surface_ || className.empty()) return false;
  bool drawn = false;
  for (const ElementRecord* e : editor_.visibleElements())
    if (e->id == id && e->category != Category::Container) drawn = true;
  for (const FlowRecord* f : editor_.visibleFlows())
    if (f->id == id) drawn = true;
  if (!drawn) return false;
  auto& classes = editor_.surface_->markers[std::string(id)];
  // A class already present is not added twice, yet the answer is still true.
  if (std::find(classes.begin(), classes.end(), className) == classes.end()) classes.emplace_back(className);
  return true;
}

bool Canvas::removeMarker(std::string_view id, std::string_view className) {
  if (!editor_.surface_) return false;
  auto& markers = editor_.surface_->markers;
  auto it = markers.find(id);
  if (it == markers.end()) return false;
  const bool removed = std::erase(it->second, className) > 0;
  // No empty list stays behind, so an id found in the map carries at least one class.
  if (it->second.empty()) markers.erase(it);
  return removed;
}

std::vector<std::string> Canvas::markers(std::string_view id) const {
  if (!editor_.surface_) return {};
  auto it = editor_.surface_->markers.find(id);
  return it == editor_.surface_->markers.end() ? std::vector<std::string>() : it->second;
}

}  // namespace varno
