/*
 * Implements the path rules for POSIX, where only '/' separates and a backslash is an ordinary
 * character of a name. The class has no state, so one shared object serves all callers.
 */
#include "host/path_syntax.h"
#include "base/utf8.h"

namespace varno {
namespace {

class PosixPathSyntax final : public PathSyntax {
 public:
  ParsedPath parse(std::string_view path) const override {
    ParsedPath parsed;
    if (!path.empty() && path.front() == '/') {
      parsed.prefix = PathPrefix::Drive;
      parsed.absolute = true;
      // The root is one byte even for "//a"; the second slash yields an empty part, which the loop
      // skips.
      parsed.root_end = 1;
    }
    std::size_t pos = parsed.root_end;
    while (pos < path.size()) {
      std::size_t end = path.find('/', pos);
      if (end == std::string_view::npos) end = path.size();
      const std::string_view part = path.substr(pos, end - pos);
      if (!part.empty() && part != ".") parsed.components.push_back({pos, end, part == ".."});
      pos = end + 1;
    }
    return parsed;
  }

  std::string join(std::string_view folder, std::string_view name) const override {
    // Returning early for an empty folder keeps the result relative and keeps back() below from
    // being called on an empty string.
    if (folder.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
    std::string out(folder);
    if (out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
  }

  std::string display_form(std::string_view path) const override { return to_valid_utf8(path); }
};

}  // namespace

const PathSyntax& posix_path_syntax() {
  // Built on the first call, which C++ makes thread-safe for local statics.
  static const PosixPathSyntax syntax;
  return syntax;
}

}  // namespace varno
