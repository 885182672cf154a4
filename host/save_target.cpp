/*
 * Prepares names and paths for saving. `sanitize_file_name` makes a suggestion and repairs what it
 * is given, whereas `validate_save_target` repairs nothing but a missing extension and refuses the
 * rest. The second checks the path's text first, then the file system, and returns a target
 * without creating or writing it.
 */
#include "host/save_target.h"

#include "host/host_messages.h"
#include "host/read_document.h"
#include "base/utf8.h"

namespace varno {
namespace {

Failure refuse(std::string_view message) { return fail(std::string(message)); }

bool is_forbidden_in_name(char32_t c) {
  // Covers the control characters 0 to 31 and 127 to 159.
  if (c < 32 || (c >= 127 && c <= 159)) return true;
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string sanitize_file_name(std::string_view name, std::string_view fallback) {
  std::u32string chars = decode_utf8(name);
  // Cuts whole code points, so no UTF-8 sequence is split. It happens before trimming, so the
  // result can be shorter than 120.
  if (chars.size() > 120) chars.resize(120);
  for (char32_t& c : chars) {
    // Replacing comes before trimming, so a leading tab becomes "-" and stays. " a/b. " turns into
    // " a-b. " and is then trimmed to "a-b".
    if (is_forbidden_in_name(c)) c = U'-';
  }
  std::size_t begin = 0;
  std::size_t end = chars.size();
  while (begin < end && is_unicode_white_space(chars[begin])) ++begin;
  // Dots and white space in any mix: "Plan\u3000." ends in neither once trimmed.
  while (end > begin && (chars[end - 1] == U'.' || is_unicode_white_space(chars[end - 1]))) --end;
  // Reached for an empty name and for one of only dots and spaces, such as "...".
  if (begin == end) return std::string(fallback);
  return encode_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

Result<std::string> validate_save_target(std::string_view chosen, std::string_view default_extension,
                                         std::initializer_list<std::string_view> allowed_extensions,
                                         const FileSystem& fs) {
  const PathSyntax& paths = fs.paths();
  // "plan" gets the default extension; "plan.txt" keeps its own and is refused below unless "txt"
  // is allowed.
  const std::string path =
      paths.extension(chosen) ? std::string(chosen) : paths.append_extension(chosen, default_extension);

  const ParsedPath parsed = paths.parse(path);
  if (!parsed.absolute || !is_drive_prefix(parsed.prefix)) return refuse(host_text::kSavePathNotAllowed);
  if (!has_extension_in(paths, path, allowed_extensions)) return refuse(host_text::kExtensionNotSupported);
  if (paths.has_parent_component(path)) return refuse(host_text::kSavePathInvalid);

  // A link is never written through, not even a dangling one that names no existing file.
  if (fs.metadata(path)) {
    // Something exists at the path, so failing to learn whether it is a link is a refusal. In the
    // branch below, finding no entry is normal: the file is new.
    const std::optional<FileInfo> own = fs.link_metadata(path);
    if (!own) return refuse(host_text::kCannotCheckTarget);
    if (own->kind == FileInfo::Kind::Link) return refuse(host_text::kCannotOverwriteLink);
  } else if (const auto own = fs.link_metadata(path); own && own->kind == FileInfo::Kind::Link) {
    return refuse(host_text::kCannotOverwriteLink);
  }

  const std::optional<std::string> name = paths.file_name(path);
  if (!name) return refuse(host_text::kFileNameInvalid);
  const std::optional<std::string> folder = paths.parent(path);
  if (!folder || folder->empty()) return refuse(host_text::kSaveFolderInvalid);
  // Only the folder is canonicalized, because the target itself may not exist yet.
  const std::optional<std::string> canonical_folder = fs.canonicalize(*folder);
  if (!canonical_folder) return refuse(host_text::kSaveFolderUnreachable);
  // The chosen path began with a drive, but its folder may resolve to somewhere else, so the
  // result is checked as well.
  if (!is_drive_prefix(paths.prefix(*canonical_folder)) || fs.is_network_or_device(*canonical_folder)) {
    return refuse(host_text::kCannotSaveToNetworkOrDevice);
  }
  // A "folder" that is a plain file cannot hold the target.
  if (const auto info = fs.metadata(*canonical_folder); !info || info->kind != FileInfo::Kind::Directory) {
    return refuse(host_text::kSaveFolderUnreachable);
  }
  // Joins the resolved folder with the name as chosen; the link checks above covered that last
  // part.
  std::string target = paths.join(*canonical_folder, *name);
  // An existing device file in a local folder is no place for a document either.
  if (const auto existing = fs.metadata(target); existing && existing->kind == FileInfo::Kind::Device) {
    return refuse(host_text::kCannotSaveToNetworkOrDevice);
  }
  return target;
}

}  // namespace varno
