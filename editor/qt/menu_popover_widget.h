#pragma once

#include <QFrame>
#include <QPointF>
#include <string>
#include <vector>

#include "editor/overlays/replace_menu.h"

class QLabel;
class QScrollArea;

namespace varno {

class OverlayMenuRow;

// A popover menu over the canvas (the replace menu and the create flyouts): a title and one row
// per option, scrolling when too high. A click on a row asks for its value. With drags enabled
// (the create flyouts), a left press on a row is handed on like a palette press: the row keeps
// the mouse and its moves and release go out in the coordinates of the popover's parent; the
// click that ends a drag does nothing. Escape asks to close it; arrows move the focus among the
// rows, wrapping around. Presses never reach the drawing.
class MenuPopoverWidget : public QFrame {
  Q_OBJECT
 public:
  explicit MenuPopoverWidget(bool rowDrags, QWidget* parent = nullptr);

  // Takes the model; rebuilds the rows only when the menu's options or owner changed.
  void apply(const MenuPopoverModel& model);
  const std::string& forId() const { return forId_; }
  const std::vector<OverlayMenuRow*>& rows() const { return rows_; }
  OverlayMenuRow* row(const std::string& value) const;
  QLabel* title() const { return title_; }
  bool holdsPointer() const { return pressed_ != nullptr; }
  void markDragged();

 signals:
  // `index` is the row's place in the menu (rows may share a value).
  void rowTriggered(const QString& value, int index);
  void rowPressed(const QString& value, int index, QPointF at, Qt::KeyboardModifiers modifiers);
  void rowMoved(QPointF at, Qt::KeyboardModifiers modifiers);
  void rowReleased(QPointF at, Qt::KeyboardModifiers modifiers);
  void closeRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void build(const MenuPopoverModel& model);
  void rowClicked(OverlayMenuRow* row);

  bool rowDrags_ = false;
  std::string forId_;
  std::vector<std::string> values_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* title_ = nullptr;
  std::vector<OverlayMenuRow*> rows_;
  OverlayMenuRow* pressed_ = nullptr;
  bool dragged_ = false;
};

}  // namespace varno
