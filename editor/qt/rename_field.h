#pragma once

#include <QLineEdit>

namespace varno {

// The rename field over the drawing: a single-line text input marked "varno-bpmn-rename-editor"
// (objectName and the "class" property) with the accessible name "Rename BPMN element". Enter
// asks to apply, Escape to cancel, and losing the focus asks to apply. Every key typed into it
// stays with it (Backspace and Delete edit the text and never reach the drawing), but for the
// window's file keys (Ctrl+S, Ctrl+Shift+S, Ctrl+N, Ctrl+O), which go on to the window. Input methods
// compose into it as into any text field.
class RenameField : public QLineEdit {
  Q_OBJECT
 public:
  explicit RenameField(QWidget* parent = nullptr);

 signals:
  void applyRequested(const QString& text);
  void cancelRequested();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace varno
