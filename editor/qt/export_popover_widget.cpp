/*
 * Builds a framed popover from a title, a labelled line edit and a column of menu rows, each
 * placed by hand from the model's rectangles instead of a layout. The constructor makes the fixed
 * children; the first apply() that brings rows adds them, and later calls only move them. Typing,
 * row clicks and Escape leave as signals, so the popover neither acts on a choice nor closes
 * itself. Arrow keys walk one list made of the field and the rows.
 */
#include "editor/qt/export_popover_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>

#include "editor/overlays/overlay_keyboard.h"
#include "editor/qt/overlay_buttons.h"
#include "editor/qt/overlay_look.h"
#include "editor/qt/scene_painter.h"

namespace varno {

namespace {

// Rounds each value by itself, so a right or bottom edge can land a pixel off the rounded true
// edge: x 10.4 with width 20.4 gives 10 and 20, an edge at 30, though 30.8 would round to 31.
QRect toRect(const Bounds& b) {
  return QRect(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height)));
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Any key but the four arrows gives an empty name; keyPressEvent leaves a key alone when its step
// is 0.
std::string_view keyName(int key) {
  switch (key) {
    case Qt::Key_Down:
      return "ArrowDown";
    case Qt::Key_Right:
      return "ArrowRight";
    case Qt::Key_Up:
      return "ArrowUp";
    case Qt::Key_Left:
      return "ArrowLeft";
    default:
      return {};
  }
}

}  // namespace

ExportPopoverWidget::ExportPopoverWidget(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("varno-bpmn-command-popover"));
  setProperty("role", QStringLiteral("dialog"));
  setProperty("overlayKind", QString::fromUtf8(kCommandPopoverKind.data(),
                                               static_cast<qsizetype>(kCommandPopoverKind.size())));
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("varno-bpmn-menu-title"));
  QFont titleFont = sceneFont(overlay_look::kFontFamilies, 12, 650);
  title_->setFont(titleFont);
  QPalette muted = title_->palette();
  muted.setColor(QPalette::WindowText, overlay_look::kMuted);
  title_->setPalette(muted);
  label_ = new QLabel(this);
  label_->setFont(sceneFont(overlay_look::kFontFamilies, 12, 400));
  label_->setPalette(muted);
  field_ = new QLineEdit(this);
  field_->setFont(sceneFont(overlay_look::kFontFamilies, 13, 400));
  label_->setBuddy(field_);
  // textEdited reports the user's edits only, so the setText in apply() raises no nameEdited.
  connect(field_, &QLineEdit::textEdited, this, &ExportPopoverWidget::nameEdited);
}

void ExportPopoverWidget::apply(const ExportPopoverModel& model, bool opening) {
  setAccessibleName(qs(model.accessibleName));
  setProperty("classes", qs(model.classes));
  title_->setText(qs(model.title));
  label_->setText(qs(model.fieldLabel));
  field_->setObjectName(qs(model.fieldClass));
  field_->setAccessibleName(qs(model.fieldAccessibleName));
  field_->setPlaceholderText(qs(model.placeholder));
  if (opening) field_->setText(qs(model.fieldValue));
  // Rows are made once and then kept, so later models must list the same rows in the same order.
  // The click handler copies the row's value but reads the field at the moment of the click, so
  // the name sent is the latest one.
  if (rows_.empty()) {
    for (const MenuRowModel& row : model.rows) {
      auto* button = new OverlayMenuRow(row.value, row.label, row.icon, this);
      connect(button, &QAbstractButton::clicked, this,
              [this, value = qs(row.value)] { emit rowTriggered(value, field_->text()); });
      rows_.push_back(button);
      button->show();
    }
  }
  setGeometry(toRect(model.rect));
  title_->setGeometry(toRect(model.titleRect));
  label_->setGeometry(toRect(model.labelRect));
  field_->setGeometry(toRect(model.fieldRect));
  for (std::size_t i = 0; i < rows_.size() && i < model.rows.size(); ++i)
    rows_[i]->setGeometry(toRect(model.rows[i].rect));
}

// Disabled or hidden rows are listed too; keyPressEvent marks them in a parallel list, which keeps
// the indexes of both lists equal.
std::vector<QWidget*> ExportPopoverWidget::focusItems() const {
  std::vector<QWidget*> items{field_};
  for (OverlayMenuRow* row : rows_) items.push_back(row);
  return items;
}

// Gets the keys that the focused child left unhandled.
void ExportPopoverWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    emit closeRequested();
    return;
  }
  const int step = overlayArrowStep(keyName(event->key()));
  const std::vector<QWidget*> items = focusItems();
  const auto current = std::find(items.begin(), items.end(), focusWidget());
  // Left and Right move the text cursor while the field has the focus.
  const bool inField = current != items.end() && *current == field_;
  const bool sideways = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
  if (step == 0 || current == items.end() || (inField && sideways)) {
    QFrame::keyPressEvent(event);
    return;
  }
  // One flag per item, in the same order, so the index that comes back can be used directly in
  // items.
  std::vector<bool> enabled;
  for (QWidget* item : items) enabled.push_back(item->isEnabled() && item->isVisible());
  if (auto next = nextOverlayFocus(enabled, static_cast<std::size_t>(current - items.begin()), step)) {
    // The Tab reasons matter for the field: a line edit focused this way selects its whole text if
    // nothing in it is selected yet.
    items[*next]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }
  // Accepted even when no other item can take the focus, so the arrow key does not go on to the
  // parent.
  event->accept();
}

void ExportPopoverWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
}

// The popover keeps presses, clicks and double clicks from reaching the drawing.
void ExportPopoverWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ExportPopoverWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ExportPopoverWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
