/*
 * Runs one export from the requested type to a reported outcome. It settles the file name, asks
 * the chooser for a target, and only then produces the data and hands it to the chosen file or to
 * the download facility. Steps report trouble through an ExportStepFailure or by throwing, and
 * both ways end in a single event and a false result. The base name goes back into the context
 * before the chooser opens, so a cancelled or failed run keeps it too.
 */
#include "editor/export/export_command.h"

#include <exception>
#include <utility>

#include "editor/core/export_name.h"

namespace varno {

namespace {

constexpr std::string_view kNoDownloadFacilityError = "No download facility is available.";

void fire(ExportCommandContext& context, std::string_view name, const EventPayload& payload) {
  if (context.eventBus) context.eventBus->fire(name, payload);
}

// Returns false in both cases so that runExport can report and leave in one statement. The error
// text of a cancelled step is dropped.
bool failed(ExportCommandContext& context, const std::string& type, const std::string& filename,
            const ExportStepFailure& failure) {
  if (failure.cancelled)
    fire(context, "export.cancelled", {{"type", type}, {"filename", filename}});
  else
    fire(context, "export.error", {{"type", type}, {"filename", filename}, {"error", failure.error}});
  return false;
}

}  // namespace

ExportFileType exportFileType(std::string_view type) {
  if (type == "png") return {"PNG image", "image/png", ".png"};
  return {"SVG image", "image/svg+xml", ".svg"};
}

bool runExport(ExportCommandContext& context, std::string_view requestedType, const RunExportOptions& options) {
  // The match is exact, so "PNG" exports SVG. From here on the type doubles as the file extension.
  const std::string type = requestedType == "png" ? "png" : "svg";
  const std::string baseName =
      sanitizeExportName(options.filename.empty() ? std::string_view(context.exportFilename) : options.filename);
  const std::string fileName = baseName + "." + type;
  // The stored name has no extension: "order" is kept while "order.png" is offered, so a later SVG
  // export starts from "order" again.
  context.exportFilename = baseName;
  if (context.storeExportFilename) context.storeExportFilename(baseName);

  std::unique_ptr<ExportFile> file;
  if (context.chooser) {
    ChooserAnswer answer;
    try {
      answer = context.chooser->chooseFile(fileName, exportFileType(type));
    } catch (const std::exception& error) {
      // A throwing chooser becomes a Failed answer and so takes the download route instead of
      // ending the export.
      answer = {.outcome = ChooserOutcome::Failed, .error = error.what()};
    }
    if (answer.outcome == ChooserOutcome::Cancelled) {
      fire(context, "export.cancelled", {{"type", type}, {"filename", fileName}});
      return false;
    }
    if (answer.outcome == ChooserOutcome::Chosen && answer.file) {
      file = std::move(answer.file);
    } else {
      // The chooser is unusable: go on with the download route.
      fire(context, "export.picker.unavailable", {{"type", type}, {"filename", fileName}, {"error", answer.error}});
    }
  }

  // The user may have picked another name in the chooser, so the later events carry the name of
  // the real target.
  const std::string doneName = file ? file->name() : fileName;
  try {
    std::string data;
    if (type == "png") {
      if (!context.producePng) return failed(context, type, doneName, {.error = "Nothing to export."});
      const std::vector<std::uint8_t> bytes = context.producePng();
      data.assign(bytes.begin(), bytes.end());
    } else {
      if (!context.produceSvg) return failed(context, type, doneName, {.error = "Nothing to export."});
      data = context.produceSvg();
    }
    std::optional<ExportStepFailure> failure;
    if (file) {
      failure = file->write(data);
    } else if (context.download) {
      failure = context.download->download(fileName, exportFileType(type).mediaType, data);
    } else {
      failure = ExportStepFailure{.error = std::string(kNoDownloadFacilityError)};
    }
    if (failure) return failed(context, type, doneName, *failure);
  } catch (const std::exception& error) {
    // Catches what the producers, the write and the download throw.
    return failed(context, type, doneName, {.error = error.what()});
  }

  // Reached only after the data was handed over; a cancelled or failed run leaves the popover
  // open.
  if (context.closeCommandPopover) context.closeCommandPopover();
  fire(context, "export.done",
       {{"type", type}, {"filename", doneName}, {"method", std::string(file ? "file-picker" : "download")}});
  return true;
}

}  // namespace varno
