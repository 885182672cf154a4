#pragma once

#include <QFrame>
#include <QPointF>
#include <string>
#include <vector>

#include "editor/overlays/context_pad.h"

namespace varno {

class ColorPanelWidget;
class OverlayIconButton;

// The context pad beside the selected object: its groups of action buttons, the dividers between
// them and the colour panel. A left press on "connect" or an append button starts a drag: the
// button keeps the mouse, and its moves and release are handed on in the coordinates of the pad's
// parent (the canvas); the click that ends a drag from the button does nothing. Presses on the pad
// never reach the drawing. Escape asks to close it; the arrow keys move the focus among its
// buttons and swatches, wrapping around.
class ContextPadWidget : public QFrame {
  Q_OBJECT
 public:
  explicit ContextPadWidget(QWidget* parent = nullptr);

  // Takes the model's place; builds the buttons again only when the target or its actions changed
  // (so the keyboard focus stays on a button across refreshes).
  void apply(const ContextPadModel& model);
  const std::string& target() const { return target_; }
  OverlayIconButton* button(const std::string& action) const;
  const std::vector<OverlayIconButton*>& buttons() const { return buttons_; }
  const std::vector<QWidget*>& groups() const { return groups_; }
  ColorPanelWidget* colorPanel() const { return colors_; }
  // A button of the pad holds the mouse (a press that may become a drag).
  bool holdsPointer() const { return pressed_ != nullptr; }
  // Marks the pressed button as dragged: its coming click does nothing.
  void markDragged();
  // Shown or invisible while it keeps its buttons (a drag from one of them must keep its grab).
  void setSeen(bool seen);

  // Actions whose press starts a drag.
  static bool isDragAction(std::string_view action);

 signals:
  void actionTriggered(const QString& action);
  void swatchClicked(int number);
  void dragPressed(const QString& action, QPointF at, Qt::KeyboardModifiers modifiers);
  void dragMoved(QPointF at, Qt::KeyboardModifiers modifiers);
  void dragReleased(QPointF at, Qt::KeyboardModifiers modifiers);
  void closeRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void build(const ContextPadModel& model);
  void clear();
  void buttonClicked(OverlayIconButton* button);
  std::vector<QWidget*> focusItems() const;

  std::string target_;
  std::vector<std::string> actions_;
  bool hasColors_ = false;
  std::vector<QWidget*> groups_;
  std::vector<OverlayIconButton*> buttons_;
  std::vector<QRect> dividers_;
  ColorPanelWidget* colors_ = nullptr;
  OverlayIconButton* pressed_ = nullptr;
  bool dragged_ = false;
  bool seen_ = true;
};

}  // namespace varno
