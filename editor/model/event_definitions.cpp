/*
 * Turns loosely written event definition names into records with one spelling, so that later
 * lookups can compare types exactly. Both public overloads pass through the same per-item step,
 * which drops a name it does not recognise instead of failing.
 */
#include "editor/model/event_definitions.h"

#include <algorithm>

namespace varno {

namespace {

// "bpmn:TimerEventDefinition" loses its prefix and becomes "timerEventDefinition". The suffix test
// runs after the lower-casing and is case-sensitive, so a bare "EventDefinition" has become
// "eventDefinition" and is dropped.
std::optional<EventDefinitionRecord> normaliseOne(const EventDefinitionInput& item) {
  std::string_view name = item.type;
  if (auto colon = name.rfind(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
  std::string type(name);
  if (!type.empty() && type[0] >= 'A' && type[0] <= 'Z') type[0] = static_cast<char>(type[0] - 'A' + 'a');
  constexpr std::string_view suffix = "EventDefinition";
  if (type.size() < suffix.size() || std::string_view(type).substr(type.size() - suffix.size()) != suffix)
    return std::nullopt;
  return EventDefinitionRecord{std::move(type), item.attrs};
}

}  // namespace

std::vector<EventDefinitionRecord> normaliseEventDefinitions(const std::vector<EventDefinitionInput>& items) {
  std::vector<EventDefinitionRecord> result;
  result.reserve(items.size());
  for (const auto& item : items)
    if (auto record = normaliseOne(item)) result.push_back(std::move(*record));
  return result;
}

std::vector<EventDefinitionRecord> normaliseEventDefinitions(const EventDefinitionInput& item) {
  return normaliseEventDefinitions(std::vector<EventDefinitionInput>{item});
}

// Expects the normalised spelling: "TimerEventDefinition" or a prefixed name finds nothing.
bool hasEventDefinition(const std::vector<EventDefinitionRecord>& definitions, std::string_view type) {
  return std::any_of(definitions.begin(), definitions.end(),
                     [&](const EventDefinitionRecord& d) { return d.type == type; });
}

}  // namespace varno
