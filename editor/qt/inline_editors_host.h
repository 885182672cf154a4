#pragma once

#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry_types.h"

class QLineEdit;
class QWidget;

namespace varno {

class BpmnEditor;
class LinkEditorWidget;
class RenameField;

// Shows the editor's inline editors over the canvas: the rename field while the editor's
// renameEditor() is open and the link popover while its linkEditor() is open. The host keeps
// no editing state: the fields hand their text back through closeRenameEditor and
// closeLinkEditor, and the next sync removes what the editor closed.
class InlineEditorsHost {
 public:
  // `canvas` is the parent of the fields.
  explicit InlineEditorsHost(QWidget* canvas);
  ~InlineEditorsHost();
  InlineEditorsHost(const InlineEditorsHost&) = delete;
  InlineEditorsHost& operator=(const InlineEditorsHost&) = delete;

  // Creates, removes and places the fields to match the editor (may be null: nothing shown).
  // An open field keeps what was typed into it; the link popover keeps clear of `linkAvoid`
  // (canvas pixels, such as the context pad); the rename field ends above every other child of
  // the canvas.
  void sync(BpmnEditor* editor, const std::vector<Bounds>& linkAvoid);

  QLineEdit* renameField() const;
  QWidget* linkEditor() const;

  // Hands what is typed into the open fields to the editor, as Enter would: the rename field's
  // name, then the link editor's address. False when the editor refuses the address: the link
  // editor then stays open with the refusal shown. The fields go at the next sync.
  bool applyOpenFields();

 private:
  // What the shown rename field was opened for: another state means another field.
  struct RenameKey {
    std::string id;
    bool isFlow = false;
    Point anchor;
    friend bool operator==(const RenameKey&, const RenameKey&) = default;
  };

  void syncRename();
  void syncLink(const std::vector<Bounds>& avoid);
  void removeRenameField();
  void removeLinkEditor();
  // Gives the focus back to the canvas when it was inside the widget about to go.
  void releaseFocus(QWidget* leaving);

  QWidget* canvas_ = nullptr;
  BpmnEditor* editor_ = nullptr;
  QPointer<RenameField> rename_;
  std::optional<RenameKey> renameKey_;
  QPointer<LinkEditorWidget> link_;
  std::string linkId_;
};

}  // namespace varno
