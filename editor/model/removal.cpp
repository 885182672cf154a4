/*
 * Takes flows and elements out of a diagram model and clears the references that others hold to
 * them. Both removals keep one order: erase the records, call reindex so that lookups by id match
 * the shifted positions, clean the lists of the remaining elements, and last hand the collected
 * ids to dropKeptReferences. removeElement works through a stack of ids, since a removed element
 * can bring attached boundary events along, and removeOneElement does one step of that work.
 */
#include "editor/model/removal.h"

#include <algorithm>
#include <string>

#include "editor/model/diagram_model.h"
#include "editor/model/element_helpers.h"
#include "editor/model/kept_content.h"

namespace varno {

namespace {

template <typename Pred>
void eraseIf(std::vector<std::string>& list, Pred pred) {
  list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

// The value must not view a string inside the same list, because erasing moves later strings over
// earlier ones while the comparison is still running.
void eraseValue(std::vector<std::string>& list, std::string_view value) {
  eraseIf(list, [&](const std::string& s) { return s == value; });
}

// The default can be named by defaultFlowId or by the raw "default" attribute; a match in either
// one is enough to clear it.
void clearDefaultIfNamed(ElementRecord& element, const IdSet& removedFlows) {
  const std::string* attr = element.attrs.find("default");
  const bool named = (element.defaultFlowId && removedFlows.count(*element.defaultFlowId)) ||
                     (attr && removedFlows.count(*attr));
  if (named) setDefaultFlow(element, std::nullopt);
}

}  // namespace

bool removeFlow(DiagramModel& model, std::string_view flowId) {
  auto it = model.flowsById.find(flowId);
  if (it == model.flowsById.end()) return false;
  const std::size_t index = it->second;
  // A copy, because the erase below destroys or overwrites the record while its id and ends are
  // still needed.
  const FlowRecord flow = model.flows[index];
  model.flows.erase(model.flows.begin() + static_cast<std::ptrdiff_t>(index));
  model.reindex();

  IdSet removed{flow.id};
  if (ElementRecord* source = model.element(flow.sourceRef)) {
    eraseValue(source->outgoing, flow.id);
    clearDefaultIfNamed(*source, removed);
  }
  if (ElementRecord* target = model.element(flow.targetRef)) eraseValue(target->incoming, flow.id);
  // A flow listed by elements other than its ends (files can say anything) loses those entries too.
  for (ElementRecord& e : model.elements) {
    eraseValue(e.incoming, flow.id);
    eraseValue(e.outgoing, flow.id);
  }
  dropKeptReferences(model, std::move(removed));
  return true;
}

std::vector<std::string> attachedBoundaryEvents(const DiagramModel& model, std::string_view activityId) {
  std::vector<std::string> ids;
  for (const ElementRecord& e : model.elements) {
    if (e.type != "boundaryEvent" || e.id == activityId) continue;
    const std::string* host = e.attrs.find("attachedToRef");
    if (host && *host == activityId) ids.push_back(e.id);
  }
  return ids;
}

namespace {

// Removes one element and its flows; answers every id that went.
IdSet removeOneElement(DiagramModel& model, const std::string& id) {
  // Valid only until the erase from model.elements below, so everything needed from the element is
  // gathered first.
  const ElementRecord* element = model.element(id);
  // What was defined inside its kept content (a data input, say) goes with it.
  std::vector<std::string> inside;
  collectFragmentIds(element->extraContent, inside);
  for (const EventDefinitionRecord& definition : element->eventDefinitions)
    collectFragmentIds(definition.content, inside);

  IdSet removedFlows;
  for (const std::string& f : element->incoming) removedFlows.insert(f);
  for (const std::string& f : element->outgoing) removedFlows.insert(f);
  // Catches flows that end here but are absent from the element's own lists.
  for (const FlowRecord& f : model.flows)
    if (f.sourceRef == id || f.targetRef == id) removedFlows.insert(f.id);

  std::erase_if(model.flows, [&](const FlowRecord& f) { return removedFlows.count(f.id) > 0; });
  const auto position = model.elementsById.find(id)->second;
  model.elements.erase(model.elements.begin() + static_cast<std::ptrdiff_t>(position));
  model.reindex();

  for (ElementRecord& e : model.elements) {
    auto removedFlow = [&](const std::string& f) { return removedFlows.count(f) > 0; };
    eraseIf(e.incoming, removedFlow);
    eraseIf(e.outgoing, removedFlow);
    eraseValue(e.laneRefs, id);
    eraseValue(e.subprocessChildren, id);
    eraseValue(e.childLaneRefs, id);
    clearDefaultIfNamed(e, removedFlows);
  }
  removedFlows.insert(id);
  removedFlows.insert(inside.begin(), inside.end());
  return removedFlows;
}

}  // namespace

bool removeElement(DiagramModel& model, std::string_view elementId) {
  const ElementRecord* element = model.element(elementId);
  if (!element) return false;
  // Boundary events go with the activity they are attached to (and theirs with them).
  std::vector<std::string> pending{element->id};
  IdSet removed;
  while (!pending.empty()) {
    // Owns its text: removeOneElement still compares against the id after the element that carried
    // it has been erased.
    const std::string id = std::move(pending.back());
    pending.pop_back();
    // removeOneElement uses its lookups without a null test, so an id that no longer resolves has
    // to be dropped here.
    if (!model.element(id)) continue;
    for (std::string& attached : attachedBoundaryEvents(model, id)) pending.push_back(std::move(attached));
    IdSet gone = removeOneElement(model, id);
    removed.insert(gone.begin(), gone.end());
  }
  dropKeptReferences(model, std::move(removed));
  return true;
}

}  // namespace varno
