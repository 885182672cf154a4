/*
 * Turns a launch's argument list into a document for the editor. Both entry points pick at most
 * one path and read it with read_document; the first launch leaves the payload or the error in the
 * store, a later launch forwards its outcome through the host events. Without a qualifying
 * argument, neither touches the store or sends anything.
 */
#include "host/startup.h"

#include "host/host_messages.h"
#include "host/read_document.h"
#include "base/utf8.h"

namespace varno {

std::optional<std::string> select_document_argument(const std::vector<std::string>& args,
                                                    std::string_view working_directory,
                                                    const PathSyntax& paths) {
  for (const std::string& arg : args) {
    // Only the first match counts: for {"--x", "a.bpmn", "b.bpmn"} the second argument is taken
    // and the third is not looked at.
    if (!is_valid_utf8(arg) || !has_extension_in(paths, arg, {"bpmn"})) continue;
    if (paths.is_absolute(arg) || working_directory.empty()) return arg;
    return paths.join(working_directory, arg);
  }
  return std::nullopt;
}

void run_command_line_intake(DocumentStore& store, const std::vector<std::string>& args,
                             std::string_view working_directory, const FileSystem& fs) {
  const std::optional<std::string> path = select_document_argument(args, working_directory, fs.paths());
  if (!path) return;
  Result<DocumentPayload> payload = read_document(store, *path, fs);
  // A broken part drops the value silently.
  if (payload) {
    store.initial_document.with([&](auto& stored) { stored = std::move(*payload); });
  } else {
    // Keeps the reader's own message, whereas a later launch forwards a fixed text.
    store.startup_error.with([&](auto& stored) { stored = payload.error(); });
  }
}

void handle_second_instance(DocumentStore& store, const HostEvents& events,
                            const std::vector<std::string>& args, std::string_view working_directory,
                            const std::function<void()>& bring_to_front, const FileSystem& fs) {
  if (const auto path = select_document_argument(args, working_directory, fs.paths())) {
    Result<DocumentPayload> payload = read_document(store, *path, fs);
    // The handler reports nothing: a full or broken queue loses the handover without notice.
    if (payload) {
      (void)forward_document(store, events, std::move(*payload));
    } else {
      (void)forward_error(store, events, std::string(host_text::kHandedOverFileFailed));
    }
  }
  // Reached with or without a document and after a failed read; an empty function is skipped.
  if (bring_to_front) bring_to_front();
}

void exit_application(const std::function<void(int exit_code)>& end_event_loop) {
  if (end_event_loop) end_event_loop(0);
}

}  // namespace varno
