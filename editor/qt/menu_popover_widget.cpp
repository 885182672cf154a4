/*
 * Shows a titled list of menu rows in a frame that scrolls when the content is taller than the
 * frame. apply() takes a model, rebuilds the rows only when their subject or values changed, and
 * places everything. A row click leaves as rowTriggered with the value and index. With row drags
 * on, an event filter on the rows also reports press, move and release in the parent's
 * coordinates, and markDragged() lets the owner turn the press into a drag whose closing click is
 * dropped. Both paths share pressed_ and dragged_.
 */
#include "editor/qt/menu_popover_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "editor/qt/overlay_buttons.h"
#include "editor/qt/overlay_focus.h"
#include "editor/qt/overlay_look.h"
#include "editor/qt/scene_painter.h"

namespace varno {

MenuPopoverWidget::MenuPopoverWidget(bool rowDrags, QWidget* parent) : QFrame(parent), rowDrags_(rowDrags) {
  // Without its own cursor the popover would show the one set on its parent.
  setCursor(Qt::ArrowCursor);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The scroll area must not resize the content, because apply() works out its size.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  content_ = new QWidget;
  // The scroll area takes ownership of the content here and also turns on its background fill, so
  // the fill can be switched off only after this call. With both fills off, the frame painted by
  // paintEvent shows through.
  scroll_->setWidget(content_);
  content_->setAutoFillBackground(false);
  title_ = new QLabel(content_);
  title_->setFont(sceneFont(overlay_look::kFontFamilies, 12, 650));
  QPalette muted = title_->palette();
  muted.setColor(QPalette::WindowText, overlay_look::kMuted);
  title_->setPalette(muted);
}

void MenuPopoverWidget::build(const MenuPopoverModel& model) {
  for (OverlayMenuRow* row : rows_) {
    // Deleted later: the click of one of these rows may be what asked for the new rows.
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  values_.clear();
  pressed_ = nullptr;
  dragged_ = false;
  // Kept with values_ as the record of what the rows were built for; apply() compares the next
  // model with both.
  forId_ = model.forId;
  for (const MenuRowModel& entry : model.rows) {
    auto* row = new OverlayMenuRow(entry.value, entry.label, entry.icon, content_);
    row->setProperty("classes", QString::fromStdString(model.rowClasses));
    row->setProperty("role", QStringLiteral("menuitem"));
    // Without the filter pressed_ stays null, and the three drag signals are never sent.
    if (rowDrags_) row->installEventFilter(this);
    connect(row, &QAbstractButton::clicked, this, [this, row] { rowClicked(row); });
    row->show();
    rows_.push_back(row);
    values_.push_back(entry.value);
  }
}

void MenuPopoverWidget::apply(const MenuPopoverModel& model) {
  std::vector<std::string> values;
  for (const MenuRowModel& entry : model.rows) values.push_back(entry.value);
  // Values are compared in order, so a new order also means new rows. While a row is held the
  // rebuild waits, since replacing that row would cut off its moves and release; the old record
  // stays, so the first apply() after the release still sees the difference.
  if ((model.forId != forId_ || values != values_ || rows_.empty()) && !pressed_) build(model);
  setObjectName(QString::fromStdString(model.kind));
  setProperty("overlayKind", QString::fromStdString(model.kind));
  setProperty("classes", QString::fromStdString(model.classes));
  setProperty("role", QString::fromStdString(model.role));
  setProperty("forId", QString::fromStdString(model.forId));
  setAccessibleName(QString::fromStdString(model.accessibleName));
  title_->setObjectName(QString::fromStdString(model.titleClass));
  title_->setText(QString::fromStdString(model.title));
  const QRect frame = overlayRect(model.rect);
  if (geometry() != frame) setGeometry(frame);
  // Leaves one pixel on each side for the frame. That is why heights below lose 2 and places
  // inside the content move by -1.
  scroll_->setGeometry(rect().adjusted(1, 1, -1, -1));
  // With content 400 high in a frame of 300, the content gets 398 and the view 298, so it scrolls.
  // If the content fits, both are 298 and no bar is needed. A frame 240 wide with a bar of 14
  // leaves 224 for the content.
  const int contentHeight = static_cast<int>(std::lround(std::max(model.contentHeight, model.rect.height))) - 2;
  const bool scrolls = contentHeight > scroll_->height();
  const int contentWidth = frame.width() - 2 - (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0);
  content_->resize(contentWidth, contentHeight);
  title_->setGeometry(overlayRect(model.titleRect).translated(-1, -1));
  for (std::size_t i = 0; i < rows_.size() && i < model.rows.size(); ++i) {
    QRect place = overlayRect(model.rows[i].rect).translated(-1, -1);
    // Cuts a row at the content's edge, clear of the scroll bar: in a content 224 wide, a row at 7
    // with width 226 becomes 217 wide.
    place.setWidth(std::min(place.width(), contentWidth - place.left()));
    rows_[i]->setGeometry(place);
  }
}

OverlayMenuRow* MenuPopoverWidget::row(const std::string& value) const {
  for (OverlayMenuRow* r : rows_)
    if (r->value() == value) return r;
  return nullptr;
}

// Has an effect only while a row is held, so it must come between that row's press and its
// release.
void MenuPopoverWidget::markDragged() {
  if (pressed_) dragged_ = true;
}

// The button sends its click after the filter has seen the release, when pressed_ is already null.
// The drag is therefore remembered in dragged_, which is used up here.
void MenuPopoverWidget::rowClicked(OverlayMenuRow* row) {
  const bool swallowed = rowDrags_ && dragged_;
  dragged_ = false;
  if (swallowed) return;
  const auto place = std::find(rows_.begin(), rows_.end(), row);
  emit rowTriggered(QString::fromStdString(row->value()), static_cast<int>(place - rows_.begin()));
}

bool MenuPopoverWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* row = qobject_cast<OverlayMenuRow*>(watched);
  const QEvent::Type type = event->type();
  if (!row || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
               type != QEvent::MouseButtonRelease))
    return QFrame::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // The held row keeps getting moves outside its own area, so the point may lie anywhere in the
  // parent, even beyond the popover.
  const QPointF at = parentWidget() ? row->mapTo(parentWidget(), mouse->position()) : mouse->position();
  switch (type) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to start a press as well.
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) break;
      pressed_ = row;
      // A drag released off the row brought no click to clear the mark, so the next press does.
      dragged_ = false;
      emit rowPressed(QString::fromStdString(row->value()),
                      static_cast<int>(std::find(rows_.begin(), rows_.end(), row) - rows_.begin()), at,
                      mouse->modifiers());
      break;
    case QEvent::MouseMove:
      if (pressed_ == row && mouse->buttons().testFlag(Qt::LeftButton)) emit rowMoved(at, mouse->modifiers());
      break;
    case QEvent::MouseButtonRelease:
      if (pressed_ != row || mouse->button() != Qt::LeftButton) break;
      // Cleared before the signal, so an apply() called by its receiver may rebuild the rows.
      pressed_ = nullptr;
      emit rowReleased(at, mouse->modifiers());
      break;
    default:
      break;
  }
  // The base class does not consume the event, so the row still handles it and can send its click.
  return QFrame::eventFilter(watched, event);
}

void MenuPopoverWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    emit closeRequested();
    return;
  }
  if (moveOverlayFocus(*event, std::vector<QWidget*>(rows_.begin(), rows_.end()))) {
    // The newly focused row may be scrolled out of view; 4 pixels are kept free above and below
    // it.
    if (QWidget* focused = focusWidget()) scroll_->ensureWidgetVisible(focused, 0, 4);
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void MenuPopoverWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
}

// The popover keeps presses, clicks and double clicks from reaching the drawing.
void MenuPopoverWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void MenuPopoverWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void MenuPopoverWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
