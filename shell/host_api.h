#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/handover.h"
#include "host/records.h"
#include "host/result.h"

namespace varno {

// The host as the shell reaches it: the eight host commands, the two host events and the few
// facilities beside them. A failing command answers the host's Vietnamese message. Every call
// returns when the command is done; dialogs wait modally.
class HostApi {
 public:
  virtual ~HostApi() = default;

  // The command-line document, once: the document, none, or the read's message.
  virtual Result<std::optional<DocumentPayload>> take_initial_document() = 0;
  // Marks the shell ready and answers the documents and errors handed over so far.
  virtual Result<ForwardedBatch> mark_frontend_ready() = 0;
  // Ends the application with exit code 0.
  virtual void exit_application() = 0;
  // The document chosen in the open dialog; none when the dialog was cancelled.
  virtual Result<std::optional<DocumentPayload>> open_document_dialog() = 0;
  // Writes `xml` back to the file `grantId` stands for; answers the file and the same grant.
  virtual Result<SavedDocument> save_document(std::string_view grantId, std::string_view xml) = 0;
  // Writes `xml` to a file chosen in the save dialog; none when cancelled.
  virtual Result<std::optional<SavedDocument>> save_document_as_dialog(std::string_view xml,
                                                                       std::string_view suggestedName) = 0;
  // Writes the SVG text to a file chosen in the save dialog; none when cancelled.
  virtual Result<std::optional<ExportedFile>> export_svg_dialog(std::string_view svg,
                                                                std::string_view suggestedName) = 0;
  // Writes the PNG bytes to a file chosen in the save dialog; none when cancelled.
  virtual Result<std::optional<ExportedFile>> export_png_dialog(const std::vector<std::uint8_t>& bytes,
                                                                std::string_view suggestedName) = 0;

  // Delivers "open-file-request" and "open-file-error" to the handlers from now on, on the
  // user-interface thread; answers the message when they cannot be registered.
  virtual Result<void> listen(HostEvents handlers) = 0;
  // Opens an https address in the default browser; answers the message when it was refused.
  virtual Result<void> open_url(std::string_view url) = 0;
  // The application's version, or the message when it cannot be told.
  virtual Result<std::string> app_version() = 0;
};

}  // namespace varno
