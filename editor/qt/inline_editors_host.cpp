/*
 * Keeps up to two child widgets of a canvas, a rename field and a link popover, in step with an
 * editor's state. Each sync() asks the editor what is open and creates, keeps or removes the
 * matching widget. Text goes the other way: the widgets' signals, or applyOpenFields(), call the
 * editor's close functions, and the widget itself goes at a later sync(). A widget is remembered
 * with the target it was opened for, and another target replaces it. The widget pointers turn null
 * by themselves if the canvas deletes its children first.
 */
#include "editor/qt/inline_editors_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <cmath>

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/inline_editors.h"
#include "editor/qt/link_editor_widget.h"
#include "editor/qt/rename_field.h"

namespace varno {

namespace {

// Position and size are rounded separately, halves away from zero: 10.5 becomes 11.
QRect toRect(const Bounds& b) {
  return QRect(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height)));
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The name the target has now, or none when it is gone.
std::optional<std::string> currentName(const BpmnEditor& editor, const RenameEditorState& state) {
  const DiagramModel* model = editor.model();
  if (!model) return std::nullopt;
  // The flag says whether the id is looked up among the flows or among the elements.
  if (state.isFlow) {
    if (const FlowRecord* flow = model->flow(state.id)) return flow->name;
  } else if (const ElementRecord* element = model->element(state.id)) {
    return element->name;
  }
  return std::nullopt;
}

}  // namespace

InlineEditorsHost::InlineEditorsHost(QWidget* canvas) : canvas_(canvas) {}

// A field already deleted with the canvas reads as null here, so it is not deleted twice. Signals
// are cut before each delete, because losing the focus during destruction could otherwise call a
// handler that uses this host.
InlineEditorsHost::~InlineEditorsHost() {
  // The fields go without handing anything back: the editor may be gone already.
  if (rename_) {
    rename_->disconnect();
    delete rename_.data();
  }
  if (link_) {
    link_->disconnect();
    delete link_.data();
  }
}

QLineEdit* InlineEditorsHost::renameField() const { return rename_.data(); }
QWidget* InlineEditorsHost::linkEditor() const { return link_.data(); }

void InlineEditorsHost::sync(BpmnEditor* editor, const std::vector<Bounds>& linkAvoid) {
  // Both widgets go before the pointer changes, so text typed for the old editor can't be handed
  // to the new one.
  if (editor != editor_) {
    removeRenameField();
    removeLinkEditor();
    editor_ = editor;
  }
  // Each step raises its widget, so the rename field, synced last, ends on top.
  syncLink(linkAvoid);
  syncRename();
}

void InlineEditorsHost::syncRename() {
  const std::optional<RenameEditorState> state = editor_ ? editor_->renameEditor() : std::nullopt;
  if (!state) {
    removeRenameField();
    return;
  }
  // The anchor is part of the key, so a rename opened at another place of the same target gets a
  // new field.
  const RenameKey key{state->id, state->isFlow, state->anchor};
  const double width = canvas_->width();
  const double height = canvas_->height();
  // Without a name the field starts empty and shows the target's id as its placeholder.
  const std::optional<std::string> name = currentName(*editor_, *state);
  if (!rename_ || renameKey_ != key) {
    removeRenameField();
    auto* field = new RenameField(canvas_);
    field->setText(qs(name.value_or(std::string())));
    field->setPlaceholderText(qs(state->id));
    field->setGeometry(toRect(renameFieldRect(name.value_or(std::string()), state->id, state->anchor, width, height)));
    // The field is also the context object of its connections, so they end with it. The handlers
    // read editor_ when they run, not when they are made.
    QObject::connect(field, &RenameField::applyRequested, field, [this](const QString& text) {
      if (editor_) editor_->closeRenameEditor(true, text.toStdString());
    });
    QObject::connect(field, &RenameField::cancelRequested, field, [this] {
      if (editor_) editor_->closeRenameEditor(false);
    });
    // The editor keeps what was typed, so that leaving the level applies it.
    QObject::connect(field, &QLineEdit::textEdited, field, [this](const QString& text) {
      if (editor_) editor_->noteRenameText(text.toStdString());
    });
    // Stored before the field is shown and focused, so code that runs on the focus change already
    // finds the new field and its key.
    rename_ = field;
    renameKey_ = key;
    field->show();
    field->raise();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return;
  }
  // Still the same field: it keeps its text; a target removed meanwhile leaves it where it is.
  if (name) rename_->setGeometry(toRect(renameFieldRect(*name, state->id, state->anchor, width, height)));
  rename_->raise();
}

