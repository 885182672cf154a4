#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/document_store.h"
#include "host/records.h"
#include "host/result.h"

namespace varno {

// The two events the host sends to the editor. An empty callback drops its event.
struct HostEvents {
  std::function<void(const DocumentPayload&)> open_file_request;  // "open-file-request"
  std::function<void(const std::string&)> open_file_error;        // "open-file-error"
};

// Hands a document read for a later launch to the editor: sent as "open-file-request" once the
// editor is ready, queued before that. Fails when the queue is broken or already holds 8.
Result<void> forward_document(DocumentStore& store, const HostEvents& events, DocumentPayload payload);

// Hands an error message to the editor: sent as "open-file-error" once the editor is ready,
// queued before that. Fails when the queue is broken or already holds 8.
Result<void> forward_error(DocumentStore& store, const HostEvents& events, std::string message);

// The outcome of the command-line read, once: its message as the failure, or the document;
// null when there is nothing (left) to take.
Result<std::optional<DocumentPayload>> take_initial_document(DocumentStore& store);

// Marks the editor ready for the rest of the run and answers everything queued so far, oldest
// first; later calls answer two empty lists.
Result<ForwardedBatch> mark_frontend_ready(DocumentStore& store);

}  // namespace varno
