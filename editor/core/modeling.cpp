/*
 * Carries out edits on the editor's current model and announces them as events. An edit fetches
 * the model, captures history while the model is still unchanged, lets a free function of the
 * namespace do the work, adjusts the selection where needed, and then redraws with the event. That
 * order matters: a later capture would record the changed state, and a later selection would miss
 * the redraw. Without a model an edit answers an empty result and fires nothing. The validate
 * methods change nothing and capture no history.
 */
#include "editor/core/modeling.h"

#include <algorithm>
#include <cmath>

namespace varno {

namespace {

// Event members are stored as std::any, which is read back by exact type. Passing a record through
// here gives it the const pointer type handlers ask for; a plain ElementRecord* would be stored as
// another type and EventPayload::get would answer null.
const ElementRecord* constElement(const ElementRecord* e) { return e; }
const FlowRecord* constFlow(const FlowRecord* f) { return f; }

// Sets the single selection and the list together, so the two agree after an edit that leaves one
// element selected.
void selectElement(DiagramModel& model, const std::string& id) {
  model.selectedId = id;
  model.selectedIds = {id};
}

// Drops selected ids that no longer name an element or a flow.
void dropRemovedFromSelection(DiagramModel& model) {
  // The single selection may name a flow, so both kinds are looked up here. The list below is
  // checked against elements alone, in line with connect, which empties it when it selects a flow.
  if (!model.selectedId.empty() && !model.element(model.selectedId) && !model.flow(model.selectedId))
    model.selectedId.clear();
  std::erase_if(model.selectedIds, [&](const std::string& id) { return !model.element(id); });
}

// True when addLane finds a pool for the target: a pool itself, or a lane that some pool holds fully.
bool laneTargetHasPool(const DiagramModel& model, std::string_view targetId) {
  const ElementRecord* target = model.element(targetId);
  if (!target) return false;
  if (target->category == Category::Pool) return true;
  if (target->category != Category::Lane) return false;
  // Membership is judged by geometry, not by the lane's stored parent pool id: some pool's bounds
  // must hold the lane's bounds fully.
  return std::any_of(model.elements.begin(), model.elements.end(), [&](const ElementRecord& e) {
    return e.category == Category::Pool && e.bounds.containsFully(target->bounds);
  });
}

// The axis goes in as text, so handlers read it with get<std::string> and not as the enum.
EventPayload spacePayload(const SpaceResult& result) {
  return EventPayload{{"moved", result.moved},
                      {"resized", result.resized},
                      {"amount", result.amount},
                      {"axis", std::string(spaceAxisName(result.axis))},
                      {"origin", result.origin}};
}

// Builds a new vector because a vector of non-const pointers is a different type to std::any, and
// handlers asking for const records would not find it.
std::vector<const ElementRecord*> constElements(const std::vector<ElementRecord*>& list) {
  return {list.begin(), list.end()};
}

}  // namespace

Modeling::Modeling(EditorAccess& editor) : editor_(editor) {}

// ---- Colours and properties ----

void Modeling::setColor(const std::vector<std::string>& elementIds, const ColorPatch& colors) {
  DiagramModel* m = model();
  if (!m) return;
  capture("element.color");
  // The namespace is spelled out because the method of the same name hides the free function
  // inside the class. The same holds for the other qualified calls below.
  const std::vector<ElementRecord*> changed = varno::setColor(*m, elementIds, colors);
  rerender("element.color.changed", {{"elements", constElements(changed)}, {"colors", colors}});
}

void Modeling::setColor(std::string_view elementId, const ColorPatch& colors) {
  setColor(std::vector<std::string>{std::string(elementId)}, colors);
}

ElementRecord* Modeling::updateProperties(std::string_view elementId, const ElementProperties& properties) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("element.properties");
  ElementRecord* element = varno::updateProperties(*m, elementId, properties);
  // The event is fired even when no element came back, so handlers must be ready for a null
  // "element" member.
  rerender("element.properties.changed", {{"element", constElement(element)}, {"properties", properties}});
  return element;
}

