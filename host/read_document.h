#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/document_store.h"
#include "host/file_system.h"
#include "host/records.h"
#include "host/result.h"

namespace varno {

// The largest document the host reads or writes: 50 MiB. Reading and saving share the limit, so
// whatever is saved opens again; the editor refuses at opening a document whose saved form would
// pass it.
inline constexpr std::size_t kMaxDocumentBytes = 52'428'800;

// A document file that passed the read rules, before a grant is made for it.
struct DocumentFile {
  std::string xml;             // the whole file, unchanged
  std::string canonical_path;  // the platform's own form, for the grant table
  bool readOnly = false;
};

// Reads `path` under the read rules (allowed path, extension, canonical form, not a network path
// or device, a plain file of at most 50 MiB, strict UTF-8 without NUL, read-only check). Answers
// the file, or the message of the first rule it fails. Used by the command-line tool as well.
Result<DocumentFile> read_document_file(std::string_view path, const FileSystem& fs = platform_file_system());

// read_document_file, then a new grant for the canonical path: the payload handed to the editor,
// or the first failing rule's message.
Result<DocumentPayload> read_document(DocumentStore& store, std::string_view path,
                                      const FileSystem& fs = platform_file_system());

// The path as shown to the user: no verbatim prefix, valid UTF-8.
std::string display_path(const PathSyntax& paths, std::string_view path);

// The file-name part of the shown path, or "varno-bpmn.bpmn" when it has none.
std::string display_name(const PathSyntax& paths, std::string_view path);

// True when the extension of `path` is one of `allowed`, ASCII letters compared without case.
bool has_extension_in(const PathSyntax& paths, std::string_view path,
                      std::initializer_list<std::string_view> allowed);

}  // namespace varno
