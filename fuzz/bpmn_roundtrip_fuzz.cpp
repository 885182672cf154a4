// Reads a document the way an import does (the strict checks first), writes it, reads the written
// text again and writes it again: the second save must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/geometry/bpmn_import.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string first;
  try {
    varno::checkBeforeImport(text);
    first = varno::writeBpmn(varno::readBpmn(text));
  } catch (const varno::ImportError&) {
    return 0;  // refused before or while reading: a normal answer
  }
  // What the program wrote must read back without refusal and save to the same text.
  std::string second;
  try {
    varno::checkBeforeImport(first);
    second = varno::writeBpmn(varno::readBpmn(first));
  } catch (const varno::ImportError& error) {
    std::fprintf(stderr, "the saved text is refused on reading: %s\n--- saved ---\n%s\n", error.what(),
                 first.c_str());
    std::abort();
  }
  if (second != first) {
    std::fprintf(stderr, "the second save differs\n--- first ---\n%s\n--- second ---\n%s\n", first.c_str(),
                 second.c_str());
    std::abort();
  }
  return 0;
}