ElementRecord* Modeling::changeObject(std::string_view elementId, const ObjectChange& change) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  // Checked before the capture, so a refused change leaves no undo step. The refusal goes straight
  // to the bus, since the model is unchanged and nothing needs redrawing.
  const ChangeDecision decision = varno::validateChange(*m, elementId, changeRequestOf(change));
  if (!decision.valid) {
    // The decision names its element by id, if at all; handlers get the live record, or null when
    // there is no id or no such element.
    const ElementRecord* element = decision.element ? m->element(*decision.element) : nullptr;
    editor_.eventBus().fire("element.change.rejected", EventPayload{{"valid", decision.valid},
                                                                    {"reason", decision.reason},
                                                                    {"element", element},
                                                                    {"type", decision.type}});
    return nullptr;
  }
  capture("element.change");
  ElementRecord* element = varno::changeObject(*m, elementId, change);
  rerender("element.changed", {{"element", constElement(element)}});
  return element;
}

ChangeDecision Modeling::validateChange(std::string_view elementId, const ObjectChange& change) const {
  DiagramModel* m = model();
  // With no model loaded the rules run against an empty one, so callers still get an ordinary
  // decision. The connection checks below do the same.
  if (!m) return varno::validateChange(DiagramModel{}, elementId, changeRequestOf(change));
  return varno::validateChange(*m, elementId, changeRequestOf(change));
}

// ---- Creating and connecting ----

ElementRecord* Modeling::createShape(const ShapeDescriptor& descriptor, std::optional<Point> position) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("shape.create");
  ElementRecord& element = varno::createShape(*m, descriptor, position);
  // Selected before the redraw, so the new shape is already the selection when the drawing is
  // built and "shape.added" reaches its handlers.
  selectElement(*m, element.id);
  rerender("shape.added", {{"element", constElement(&element)}});
  return &element;
}

std::optional<AppendResult> Modeling::appendShape(std::string_view sourceId,
                                                  const ShapeDescriptor& descriptor) {
  DiagramModel* m = model();
  // An unknown source is turned away before the capture, so it leaves no undo step.
  if (!m || !m->element(sourceId)) return std::nullopt;
  capture("shape.append");
  std::optional<AppendResult> result = varno::appendShape(*m, sourceId, descriptor);
  if (!result) return std::nullopt;
  selectElement(*m, result->element->id);
  // An append can produce an element without a flow. It is then announced as "shape.added", with a
  // null "flow" member, so handlers of "shape.appended" can count on a flow.
  rerender(result->flow ? "shape.appended" : "shape.added",
           {{"element", constElement(result->element)}, {"flow", constFlow(result->flow)}});
  return result;
}

FlowRecord* Modeling::connect(std::string_view sourceId, std::string_view targetId,
                              const ConnectOptions& options) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("connection.create");
  FlowRecord* flow = varno::connect(*m, sourceId, targetId, options);
  if (flow) {
    m->selectedId = flow->id;
    // The list holds element ids, so selecting a flow empties it. When no flow was made the
    // selection stays as it was, but the event below is still fired with a null flow.
    m->selectedIds.clear();
  }
  rerender("connection.added", {{"flow", constFlow(flow)}});
  return flow;
}

ConnectionDecision Modeling::validateConnection(std::string_view sourceId, std::string_view targetId,
                                                const ConnectOptions& options) const {
  DiagramModel* m = model();
  if (!m)
    return varno::validateConnection(DiagramModel{}, sourceId, targetId, connectionRuleOptions(options));
  return varno::validateConnection(*m, sourceId, targetId, connectionRuleOptions(options));
}

InsertDecision Modeling::validateConnectionInsertion(std::string_view flowId,
                                                     const ShapeDescriptor& descriptor) const {
  DiagramModel* m = model();
  const std::string type = descriptor.type.value_or("");
  if (!m) return varno::validateConnectionInsertion(DiagramModel{}, flowId, type);
  return varno::validateConnectionInsertion(*m, flowId, type);
}

std::optional<InsertResult> Modeling::insertShapeOnConnection(std::string_view flowId,
                                                              const ShapeDescriptor& descriptor) {
  DiagramModel* m = model();
  if (!m) return std::nullopt;
  const std::string flowKey(flowId);  // the caller's text may belong to the flow being replaced
  // Looks the flow up at the moment of the call, so the "flow" member is null when the id names
  // none. It fires on the bus without a redraw.
  auto reject = [&](const InsertDecision& decision) {
    editor_.eventBus().fire("connection.insert.rejected", EventPayload{{"flow", constFlow(m->flow(flowKey))},
                                                                       {"descriptor", descriptor},
                                                                       {"decision", decision}});
  };
  const InsertDecision decision =
      varno::validateConnectionInsertion(*m, flowKey, descriptor.type.value_or(""));
  if (!decision.valid) {
    // Kept in the model as well as sent with the event, so the refusal can still be read there
    // after this call returns nothing.
    m->lastInsertDecision = decision;
    reject(decision);
    return std::nullopt;
  }
  capture("connection.insert");
  std::optional<InsertResult> result = varno::insertShapeOnConnection(*m, flowKey, descriptor);
  if (!result) {
    // The insertion can still fail after passing the check above; the decision it left in the
    // model, if there is one, tells more than the earlier one.
    reject(m->lastInsertDecision.value_or(decision));
    return std::nullopt;
  }
  selectElement(*m, result->element->id);
  rerender("connection.inserted", {{"element", constElement(result->element)},
                                   {"incoming", constFlow(result->incoming)},
                                   {"outgoing", constFlow(result->outgoing)},
                                   {"removed", result->removed}});
  return result;
}

