#pragma once

#include <QFrame>
#include <vector>

#include "editor/overlays/command_dock.h"

class QLabel;
class QLineEdit;

namespace varno {

class OverlayMenuRow;

// The export variant of the command popover: a title, the labelled file-name field (a real text
// input) and the rows "Save SVG..." and "Save PNG...". Escape asks to close it; the arrow keys
// move the focus among its field and rows (Left and Right stay with the text while it has the
// focus); presses never reach the drawing below.
class ExportPopoverWidget : public QFrame {
  Q_OBJECT
 public:
  explicit ExportPopoverWidget(QWidget* parent = nullptr);

  // Takes the model's place and layout; the field takes the model's name only when the popover
  // opens, so that typing is never overwritten.
  void apply(const ExportPopoverModel& model, bool opening);
  QLineEdit* nameField() const { return field_; }
  const std::vector<OverlayMenuRow*>& rows() const { return rows_; }

 signals:
  void nameEdited(const QString& text);
  void rowTriggered(const QString& value, const QString& fieldText);
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The field and the enabled rows, in focus order.
  std::vector<QWidget*> focusItems() const;

  QLabel* title_ = nullptr;
  QLabel* label_ = nullptr;
  QLineEdit* field_ = nullptr;
  std::vector<OverlayMenuRow*> rows_;
};

}  // namespace varno
