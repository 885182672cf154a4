/*
 * Asks what to do with unsaved changes and turns the way the dialog closed into a decision. Each
 * button ends the dialog with its own result code, exec() returns that code to ask(), and ask()
 * maps it. The same dialog object can serve many questions, so ask() sets the text, result and
 * focus anew each time.
 */
#include "shell/qt/dirty_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/qt/qt_text.h"
#include "shell/qt/window_style.h"
#include "shell/texts.h"

namespace varno {

namespace {

// Result codes of the dialog's buttons; 0 (rejected) stands for closing without an answer.
constexpr int kSaveCode = 10;
// The codes also stay clear of QDialog::Accepted, which is 1, so a plain accept() cannot pass for
// one of the buttons.
constexpr int kDiscardCode = 11;
constexpr int kCancelCode = 12;

}  // namespace

DirtyDialog::DirtyDialog(QWidget* parent) : CardDialog(parent, 460) {
  setObjectName("dirty-dialog");
  setWindowTitle(qs(shell_text::kDirtyDialogTitle));

  auto* title = new QLabel(qs(shell_text::kDirtyDialogTitle), this);
  title->setObjectName("dirty-dialog-title");
  message_ = new QLabel(qs(shell_text::kDirtyDialogMessage), this);
  message_->setObjectName("dirty-dialog-message");
  message_->setWordWrap(true);

  auto* save = makeButton(qs(shell_text::kDirtySaveLabel), "primary", this);
  save->setObjectName("dirty-save-button");
  auto* discard = makeButton(qs(shell_text::kDirtyDiscardLabel), "danger", this);
  discard->setObjectName("dirty-discard-button");
  cancel_ = makeButton(qs(shell_text::kDirtyCancelLabel), "secondary", this);
  cancel_->setObjectName("dirty-cancel-button");
  connect(save, &QPushButton::clicked, this, [this] { done(kSaveCode); });
  connect(discard, &QPushButton::clicked, this, [this] { done(kDiscardCode); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(kCancelCode); });

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(discard);
  buttons->addWidget(cancel_);

  cardLayout()->addWidget(title);
  cardLayout()->addWidget(message_);
  cardLayout()->addSpacing(6);
  cardLayout()->addLayout(buttons);
  setAccessibleName(title->text());
  setAccessibleDescription(message_->text());
}

DirtyDecision DirtyDialog::ask(const QString& message) {
  message_->setText(message);
  // The description was copied from the label in the constructor and does not follow it, so it has
  // to be changed along with the text.
  setAccessibleDescription(message);
  setResult(0);  // no answer is left over from an earlier question
  // Set before exec(), so that a key pressed at once lands on the button that changes nothing.
  cancel_->setFocus(Qt::OtherFocusReason);
  switch (exec()) {
    case kSaveCode:
      return DirtyDecision::Save;
    case kDiscardCode:
      return DirtyDecision::Discard;
    // Takes in kCancelCode as well as 0 from Escape, so no unexpected code can lead to discarding
    // the changes.
    default:
      return DirtyDecision::Cancel;
  }
}

}  // namespace varno
