#pragma once

#include <optional>
#include <string>

namespace varno::cli {

// The text of a document file, or the message of the first read rule it breaks.
struct DocumentFile {
  std::optional<std::string> text;
  std::string message;  // set when text is absent
};

// Reads a document file under the desktop program's own read rules (path form, extension,
// not a network path or device, a regular file of at most 50 MiB, strict UTF-8 without NUL),
// with the same messages in the same order. A relative path is taken from the working folder.
DocumentFile readDocumentFile(const std::string& path);

}  // namespace varno::cli
