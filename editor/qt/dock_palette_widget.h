#pragma once

#include <QFrame>
#include <QPointF>
#include <string>
#include <vector>

#include "editor/overlays/dock_palette.h"

class QScrollArea;

namespace varno {

class OverlayIconButton;

// The dock palette shown over the canvas: a frame holding the groups "Tools" and "Create BPMN
// object" of icon buttons, placed and marked as the model says, scrolling when the canvas is too
// low for it. A click on a button asks for its action. A left press on a create button starts a
// palette drag: the button keeps the mouse, and its moves and release are handed on in the
// coordinates of the palette's parent (the canvas); the click that ends a drag from the button
// is swallowed. Presses on the palette never reach the drawing.
class DockPaletteWidget : public QFrame {
  Q_OBJECT
 public:
  explicit DockPaletteWidget(QWidget* parent = nullptr);

  // Takes the model's place, size, button places and states.
  void apply(const DockPaletteModel& model);
  // The button of an action, or null.
  OverlayIconButton* button(const std::string& action) const;
  const std::vector<OverlayIconButton*>& buttons() const { return buttons_; }
  // The control groups, in order.
  const std::vector<QWidget*>& groups() const { return groups_; }
  // Marks the pressed create button as dragged: its coming click does nothing.
  void markDragged();

 signals:
  void actionTriggered(const QString& action);
  void createPressed(const QString& action, QPointF at, Qt::KeyboardModifiers modifiers);
  void createMoved(QPointF at, Qt::KeyboardModifiers modifiers);
  void createReleased(QPointF at, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void build(const DockPaletteModel& model);
  void buttonClicked(OverlayIconButton* button);

  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* divider_ = nullptr;
  std::vector<QWidget*> groups_;
  std::vector<OverlayIconButton*> buttons_;
  OverlayIconButton* pressed_ = nullptr;  // the create button holding the mouse
  bool dragged_ = false;
};

}  // namespace varno
