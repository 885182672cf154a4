#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <string_view>

#include "shell/app_ui.h"

class QAbstractButton;
class QLabel;
class QProgressBar;
class QWidget;

namespace varno {

class AboutDialog;
class DirtyDialog;

// The ids of the window's elements the binding finds and keeps.
// clang-format off
inline constexpr std::array<std::string_view, 29> kRequiredUiIds = {
    "frame", "document-name", "dirty-indicator", "readonly-indicator", "check-update-button",
    "about-button", "new-button", "open-button", "save-button", "save-as-button",
    "export-svg-button", "export-png-button", "editor-area", "busy-shield", "update-ready-banner",
    "update-ready-title", "update-ready-notes", "restart-update-button", "dismiss-update-button",
    "document-status", "update-status", "update-status-text", "update-progress", "dirty-dialog",
    "dirty-dialog-title", "dirty-dialog-message", "about-dialog", "about-dialog-title", "about-version"};
// clang-format on

// AppUi over a Qt window: it finds the window's elements by object name once, at construction,
// and changes their texts, visibility, enabled state and the window title.
class QtAppUi : public AppUi {
 public:
  // Finds the elements of `window`. Throws MissingUiElement for the first one it lacks.
  explicit QtAppUi(QWidget& window);

  void bind(std::string_view id, std::function<void()> handler) override;
  void setDocumentState(const DocumentState& state) override;
  void setDocumentStatus(std::string_view text, StatusTone tone = StatusTone::Neutral) override;
  void setDocumentBusy(bool busy) override;
  void setUpdateState(std::string_view state, const std::optional<std::string>& detail,
                      std::optional<double> progress) override;
  void showUpdateReady(std::string_view version, std::string_view notes) override;
  void hideUpdateReady() override;
  DirtyDecision requestDirtyDecision(std::string_view name, std::string_view action) override;
  void setVersion(std::string_view text) override;
  void showAbout() override;
  void showRecoveryOffer(std::string_view text) override;
  void hideRecoveryOffer() override;

 private:
  QWidget& window_;
  QWidget* content_;
  QLabel* documentName_;
  QWidget* dirtyChip_;
  QWidget* readOnlyChip_;
  std::array<QAbstractButton*, 6> commandButtons_;
  QWidget* editorArea_;
  QWidget* busyShield_;
  QPointer<QWidget> busyFocus_;  // the focus before an operation disabled its widget
  QWidget* banner_;
  QLabel* bannerTitle_;
  QLabel* bannerNotes_;
  QLabel* documentStatus_;
  QLabel* updateStatusText_;
  QProgressBar* updateProgress_;
  DirtyDialog* dirtyDialog_;
  AboutDialog* aboutDialog_;
  QLabel* aboutVersion_;
  QWidget* recoveryBanner_;  // null in a window without one
  QLabel* recoveryText_;
};

}  // namespace varno
