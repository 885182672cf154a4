#include "host/path_syntax.h"
#include "base/utf8.h"

namespace varno {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The position of the next separator from `from`, or the end of `text`.
std::size_t next_separator(std::string_view text, std::size_t from, bool verbatim) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (verbatim ? text[i] == '\\' : is_separator(text[i])) return i;
  }
  return text.size();
}

struct Prefix {
  PathPrefix kind = PathPrefix::None;
  std::size_t end = 0;
  bool verbatim = false;
};

Prefix parse_prefix(std::string_view path) {
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    if (path.substr(0, 4) == R"(\\?\)") {
      const std::string_view rest = path.substr(4);
      if (rest.size() >= 4 && equals_ascii_no_case(rest.substr(0, 3), "UNC") && rest[3] == '\\') {
        // Offset 8 skips \\?\UNC\; without a separator after the server, the prefix runs to the
        // end of the path.
        const std::size_t server_end = next_separator(path, 8, true);
        const std::size_t share_end =
            server_end < path.size() ? next_separator(path, server_end + 1, true) : path.size();
        return {PathPrefix::VerbatimShare, share_end, true};
      }
      // The letter and colon must end the path or meet a backslash, so \\?\C:dir falls through to
      // OtherVerbatim.
      if (rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':' &&
          (rest.size() == 2 || rest[2] == '\\')) {
        return {PathPrefix::VerbatimDrive, 6, true};
      }
      return {PathPrefix::OtherVerbatim, next_separator(path, 4, true), true};
    }
    if (path.size() >= 4 && path[2] == '.' && is_separator(path[3])) {
      return {PathPrefix::Device, next_separator(path, 4, false), false};
    }
    const std::size_t server_end = next_separator(path, 2, false);
    // An empty server name, or one with no separator after it, gives no prefix; \\server\share\x
    // has server_end 8 and share_end 14, so its prefix is \\server\share.
    if (server_end == 2 || server_end == path.size()) return {};
    const std::size_t share_end = next_separator(path, server_end + 1, false);
    if (share_end == server_end + 1) return {};
    return {PathPrefix::Share, share_end, false};
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return {PathPrefix::Drive, 2, false};
  return {};
}

class WindowsPathSyntax final : public PathSyntax {
 public:
  ParsedPath parse(std::string_view path) const override {
    const Prefix prefix = parse_prefix(path);
    ParsedPath parsed;
    parsed.prefix = prefix.kind;
    parsed.root_end = prefix.end;
    const bool has_root = prefix.end < path.size() &&
                          (prefix.verbatim ? path[prefix.end] == '\\' : is_separator(path[prefix.end]));
    // root_end now takes in the separator: 3 for C:\dir, but still 2 for C:dir.
    if (has_root) parsed.root_end += 1;
    // A drive needs its root to be absolute (C:dir is relative to C:'s current folder); every other
    // prefix carries an implicit root.
    parsed.absolute = prefix.kind != PathPrefix::None && (prefix.kind != PathPrefix::Drive || has_root);
    std::size_t pos = parsed.root_end;
    while (pos < path.size()) {
      const std::size_t end = next_separator(path, pos, prefix.verbatim);
      const std::string_view part = path.substr(pos, end - pos);
      // Empty parts from doubled separators and "." are dropped, while ".." is kept and flagged,
      // not resolved: C:\a\..\b yields a, .. and b.
      if (!part.empty() && part != ".") parsed.components.push_back({pos, end, part == ".."});
      pos = end + 1;
    }
    return parsed;
  }

  std::string join(std::string_view folder, std::string_view name) const override {
    const Prefix name_prefix = parse_prefix(name);
    // Even a drive-relative name such as C:x replaces the folder.
    if (name_prefix.kind != PathPrefix::None || folder.empty()) return std::string(name);
    if (!name.empty() && is_separator(name.front())) {
      // Rooted without a drive: keeps only the folder's prefix.
      return std::string(folder.substr(0, parse_prefix(folder).end)).append(name);
    }
    std::string out(folder);
    const Prefix folder_prefix = parse_prefix(folder);
    // C: joined with x gives C:x; an added backslash would turn the drive's current folder into
    // its root.
    const bool bare_drive = folder_prefix.kind == PathPrefix::Drive && folder.size() == 2;
    if (!is_separator(out.back()) && !bare_drive) out.push_back('\\');
    out.append(name);
    return out;
  }

  std::string display_form(std::string_view path) const override {
    switch (parse_prefix(path).kind) {
      case PathPrefix::VerbatimDrive:
        return to_valid_utf8(path.substr(4));
      // Dropping 8 characters leaves server\share, so \\?\UNC\server\share shows as
      // \\server\share.
      case PathPrefix::VerbatimShare:
        return to_valid_utf8(std::string(R"(\\)").append(path.substr(8)));
      default:
        return to_valid_utf8(path);
    }
  }
};

}  // namespace

const PathSyntax& windows_path_syntax() {
  static const WindowsPathSyntax syntax;
  return syntax;
}

}  // namespace varno
