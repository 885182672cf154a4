#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "host/records.h"

namespace varno {

// A value behind its own lock. An operation that fails part-way (throws) while holding the lock
// marks the value broken, and every later operation on it is refused.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Runs `operation(value)` under the lock. Answers false, without running it, when the value is
  // broken, and false when the operation threw (which breaks the value); true otherwise.
  template <class Operation>
  bool with(Operation&& operation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (broken_) return false;
    try {
      std::forward<Operation>(operation)(value_);
      return true;
    } catch (...) {
      broken_ = true;
      return false;
    }
  }

  // True once an operation has failed part-way.
  bool broken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return broken_;
  }

 private:
  mutable std::mutex mutex_;
  bool broken_ = false;
  T value_{};
};

// Documents and errors handed over by later launches, with the editor's ready flag.
struct ForwardedQueues {
  std::deque<DocumentPayload> pending_documents;  // at most kForwardedQueueLimit
  std::deque<std::string> pending_errors;         // at most kForwardedQueueLimit
  bool frontend_ready = false;
};

// How many handed-over documents, and how many errors, wait for the editor at most.
inline constexpr std::size_t kForwardedQueueLimit = 8;

// The host's one shared state, alive for the whole run. Its four locked parts are independent;
// no operation holds two of them at once.
struct DocumentStore {
  Guarded<std::optional<std::string>> startup_error;         // message of a failed command-line read
  Guarded<std::optional<DocumentPayload>> initial_document;  // the command-line document
  Guarded<ForwardedQueues> forwarded;                        // handovers waiting for the editor
  Guarded<std::map<std::string, std::string>> grants;        // grant id -> file path
  std::atomic<std::uint64_t> next_grant{0};                  // number of the last grant made
};

}  // namespace varno
