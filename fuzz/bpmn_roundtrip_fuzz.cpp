// Reads a document the way an import does (the strict checks first), writes it, reads the written
// text again and writes it again: the second save must equal the first. The one-pass import
// (the checks inside the reading) must refuse the same texts with the same message and read the
// others to the same model.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "editor/geometry/bpmn_import.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/import_checks.h"

namespace {

// The saved text of a checked import of `text`; throws the refusal.
std::string saveAfterImport(std::string_view text, bool onePass) {
  if (onePass) {
    varno::ReadBpmnOptions options;
    options.checked = true;
    return varno::writeBpmn(varno::readBpmn(text, options));
  }
  varno::checkBeforeImport(text);
  return varno::writeBpmn(varno::readBpmn(text));
}

// The saved text, or the refusal's message.
struct Outcome {
  std::string saved;
  std::optional<std::string> refusal;
};

Outcome outcome(std::string_view text, bool onePass) {
  try {
    return {saveAfterImport(text, onePass), std::nullopt};
  } catch (const varno::ImportError& error) {
    return {{}, std::string(error.what())};
  }
}

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n--- first ---\n%s\n--- second ---\n%s\n", what, a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome twoPasses = outcome(text, false);
  const Outcome onePass = outcome(text, true);
  if (twoPasses.refusal != onePass.refusal)
    fail("the one-pass import answers otherwise", twoPasses.refusal.value_or("(read)"),
         onePass.refusal.value_or("(read)"));
  if (twoPasses.refusal) return 0;  // refused before or while reading: a normal answer
  if (onePass.saved != twoPasses.saved) fail("the one-pass import reads another model", twoPasses.saved, onePass.saved);

  // What the program wrote must read back without refusal and save to the same text.
  const std::string& first = twoPasses.saved;
  const Outcome again = outcome(first, true);
  if (again.refusal) fail("the saved text is refused on reading", *again.refusal, first);
  if (again.saved != first) fail("the second save differs", first, again.saved);
  return 0;
}
