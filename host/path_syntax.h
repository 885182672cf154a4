#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// What a path begins with. On POSIX every absolute path counts as a drive path.
enum class PathPrefix {
  None,           // no prefix: relative, or rooted without a drive (\dir)
  Drive,          // C:
  VerbatimDrive,  // \\?\C:
  Share,          // \\server\share
  Device,         // \\.\device
  VerbatimShare,  // \\?\UNC\server\share
  OtherVerbatim,  // \\?\anything else
};

// True for the prefixes a document may be read from or saved under: a drive or verbatim drive.
inline bool is_drive_prefix(PathPrefix prefix) {
  return prefix == PathPrefix::Drive || prefix == PathPrefix::VerbatimDrive;
}

// A path split into its prefix, root and components (positions into the parsed text).
struct ParsedPath {
  struct Component {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool parent_dir = false;  // the component is ".."
  };
  PathPrefix prefix = PathPrefix::None;
  bool absolute = false;
  std::size_t root_end = 0;           // end of the prefix and root separator, which no component removes
  std::vector<Component> components;  // without empty and "." components
};

// The rules of one platform's path text. Pure functions of the text: nothing touches the disk.
class PathSyntax {
 public:
  virtual ~PathSyntax() = default;

  // The prefix, root and components of `path`.
  virtual ParsedPath parse(std::string_view path) const = 0;
  // `name` joined to `folder`; an absolute `name` replaces the folder.
  virtual std::string join(std::string_view folder, std::string_view name) const = 0;
  // The text shown to the user: no verbatim prefix, valid UTF-8 (U+FFFD for what is not).
  virtual std::string display_form(std::string_view path) const = 0;

  // True when `path` is absolute (on Windows: a drive with a root, or any other prefix).
  bool is_absolute(std::string_view path) const { return parse(path).absolute; }
  // What `path` begins with.
  PathPrefix prefix(std::string_view path) const { return parse(path).prefix; }
  // The last component unless it is ".." or there is none.
  std::optional<std::string> file_name(std::string_view path) const;
  // `path` without its last component; none when only a prefix or root is left. "a" has parent "".
  std::optional<std::string> parent(std::string_view path) const;
  // The part of the file name after its last dot; none without a dot or when the only dot starts it.
  std::optional<std::string> extension(std::string_view path) const;
  // True when any component is "..".
  bool has_parent_component(std::string_view path) const;
  // `path` with "." and `extension` added after its file name; unchanged without a file name.
  std::string append_extension(std::string_view path, std::string_view extension) const;
};

// The path rules of POSIX systems.
const PathSyntax& posix_path_syntax();
// The path rules of Windows (drives, verbatim prefixes, shares, devices; \ and / separate).
const PathSyntax& windows_path_syntax();

}  // namespace varno