void InlineEditorsHost::syncLink(const std::vector<Bounds>& avoid) {
  const std::optional<LinkEditorState> state = editor_ ? editor_->linkEditor() : std::nullopt;
  if (!state) {
    removeLinkEditor();
    return;
  }
  const std::optional<LinkEditorModel> model =
      linkEditorModel(*editor_, canvas_->width(), canvas_->height(), avoid);
  const bool opening = !link_ || linkId_ != state->id;
  if (opening) {
    removeLinkEditor();
    // Nothing is shown without a model. linkId_ was cleared by the removal, so the next sync()
    // tries to open the popover again.
    if (!model) return;
    auto* popover = new LinkEditorWidget(canvas_);
    QObject::connect(popover, &LinkEditorWidget::applyRequested, popover, [this](const QString& text) {
      if (!editor_) return;
      // Closing may lead to a sync() that removes or replaces the popover. The pointer taken
      // before the call is therefore used afterwards only if link_ still holds the same widget.
      LinkEditorWidget* shown = link_.data();
      const LinkEditorClose result = editor_->closeLinkEditor(true, text.toStdString());
      if (!result.closed && shown && link_ == shown) shown->showError(QString::fromStdString(result.error));
    });
    QObject::connect(popover, &LinkEditorWidget::cancelRequested, popover, [this] {
      if (editor_) editor_->closeLinkEditor(false);
    });
    link_ = popover;
    linkId_ = state->id;
    popover->apply(*model, true);
    popover->show();
    popover->raise();
    popover->field()->setFocus(Qt::OtherFocusReason);
    popover->field()->selectAll();
    return;
  }
  // The event removed meanwhile: the popover stays where it is.
  if (model) link_->apply(*model, false);
  link_->raise();
}

// The editor's state is checked along with each widget, because a widget outlives its closed edit
// until the next sync() and its text must not be handed over again. Only the link can stop the
// call; with no editor or nothing open the result is true.
bool InlineEditorsHost::applyOpenFields() {
  if (!editor_) return true;
  if (rename_ && editor_->renameEditor()) editor_->closeRenameEditor(true, rename_->text().toStdString());
  if (link_ && editor_->linkEditor()) {
    LinkEditorWidget* shown = link_.data();
    const LinkEditorClose result = editor_->closeLinkEditor(true, shown->field()->text().toStdString());
    if (!result.closed) {
      if (link_ == shown) shown->showError(QString::fromStdString(result.error));
      return false;
    }
  }
  return true;
}

// Must run before the widget is hidden, since Qt moves the focus of a hidden widget to another one
// by its own choice. The ancestor test covers the popover, where a child holds the focus.
void InlineEditorsHost::releaseFocus(QWidget* leaving) {
  QWidget* focused = QApplication::focusWidget();
  if (leaving && focused && (focused == leaving || leaving->isAncestorOf(focused)))
    canvas_->setFocus(Qt::OtherFocusReason);
}

void InlineEditorsHost::removeRenameField() {
  renameKey_.reset();
  if (!rename_) return;
  RenameField* field = rename_.data();
  // Cleared first, so a call that comes back in during the focus change finds no field to remove.
  rename_.clear();
  // Nothing more goes back to the editor from this field, whatever its focus loss says.
  field->disconnect(field, nullptr, nullptr, nullptr);
  releaseFocus(field);
  field->hide();
  // Deleted later, because the removal may be running inside one of the field's own signals.
  field->deleteLater();
}

// Follows the same order as removeRenameField(): forget, disconnect, move the focus, hide, delete
// later.
void InlineEditorsHost::removeLinkEditor() {
  linkId_.clear();
  if (!link_) return;
  LinkEditorWidget* popover = link_.data();
  link_.clear();
  popover->disconnect(popover, nullptr, nullptr, nullptr);
  releaseFocus(popover);
  popover->hide();
  popover->deleteLater();
}

}  // namespace varno
