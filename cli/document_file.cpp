/*
 * Reads a document for the command line: joins the path to the working folder, applies the host's
 * read_document_file and turns its result into text or message.
 */
#include "cli/document_file.h"

#include "host/read_document.h"

namespace varno::cli {

DocumentFile readDocumentFile(const std::string& path) {
  const FileSystem& fs = platform_file_system();
  const std::string absolute = fs.paths().join(fs.current_directory().value_or(""), path);
  Result<varno::DocumentFile> read = read_document_file(absolute, fs);
  if (!read) return DocumentFile{std::nullopt, std::string(read.error())};
  return DocumentFile{std::move(read->xml), {}};
}

}  // namespace varno::cli
