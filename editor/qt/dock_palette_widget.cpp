/*
 * Shows a scrollable tool palette whose buttons are created once and then placed and restyled from
 * each model. Inside the frame, a scroll area holds a content widget, which holds the divider and
 * the button groups, so all of them scroll together. Buttons whose model entry has a descriptor
 * can start a drag: an event filter reports their press, moves and release in the parent's
 * coordinates. The button's own click follows the release, and it is dropped if markDragged() was
 * called during the press.
 */
#include "editor/qt/dock_palette_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <cmath>

#include "editor/qt/overlay_buttons.h"
#include "editor/qt/overlay_look.h"

namespace varno {

namespace {

// A string_view need not end in a null character, so the length is passed along.
QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// lround() rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
QRect toRect(const Bounds& b) {
  return QRect(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height)));
}

// Reads the mark that build() sets from the entry's descriptor; the model, not a list of action
// names, decides which buttons can be dragged from.
bool isCreateButton(const OverlayIconButton* button) { return button->property("createButton").toBool(); }

}  // namespace

DockPaletteWidget::DockPaletteWidget(QWidget* parent) : QFrame(parent) {
  setObjectName(qText(kDockPaletteKind));
  setAccessibleName(qText(kDockPaletteName));
  setProperty("role", QStringLiteral("toolbar"));
  setProperty("overlayKind", qText(kDockPaletteKind));
  // The drawing's pointer shapes stop at the palette's edge.
  setCursor(Qt::ArrowCursor);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The wheel scrolls a palette too high for the canvas; no bar takes room from the buttons.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps the size apply() gives it. If it were resizable, the scroll area would
  // resize it to suit the viewport.
  scroll_->setWidgetResizable(false);
  scroll_->viewport()->setAutoFillBackground(false);
  // Created without a parent because setWidget() takes ownership of it.
  content_ = new QWidget;
  scroll_->setWidget(content_);
  // The frame's own white ground shows through (setWidget turns filling on).
  content_->setAutoFillBackground(false);
  divider_ = new QWidget(content_);
  divider_->setObjectName(QStringLiteral("varno-bpmn-dock-divider"));
  // A plain QWidget paints no ground of its own; with filling on, Qt paints it in the palette's
  // Window colour, which is set just below.
  divider_->setAutoFillBackground(true);
  QPalette dividerPalette = divider_->palette();
  dividerPalette.setColor(QPalette::Window, overlay_look::kDivider);
  divider_->setPalette(dividerPalette);
}

void DockPaletteWidget::build(const DockPaletteModel& model) {
  for (const PaletteGroupModel& groupModel : model.groups) {
    auto* group = new QWidget(content_);
    group->setObjectName(QStringLiteral("varno-bpmn-control-group"));
    group->setAccessibleName(QString::fromStdString(groupModel.name));
    group->setProperty("role", QStringLiteral("group"));
    groups_.push_back(group);
    for (const PaletteButtonModel& entry : groupModel.buttons) {
      auto* button = new OverlayIconButton(entry.action, entry.label, entry.icon, group);
      button->setProperty("classes", QString::fromStdString(entry.classes));
      button->setProperty("createButton", entry.descriptor.has_value());
      button->setLatched(false);
      // The filter goes on the same buttons that carry the mark, so a press is tracked exactly
      // where a click may be swallowed.
      if (entry.descriptor) button->installEventFilter(this);
      connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClicked(button); });
      buttons_.push_back(button);
    }
  }
}

