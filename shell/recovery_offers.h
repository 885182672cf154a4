#pragma once

#include <deque>
#include <optional>

#include "shell/app_ui.h"
#include "shell/document_controller.h"
#include "shell/recovery.h"

namespace varno {

// The banner that offers, one after another, the documents that programs which ended without
// saving them left in the recovery folder: "Khôi phục" opens the offered one as an unsaved
// document, "Bỏ qua" deletes it. A file that cannot be read is reported and set aside.
class RecoveryOffers {
 public:
  // `folder`, `controller` and `ui` must outlive it.
  RecoveryOffers(RecoveryFolder& folder, DocumentController& controller, AppUi& ui);

  // Binds the banner's buttons, reports the files that cannot be read and offers the newest of
  // the others.
  void start();
  // "Khôi phục": opens the offered document through the operation runner (after the
  // unsaved-changes question); once it is open, its file becomes this program's own recovery
  // file and the next document is offered. Answers whether it opened.
  bool recover();
  // "Bỏ qua": deletes the offered file and offers the next one.
  void skip();

  // The file offered now, if any.
  const std::optional<RecoveryCandidate>& offered() const { return offered_; }

 private:
  void offerNext();

  RecoveryFolder& folder_;
  DocumentController& controller_;
  AppUi& ui_;
  std::deque<RecoveryCandidate> pending_;
  std::optional<RecoveryCandidate> offered_;
};

}  // namespace varno