// ---- Removing ----

bool Modeling::removeShape(std::string_view elementId) {
  DiagramModel* m = model();
  if (!m) return false;
  capture("shape.remove");
  // Copied before the removal because the caller's text may be the id inside the record about to
  // go, and the id is still needed for the event.
  const std::string id(elementId);
  const bool removed = varno::removeShape(*m, id);
  // The whole selection is checked against the model instead of being compared with this id, so
  // anything else the removal took with it is dropped too.
  if (removed) dropRemovedFromSelection(*m);
  rerender("shape.removed", {{"id", id}});
  return removed;
}

bool Modeling::removeConnection(std::string_view flowId) {
  DiagramModel* m = model();
  if (!m) return false;
  capture("connection.remove");
  const std::string id(flowId);
  const bool removed = varno::removeConnection(*m, id);
  // Comparing the single selection is enough here, as the list holds element ids. A failed removal
  // leaves the selection alone.
  if (removed && m->selectedId == id) m->selectedId.clear();
  rerender("connection.removed", {{"id", id}});
  return removed;
}

// ---- Flows ----

FlowRecord* Modeling::updateWaypoints(std::string_view flowId, const Waypoints& points,
                                      const RouteOptions& options) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("connection.waypoints");
  FlowRecord* flow = rerouteFromEndpoints(*m, flowId, points, options);
  if (flow) m->selectedId = flow->id;
  rerender("connection.waypoints.changed", {{"flow", constFlow(flow)}});
  return flow;
}

std::optional<DefaultFlowToggle> Modeling::toggleDefaultFlow(std::string_view flowId) {
  DiagramModel* m = model();
  if (!m) return std::nullopt;
  capture("connection.default");
  std::optional<DefaultFlowToggle> result = varno::toggleDefaultFlow(*m, flowId);
  if (!result) {
    // A failed toggle is announced too, with a null flow, "active" false and no "source" member at
    // all. The null passes through constFlow because a bare nullptr would be stored under its own
    // type and not be found as a flow pointer.
    rerender("connection.default.changed", {{"flow", constFlow(nullptr)}, {"active", false}});
    return std::nullopt;
  }
  m->selectedId = result->flow->id;
  rerender("connection.default.changed", {{"flow", constFlow(result->flow)},
                                          {"source", constElement(result->source)},
                                          {"active", result->active}});
  return result;
}

FlowRecord* Modeling::updateLabelPosition(std::string_view flowId, const LabelPlacement& placement) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("connection.label");
  FlowRecord* flow = moveFlowLabel(*m, flowId, placement);
  if (!flow) return nullptr;
  m->selectedId = flow->id;
  rerender("connection.label.changed", {{"flow", constFlow(flow)}});
  return flow;
}

// ---- Geometry, pools and lanes ----

ElementRecord* Modeling::moveShape(std::string_view elementId, const MovePlacement& placement) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("shape.move");
  ElementRecord* element = moveElement(*m, elementId, placement);
  if (!element) return nullptr;
  // Whatever was selected before, the moved element alone is selected afterwards.
  selectElement(*m, element->id);
  rerender("shape.moved", {{"element", constElement(element)}});
  return element;
}

ElementRecord* Modeling::resizeShape(std::string_view elementId, const ResizeRequest& size) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  capture("shape.resize");
  ElementRecord* element = resizeElement(*m, elementId, size);
  if (!element) return nullptr;
  selectElement(*m, element->id);
  rerender("shape.resized", {{"element", constElement(element)}});
  return element;
}

