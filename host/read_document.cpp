/*
 * Turns a path into a checked document for the editor. `read_document_file` applies the rules in
 * order, stops at the first failure and does all later file access through the canonical path.
 * `read_document` adds a grant and the display strings, so a grant is requested only for a file
 * that passed.
 */
#include "host/read_document.h"

#include <cstring>

#include "host/grants.h"
#include "host/host_messages.h"
#include "base/utf8.h"

namespace varno {
namespace {

Failure refuse(std::string_view message) { return fail(std::string(message)); }

}  // namespace

std::string display_path(const PathSyntax& paths, std::string_view path) { return paths.display_form(path); }

// Takes the name from the shown form, so it agrees with the path displayed beside it.
std::string display_name(const PathSyntax& paths, std::string_view path) {
  const std::string shown = display_path(paths, path);
  return paths.file_name(shown).value_or(kFallbackDisplayName);
}

bool has_extension_in(const PathSyntax& paths, std::string_view path,
                      std::initializer_list<std::string_view> allowed) {
  const auto extension = paths.extension(path);
  // A path without an extension matches nothing, whatever the list holds.
  if (!extension) return false;
  for (std::string_view candidate : allowed) {
    if (equals_ascii_no_case(*extension, candidate)) return true;
  }
  return false;
}

Result<DocumentFile> read_document_file(std::string_view path, const FileSystem& fs) {
  const PathSyntax& paths = fs.paths();
  const ParsedPath parsed = paths.parse(path);
  // These checks need only the text of the path, so a refused path causes no file access.
  if (!parsed.absolute) return refuse(host_text::kPathNotAllowed);
  if (!is_drive_prefix(parsed.prefix)) return refuse(host_text::kPathNotAllowed);
  if (!has_extension_in(paths, path, {"bpmn", "xml"})) return refuse(host_text::kExtensionNotSupported);

  const std::optional<std::string> canonical = fs.canonicalize(path);
  if (!canonical) return refuse(host_text::kFileMissing);
  // The prefix is checked again because resolving links can lead from a drive path to another
  // place, such as a network share.
  if (!is_drive_prefix(paths.prefix(*canonical)) || fs.is_network_or_device(*canonical)) {
    return refuse(host_text::kNetworkOrDevicePath);
  }

  const std::optional<FileInfo> info = fs.metadata(*canonical);
  if (!info) return refuse(host_text::kCannotReadFile);
  if (info->kind == FileInfo::Kind::Directory || info->kind == FileInfo::Kind::Link) {
    return refuse(host_text::kNotAFile);
  }
  const std::optional<FileInfo> sized = fs.metadata(*canonical);
  if (!sized) return refuse(host_text::kCannotReadFileInfo);
  // Refuses a large file before its contents are loaded.
  if (sized->size > kMaxDocumentBytes) return refuse(host_text::kFileTooLarge);

  DocumentFile file;
  // Asks for one byte beyond the limit, so the size check below can tell a file of exactly
  // 52,428,800 bytes, which passes, from one that grew after its size was taken.
  switch (fs.read_file(*canonical, kMaxDocumentBytes + 1, file.xml)) {
    case ReadStatus::OpenFailed:
      return refuse(host_text::kCannotOpenFile);
    case ReadStatus::ReadFailed:
      return refuse(host_text::kCannotReadFile);
    case ReadStatus::Ok:
      break;
  }
  if (file.xml.size() > kMaxDocumentBytes) return refuse(host_text::kFileTooLarge);
  if (!is_valid_utf8(file.xml)) return refuse(host_text::kNotUtf8);
  // NUL is valid UTF-8, so the check above lets it through.
  if (std::memchr(file.xml.data(), '\0', file.xml.size()) != nullptr) return refuse(host_text::kInvalidData);

  // A file that can't be written still opens, marked read-only. The attribute alone doesn't settle
  // it, so opening for writing is tried too.
  file.readOnly = sized->read_only || !fs.can_open_for_writing(*canonical);
  file.canonical_path = *canonical;
  return file;
}

Result<DocumentPayload> read_document(DocumentStore& store, std::string_view path, const FileSystem& fs) {
  Result<DocumentFile> file = read_document_file(path, fs);
  if (!file) return fail(file.error());
  Result<std::string> grant = create_grant(store, file->canonical_path);
  if (!grant) return fail(grant.error());
  DocumentPayload payload;
  // Moved to spare a copy of up to 50 MiB; `file->xml` must not be used after this, while
  // `canonical_path` still is.
  payload.xml = std::move(file->xml);
  payload.path = display_path(fs.paths(), file->canonical_path);
  payload.displayName = display_name(fs.paths(), file->canonical_path);
  payload.readOnly = file->readOnly;
  payload.grantId = std::move(*grant);
  return payload;
}

}  // namespace varno
