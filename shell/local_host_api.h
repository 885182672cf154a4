#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/document_store.h"
#include "host/file_dialogs.h"
#include "host/file_system.h"
#include "host/handover.h"
#include "shell/host_api.h"

namespace varno {

// The platform facilities the in-process host hands on. An empty function refuses.
struct LocalHostFacilities {
  std::function<void(int exitCode)> endEventLoop;           // ends the application's event loop
  std::function<bool(std::string_view url)> openInBrowser;  // false when the platform refused
  std::string version;                                      // empty when it cannot be told
};

// HostApi over the host library in the same process: the commands run the host's functions on
// `store`, `dialogs` and `fs` directly. The window layer delivers the two events on the
// user-interface thread by passing events() to the host's handover functions from there.
class LocalHostApi : public HostApi {
 public:
  LocalHostApi(DocumentStore& store, FileDialogs& dialogs, LocalHostFacilities facilities,
               const FileSystem& fs = platform_file_system());

  Result<std::optional<DocumentPayload>> take_initial_document() override;
  Result<ForwardedBatch> mark_frontend_ready() override;
  void exit_application() override;
  Result<std::optional<DocumentPayload>> open_document_dialog() override;
  Result<SavedDocument> save_document(std::string_view grantId, std::string_view xml) override;
  Result<std::optional<SavedDocument>> save_document_as_dialog(std::string_view xml,
                                                               std::string_view suggestedName) override;
  Result<std::optional<ExportedFile>> export_svg_dialog(std::string_view svg,
                                                        std::string_view suggestedName) override;
  Result<std::optional<ExportedFile>> export_png_dialog(const std::vector<std::uint8_t>& bytes,
                                                        std::string_view suggestedName) override;
  Result<void> listen(HostEvents handlers) override;
  // Opens only https addresses on the allowed hosts, whoever asks.
  Result<void> open_url(std::string_view url) override;
  Result<std::string> app_version() override;

  // The host events as the handover sends them; each reaches the handler given to listen(),
  // and is dropped before that.
  HostEvents events();

 private:
  DocumentStore& store_;
  FileDialogs& dialogs_;
  LocalHostFacilities facilities_;
  const FileSystem& fs_;
  HostEvents handlers_;
};

}  // namespace varno
