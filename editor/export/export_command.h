#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/event_bus.h"

namespace varno {

// The one file type a save chooser offers for an export.
struct ExportFileType {
  std::string description;  // "PNG image" or "SVG image"
  std::string mediaType;    // "image/png" or "image/svg+xml"
  std::string extension;    // ".png" or ".svg"
  friend bool operator==(const ExportFileType&, const ExportFileType&) = default;
};

// Why a platform step did not complete: the user cancelled, or it failed with `error`.
struct ExportStepFailure {
  bool cancelled = false;
  std::string error;
};

// A file the user chose to export into.
class ExportFile {
 public:
  virtual ~ExportFile() = default;
  // The chosen file's name (no folder).
  virtual std::string name() const = 0;
  // Writes the whole data and closes the file; answers none on success.
  virtual std::optional<ExportStepFailure> write(std::string_view data) = 0;
};

enum class ChooserOutcome { Chosen, Cancelled, Failed };

// What the save chooser answers: a chosen file, a cancellation, or a failure with its error.
struct ChooserAnswer {
  ChooserOutcome outcome = ChooserOutcome::Cancelled;
  std::unique_ptr<ExportFile> file;
  std::string error;
};

// The platform's save-file chooser (supplied by the window layer).
class SaveFileChooser {
 public:
  virtual ~SaveFileChooser() = default;
  // Asks for a file with the suggested name and the one file type.
  virtual ChooserAnswer chooseFile(std::string_view suggestedName, const ExportFileType& type) = 0;
};

// The platform's download facility, used when there is no chooser or it is unavailable.
class DownloadFacility {
 public:
  virtual ~DownloadFacility() = default;
  // Hands the data over under the file name; answers none on success.
  virtual std::optional<ExportStepFailure> download(std::string_view fileName, std::string_view mediaType,
                                                    std::string_view data) = 0;
};

// Everything the export command works with. The producers may throw (their what() becomes the
// "export.error" error); chooser and download facility may be null when the platform has none.
struct ExportCommandContext {
  EventBus* eventBus = nullptr;
  std::string exportFilename;                                   // the current base name
  std::function<void(const std::string&)> storeExportFilename;  // stores the base name used
  std::function<std::string()> produceSvg;                      // the standalone SVG text
  std::function<std::vector<std::uint8_t>()> producePng;        // the PNG bytes
  std::function<void()> closeCommandPopover;
  SaveFileChooser* chooser = nullptr;
  DownloadFacility* download = nullptr;
};

struct RunExportOptions {
  std::string filename;
};

// The file type offered for "png" or "svg".
ExportFileType exportFileType(std::string_view type);

// The editor's export command: type "png", anything else exports SVG. Saves through the chooser
// (else the download facility), fires "export.done", "export.cancelled", "export.error" or
// "export.picker.unavailable", and answers true when the data was saved. Never throws from its
// own steps.
bool runExport(ExportCommandContext& context, std::string_view type, const RunExportOptions& options = {});

}  // namespace varno
