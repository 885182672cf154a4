/*
 * Hosts the action buttons and colour panel for one target object and turns mouse, click and key
 * input into signals. apply() compares the model with what was last built, rebuilds through
 * build() if they differ, then places everything in each case. For drag buttons an event filter
 * sees the mouse before the button does, so dragPressed and dragReleased come before the button's
 * click. pressed_ and dragged_ link the two paths: the first holds off a rebuild during a press,
 * the second makes buttonClicked() drop the click that ends a drag.
 */
#include "editor/qt/context_pad_widget.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "editor/qt/color_panel_widget.h"
#include "editor/qt/overlay_buttons.h"
#include "editor/qt/overlay_focus.h"
#include "editor/qt/overlay_look.h"

namespace varno {

ContextPadWidget::ContextPadWidget(QWidget* parent) : QFrame(parent) {
  setObjectName(overlayText(kContextPadKind));
  setAccessibleName(overlayText(kContextPadName));
  setProperty("role", QStringLiteral("toolbar"));
  setProperty("overlayKind", overlayText(kContextPadKind));
  setCursor(Qt::ArrowCursor);
}

// Decides both which buttons get the event filter and whose click may be swallowed, so an action
// added here gains both. Names must match exactly.
bool ContextPadWidget::isDragAction(std::string_view action) {
  return action == "connect" || action == "append-task" || action == "append-gateway" ||
         action == "append-intermediate" || action == "append-end" || action == "append-note";
}

// The old widgets live on until the event loop deletes them, so they are hidden at once and
// dropped from the lists; button() and focusItems() can't return them any more. A press in
// progress is forgotten too.
void ContextPadWidget::clear() {
  // Deleted later: the click of one of these buttons may be what asked for the new buttons.
  for (QWidget* group : groups_) {
    group->hide();
    group->deleteLater();
  }
  groups_.clear();
  buttons_.clear();
  if (colors_) {
    colors_->hide();
    colors_->deleteLater();
  }
  colors_ = nullptr;
  pressed_ = nullptr;
  dragged_ = false;
}

void ContextPadWidget::build(const ContextPadModel& model) {
  clear();
  // The target, the action list and hasColors_ are the record that apply() compares with the next
  // model. They change only here, together with the widgets they describe.
  target_ = model.contextFor;
  actions_.clear();
  for (const PadGroupModel& groupModel : model.groups) {
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("varno-bpmn-control-group"));
    group->setProperty("classes", groupModel.singleAction ? QStringLiteral("varno-bpmn-control-group is-single-action")
                                                          : QStringLiteral("varno-bpmn-control-group"));
    group->setAccessibleName(QString::fromStdString(groupModel.name));
    group->setProperty("role", QStringLiteral("group"));
    // A child added to a parent that is already visible stays hidden until shown, and rebuilding
    // usually happens on a visible pad.
    group->show();
    groups_.push_back(group);
    for (const IconButtonModel& entry : groupModel.buttons) {
      auto* button = new OverlayIconButton(entry.action, entry.label, entry.icon, group);
      button->setProperty("classes", QString::fromStdString(entry.classes));
      // Other buttons are never watched, so pressed_ can only point to a drag button.
      if (isDragAction(entry.action)) button->installEventFilter(this);
      connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClicked(button); });
      button->show();
      buttons_.push_back(button);
      actions_.push_back(entry.action);
    }
  }
  hasColors_ = model.colors.has_value();
  if (model.colors) {
    colors_ = new ColorPanelWidget(*model.colors, this);
    connect(colors_, &ColorPanelWidget::swatchClicked, this, &ContextPadWidget::swatchClicked);
    colors_->show();
  }
}

void ContextPadWidget::apply(const ContextPadModel& model) {
  std::vector<std::string> actions;
  for (const PadGroupModel& group : model.groups)
    for (const IconButtonModel& entry : group.buttons) actions.push_back(entry.action);
  // The comparison includes the order of the actions, so the same actions rearranged also rebuild.
  // Changed places or enabled states don't; the code below handles those on the existing buttons.
  if (model.contextFor != target_ || actions != actions_ || model.colors.has_value() != hasColors_) {
    // A button holding the mouse is kept until its release.
    if (!pressed_) build(model);
  }
  // If a held button put off the rebuild, the record still describes the old buttons, so the next
  // apply() after the release finds the difference again and builds then.
  setProperty("contextFor", QString::fromStdString(model.contextFor));
  setProperty("classes", QString::fromStdString(model.classes));
  const QRect frame = overlayRect(model.rect);
  if (geometry() != frame) setGeometry(frame);
  // Both sizes are checked because a postponed rebuild can leave the model with more or fewer
  // groups than there are widgets.
  for (std::size_t g = 0; g < model.groups.size() && g < groups_.size(); ++g) {
    const QRect groupRect = overlayRect(model.groups[g].rect);
    groups_[g]->setGeometry(groupRect);
    for (const IconButtonModel& entry : model.groups[g].buttons) {
      if (OverlayIconButton* target = button(entry.action)) {
        // Model boxes are relative to the pad, but a button's parent is its group: with the group
        // at (8, 8), a button at (12, 8) goes to (4, 0).
        target->setGeometry(overlayRect(entry.rect).translated(-groupRect.topLeft()));
        target->setEnabled(!entry.disabled);
      }
    }
  }
  dividers_.clear();
  // Dividers are plain rectangles filled in paintEvent(), not widgets, so the update() below is
  // what makes a change show.
  for (const Bounds& divider : model.dividers) dividers_.push_back(overlayRect(divider));
  if (colors_ && model.colors) colors_->setGeometry(overlayRect(model.colors->rect));
  update();
}