void DockPaletteWidget::apply(const DockPaletteModel& model) {
  // Later models don't add or remove buttons; entries are matched to the existing ones by action,
  // and an unknown action is skipped.
  if (buttons_.empty()) build(model);
  const QRect frame = toRect(model.rect);
  if (geometry() != frame) setGeometry(frame);
  scroll_->setGeometry(rect());
  // As wide as the frame but as high as the model says. Content 600 high in a frame of 400 leaves
  // 200 to scroll; if it fits, nothing scrolls.
  const QSize contentSize(frame.width(), static_cast<int>(std::lround(model.contentHeight)));
  if (content_->size() != contentSize) content_->resize(contentSize);
  divider_->setGeometry(toRect(model.divider));
  // Groups are matched by position, so models must keep the group order of the first build; the
  // size checks only guard against a different number of groups.
  for (std::size_t g = 0; g < model.groups.size() && g < groups_.size(); ++g) {
    const PaletteGroupModel& groupModel = model.groups[g];
    QWidget* group = groups_[g];
    // Relative to the content, as the button boxes are: with the group at (6, 40), a button at
    // (10, 44) is placed at (4, 4) inside it.
    const QRect groupRect = toRect(groupModel.rect);
    if (group->geometry() != groupRect) group->setGeometry(groupRect);
    for (const PaletteButtonModel& entry : groupModel.buttons) {
      OverlayIconButton* target = button(entry.action);
      if (!target) continue;
      // Button boxes are given in the palette's content; the group holds them.
      const QRect place = toRect(entry.rect).translated(-groupRect.topLeft());
      if (target->geometry() != place) target->setGeometry(place);
      target->setLatched(entry.active);
      // Full opacity is set explicitly, so a button that was faded by an earlier model recovers.
      target->setFadeOpacity(entry.faded ? kFadedCreateOpacity : 1.0);
      target->setArmedRing(entry.armed);
    }
  }
}

OverlayIconButton* DockPaletteWidget::button(const std::string& action) const {
  for (OverlayIconButton* b : buttons_)
    if (b->action() == action) return b;
  return nullptr;
}

// Without a held button this does nothing, so a stray call can't swallow a later click. It still
// works from a createReleased handler, because the filter clears pressed_ only after that signal.
void DockPaletteWidget::markDragged() {
  if (pressed_) dragged_ = true;
}

void DockPaletteWidget::buttonClicked(OverlayIconButton* button) {
  // The click that ends a drag from this button has done its work already.
  const bool swallowed = isCreateButton(button) && dragged_;
  // Reset after it was read above, for any button, so that the click after this one counts again.
  dragged_ = false;
  if (swallowed) return;
  emit actionTriggered(QString::fromStdString(button->action()));
}

bool DockPaletteWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<OverlayIconButton*>(watched);
  // A disabled button starts no drag, and one disabled while held reports no further moves and no
  // release.
  if (!button || !button->isEnabled()) return QFrame::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return QFrame::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // The way up to the parent passes through the content and viewport, so the result takes the
  // current scroll offset into account.
  const QPointF at = parentWidget() ? button->mapTo(parentWidget(), mouse->position()) : mouse->position();
  switch (type) {
    case QEvent::MouseButtonPress:
    // The second press of a fast pair arrives as a double click and has to start a drag like the
    // first.
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) break;
      pressed_ = button;
      dragged_ = false;
      emit createPressed(QString::fromStdString(button->action()), at, mouse->modifiers());
      break;
    case QEvent::MouseMove:
      // Moves count only for the button where the press began and while the left button is still
      // down.
      if (pressed_ == button && mouse->buttons().testFlag(Qt::LeftButton))
        emit createMoved(at, mouse->modifiers());
      break;
    case QEvent::MouseButtonRelease:
      // Releasing another mouse button during a left drag doesn't end it.
      if (pressed_ != button || mouse->button() != Qt::LeftButton) break;
      emit createReleased(at, mouse->modifiers());
      pressed_ = nullptr;
      break;
    default:
      break;
  }
  // The button goes on to show its pressed look and to click.
  return QFrame::eventFilter(watched, event);
}

void DockPaletteWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
}

// Presses on the palette's own ground stay with the palette: they never reach the drawing.
void DockPaletteWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void DockPaletteWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void DockPaletteWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
