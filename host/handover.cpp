/*
 * Passes documents and errors to the editor, by way of two bounded queues until it is ready and by
 * direct callback afterwards. Both forward functions test frontend_ready inside store.forwarded,
 * and mark_frontend_ready sets it and drains the queues in one such section, so an item goes
 * either into the batch or to a callback. The result of the startup read travels separately,
 * through take_initial_document.
 */
#include "host/handover.h"

#include <utility>

#include "host/host_messages.h"

namespace varno {
namespace {

// What the locked section decided; the caller acts on it once the lock is gone.
enum class QueueOutcome { Queued, SendNow, Full };

Failure refuse(std::string_view message) { return fail(std::string(message)); }

}  // namespace

Result<void> forward_document(DocumentStore& store, const HostEvents& events, DocumentPayload payload) {
  QueueOutcome outcome = QueueOutcome::Queued;
  const bool ok = store.forwarded.with([&](ForwardedQueues& queues) {
    if (queues.frontend_ready) {
      outcome = QueueOutcome::SendNow;
    } else if (queues.pending_documents.size() >= kForwardedQueueLimit) {
      outcome = QueueOutcome::Full;
    } else {
      // The payload is moved only in this branch, so the SendNow path below still has it whole.
      queues.pending_documents.push_back(std::move(payload));
    }
  });
  if (!ok) return refuse(host_text::kCannotReadDocumentQueue);
  if (outcome == QueueOutcome::Full) return refuse(host_text::kDocumentQueueFull);
  // Sent only after the lock is released.
  if (outcome == QueueOutcome::SendNow && events.open_file_request) events.open_file_request(payload);
  return {};
}

Result<void> forward_error(DocumentStore& store, const HostEvents& events, std::string message) {
  QueueOutcome outcome = QueueOutcome::Queued;
  const bool ok = store.forwarded.with([&](ForwardedQueues& queues) {
    if (queues.frontend_ready) {
      outcome = QueueOutcome::SendNow;
    } else if (queues.pending_errors.size() >= kForwardedQueueLimit) {
      outcome = QueueOutcome::Full;
    } else {
      queues.pending_errors.push_back(std::move(message));
    }
  });
  if (!ok) return refuse(host_text::kCannotReadErrorQueue);
  if (outcome == QueueOutcome::Full) return refuse(host_text::kErrorQueueFull);
  // With no callback set the message is dropped and the call still succeeds.
  if (outcome == QueueOutcome::SendNow && events.open_file_error) events.open_file_error(message);
  return {};
}

Result<std::optional<DocumentPayload>> take_initial_document(DocumentStore& store) {
  std::optional<std::string> startup_error;
  if (!store.startup_error.with([&](auto& stored) { startup_error = std::exchange(stored, std::nullopt); })) {
    return refuse(host_text::kCannotReadStartupState);
  }
  // Returns before the document slot is touched, so a document stored beside the error stays there
  // for the next call.
  if (startup_error) return fail(std::move(*startup_error));
  std::optional<DocumentPayload> document;
  if (!store.initial_document.with([&](auto& stored) { document = std::exchange(stored, std::nullopt); })) {
    return refuse(host_text::kCannotReadStartupDocument);
  }
  return document;
}

Result<ForwardedBatch> mark_frontend_ready(DocumentStore& store) {
  ForwardedBatch batch;
  const bool ok = store.forwarded.with([&](ForwardedQueues& queues) {
    queues.frontend_ready = true;
    batch.documents.reserve(queues.pending_documents.size());
    batch.errors.reserve(queues.pending_errors.size());
    for (auto& document : queues.pending_documents) batch.documents.push_back(std::move(document));
    for (auto& error : queues.pending_errors) batch.errors.push_back(std::move(error));
    // Moving the elements out leaves the queue at its old size; without this, a later call would
    // return hollow entries.
    queues.pending_documents.clear();
    queues.pending_errors.clear();
  });
  if (!ok) return refuse(host_text::kCannotActivateQueue);
  return batch;
}

}  // namespace varno
