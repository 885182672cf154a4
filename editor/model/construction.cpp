/*
 * Turns descriptors into stored element and flow records. Both builders fill a local record,
 * settle its id, mirror the main values in its attribute map and move it into the model. After
 * that they write the new id into the records it refers to: parents for an element, the two ends
 * for a flow. The order matters, because the append consumes the local record and the closing
 * steps find everything by id.
 */
#include "editor/model/construction.h"

#include <algorithm>

#include "editor/model/diagram_planes.h"
#include "editor/model/element_helpers.h"
#include "editor/model/ids.h"
#include "base/number_format.h"

namespace varno {

namespace {

// Keeps the order of first insertion; an id that is already listed leaves the list unchanged.
void appendOnce(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

}  // namespace

ElementRecord& createElementRecord(DiagramModel& model, const ElementDescriptor& d) {
  ElementRecord record;
  record.setType(d.type && !d.type->empty() ? *d.type : std::string("task"));
  // A requested id that another element holds is replaced by a generated one: the index keeps the
  // first record of an id, so the lookup at the end would otherwise return the older element.
  record.id = d.id && !d.id->empty() && !model.element(*d.id) ? *d.id : nextFreeId(model, record.type);
  record.bounds = d.bounds ? *d.bounds : defaultBounds(record.type, model.elements.size());
  record.name = d.name.value_or("");
  record.attrs = d.attrs;
  // Set after the descriptor's attributes are copied, so that an id or name among them gives way
  // to the record's own.
  record.attrs.set("id", record.id);
  record.attrs.set("name", record.name);
  record.eventDefinitions = normaliseEventDefinitions(d.eventDefinitions);
  if (d.colors) record.colors = *d.colors;

  if (d.labelWidth) {
    // Needs the type and bounds set above. The adjusted width, not the requested one, goes into
    // both the field and the attribute.
    const double width = effectiveLabelWidth(record, *d.labelWidth);
    record.labelWidth = width;
    record.attrs.set("varno:labelWidth", formatCoordinate(width));
  }
  if (d.processRef) {
    record.processRef = *d.processRef;
    record.attrs.set("processRef", *d.processRef);
  }
  if (d.parentLaneId) {
    record.parentLaneId = *d.parentLaneId;
    record.attrs.set("varno:parentLaneRef", *d.parentLaneId);
  }
  // The parent ids must be in place before the record is put on a diagram below, because the plane
  // is chosen from the lane, else the pool, and an element in a subprocess is left as it is.
  if (d.parentPoolId) record.parentPoolId = *d.parentPoolId;
  if (d.parentSubprocessId) record.parentSubprocessId = *d.parentSubprocessId;
  if (d.linkUrl) {
    record.linkUrl = *d.linkUrl;
    record.attrs.set("varno:linkUrl", *d.linkUrl);
  }

  // Made while the top level shows another diagram than the main one: drawn on that diagram.
  placeOnShownDiagram(model, record);

  // Copied out because the record is moved from in the append. A parent that does not exist is
  // skipped, though the new record keeps its reference to it.
  const std::string id = record.id;
  const auto parentSubprocess = record.parentSubprocessId;
  const auto parentLane = record.parentLaneId;
  model.appendElement(std::move(record));
  if (parentSubprocess)
    if (ElementRecord* parent = model.element(*parentSubprocess)) appendOnce(parent->subprocessChildren, id);
  if (parentLane)
    if (ElementRecord* parent = model.element(*parentLane)) appendOnce(parent->childLaneRefs, id);
  return *model.element(id);
}

std::string_view flowIdPrefix(std::string_view flowType) {
  return flowType == "messageFlow" ? "MsgFlow" : "Flow";
}

FlowRecord* createFlowRecord(DiagramModel& model, const std::string& sourceId, const std::string& targetId,
                             const std::string& type, const FlowDescriptor& d, Waypoints waypoints) {
  // Checked before anything changes, so a refusal leaves the model untouched and the two end
  // lookups after the append can be dereferenced.
  if (!model.element(sourceId) || !model.element(targetId)) return nullptr;
  FlowRecord flow;
  flow.type = type;
  flow.id = d.id && !d.id->empty() && !model.flow(*d.id) ? *d.id : nextFreeId(model, flowIdPrefix(type));
  flow.name = d.name.value_or("");
  flow.sourceRef = sourceId;
  flow.targetRef = targetId;
  flow.attrs = {{"id", flow.id}, {"name", flow.name}, {"sourceRef", sourceId}, {"targetRef", targetId}};
  flow.waypoints = std::move(waypoints);
  flow.labelBounds = d.labelBounds;
  // The activity is the target of an input association and the source of an output one; other flow
  // types leave the owner empty.
  if (type == "dataInputAssociation") flow.parentActivityRef = targetId;
  if (type == "dataOutputAssociation") flow.parentActivityRef = sourceId;

  const std::string id = flow.id;
  model.appendFlow(std::move(flow));
  // A flow from an element to itself is listed in both lists of that element.
  model.element(sourceId)->outgoing.push_back(id);
  model.element(targetId)->incoming.push_back(id);
  return model.flow(id);
}

}  // namespace varno
