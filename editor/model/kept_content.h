#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// Every id defined inside the fragments (their own and their descendants' id attributes).
void collectFragmentIds(const XmlFragments& fragments, std::vector<std::string>& ids);

// After the records or kept elements with these ids are gone: removes what the kept content
// still says about them: reference attributes (…Ref, …Refs, dataObjectRef) on records, event
// definitions and fragments, reference elements (…Ref, …Refs) whose text names one, kept
// elements with one of these ids, and an owned data association's named owner end. Ids defined
// inside removed fragments are removed in turn. Nothing else changes.
void dropKeptReferences(DiagramModel& model, IdSet removed);

// Keeps, after `element` changed from `oldType` to its present type, only the kept attributes
// and child elements that still apply to the new type: documentation, extension elements and
// anything outside the BPMN namespace always; what is specific to a kind (loop settings and data
// of activities, a script, the attachment of a boundary event, ...) only where the new type has
// it. Answers the ids defined in the child elements it dropped.
std::vector<std::string> keepWhatApplies(ElementRecord& element, std::string_view oldType);

// Gives each event definition of `updated` the content of the first unused definition of the
// same type in `previous`; a definition whose type changed keeps nothing of the old one.
void carryDefinitionContent(const std::vector<EventDefinitionRecord>& previous,
                            std::vector<EventDefinitionRecord>& updated);

}  // namespace varno
