/*
 * Answers questions about file names, parents and extensions for any platform's paths. Each method
 * calls the virtual parse() and cuts the original text at the offsets it returns, so separators
 * inside the result stay as written.
 */
#include "host/path_syntax.h"

namespace varno {

std::optional<std::string> PathSyntax::file_name(std::string_view path) const {
  const ParsedPath parsed = parse(path);
  if (parsed.components.empty() || parsed.components.back().parent_dir) return std::nullopt;
  const auto& last = parsed.components.back();
  return std::string(path.substr(last.begin, last.end - last.begin));
}

std::optional<std::string> PathSyntax::parent(std::string_view path) const {
  const ParsedPath parsed = parse(path);
  const auto& components = parsed.components;
  if (components.empty()) return std::nullopt;
  // For "/a/b" the component before the last ends at 2, giving "/a"; for "/a" only the root is
  // left, giving "/".
  const std::size_t end = components.size() >= 2 ? components[components.size() - 2].end : parsed.root_end;
  return std::string(path.substr(0, end));
}

std::optional<std::string> PathSyntax::extension(std::string_view path) const {
  const std::optional<std::string> name = file_name(path);
  if (!name) return std::nullopt;
  // "a.tar.gz" gives "gz", "a." gives an empty extension, and ".profile" gives none because its
  // dot is at 0.
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

bool PathSyntax::has_parent_component(std::string_view path) const {
  for (const auto& component : parse(path).components) {
    if (component.parent_dir) return true;
  }
  return false;
}

std::string PathSyntax::append_extension(std::string_view path, std::string_view extension) const {
  const ParsedPath parsed = parse(path);
  if (parsed.components.empty() || parsed.components.back().parent_dir) return std::string(path);
  // Cutting at the component's end drops trailing separators: "/a/b/" with "txt" becomes
  // "/a/b.txt".
  std::string out(path.substr(0, parsed.components.back().end));
  out.push_back('.');
  out.append(extension);
  return out;
}

}  // namespace varno
