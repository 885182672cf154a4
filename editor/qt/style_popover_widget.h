#pragma once

#include <QFrame>
#include <vector>

#include "editor/overlays/editor_overlays.h"

class QLabel;

namespace varno {

class ColorPanelWidget;

// The object-style variant of the command popover: a title and the colour panel for the
// selection. Escape asks to close it; arrows move the focus among the swatches; presses never
// reach the drawing.
class StylePopoverWidget : public QFrame {
  Q_OBJECT
 public:
  explicit StylePopoverWidget(QWidget* parent = nullptr);

  void apply(const StylePopoverModel& model);
  ColorPanelWidget* colorPanel() const { return colors_; }

 signals:
  void swatchClicked(int number);
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  ColorPanelWidget* colors_ = nullptr;
};

}  // namespace varno
