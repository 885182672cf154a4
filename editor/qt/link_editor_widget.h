#pragma once

#include <QFrame>

#include "editor/overlays/inline_editors.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace varno {

// The link editor popover of an end event, painted like the other floating controls: the address
// field, the line that shows a refusal, and the buttons "Cancel" and "Apply". Enter asks to apply
// (Cancel when it has the focus), Escape asks to cancel; keys typed into it and presses on it
// never reach the drawing below.
class LinkEditorWidget : public QFrame {
  Q_OBJECT
 public:
  explicit LinkEditorWidget(QWidget* parent = nullptr);

  // Takes the model's marks, texts and layout; the field takes the event's address only when the
  // popover opens, so that typing is never overwritten.
  void apply(const LinkEditorModel& model, bool opening);
  // Shows the refusal at the field and marks the field invalid; an empty message clears both.
  void showError(const QString& message);

  QLineEdit* field() const { return field_; }
  QLabel* message() const { return message_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* applyButton() const { return apply_; }

 signals:
  void applyRequested(const QString& text);
  void cancelRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QLineEdit* field_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* actions_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* apply_ = nullptr;
};

}  // namespace varno
