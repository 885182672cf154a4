#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell/document_state.h"

namespace varno {

// How the status line colours its text.
enum class StatusTone { Neutral, Success, Error };

// "neutral", "success" or "error".
std::string_view toneName(StatusTone tone);

// The user's answer to the unsaved-changes question.
enum class DirtyDecision { Save, Discard, Cancel };

// A window element that the binding needs but cannot find; what() is
// "Missing required UI element: {id}".
class MissingUiElement : public std::runtime_error {
 public:
  explicit MissingUiElement(std::string_view id);
};

// The main window as the shell drives it. The window layer implements it over its widgets,
// which it finds by their ids; tests implement it with a recorder.
class AppUi {
 public:
  virtual ~AppUi() = default;

  // Runs `handler` whenever the element `id` is clicked. Throws MissingUiElement when the
  // window has no such element.
  virtual void bind(std::string_view id, std::function<void()> handler) = 0;
  // Shows the document's name, the unsaved and read-only chips and the window title
  // (see windowTitle).
  virtual void setDocumentState(const DocumentState& state) = 0;
  // Shows the status text in the colour of its tone.
  virtual void setDocumentStatus(std::string_view text, StatusTone tone = StatusTone::Neutral) = 0;
  // Disables (or enables again) the command-bar buttons and makes the editor area inert and
  // marked busy while an operation runs.
  virtual void setDocumentBusy(bool busy) = 0;
  // Shows an update state's text, " — " and the detail when there is one, and the download
  // progress (hidden when none; else rounded and held within 0 to 100).
  virtual void setUpdateState(std::string_view state, const std::optional<std::string>& detail,
                              std::optional<double> progress) = 0;
  // Shows the banner of a downloaded update with its version and notes (the default notes when
  // they are empty).
  virtual void showUpdateReady(std::string_view version, std::string_view notes) = 0;
  // Hides the update banner.
  virtual void hideUpdateReady() = 0;
  // Asks modally whether to save `name` before `action` (see shell_text::dirtyQuestion) and
  // answers the button that closed the dialog; Cancel when it closed without one.
  virtual DirtyDecision requestDirtyDecision(std::string_view name, std::string_view action) = 0;
  // Sets the version shown in the About dialog.
  virtual void setVersion(std::string_view text) = 0;
  // Shows the About dialog modally unless it is open already.
  virtual void showAbout() = 0;
  // Shows the banner that offers a document left by a program that ended without saving it:
  // `text` names the document and the time of its last change. Its buttons are
  // ui_id::kRecoverButton and ui_id::kSkipRecoveryButton. A window without it shows nothing.
  virtual void showRecoveryOffer(std::string_view text) { static_cast<void>(text); }
  // Hides that banner.
  virtual void hideRecoveryOffer() {}
};

// The ids of the window's elements the shell binds.
namespace ui_id {
inline constexpr std::string_view kNewButton = "new-button";
inline constexpr std::string_view kOpenButton = "open-button";
inline constexpr std::string_view kSaveButton = "save-button";
inline constexpr std::string_view kSaveAsButton = "save-as-button";
inline constexpr std::string_view kExportSvgButton = "export-svg-button";
inline constexpr std::string_view kExportPngButton = "export-png-button";
inline constexpr std::string_view kCheckUpdateButton = "check-update-button";
inline constexpr std::string_view kRestartUpdateButton = "restart-update-button";
inline constexpr std::string_view kDismissUpdateButton = "dismiss-update-button";
inline constexpr std::string_view kAboutButton = "about-button";
inline constexpr std::string_view kRecoverButton = "recover-button";
inline constexpr std::string_view kSkipRecoveryButton = "skip-recovery-button";
}  // namespace ui_id

}  // namespace varno
