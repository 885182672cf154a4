#include "editor/qt/rename_field.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "editor/overlays/inline_editors.h"
#include "editor/qt/key_input.h"
#include "editor/qt/overlay_look.h"
#include "editor/qt/paint_style.h"

namespace varno {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool isEditorKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Backspace ||
         key == Qt::Key_Delete;
}

}  // namespace

RenameField::RenameField(QWidget* parent) : QLineEdit(parent) {
  setObjectName(qs(kRenameEditorClass));
  setProperty("class", qs(kRenameEditorClass));
  setAccessibleName(qs(kRenameEditorName));
  setAttribute(Qt::WA_InputMethodEnabled, true);
  setFont(sceneFont(overlay_look::kFontFamilies, 14, 400));
  setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; color: #111827; border: 1px solid #0ea5e9;"
                               " border-radius: 5px; padding: 0 10px; }"));
}

bool RenameField::event(QEvent* event) {
  // Shortcuts of the window must not take the keys the field itself answers.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      if (isEditorKey(key->key())) {
        event->accept();
        return true;
      }
    }
  }
  return QLineEdit::event(event);
}

void RenameField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      emit applyRequested(text());
      return;
    case Qt::Key_Escape:
      event->accept();
      emit cancelRequested();
      return;
    default:
      if (isWindowFileKey(*event)) {
        // Save, Save As, New and Open go on to the window, which applies the field first.
        event->ignore();
        return;
      }
      QLineEdit::keyPressEvent(event);
      // Whatever the field leaves (Backspace in an empty field, keys it does not know) is not
      // the drawing's either.
      event->accept();
  }
}

void RenameField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // The field's own context menu takes the focus only for a moment.
  if (event->reason() != Qt::PopupFocusReason) emit applyRequested(text());
}

}  // namespace varno
