#include "shell/recovery_offers.h"

#include <utility>

#include "shell/error_text.h"
#include "shell/texts.h"

namespace varno {

RecoveryOffers::RecoveryOffers(RecoveryFolder& folder, DocumentController& controller, AppUi& ui)
    : folder_(folder), controller_(controller), ui_(ui) {}

void RecoveryOffers::start() {
  ui_.bind(ui_id::kRecoverButton, [this] { recover(); });
  ui_.bind(ui_id::kSkipRecoveryButton, [this] { skip(); });
  for (RecoveryCandidate& candidate : folder_.leftBehind()) {
    if (candidate.readable) {
      pending_.push_back(std::move(candidate));
      continue;
    }
    // Never opened half: the file is set aside, where it stays, and the user is told.
    Result<RecoveryDocument> unreadable = folder_.open(candidate);
    if (!unreadable)
      ui_.setDocumentStatus(errorText(unreadable.error(), recovery_text::kCannotReadSetAside), StatusTone::Error);
  }
  offerNext();
}

bool RecoveryOffers::recover() {
  if (!offered_) return false;
  const RecoveryCandidate candidate = *offered_;
  bool opened = false;
  controller_.runExclusive([&] {
    Result<RecoveryDocument> document = folder_.open(candidate);
    if (!document) {
      ui_.setDocumentStatus(errorText(document.error(), recovery_text::kCannotReadSetAside), StatusTone::Error);
      offerNext();  // this one is set aside or gone
      return false;
    }
    opened = controller_.openRecovered(*document);
    if (!opened) return false;  // kept where it is: offered again at the next start
    // The work now lives in this program's own file before the one it came from goes, so that
    // no moment passes without a copy on disk.
    if (folder_.write(encodeRecoveryDocument(*document))) folder_.discard(candidate);
    offerNext();
    return true;
  });
  return opened;
}

void RecoveryOffers::skip() {
  if (!offered_) return;
  folder_.discard(*offered_);
  offerNext();
}

void RecoveryOffers::offerNext() {
  offered_.reset();
  if (pending_.empty()) {
    ui_.hideRecoveryOffer();
    return;
  }
  offered_ = std::move(pending_.front());
  pending_.pop_front();
  ui_.showRecoveryOffer(shell_text::recoveryOfferText(offered_->displayName, offered_->changedAtMs));
}

}  // namespace varno
