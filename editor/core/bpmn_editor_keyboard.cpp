// The editor's keyboard shortcuts and cutting the selection.

#include "editor/core/bpmn_editor.h"

namespace varno {

bool BpmnEditor::handleKeyboardShortcut(const KeyInput& key) {
  if (!isEditMode() || key.fromTextField) return false;
  switch (keyShortcutOf(key)) {
    case KeyShortcut::None:
      return false;
    case KeyShortcut::Escape:
      replaceMenuState_.reset();
      commandPopover_.reset();
      globalConnectSourceId_.clear();
      closeCreateFlyout();
      closeLinkEditor(false);
      // Sets the select tool, which also drops an armed shape and its preview, and redraws.
      setActiveTool("select");
      applyViewBox();
      return true;
    case KeyShortcut::Delete:
      if (!selectedObjectIds().empty()) {
        const std::vector<std::string> removed =
            removeSelectedObjects(std::nullopt, {.reason = "selection.delete", .eventName = "selection.deleted"});
        eventBus_.fire("selection.delete", {{"ids", removed}});
      }
      return true;
    case KeyShortcut::Undo:
      undo();
      return true;
    case KeyShortcut::Redo:
      redo();
      return true;
    case KeyShortcut::Cut:
      cutSelection();
      return true;
  }
  return false;
}

bool BpmnEditor::handleCutEvent(bool fromTextField) {
  if (!isEditMode() || fromTextField || selectedObjectIds().empty()) return false;
  cutSelection();
  return true;
}

bool BpmnEditor::cutSelection() {
  const std::vector<std::string> ids = selectedObjectIds();
  if (ids.empty()) return false;
  captureHistory("selection.cut");
  // Its own capture finds the snapshot just taken and stores nothing.
  removeSelectedObjects(ids);
  eventBus_.fire("selection.cut", {{"ids", ids}});
  return true;
}

}  // namespace varno
