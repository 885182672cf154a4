/*
 * Draws set revisions from one process-wide counter, so that comparing two numbers can stand in
 * for comparing ids.
 */
#include "editor/model/used_ids.h"

#include <atomic>
#include <utility>

namespace varno {

std::uint64_t UsedIds::nextRevision() {
  static std::atomic<std::uint64_t> last{0};
  // fetch_add returns the old value, so the first revision is 1; relaxed order suffices because
  // only uniqueness matters.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

UsedIds::UsedIds(UsedIds&& other) noexcept : ids_(std::move(other.ids_)), revision_(other.revision_) {
  other.ids_.clear();
  other.revision_ = nextRevision();
}

UsedIds& UsedIds::operator=(UsedIds&& other) noexcept {
  // Without this, self-assignment would reach the clear below and lose the ids.
  if (this == &other) return *this;
  ids_ = std::move(other.ids_);
  revision_ = other.revision_;
  other.ids_.clear();
  other.revision_ = nextRevision();
  return *this;
}

bool UsedIds::insert(std::string_view id) {
  if (!ids_.emplace(id).second) return false;
  revision_ = nextRevision();
  return true;
}

bool UsedIds::erase(std::string_view id) {
  const auto it = ids_.find(id);
  // Nothing changed, so the revision stays and still matches that of copies.
  if (it == ids_.end()) return false;
  ids_.erase(it);
  revision_ = nextRevision();
  return true;
}

}  // namespace varno
