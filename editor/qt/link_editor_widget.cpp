/*
 * Shows a small dialog-like frame with an address field, a line for a refusal and a row with two
 * buttons. The owner calls apply() to fill and place it and showError() to mark an address as
 * refused; the widget only asks, through applyRequested and cancelRequested, and stays open until
 * the owner removes it. Enter and Escape pass two stages: the event filter keeps them from window
 * shortcuts, then keyPressEvent turns them into those signals. Editing the field clears a shown
 * refusal.
 */
#include "editor/qt/link_editor_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <cmath>

#include "editor/qt/key_input.h"
#include "editor/qt/overlay_look.h"
#include "editor/qt/paint_style.h"

namespace varno {

namespace {

// Takes the length from the view, so the text needs no terminating zero.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QRect toRect(const Bounds& b) {
  return QRect(static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
               static_cast<int>(std::lround(b.width)), static_cast<int>(std::lround(b.height)));
}

// The [invalid="true"] rule matches a dynamic property of the field, which showError() sets.
const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: #ffffff; color: #111827; border: 1px solid #a8b3c2; border-radius: 5px;"
    " padding: 0 8px; }"
    "QLineEdit:focus { border-color: #0ea5e9; }"
    "QLineEdit[invalid=\"true\"] { border-color: #dc2626; }");
const QString kButtonStyle = QStringLiteral(
    "QPushButton { background: transparent; color: #111827; border: 1px solid #a8b3c2; border-radius: 5px;"
    " padding: 0 10px; margin: 0; min-height: 0; }"
    "QPushButton:hover, QPushButton:focus { border-color: #7890a8; background: #f1f5f9; }"
    "QPushButton:pressed { border-color: #0ea5e9; background: #eaf7fd; }"
    "QPushButton[primary=\"true\"] { background: #0ea5e9; border-color: #0ea5e9; color: #ffffff; }"
    "QPushButton[primary=\"true\"]:hover, QPushButton[primary=\"true\"]:focus { background: #0284c7;"
    " border-color: #036c9e; }"
    "QPushButton[primary=\"true\"]:pressed { background: #036c9e; }");

// Qt gives the main key and the keypad key different codes.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

LinkEditorWidget::LinkEditorWidget(QWidget* parent) : QFrame(parent) {
  setObjectName(qs(kLinkEditorClass));
  setProperty("class", qs(kLinkEditorClass));
  setProperty("role", QStringLiteral("dialog"));
  setProperty("overlayKind", qs(kLinkEditorKind));
  setAccessibleName(qs(kLinkEditorName));
  // The frame itself takes no focus, so a press beside the field leaves the focus where it was.
  setFocusPolicy(Qt::NoFocus);

  field_ = new QLineEdit(this);
  field_->setObjectName(qs(kLinkEditorFieldClass));
  field_->setAccessibleName(qs(kLinkEditorFieldName));
  field_->setPlaceholderText(qs(kLinkEditorPlaceholder));
  field_->setFont(sceneFont(overlay_look::kFontFamilies, 13, 400));
  // Set before the style sheet, so the property exists when the rules are first applied.
  field_->setProperty("invalid", false);
  field_->setStyleSheet(kFieldStyle);
  field_->installEventFilter(this);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("varno-bpmn-link-editor-message"));
  message_->setFont(sceneFont(overlay_look::kFontFamilies, 12, 400));
  QPalette error = message_->palette();
  error.setColor(QPalette::WindowText, QColor(0xb9, 0x1c, 0x1c));
  message_->setPalette(error);
  message_->hide();

  actions_ = new QWidget(this);
  actions_->setObjectName(qs(kLinkEditorActionsClass));
  actions_->setProperty("class", qs(kLinkEditorActionsClass));
  // The buttons are children of the row, not of the popover, so apply() has to convert their
  // places.
  cancel_ = new QPushButton(QStringLiteral("Cancel"), actions_);
  apply_ = new QPushButton(QStringLiteral("Apply"), actions_);
  cancel_->setObjectName(QStringLiteral("cancel"));
  apply_->setObjectName(QStringLiteral("apply"));
  apply_->setProperty("primary", true);
  for (QPushButton* button : {cancel_, apply_}) {
    button->setFont(sceneFont(overlay_look::kFontFamilies, 13, 500));
    button->setStyleSheet(kButtonStyle);
    button->setCursor(Qt::PointingHandCursor);
  }
  setTabOrder(field_, cancel_);
  setTabOrder(cancel_, apply_);
  connect(cancel_, &QPushButton::clicked, this, [this] { emit cancelRequested(); });
  connect(apply_, &QPushButton::clicked, this, [this] { emit applyRequested(field_->text()); });
  // A changed address is no longer the refused one.
  connect(field_, &QLineEdit::textEdited, this, [this] { showError(QString()); });
}

