/*
 * Stores records in deques and finds them through hash maps from id to position. Appending extends
 * list and map together, while code that removes or reorders records must call reindex before
 * looking up by id again, because positions shift.
 */
#include "editor/model/diagram_model.h"

#include "editor/model/ids.h"

namespace varno {

// The category is derived from the type, so assigning the type field directly would leave the old
// category behind.
void ElementRecord::setType(std::string newType) {
  type = std::move(newType);
  category = categoryOf(type);
}

BusinessObject ElementRecord::businessObject() const {
  return BusinessObject{id, "bpmn:" + type, name, defaultFlowId};
}

BusinessObject FlowRecord::businessObject() const {
  return BusinessObject{id, "bpmn:" + type, name, std::nullopt};
}

namespace {

template <typename Record>
Record* lookup(std::deque<Record>& list, const IdIndex& index, std::string_view id) {
  auto it = index.find(id);
  // A position past the end of the list is answered like an unknown id.
  if (it == index.end() || it->second >= list.size()) return nullptr;
  return &list[it->second];
}

}  // namespace

ElementRecord* DiagramModel::element(std::string_view elementId) {
  return lookup(elements, elementsById, elementId);
}
const ElementRecord* DiagramModel::element(std::string_view elementId) const {
  // The cast lets both overloads share one lookup, which changes nothing; the result is const
  // again.
  return lookup(const_cast<std::deque<ElementRecord>&>(elements), elementsById, elementId);
}
FlowRecord* DiagramModel::flow(std::string_view flowId) { return lookup(flows, flowsById, flowId); }
const FlowRecord* DiagramModel::flow(std::string_view flowId) const {
  return lookup(const_cast<std::deque<FlowRecord>&>(flows), flowsById, flowId);
}

ElementRecord& DiagramModel::appendElement(ElementRecord record) {
  reserveId(*this, record.id);
  // The size before the push is the new record's position: with two elements stored, the third
  // gets 2.
  elementsById.try_emplace(record.id, elements.size());
  elements.push_back(std::move(record));
  return elements.back();
}

FlowRecord& DiagramModel::appendFlow(FlowRecord record) {
  reserveId(*this, record.id);
  flowsById.try_emplace(record.id, flows.size());
  flows.push_back(std::move(record));
  return flows.back();
}

void DiagramModel::reindex() {
  // Emptied first because try_emplace leaves existing entries alone, so old positions would
  // otherwise survive.
  elementsById.clear();
  flowsById.clear();
  elementsById.reserve(elements.size());
  flowsById.reserve(flows.size());
  for (std::size_t i = 0; i < elements.size(); ++i) elementsById.try_emplace(elements[i].id, i);
  for (std::size_t i = 0; i < flows.size(); ++i) flowsById.try_emplace(flows[i].id, i);
}

}  // namespace varno
