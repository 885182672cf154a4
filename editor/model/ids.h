#pragma once

#include <string>
#include <string_view>

namespace varno {

struct DiagramModel;

// The first "{prefix}_{n}" (n = 1, 2, ...) used by no element, no flow and not in usedIds.
// Characters of the prefix outside [A-Za-z0-9_] become "_"; an empty prefix becomes "Element".
std::string nextFreeId(const DiagramModel& model, std::string_view prefix);

// Records a non-empty id as used for the model's lifetime.
void reserveId(DiagramModel& model, std::string_view id);

}  // namespace varno
