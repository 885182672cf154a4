// The path rules of both platforms and the file-name cleaning, on any text. Besides the sanitizers,
// a few relations every answer must keep are checked (abort when one does not hold).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/path_syntax.h"
#include "host/save_target.h"

namespace {

void require(bool condition, const char* what, std::string_view input) {
  if (condition) return;
  std::fprintf(stderr, "%s for %zu bytes: %.*s\n", what, input.size(), static_cast<int>(input.size()),
               input.data());
  std::abort();
}

void exercise(const varno::PathSyntax& paths, std::string_view a, std::string_view b) {
  const varno::ParsedPath parsed = paths.parse(a);
  require(parsed.root_end <= a.size(), "root past the end", a);
  for (const varno::ParsedPath::Component& c : parsed.components) {
    require(c.begin >= parsed.root_end && c.begin < c.end && c.end <= a.size(), "component out of range", a);
  }
  (void)paths.display_form(a);
  (void)paths.is_absolute(a);
  (void)paths.prefix(a);
  (void)paths.has_parent_component(a);
  const std::optional<std::string> name = paths.file_name(a);
  const std::optional<std::string> parent = paths.parent(a);
  (void)paths.extension(a);
  (void)paths.append_extension(a, "bpmn");
  const std::string joined = paths.join(a, b);
  (void)paths.parse(joined);
  if (parent) (void)paths.parse(*parent);
  if (name) require(!name->empty(), "empty file name", a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The text split in two at its first NUL: a folder and a name to join to it.
  const std::size_t cut = text.find('\0');
  const std::string_view a = text.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  exercise(varno::posix_path_syntax(), a, b);
  exercise(varno::windows_path_syntax(), a, b);
  const std::string clean = varno::sanitize_file_name(text, "Diagram");
  require(!clean.empty(), "empty clean name", text);
  require(varno::sanitize_file_name(clean, "Diagram") == clean, "cleaning a clean name changes it", text);
  return 0;
}
