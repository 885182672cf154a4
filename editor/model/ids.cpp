/*
 * Hands out ids that clash with nothing in the model and remembers ids that must not be handed out
 * again.
 */
#include "editor/model/ids.h"

#include "editor/model/diagram_model.h"

namespace varno {

// Does not reserve its answer: two calls with no insertion or reserveId between them return the
// same id. "my task" gives "my_task_1", or "my_task_2" when the first is taken.
std::string nextFreeId(const DiagramModel& model, std::string_view prefix) {
  std::string clean;
  clean.reserve(prefix.size());
  // Works on bytes, so a two-byte UTF-8 character becomes two underscores.
  for (char c : prefix) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    clean.push_back(plain ? c : '_');
  }
  if (clean.empty()) clean = "Element";
  clean.push_back('_');
  for (unsigned long long n = 1;; ++n) {
    std::string candidate = clean + std::to_string(n);
    if (model.elementsById.find(candidate) == model.elementsById.end() &&
        model.flowsById.find(candidate) == model.flowsById.end() &&
        model.usedIds.find(candidate) == model.usedIds.end())
      return candidate;
  }
}

void reserveId(DiagramModel& model, std::string_view id) {
  if (!id.empty()) model.usedIds.insert(id);
}

}  // namespace varno
