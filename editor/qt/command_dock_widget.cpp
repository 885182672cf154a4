/*
 * Shows a toolbar frame over its parent, with icon buttons that are created from the first model
 * holding any and afterwards only moved, enabled or disabled. Each refresh goes through apply(),
 * which matches model entries to buttons by action name; clicks leave as one signal carrying that
 * name. The buttons belong to the inner group widget, and the vector only points at them.
 */
#include "editor/qt/command_dock_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include "editor/qt/overlay_buttons.h"
#include "editor/qt/overlay_look.h"

namespace varno {

namespace {

// Each value is rounded by itself, so the right edge can differ from the rounded sum: x 10.4 and
// width 20.4 give 10 and 20, ending at 30, though 30.8 would round to 31.
QRect toRect(const Bounds& b) {
  return QRect(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height)));
}

}  // namespace

CommandDockWidget::CommandDockWidget(QWidget* parent) : QFrame(parent) {
  setObjectName(
      QString::fromUtf8(kCommandDockClass.data(), static_cast<qsizetype>(kCommandDockClass.size())));
  setAccessibleName(
      QString::fromUtf8(kCommandDockName.data(), static_cast<qsizetype>(kCommandDockName.size())));
  setProperty("role", QStringLiteral("toolbar"));
  setProperty("overlayKind",
              QString::fromUtf8(kCommandDockKind.data(), static_cast<qsizetype>(kCommandDockKind.size())));
  group_ = new QWidget(this);
  group_->setObjectName(QStringLiteral("varno-bpmn-control-group"));
  group_->setAccessibleName(
      QString::fromUtf8(kCommandDockName.data(), static_cast<qsizetype>(kCommandDockName.size())));
  group_->setProperty("role", QStringLiteral("group"));
}

void CommandDockWidget::apply(const CommandDockModel& model) {
  // Runs until there are buttons. An action that first appears in a later model gets no button and
  // is skipped in the loop below.
  if (buttons_.empty()) {
    for (const IconButtonModel& entry : model.buttons) {
      auto* button = new OverlayIconButton(entry.action, entry.label, entry.icon, group_);
      connect(button, &QAbstractButton::clicked, this,
              [this, action = QString::fromStdString(entry.action)] { emit actionTriggered(action); });
      buttons_.push_back(button);
    }
  }
  const QRect frame = toRect(model.rect);
  if (geometry() != frame) setGeometry(frame);
  // The group covers the whole dock from its origin, so button places relative to the dock can be
  // used in the group unchanged.
  group_->setGeometry(rect());
  for (const IconButtonModel& entry : model.buttons) {
    OverlayIconButton* target = button(entry.action);
    if (!target) continue;
    const QRect place = toRect(entry.rect);
    if (target->geometry() != place) target->setGeometry(place);
    // Equal values mean the states disagree: an enabled button (true) whose entry is disabled
    // (true) has to change.
    if (target->isEnabled() == entry.disabled) {
      target->setEnabled(!entry.disabled);
      target->update();
    }
  }
}

OverlayIconButton* CommandDockWidget::button(const std::string& action) const {
  for (OverlayIconButton* b : buttons_)
    if (b->action() == action) return b;
  return nullptr;
}

void CommandDockWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
}

// Presses on the dock's own ground stay with the dock: they never reach the drawing.
void CommandDockWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
// QWidget's own handler would ignore the event and let it pass to the parent.
void CommandDockWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CommandDockWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
