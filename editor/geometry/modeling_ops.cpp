// Creating, appending, connecting and inserting shapes at the model level.

#include "editor/geometry/modeling_ops.h"

#include <algorithm>
#include <cmath>

#include "editor/geometry/routing.h"
#include "editor/model/element_helpers.h"
#include "editor/model/removal.h"

namespace varno {

namespace {

// Both texts become the reason of an insert decision after the insertion rule itself has agreed.
// The second is the fallback for a refused connection that left no reason of its own.
constexpr std::string_view kEndpointsMissing = "The sequence flow endpoints do not exist.";
constexpr std::string_view kInsertViolatesRules = "The inserted object violates BPMN connection rules.";

std::string typeOrTask(const std::optional<std::string>& type) {
  return type && !type->empty() ? *type : std::string("task");
}

// Turns an empty text into "absent", so that an empty parent id does not stop the fallback chains
// below from trying the next source.
std::optional<std::string> nonEmpty(const std::optional<std::string>& value) {
  return value && !value->empty() ? value : std::nullopt;
}

std::optional<std::string> nonEmpty(const std::string& value) {
  return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

// The default mark can sit in the record's own field or in its "default" attribute, and either one
// counts. A rollback therefore has to put back both.
bool isDefaultFlowOf(const ElementRecord& element, const std::string& flowId) {
  if (element.defaultFlowId && *element.defaultFlowId == flowId) return true;
  const std::string* attr = element.attrs.find("default");
  return attr && *attr == flowId;
}

void appendIfMissing(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

// The insertion's node size: the descriptor's width, else its bounds' width, else the default,
// at least 1; height likewise.
ShapeSize insertedNodeSize(const ShapeDescriptor& d, const std::string& type) {
  const ShapeSize fallback = defaultShapeSize(type);
  // Width and height fall back separately, so a descriptor may give just one of them. The floor of
  // 1 also catches 0, negative values and NaN, because std::max keeps its first argument when the
  // comparison fails.
  double width = d.width ? *d.width : d.bounds ? d.bounds->width : fallback.width;
  double height = d.height ? *d.height : d.bounds ? d.bounds->height : fallback.height;
  return {std::max(1.0, width), std::max(1.0, height)};
}

// Where the inserted node is centred when the descriptor gives no bounds.
Point insertedNodeCentre(const ShapeDescriptor& d, const FlowRecord& flow, const ElementRecord& source,
                         const ElementRecord& target) {
  if (d.position) return *d.position;
  const Waypoints points = normalizeWaypoints(flow.waypoints);
  if (!points.empty()) return points[points.size() / 2];
  // Reached when the flow has no finite waypoint to offer. Centres at (100, 100) and (300, 200)
  // then give (200, 150).
  const Point a = source.bounds.center();
  const Point b = target.bounds.center();
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

}  // namespace

// The size follows the category rather than the exact type, so types of one category share a
// default. Categories without a case here, activities and subprocesses among them, take 120 by 80.
ShapeSize defaultShapeSize(std::string_view type) {
  switch (categoryOf(type.empty() ? std::string_view("task") : type)) {
    case Category::Pool:
      return {980, 160};
    case Category::Lane:
      return {920, 95};
    case Category::Event:
      return {36, 36};
    case Category::Gateway:
      return {50, 50};
    case Category::Document:
      return {72, 82};
    case Category::Database:
      return {76, 76};
    case Category::Annotation:
      return {170, 72};
    default:
      return {120, 80};
  }
}

ConnectionOptions connectionRuleOptions(const ConnectOptions& options) {
  ConnectionOptions rule;
  rule.type = options.type;
  // An absent id ends up as an empty text, which the rule options use for "no flow".
  rule.flowId = !options.flowId.empty() ? options.flowId : options.id.value_or("");
  return rule;
}

ElementRecord& createShape(DiagramModel& model, const ShapeDescriptor& descriptor,
                           std::optional<Point> position) {
  // Copies just the ElementDescriptor part; x, y and connection belong to ShapeDescriptor and are
  // left behind, so the corner has to reach the record through bounds.
  ElementDescriptor d = descriptor;
  d.type = typeOrTask(descriptor.type);
  const ShapeSize size = defaultShapeSize(*d.type);
  const std::optional<Bounds>& given = descriptor.bounds;
  Bounds bounds;
  // Each of the four fields is resolved on its own. With bounds (10, 20, 200, 100), a width of 150
  // and no position, the result is (10, 20, 150, 100).
  bounds.x = position ? position->x : descriptor.x ? *descriptor.x : given ? given->x : kCreateDefaultX;
  bounds.y = position ? position->y : descriptor.y ? *descriptor.y : given ? given->y : kCreateDefaultY;
  bounds.width = descriptor.width ? *descriptor.width : given ? given->width : size.width;
  bounds.height = descriptor.height ? *descriptor.height : given ? given->height : size.height;
  d.bounds = bounds;
  d.parentSubprocessId = nonEmpty(descriptor.parentSubprocessId);
  if (!d.parentSubprocessId) d.parentSubprocessId = nonEmpty(model.drilldownParent);
  // The id is kept instead of the reference, because settlePlacement still changes the model; the
  // record is looked up again once that is done.
  const std::string id = createElementRecord(model, d).id;
  settlePlacement(model, {id}, {});
  return *model.element(id);
}

std::optional<AppendResult> appendShape(DiagramModel& model, std::string_view sourceId,
                                        const ShapeDescriptor& descriptor) {
  const ElementRecord* source = model.element(sourceId);
  if (!source) return std::nullopt;
  // Copied now, so that nothing after the new element is added depends on the source pointer.
  const std::string sourceKey = source->id;

  ElementDescriptor d = descriptor;
  d.type = typeOrTask(descriptor.type);
  const ShapeSize size = defaultShapeSize(*d.type);
  Bounds bounds;
  bounds.width = descriptor.width.value_or(size.width);
  bounds.height = descriptor.height.value_or(size.height);
  if (descriptor.position) {
    bounds.x = descriptor.position->x - size.width / 2;
    bounds.y = descriptor.position->y - size.height / 2;
  } else {
    // Placement follows the source's right edge. A source at x 100 and 120 wide puts the new shape
    // at 100 + 120 + 90 = 310.
    bounds.x = source->bounds.right() + kAppendGap;
    // With default sizes, a gateway 50 high beside a task 80 high at y 100 lands at 100 + 15 =
    // 115. A task beside an event 36 high would give -22, which is cut to 0, so the tops line up.
    bounds.y = source->bounds.y + std::max(0.0, (source->bounds.height - size.height) / 2);
  }
  d.bounds = bounds;
  d.parentSubprocessId = nonEmpty(descriptor.parentSubprocessId);
  // The source's own subprocess comes before the drilled-into one, so a shape stays on the same
  // level as the shape it continues.
  if (!d.parentSubprocessId) d.parentSubprocessId = nonEmpty(source->parentSubprocessId);
  if (!d.parentSubprocessId) d.parentSubprocessId = nonEmpty(model.drilldownParent);

  const std::string elementId = createElementRecord(model, d).id;
  settlePlacement(model, {elementId}, {});
  ConnectOptions options;
  if (descriptor.connection) {
    options = *descriptor.connection;
  } else if (*d.type == "textAnnotation") {
    options.type = "association";
  }
  AppendResult result;
  // The element must exist by now, since connect looks up both ends by id and answers null when
  // one is missing.
  result.flow = connect(model, sourceKey, elementId, options);
  result.element = model.element(elementId);
  // connect stores its decision before acting on it, so a refusal is reported here as well, next
  // to a null flow.
  if (model.lastConnectionDecision) result.decision = *model.lastConnectionDecision;
  return result;
}

FlowRecord* connect(DiagramModel& model, std::string_view sourceId, std::string_view targetId,
                    const ConnectOptions& options) {
  const ElementRecord* source = model.element(sourceId);
  const ElementRecord* target = model.element(targetId);
  if (!source || !target) return nullptr;
  const ConnectionDecision decision =
      validateConnection(model, sourceId, targetId, connectionRuleOptions(options));
  // Stored before the validity check so that the reason for a refusal can be read afterwards;
  // insertShapeOnConnection builds its own reason from it.
  model.lastConnectionDecision = decision;
  if (!decision.valid) return nullptr;

  RouteOptions route;
  // The stand-off comes from the type the rule decided, which need not be the one requested.
  route.padding = standOffFor(decision.type);
  Waypoints waypoints = routeConnection(source, target, route);
  FlowDescriptor flow;
  flow.id = options.id;
  flow.name = options.name;
  flow.labelBounds = options.labelBounds;
  const std::string sourceKey = source->id;
  const std::string targetKey = target->id;
  return createFlowRecord(model, sourceKey, targetKey, decision.type, flow, std::move(waypoints));
}

// Works as an attempt with an undo: check the rule, copy what is needed, create the node, remove
// the old flow, then connect source to node and node to target. Both connections must succeed;
// otherwise the node and its flows are removed and the old flow is restored from the copies.
std::optional<InsertResult> insertShapeOnConnection(DiagramModel& model, std::string_view flowId,
                                                    const ShapeDescriptor& descriptor) {
  InsertDecision decision = validateConnectionInsertion(model, flowId, descriptor.type.value_or(""));
  model.lastInsertDecision = decision;
  if (!decision.valid) return std::nullopt;

  // A full copy, because the record is removed from the model below while its ends, name and id
  // are still needed, and a rollback appends it again.
  const FlowRecord old = *model.flow(flowId);
  const ElementRecord* source = model.element(old.sourceRef);
  const ElementRecord* target = model.element(old.targetRef);
  if (!source || !target) {
    // The rule had agreed, so the decision is turned round and stored again to match the empty
    // answer.
    decision.valid = false;
    decision.reason = std::string(kEndpointsMissing);
    model.lastInsertDecision = decision;
    return std::nullopt;
  }
  // What a rollback puts back exactly as it was.
  const std::string sourceKey = source->id;
  const std::string targetKey = target->id;
  const bool wasDefault = isDefaultFlowOf(*source, old.id);
  const AttributeMap sourceAttrs = source->attrs;
  const std::optional<std::string> sourceDefault = source->defaultFlowId;

  ElementDescriptor d = descriptor;
  // From here on the type is the one the rule settled on, not the descriptor's text, which may be
  // absent.
  d.type = decision.type;
  const ShapeSize size = insertedNodeSize(descriptor, decision.type);
  if (descriptor.bounds) {
    d.bounds = Bounds{descriptor.bounds->x, descriptor.bounds->y, size.width, size.height};
  } else {
    const Point centre = insertedNodeCentre(descriptor, old, *source, *target);
    // Bounds hold the top-left corner, so half the size is taken off. A 50 by 50 gateway centred
    // on (300, 140) gets the corner (275, 115).
    d.bounds = Bounds{centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
  }
  d.parentSubprocessId = nonEmpty(descriptor.parentSubprocessId);
  if (!d.parentSubprocessId) d.parentSubprocessId = nonEmpty(model.drilldownParent);
  // Last resort: the subprocess of the ends, taken when both name the same one.
  if (!d.parentSubprocessId && source->parentSubprocessId && !source->parentSubprocessId->empty() &&
      source->parentSubprocessId == target->parentSubprocessId)
    d.parentSubprocessId = source->parentSubprocessId;
  // Has to be asked before the node is created. The rollback uses the answer to avoid freeing an
  // id that was in use before the attempt.
  const bool givenIdWasUsed = d.id && model.usedIds.count(*d.id) > 0;

  const std::string nodeId = createElementRecord(model, d).id;
  // Removed before the two connects, so the connection rule judges the new flows in a model that
  // no longer holds the old one.
  removeFlow(model, old.id);

  ConnectOptions first;
  first.name = std::string();
  FlowRecord* incoming = connect(model, sourceKey, nodeId, first);
  // Copied at once, because the second connect adds another flow before this id is needed again.
  const std::string incomingId = incoming ? incoming->id : std::string();
  FlowRecord* outgoing = nullptr;
  if (incoming) {
    ConnectOptions second;
    second.name = old.name;
    outgoing = connect(model, nodeId, targetKey, second);
  }

  if (!incoming || !outgoing) {
    // The last decision belongs to whichever connect failed: the second is not tried after the
    // first was refused.
    const std::string reason = model.lastConnectionDecision && !model.lastConnectionDecision->valid &&
                                       !model.lastConnectionDecision->reason.empty()
                                   ? model.lastConnectionDecision->reason
                                   : std::string(kInsertViolatesRules);
    removeElement(model, nodeId);  // takes the new flows with it
    model.appendFlow(old);
    ElementRecord& src = *model.element(sourceKey);
    appendIfMissing(src.outgoing, old.id);
    appendIfMissing(model.element(targetKey)->incoming, old.id);
    if (wasDefault) {
      // Attributes and field go back together, since the default mark may have been in either.
      src.attrs = sourceAttrs;
      src.defaultFlowId = sourceDefault;
    }
    // The ids made for the attempt are handed out again, as if it never happened.
    if (!(givenIdWasUsed && d.id && *d.id == nodeId)) model.usedIds.erase(nodeId);
    if (!incomingId.empty()) model.usedIds.erase(incomingId);
    decision.valid = false;
    decision.reason = reason;
    model.lastInsertDecision = decision;
    return std::nullopt;
  }

  const std::string outgoingId = outgoing->id;
  // Left until both connections stand, so a failed attempt never makes the new flow the default.
  if (wasDefault) setDefaultFlow(*model.element(sourceKey), incomingId);
  settlePlacement(model, {nodeId}, {});
  decision.element = nodeId;
  decision.incoming = incomingId;
  decision.outgoing = outgoingId;
  decision.removed = old.id;
  model.lastInsertDecision = decision;

  InsertResult result;
  // The pointers are looked up by id after the last change to the model instead of being kept from
  // the steps above.
  result.element = model.element(nodeId);
  result.incoming = model.flow(incomingId);
  result.outgoing = model.flow(outgoingId);
  result.removed = old.id;
  result.decision = decision;
  return result;
}

}  // namespace varno
