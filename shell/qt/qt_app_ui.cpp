/*
 * Carries the shell's calls over to the widgets of a window that is already built. Construction
 * looks the elements up by object name and type and throws when a required one is absent, so the
 * setters use the stored pointers unchecked; the two recovery elements are optional and tested
 * before use. Clicks travel the other way, through the handlers that bind() attaches. Setting the
 * busy state spans two calls: the start records the focused widget and the end gives the focus
 * back.
 */
#include "shell/qt/qt_app_ui.h"

#include <QApplication>

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "shell/qt/about_dialog.h"
#include "shell/qt/dirty_dialog.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/update_texts.h"
#include "shell/texts.h"

namespace varno {

namespace {

// The element `id` of `root` as a T; throws MissingUiElement when there is none.
template <class T>
T* require(QWidget& root, std::string_view id) {
  // The search covers the descendants of root, not root itself, and both name and type must fit: a
  // QLabel under a button's id counts as missing.
  T* found = root.findChild<T*>(qs(id));
  if (!found) throw MissingUiElement(id);
  return found;
}

// Sets a dynamic property that the style sheet reads, and re-applies the sheet when it changed.
void setStyleProperty(QWidget& widget, const char* name, const QString& value) {
  if (widget.property(name).toString() == value) return;
  widget.setProperty(name, value);
  // Property selectors are matched when a widget is polished, so the new value shows only after
  // this unpolish and polish pair. The early return above spares that work when the value stays
  // the same.
  widget.style()->unpolish(&widget);
  widget.style()->polish(&widget);
  widget.update();
}

// The download progress as a whole percentage held within 0 to 100.
int percentOf(double progress) {
  // NaN would pass through the clamp, and casting it to int is undefined, so it counts as 0.
  if (std::isnan(progress)) return 0;
  // Clamping comes before the cast so that a huge or infinite value still fits an int: 42.5 gives
  // 43, -3 gives 0 and 250 gives 100.
  return static_cast<int>(std::clamp(std::round(progress), 0.0, 100.0));
}

}  // namespace

QtAppUi::QtAppUi(QWidget& window)
    : window_(window),
      content_(require<QWidget>(window, "frame")),
      documentName_(require<QLabel>(window, "document-name")),
      dirtyChip_(require<QWidget>(window, "dirty-indicator")),
      readOnlyChip_(require<QWidget>(window, "readonly-indicator")),
      commandButtons_{require<QAbstractButton>(window, ui_id::kNewButton),
                      require<QAbstractButton>(window, ui_id::kOpenButton),
                      require<QAbstractButton>(window, ui_id::kSaveButton),
                      require<QAbstractButton>(window, ui_id::kSaveAsButton),
                      require<QAbstractButton>(window, ui_id::kExportSvgButton),
                      require<QAbstractButton>(window, ui_id::kExportPngButton)},
      editorArea_(require<QWidget>(window, "editor-area")),
      busyShield_(require<QWidget>(window, "busy-shield")),
      banner_(require<QWidget>(window, "update-ready-banner")),
      bannerTitle_(require<QLabel>(window, "update-ready-title")),
      bannerNotes_(require<QLabel>(window, "update-ready-notes")),
      documentStatus_(require<QLabel>(window, "document-status")),
      updateStatusText_(require<QLabel>(window, "update-status-text")),
      updateProgress_(require<QProgressBar>(window, "update-progress")),
      dirtyDialog_(require<DirtyDialog>(window, "dirty-dialog")),
      aboutDialog_(require<AboutDialog>(window, "about-dialog")),
      aboutVersion_(require<QLabel>(window, "about-version")),
      recoveryBanner_(window.findChild<QWidget*>(QStringLiteral("recovery-banner"))),
      recoveryText_(window.findChild<QLabel*>(QStringLiteral("recovery-banner-text"))) {
  // The remaining elements are not driven, but the window is incomplete without them.
  for (std::string_view id : kRequiredUiIds) require<QWidget>(window, id);
  // The loop above accepts any widget under these ids, but bind() looks them up as buttons.
  // Checking the type here makes a mismatch fail at construction instead of at a later bind().
  for (std::string_view id : {ui_id::kCheckUpdateButton, ui_id::kAboutButton, ui_id::kRestartUpdateButton,
                              ui_id::kDismissUpdateButton}) {
    require<QAbstractButton>(window, id);
  }
}

// Looks the button up afresh and throws MissingUiElement for an unknown id. Each call adds a
// connection, so binding an id twice runs both handlers on a click. The button is also the
// connection's context, so the handler goes away with it.
void QtAppUi::bind(std::string_view id, std::function<void()> handler) {
  QAbstractButton* button = require<QAbstractButton>(window_, id);
  QObject::connect(button, &QAbstractButton::clicked, button, [handler = std::move(handler)] {
    if (handler) handler();
  });
}

void QtAppUi::setDocumentState(const DocumentState& state) {
  documentName_->setText(qs(state.displayName));
  documentName_->setToolTip(qs(state.displayName));
  dirtyChip_->setVisible(state.dirty);
  readOnlyChip_->setVisible(state.readOnly);
  window_.setWindowTitle(qs(windowTitle(state)));
}

void QtAppUi::setDocumentStatus(std::string_view text, StatusTone tone) {
  documentStatus_->setText(qs(text));
  setStyleProperty(*documentStatus_, "tone", qs(toneName(tone)));
}

void QtAppUi::setDocumentBusy(bool busy) {
  // Disabling moves the keyboard focus away from the buttons and the canvas; it comes back to
  // where it was once the operation is over.
  if (busy && !busyFocus_) busyFocus_ = content_->window()->focusWidget();
  for (QAbstractButton* button : commandButtons_) button->setEnabled(!busy);
  editorArea_->setEnabled(!busy);
  // The style sheet has no rule on "busy", so these two properties are set without a repolish.
  editorArea_->setProperty("busy", busy);
  content_->setProperty("busy", busy);
  busyShield_->setVisible(busy);
  if (busy) {
    editorArea_->setCursor(Qt::WaitCursor);
  } else {
    editorArea_->unsetCursor();
    // Runs after the editor area and the buttons are enabled again, since a disabled widget cannot
    // take the focus. The QPointer is null if the widget was destroyed meanwhile.
    if (busyFocus_ && busyFocus_->isEnabled() && busyFocus_->isVisible()) busyFocus_->setFocus(Qt::OtherFocusReason);
    busyFocus_ = nullptr;
  }
}

void QtAppUi::setUpdateState(std::string_view state, const std::optional<std::string>& detail,
                             std::optional<double> progress) {
  updateStatusText_->setText(qs(update_text::statusLine(state, detail.value_or(std::string()))));
  setStyleProperty(*updateStatusText_, "state", qs(state));
  // No value hides the bar, whereas a value of 0 shows it empty.
  if (!progress) {
    updateProgress_->hide();
    return;
  }
  updateProgress_->setValue(percentOf(*progress));
  updateProgress_->show();
}

void QtAppUi::showUpdateReady(std::string_view version, std::string_view notes) {
  bannerTitle_->setText(qs(shell_text::updateReadyTitle(version)));
  bannerNotes_->setText(qs(notes.empty() ? shell_text::kUpdateReadyNotes : notes));
  banner_->show();
}

void QtAppUi::hideUpdateReady() { banner_->hide(); }

void QtAppUi::showRecoveryOffer(std::string_view text) {
  if (!recoveryBanner_ || !recoveryText_) return;
  recoveryText_->setText(qs(text));
  recoveryBanner_->show();
}

void QtAppUi::hideRecoveryOffer() {
  if (recoveryBanner_) recoveryBanner_->hide();
}

DirtyDecision QtAppUi::requestDirtyDecision(std::string_view name, std::string_view action) {
  return dirtyDialog_->ask(qs(shell_text::dirtyQuestion(name, action)));
}

void QtAppUi::setVersion(std::string_view text) { aboutVersion_->setText(qs(text)); }

void QtAppUi::showAbout() {
  // A request made while the dialog is already up is dropped rather than entering exec() a second
  // time.
  if (aboutDialog_->isVisible()) return;
  aboutDialog_->exec();
}

}  // namespace varno