ElementRecord* Modeling::addLane(std::string_view targetId, std::string_view name,
                                 std::string_view position) {
  DiagramModel* m = model();
  // Both conditions are tested before the capture, so a target without a pool adds no undo step.
  // Past this line the target is known to exist, which the unchecked lookup below relies on.
  if (!m || !laneTargetHasPool(*m, targetId)) return nullptr;
  const bool laneTarget = m->element(targetId)->category == Category::Lane;
  // Names the placement for the event: a given position is passed on as it is, while an empty one
  // becomes "below" for a lane and "bottom" for a pool. The free function receives the caller's
  // original position, not this text.
  const std::string place = !position.empty() ? std::string(position) : laneTarget ? "below" : "bottom";
  // A copy, because the caller's text may belong to a record and the id is looked up again after
  // the lane has been added.
  const std::string targetKey(targetId);
  capture("lane.add");
  ElementRecord* lane = varno::addLane(*m, targetKey, name, position);
  if (!lane) return nullptr;
  const std::string laneId = lane->id;
  selectElement(*m, laneId);
  const ElementRecord* pool = lane->parentPoolId ? m->element(*lane->parentPoolId) : nullptr;
  rerender("lane.added", {{"lane", constElement(m->element(laneId))},
                          {"pool", pool},
                          {"position", place},
                          {"target", constElement(m->element(targetKey))}});
  // Looked up afresh by id, so the answer does not depend on a pointer taken before the redraw.
  return m->element(laneId);
}

ElementRecord* Modeling::appendPool(std::string_view poolId, std::string_view name) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  const ElementRecord* source = m->element(poolId);
  // Only a pool can be the source; anything else is refused before history is captured.
  if (!source || source->category != Category::Pool) return nullptr;
  const std::string sourceKey = source->id;
  capture("pool.append");
  ElementRecord* pool = varno::appendPool(*m, sourceKey, name);
  if (!pool) return nullptr;
  const std::string newId = pool->id;
  selectElement(*m, newId);
  rerender("pool.appended",
           {{"pool", constElement(m->element(newId))}, {"source", constElement(m->element(sourceKey))}});
  return m->element(newId);
}

std::vector<std::string> Modeling::splitLane(std::string_view laneId, std::optional<double> count) {
  DiagramModel* m = model();
  if (!m) return {};
  capture("lane.split");
  const std::vector<std::string> children = varno::splitLane(*m, laneId, count);
  std::vector<const ElementRecord*> records;
  for (const auto& id : children) records.push_back(m->element(id));
  // An empty list of children means the split failed, and the event name says so. The reason is
  // taken from the model's last split error and is an empty text when none is stored.
  rerender(children.empty() ? "lane.split.failed" : "lane.split",
           {{"lane", constElement(m->element(laneId))},
            {"children", records},
            {"reason", m->lastLaneSplitError.value_or("")}});
  return children;
}

SpaceResult Modeling::space(std::string_view elementId, const SpaceRequest& options, bool open) {
  DiagramModel* m = model();
  // Without a model nothing moves: both lists are empty and the amount is 0, but the requested
  // axis is handed back.
  if (!m) return SpaceResult{{}, {}, 0, options.axis, std::nullopt};
  capture(open ? "space.create" : "space.remove");
  SpaceRequest request = options;
  const double magnitude = std::abs(options.amount);
  // The sign of the request is ignored and the direction comes from `open` alone: an amount of -30
  // opens 30 or, when removing, becomes -30. Zero and NaN fall back to the default amount.
  request.amount = std::isnan(magnitude) || magnitude == 0 ? kDefaultSpaceAmount : magnitude;
  if (!open) request.amount = -request.amount;
  const SpaceResult result = applySpace(*m, elementId, request);
  rerender(open ? "space.created" : "space.removed", spacePayload(result));
  return result;
}

SpaceResult Modeling::createSpace(std::string_view elementId, const SpaceRequest& options) {
  return space(elementId, options, true);
}

SpaceResult Modeling::removeSpace(std::string_view elementId, const SpaceRequest& options) {
  return space(elementId, options, false);
}

// ---- Links ----

ElementRecord* Modeling::linkEndEvent(std::string_view elementId, const std::string& url) {
  DiagramModel* m = model();
  if (!m) return nullptr;
  const ElementRecord* target = m->element(elementId);
  // The type is checked before the capture, so a wrong or unknown element changes nothing, adds no
  // undo step and fires no event.
  if (!target || target->type != "endEvent") return nullptr;
  capture("endEvent.link");
  ElementRecord* element = varno::linkEndEvent(*m, elementId, url);
  rerender("endEvent.linked", {{"element", constElement(element)}, {"url", url}});
  return element;
}

}  // namespace varno
