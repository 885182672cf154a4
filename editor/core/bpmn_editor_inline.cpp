// The rename field and the link editor: their states and how closing them changes the model.
// (First cut: opening records the state; closing applies nothing yet.)

#include "editor/core/bpmn_editor.h"

namespace varno {

std::optional<RenameEditorState> BpmnEditor::openRenameEditor(std::string_view id, std::optional<Point> pointer) {
  if (!isEditMode() || id.empty()) return std::nullopt;
  renameEditor_ = RenameEditorState{std::string(id), false, pointer.value_or(Point{})};
  notifyDrawingChanged();
  return renameEditor_;
}

void BpmnEditor::closeRenameEditor(bool, std::string_view) {
  if (!renameEditor_) return;
  renameEditor_.reset();
  notifyDrawingChanged();
}

std::optional<Point> BpmnEditor::clientPointForTarget(std::string_view) const { return std::nullopt; }

bool BpmnEditor::openLinkEditor(std::string_view id) {
  if (!isEditMode() || id.empty()) return false;
  linkEditor_ = LinkEditorState{std::string(id)};
  notifyDrawingChanged();
  return true;
}

LinkEditorClose BpmnEditor::closeLinkEditor(bool, std::string_view) {
  if (!linkEditor_) return {};
  linkEditor_.reset();
  notifyDrawingChanged();
  return {true, {}};
}

}  // namespace varno
