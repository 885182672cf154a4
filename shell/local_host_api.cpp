/*
 * Answers the frontend's commands inside the same process: the document commands go to the host
 * function of the same name, with the store, dialogs and file system held here as references, so
 * those objects must outlive this one. Links and the end of the event loop go through
 * `facilities_` instead. Events flow the other way: events() gives out callbacks that pass each
 * event to the handlers last stored by listen().
 */
#include "shell/local_host_api.h"

#include <utility>

#include "host/document_commands.h"
#include "host/startup.h"
#include "shell/link_policy.h"
#include "shell/texts.h"

namespace varno {

LocalHostApi::LocalHostApi(DocumentStore& store, FileDialogs& dialogs, LocalHostFacilities facilities,
                           const FileSystem& fs)
    : store_(store), dialogs_(dialogs), facilities_(std::move(facilities)), fs_(fs) {}

Result<std::optional<DocumentPayload>> LocalHostApi::take_initial_document() {
  // The qualifier is needed here and in the forwards below: the member function hides the
  // namespace's function of the same name, so a bare call would look up the member.
  return varno::take_initial_document(store_);
}

Result<ForwardedBatch> LocalHostApi::mark_frontend_ready() { return varno::mark_frontend_ready(store_); }

void LocalHostApi::exit_application() {
  if (facilities_.endEventLoop) varno::exit_application(facilities_.endEventLoop);
}

Result<std::optional<DocumentPayload>> LocalHostApi::open_document_dialog() {
  return varno::open_document_dialog(store_, dialogs_, fs_);
}

Result<SavedDocument> LocalHostApi::save_document(std::string_view grantId, std::string_view xml) {
  return varno::save_document(store_, grantId, xml, fs_);
}

Result<std::optional<SavedDocument>> LocalHostApi::save_document_as_dialog(std::string_view xml,
                                                                           std::string_view suggestedName) {
  return varno::save_document_as_dialog(store_, dialogs_, xml, suggestedName, fs_);
}

Result<std::optional<ExportedFile>> LocalHostApi::export_svg_dialog(std::string_view svg,
                                                                    std::string_view suggestedName) {
  return varno::export_svg_dialog(dialogs_, svg, suggestedName, fs_);
}

Result<std::optional<ExportedFile>> LocalHostApi::export_png_dialog(const std::vector<std::uint8_t>& bytes,
                                                                    std::string_view suggestedName) {
  // Views the caller's bytes without copying them, so `data` is valid only as long as `bytes` is.
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return varno::export_png_dialog(dialogs_, data, suggestedName, fs_);
}

Result<void> LocalHostApi::listen(HostEvents handlers) {
  handlers_ = std::move(handlers);
  return {};
}

Result<void> LocalHostApi::open_url(std::string_view url) {
  const std::optional<std::string> allowed = allowedExternalUrl(url);
  // Tested from left to right: the address, then whether a browser function was given, then its
  // answer. A refusal at any step gives the same message, and the browser gets the rebuilt
  // address, not `url`.
  if (!allowed || !facilities_.openInBrowser || !facilities_.openInBrowser(*allowed))
    return fail(std::string(shell_text::kLinkRefused));
  return {};
}

Result<std::string> LocalHostApi::app_version() {
  if (facilities_.version.empty()) return fail(std::string(shell_text::kUnknownVersion));
  return facilities_.version;
}

HostEvents LocalHostApi::events() {
  HostEvents events;
  // The callbacks capture `this`, so they must not outlive the object. They read `handlers_` when
  // an event arrives, so a listen() after events() still takes effect.
  events.open_file_request = [this](const DocumentPayload& payload) {
    if (handlers_.open_file_request) handlers_.open_file_request(payload);
  };
  events.open_file_error = [this](const std::string& message) {
    if (handlers_.open_file_error) handlers_.open_file_error(message);
  };
  return events;
}

}  // namespace varno