OverlayIconButton* ContextPadWidget::button(const std::string& action) const {
  for (OverlayIconButton* b : buttons_)
    if (b->action() == action) return b;
  return nullptr;
}

// Works only between press and release. The filter clears pressed_ before it emits dragReleased,
// so a call from a handler of that signal does nothing.
void ContextPadWidget::markDragged() {
  if (pressed_) dragged_ = true;
}

void ContextPadWidget::setSeen(bool seen) {
  if (seen == seen_) return;
  seen_ = seen;
  if (seen) {
    setGraphicsEffect(nullptr);
  } else {
    // Zero opacity instead of hide(), as hiding a widget would end its mouse grab. The pad owns
    // the effect, and setting null deletes it.
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
  }
}

void ContextPadWidget::buttonClicked(OverlayIconButton* button) {
  // The click that ends a drag from this button has done its work already.
  const bool swallowed = isDragAction(button->action()) && dragged_;
  // Cleared whichever button clicked, so one drag swallows at most one click. The next press
  // clears it as well.
  dragged_ = false;
  if (swallowed) return;
  // A click on "connect" does nothing beyond its press.
  if (button->action() == "connect") return;
  emit actionTriggered(QString::fromStdString(button->action()));
}

bool ContextPadWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<OverlayIconButton*>(watched);
  const QEvent::Type type = event->type();
  if (!button || !button->isEnabled() ||
      (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
       type != QEvent::MouseButtonRelease))
    return QFrame::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // mapTo() climbs from the button through group and pad to the parent. For a pad without a parent
  // the position stays relative to the button.
  const QPointF at = parentWidget() ? button->mapTo(parentWidget(), mouse->position()) : mouse->position();
  switch (type) {
    case QEvent::MouseButtonPress:
    // Qt reports the second press of a quick pair as a double click instead of a press; without
    // this case that press couldn't start a drag.
    case QEvent::MouseButtonDblClick:
      if (mouse->button() != Qt::LeftButton) break;
      pressed_ = button;
      dragged_ = false;
      emit dragPressed(QString::fromStdString(button->action()), at, mouse->modifiers());
      break;
    case QEvent::MouseMove:
      if (pressed_ == button && mouse->buttons().testFlag(Qt::LeftButton)) emit dragMoved(at, mouse->modifiers());
      break;
    case QEvent::MouseButtonRelease:
      if (pressed_ != button || mouse->button() != Qt::LeftButton) break;
      // Cleared before the signal, so a handler that calls apply() can already rebuild the
      // buttons.
      pressed_ = nullptr;
      emit dragReleased(at, mouse->modifiers());
      break;
    default:
      break;
  }
  // The base filter returns false, so the button still gets the event, shows its pressed look and
  // emits its click.
  return QFrame::eventFilter(watched, event);
}

// Gives the order the arrow keys follow: buttons as built, group by group, then the swatches.
std::vector<QWidget*> ContextPadWidget::focusItems() const {
  std::vector<QWidget*> items(buttons_.begin(), buttons_.end());
  if (colors_)
    for (ColorSwatchButton* swatch : colors_->swatches()) items.push_back(swatch);
  return items;
}

// Receives keys that the focused child left unaccepted, such as the arrows a swatch ignores.
void ContextPadWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    emit closeRequested();
    return;
  }
  if (moveOverlayFocus(*event, focusItems())) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void ContextPadWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
  for (const QRect& divider : dividers_) painter.fillRect(divider, overlay_look::kDivider);
}

// Presses on the pad's own ground stay with the pad: they never reach the drawing.
void ContextPadWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
// Presses in the gaps of a group also end here, since a plain QWidget ignores them and they climb
// to the pad.
void ContextPadWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ContextPadWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