void LinkEditorWidget::apply(const LinkEditorModel& model, bool opening) {
  setAccessibleName(qs(model.accessibleName));
  setProperty("class", qs(model.className));
  field_->setAccessibleName(qs(model.fieldAccessibleName));
  field_->setPlaceholderText(qs(model.fieldPlaceholder));
  // setText raises no textEdited, so filling the field does not run the handler that clears a
  // refusal.
  if (opening) field_->setText(qs(model.fieldValue));
  setGeometry(toRect(model.rect));
  field_->setGeometry(toRect(model.fieldRect));
  message_->setGeometry(toRect(model.messageRect));
  actions_->setGeometry(toRect(model.actionsRect));
  // A button with any value but "apply" goes to the Cancel widget. Model places are relative to
  // the popover: a button at x 92 in a row at x 12 is placed at 80 inside the row.
  for (const LinkEditorButtonModel& button : model.buttons) {
    QPushButton* widget = button.value == "apply" ? apply_ : cancel_;
    widget->setText(qs(button.label));
    widget->setProperty("primary", button.primary);
    // The row holds the buttons: their places are relative to it.
    widget->setGeometry(toRect({button.rect.x - model.actionsRect.x, button.rect.y - model.actionsRect.y,
                                button.rect.width, button.rect.height}));
  }
}

void LinkEditorWidget::showError(const QString& message) {
  const bool invalid = !message.isEmpty();
  // Each edit of the field calls this with an empty message; returning early spares the restyling
  // below while there is nothing to clear.
  if (field_->property("invalid").toBool() == invalid && message_->text() == message) return;
  message_->setText(message);
  message_->setVisible(invalid);
  field_->setProperty("invalid", invalid);
  // Gives the refusal to assistive tools too; an empty message removes it.
  field_->setAccessibleDescription(message);
  // The style sheet reads the property again only when polished anew.
  field_->style()->unpolish(field_);
  field_->style()->polish(field_);
  field_->update();
}

// Qt sends ShortcutOverride before it tries shortcuts. Accepting it makes the key arrive as an
// ordinary key press, which the field leaves to keyPressEvent below. Other keys keep their usual
// handling, so window shortcuts still work with them.
bool LinkEditorWidget::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Escape belong to the popover, not to a window shortcut.
  if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (isEnter(key->key()) || key->key() == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void LinkEditorWidget::keyPressEvent(QKeyEvent* event) {
  // Tested before the accept below, which would otherwise end the key's way to the window.
  if (isWindowFileKey(*event)) {
    // Save, Save As, New and Open go on to the window, which applies the address first.
    event->ignore();
    return;
  }
  event->accept();
  if (event->key() == Qt::Key_Escape) {
    emit cancelRequested();
  } else if (isEnter(event->key())) {
    // Enter applies from the field and from the Apply button alike; only the focus on Cancel turns
    // it into a cancel.
    if (focusWidget() == cancel_) {
      emit cancelRequested();
    } else {
      emit applyRequested(field_->text());
    }
  }
  // Every other key stays here: nothing typed into the popover reaches the drawing.
}

void LinkEditorWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
}

// A plain widget ignores mouse events, and Qt then offers them to its parent, here the canvas.
// Accepting them ends that.
void LinkEditorWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void LinkEditorWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void LinkEditorWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
