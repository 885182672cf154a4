#include "editor/model/removal.h"

#include <algorithm>
#include <string>

#include "editor/model/diagram_model.h"
#include "editor/model/element_helpers.h"

namespace varno {

namespace {

template <typename Pred>
void eraseIf(std::vector<std::string>& list, Pred pred) {
  list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

void eraseValue(std::vector<std::string>& list, std::string_view value) {
  eraseIf(list, [&](const std::string& s) { return s == value; });
}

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
  return true;
}

bool removeElement(DiagramModel& model, std::string_view elementId) {
  const ElementRecord* element = model.element(elementId);
  if (!element) return false;
  const std::string id = element->id;

  IdSet removedFlows;
  for (const std::string& f : element->incoming) removedFlows.insert(f);
  for (const std::string& f : element->outgoing) removedFlows.insert(f);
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
  return true;
}

}  // namespace varno
