#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/document_store.h"
#include "host/file_dialogs.h"
#include "host/file_system.h"
#include "host/records.h"
#include "host/result.h"

namespace varno {

// The most SVG text or PNG data an export writes: 50 MiB.
inline constexpr std::size_t kMaxExportBytes = 52'428'800;

// Shows the open dialog and reads the chosen file under the read rules, with a new grant.
// Null when the dialog is cancelled.
Result<std::optional<DocumentPayload>> open_document_dialog(DocumentStore& store, FileDialogs& dialogs,
                                                            const FileSystem& fs = platform_file_system());

// Writes `xml` back to the file `grant_id` stands for, atomically. Answers the file and the same
// grant id, or the first failure's message.
Result<SavedDocument> save_document(DocumentStore& store, std::string_view grant_id, std::string_view xml,
                                    const FileSystem& fs = platform_file_system());

// Checks `xml`, shows the save dialog offering `suggested_name`, writes the chosen file
// atomically and grants it. Null when the dialog is cancelled.
Result<std::optional<SavedDocument>> save_document_as_dialog(DocumentStore& store, FileDialogs& dialogs,
                                                             std::string_view xml,
                                                             std::string_view suggested_name,
                                                             const FileSystem& fs = platform_file_system());

// Checks the SVG text (at most 50 MiB, containing "<svg"), then exports it through a save dialog.
Result<std::optional<ExportedFile>> export_svg_dialog(FileDialogs& dialogs, std::string_view svg,
                                                      std::string_view suggested_name,
                                                      const FileSystem& fs = platform_file_system());

// Checks the PNG bytes (8 bytes to 50 MiB, PNG signature first), then exports them through a
// save dialog.
Result<std::optional<ExportedFile>> export_png_dialog(FileDialogs& dialogs, std::string_view bytes,
                                                      std::string_view suggested_name,
                                                      const FileSystem& fs = platform_file_system());

// The common body of the exports: save dialog with the filter `filter_name` for `extension`,
// target checks, atomic write. No grant is made. Null when the dialog is cancelled.
Result<std::optional<ExportedFile>> export_file(FileDialogs& dialogs, std::string_view bytes,
                                                std::string_view suggested_name, std::string_view extension,
                                                std::string_view filter_name,
                                                const FileSystem& fs = platform_file_system());

}  // namespace varno
