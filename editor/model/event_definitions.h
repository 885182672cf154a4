#pragma once

#include <string>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// One requested event definition: a name, optionally prefixed ("bpmn:TimerEventDefinition"),
// with optional attributes.
struct EventDefinitionInput {
  std::string type;
  AttributeMap attrs;
  EventDefinitionInput(std::string t, AttributeMap a = {}) : type(std::move(t)), attrs(std::move(a)) {}
  EventDefinitionInput(const char* t) : type(t) {}
  EventDefinitionInput(const EventDefinitionRecord& r) : type(r.type), attrs(r.attrs) {}
};

// Keeps the items whose name (after the last ":", first letter lower-cased) ends in
// "EventDefinition", in order, duplicates included.
std::vector<EventDefinitionRecord> normaliseEventDefinitions(const std::vector<EventDefinitionInput>& items);
std::vector<EventDefinitionRecord> normaliseEventDefinitions(const EventDefinitionInput& item);

// True when one of the definitions has this type ("timerEventDefinition", ...).
bool hasEventDefinition(const std::vector<EventDefinitionRecord>& definitions, std::string_view type);

}  // namespace varno
