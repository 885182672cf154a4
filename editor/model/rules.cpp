/*
 * Decides which connections, type changes and insertions a BPMN model permits, and checks a whole
 * model against the connection rules. Single checks and validateModel share decideConnection,
 * which goes from missing ends through containers, data and annotations to pools, and leaves
 * sequence flows to validateSequenceFlowCardinality. PoolFinder tells by geometry which pool an
 * element lies in. The functions read the model without changing it and answer with a decision and
 * a reason; where several rules are broken, the first one tested supplies the reason.
 */
#include "editor/model/rules.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "editor/model/categories.h"

namespace varno {

namespace {

constexpr std::string_view kSequenceFlow = "sequenceFlow";

ConnectionDecision refuse(std::string_view reason) {
  return ConnectionDecision{false, "", std::string(reason)};
}

ConnectionDecision allow(std::string_view type, std::string_view reason) {
  return ConnectionDecision{true, std::string(type), std::string(reason)};
}

// Number of ids in `flowIds` that name an existing sequence flow, `excluded` left out.
std::size_t sequenceFlowCount(const DiagramModel& model, const std::vector<std::string>& flowIds,
                              std::string_view excluded) {
  std::size_t count = 0;
  for (const auto& id : flowIds) {
    // Without this, a flow being judged again would count twice: once from the list and once
    // through the 1 that the cardinality check adds for it.
    if (!excluded.empty() && id == excluded) continue;
    const FlowRecord* flow = model.flow(id);
    // Ids without a flow record and flows of other types, such as associations, do not count
    // towards joins and splits.
    if (flow && flow->type == kSequenceFlow) ++count;
  }
  return count;
}

bool isEventBasedGateway(const ElementRecord& e) { return e.type == "eventBasedGateway"; }

bool isEventBranchTarget(const ElementRecord& e) {
  return e.type == "receiveTask" || e.type == "intermediateCatchEvent";
}

// Finds the pool of elements. Pools are collected on first use; with `memoise` each element's
// answer is kept, so a whole-model check works out every element's pool at most once.
class PoolFinder {
 public:
  // Keeps a reference to the model and pointers into model.elements, so the model must outlive the
  // finder and its element list must not change meanwhile.
  PoolFinder(const DiagramModel& model, bool memoise) : model_(model), memoise_(memoise) {}

  const ElementRecord* poolOf(const ElementRecord& element) {
    if (element.category == Category::Pool) return &element;
    if (!memoise_) return search(element.bounds.center());
    // The null placed first also records "in no pool", so an element outside every pool is not
    // searched for again.
    auto [it, inserted] = cache_.try_emplace(&element, nullptr);
    if (inserted) it->second = search(element.bounds.center());
    return it->second;
  }

 private:
  // Smallest pool whose bounds hold the point (borders included); the earlier pool wins a tie.
  const ElementRecord* search(Point centre) {
    if (!poolsCollected_) {
      for (const auto& element : model_.elements)
        if (element.category == Category::Pool) pools_.push_back(&element);
      poolsCollected_ = true;
    }
    const ElementRecord* best = nullptr;
    double bestArea = 0;
    for (const ElementRecord* pool : pools_) {
      if (!pool->bounds.contains(centre)) continue;
      const double area = pool->bounds.area();
      // The strict comparison keeps the earlier pool when areas are equal. With pools of area
      // 60000 and 40000 both holding the point, the second replaces the first.
      if (!best || area < bestArea) {
        best = pool;
        bestArea = area;
      }
    }
    return best;
  }

  const DiagramModel& model_;
  bool memoise_;
  bool poolsCollected_ = false;
  std::vector<const ElementRecord*> pools_;
  std::unordered_map<const ElementRecord*, const ElementRecord*> cache_;
};

// The order of the tests is part of the rule, since each one relies on the cases settled above it.
// An empty requested type lets the ends choose the type; the type in the answer is the one to use.
ConnectionDecision decideConnection(const DiagramModel& model, const ElementRecord* source,
                                    const ElementRecord* target, std::string_view requested,
                                    std::string_view excludedFlowId, PoolFinder& pools) {
  if (!source || !target) return refuse("Source or target does not exist.");
  if (source == target || source->id == target->id)
    return refuse("BPMN connections require two different objects.");

  const Category s = source->category;
  const Category t = target->category;

  if (s == Category::Lane || t == Category::Lane)
    return refuse(
        "BPMN lanes are containers, not flow nodes. Add objects inside a lane, then connect the objects.");
  if (s == Category::Container || t == Category::Container)
    return refuse("BPMN process/collaboration containers are not direct connection endpoints.");

  // The two directed data associations are settled before the general data rule below, which
  // accepts no requested type but "association" and would refuse them.
  if (requested == "dataOutputAssociation") {
    if (isActivityLike(s) && isDataCategory(t))
      return allow("dataOutputAssociation",
                   "BPMN data output association links an activity output to a data object or store.");
    return refuse("A data output association must go from an activity to a data object or store.");
  }
  if (requested == "dataInputAssociation") {
    if (isDataCategory(s) && isActivityLike(t))
      return allow("dataInputAssociation", "BPMN data input association links data to an activity input.");
    return refuse("A data input association must go from a data object or store to an activity.");
  }

  if (s == Category::Annotation || t == Category::Annotation) {
    if (!requested.empty() && requested != "association")
      return refuse("BPMN text annotations connect with associations, not sequence/message flow.");
    return allow("association", "Text annotation connection uses BPMN association.");
  }
  if (isDataCategory(s) || isDataCategory(t)) {
    if (!requested.empty() && requested != "association")
      return refuse(
          "BPMN data objects and data stores connect with associations, not sequence/message flow.");
    return allow("association", "Data connection uses BPMN association.");
  }

  // A pool as an end counts as crossing a boundary even when the other end lies inside that same
  // pool.
  bool acrossPools = s == Category::Pool || t == Category::Pool;
  if (!acrossPools) {
    const ElementRecord* sourcePool = pools.poolOf(*source);
    // The target's pool matters only if the source has one: an element outside every pool never
    // makes the connection cross pools.
    const ElementRecord* targetPool = sourcePool ? pools.poolOf(*target) : nullptr;
    acrossPools = sourcePool && targetPool && sourcePool != targetPool;
  }
  // Comes before the start and end event rules, so an end event in one pool may still send a
  // message flow to a node in another.
  if (acrossPools) {
    if (!requested.empty() && requested != "messageFlow")
      return refuse("BPMN connections across pools must be message flows.");
    return allow("messageFlow", "Pool boundary connection uses BPMN message flow.");
  }

  if (requested == "messageFlow")
    return refuse("BPMN message flows are for communication across pools, not inside one process.");
  // Tested ahead of the flow node rule, so an association that got this far needs no flow nodes as
  // ends.
  if (requested == "association") return allow("association", "Association requested.");
  // From here the answer can only be a sequence flow; a requested type that no test above
  // recognised is not carried into it.
  if (!isFlowNodeCategory(s) || !isFlowNodeCategory(t))
    return refuse("BPMN sequence flow endpoints must be flow nodes.");
  if (source->type == "endEvent") return refuse("BPMN end events cannot start sequence flows.");
  if (target->type == "startEvent") return refuse("BPMN start events cannot receive sequence flows.");

  // A refusal is passed on with its own reason, while a success gets the wording of this function
  // instead.
  ConnectionDecision cardinality = validateSequenceFlowCardinality(model, *source, *target, excludedFlowId);
  if (!cardinality.valid) return cardinality;
  return allow(kSequenceFlow, "Sequence flow inside the same process.");
}

// Reports the type that was asked for, not the one the element still has.
ChangeDecision refuseChange(const ElementRecord& element, const std::string& type, std::string_view reason) {
  return ChangeDecision{false, std::string(reason), element.id, type};
}

// The definitions an element will carry after the change.
std::vector<EventDefinitionRecord> definitionsAfterChange(const ElementRecord& element,
                                                          const ChangeRequest& request) {
  // A list given in the request replaces the element's own definitions, even when it is empty;
  // only an absent list keeps them.
  if (request.eventDefinitions) return normaliseEventDefinitions(*request.eventDefinitions);
  std::vector<EventDefinitionInput> current(element.eventDefinitions.begin(), element.eventDefinitions.end());
  return normaliseEventDefinitions(current);
}

}  // namespace

const ElementRecord* poolOf(const DiagramModel& model, const ElementRecord& element) {
  // One lookup gains nothing from the cache, so it is left off.
  PoolFinder pools(model, false);
  return pools.poolOf(element);
}

ConnectionDecision validateConnection(const DiagramModel& model, std::string_view sourceId,
                                      std::string_view targetId, const ConnectionOptions& options) {
  PoolFinder pools(model, false);
  // Unknown ids need no test here, because decideConnection refuses a null source or target first.
  return decideConnection(model, model.element(sourceId), model.element(targetId), options.type,
                          options.flowId, pools);
}

ConnectionDecision validateSequenceFlowCardinality(const DiagramModel& model, const ElementRecord& source,
                                                   const ElementRecord& target,
                                                   std::string_view excludedFlowId) {
  // The proposed flow leaves the source and enters the target, so 1 is added to those two counts
  // only. A gateway with two flows in and none out gets sourceIn 2 and sourceOut 1 and passes;
  // with one flow already out, sourceOut is 2 and it is refused.
  const std::size_t sourceIn = sequenceFlowCount(model, source.incoming, excludedFlowId);
  const std::size_t sourceOut = sequenceFlowCount(model, source.outgoing, excludedFlowId) + 1;
  const std::size_t targetIn = sequenceFlowCount(model, target.incoming, excludedFlowId) + 1;
  const std::size_t targetOut = sequenceFlowCount(model, target.outgoing, excludedFlowId);

  constexpr std::string_view joinOrSplit =
      "BPMN gateway must be modeled as either a join or a split, not both multi-in and multi-out.";
  if (source.category == Category::Gateway && sourceIn > 1 && sourceOut > 1) return refuse(joinOrSplit);
  if (target.category == Category::Gateway && targetIn > 1 && targetOut > 1) return refuse(joinOrSplit);
  // The count includes the proposed flow, so a single existing incoming flow already makes 2 and
  // refuses another.
  if (isEventBasedGateway(target) && targetIn > 1)
    return refuse("BPMN event-based gateways should have a single incoming sequence flow.");
  // No flow is being added on this side, so one existing incoming flow is fine and two are not.
  if (isEventBasedGateway(source) && sourceIn > 1)
    return refuse("BPMN event-based gateways should split from a single incoming sequence flow.");
  if (isEventBasedGateway(source) && !isEventBranchTarget(target))
    return refuse(
        "BPMN event-based gateway branches must target a receive task or intermediate catch event.");
  return allow(kSequenceFlow, "Sequence flow cardinality is valid.");
}

ChangeDecision validateChange(const DiagramModel& model, std::string_view elementId,
                              const ChangeRequest& request) {
  const std::string& newType = request.type;
  const ElementRecord* element = model.element(elementId);
  if (!element) return ChangeDecision{false, "The BPMN object does not exist.", std::nullopt, newType};
  // An unchanged or empty type is accepted before any other rule is tried, and the answer names
  // the current type.
  if (newType.empty() || newType == element->type)
    return ChangeDecision{true, "No BPMN type change is required.", element->id, element->type};

  const Category from = element->category;
  const Category to = categoryOf(newType);
  const auto fail = [&](std::string_view reason) { return refuseChange(*element, newType, reason); };

  if (from == Category::Container || from == Category::Pool || from == Category::Lane ||
      from == Category::Group)
    return fail("BPMN containers cannot be replaced with flow objects.");
  // These tests depend on the category being left. Gateways, events, data and annotations stay
  // within their own kind, while an activity may also become a gateway or an event, a step that
  // cannot be taken back through this check.
  if (from == Category::Gateway && to != Category::Gateway)
    return fail("A BPMN gateway can only be changed to another gateway type.");
  if (from == Category::Event && to != Category::Event)
    return fail("A BPMN event can only be changed to another event type.");
  if (isDataCategory(from) && !isDataCategory(to))
    return fail("BPMN data objects can only be changed to another data type.");
  if (from == Category::Annotation && to != Category::Annotation)
    return fail("A BPMN annotation cannot be changed to a flow node.");
  if (isActivityLike(from) && !isActivityLike(to) && to != Category::Gateway && to != Category::Event)
    return fail("An activity may only become another activity, subprocess, gateway, or event.");

  // The existing flows stay attached, so nothing is added to the counts. A task with two flows in
  // and two out cannot become a gateway; with two in and one out it can.
  const std::size_t in = sequenceFlowCount(model, element->incoming, {});
  const std::size_t out = sequenceFlowCount(model, element->outgoing, {});
  if (to == Category::Gateway && in > 1 && out > 1)
    return fail("A gateway cannot be both a multi-input join and a multi-output split.");
  if (newType == "startEvent" && in > 0) return fail("A start event cannot have incoming sequence flows.");
  if (newType == "endEvent" && out > 0) return fail("An end event cannot have outgoing sequence flows.");

  // Judges the definitions the event would end up with, so a timer kept from a catching event
  // blocks a change to an end event unless the request brings its own list.
  if (to == Category::Event) {
    const auto definitions = definitionsAfterChange(*element, request);
    const auto has = [&](std::string_view type) { return hasEventDefinition(definitions, type); };
    if ((newType == "intermediateThrowEvent" || newType == "endEvent") &&
        (has("timerEventDefinition") || has("conditionalEventDefinition")))
      return fail("Timer and conditional events are catching events, not throwing events.");
    if (has("terminateEventDefinition") && newType != "endEvent")
      return fail("A terminate event definition is only valid on an end event.");
    if (has("errorEventDefinition") && newType != "boundaryEvent" && newType != "endEvent")
      return fail("An error event definition requires a boundary event or end event.");
    if (has("linkEventDefinition") && newType != "intermediateCatchEvent" &&
        newType != "intermediateThrowEvent")
      return fail("A link event definition requires an intermediate catch or throw event.");
  }

  // Applies the limits that validateSequenceFlowCardinality puts on new flows to the flows already
  // there, since the change would otherwise bypass them.
  if (newType == "eventBasedGateway") {
    if (in > 1) return fail("An event-based gateway may have only one incoming sequence flow.");
    for (const auto& flowId : element->outgoing) {
      const FlowRecord* flow = model.flow(flowId);
      // Only sequence flows are branches; message flows and associations leaving the element may
      // end anywhere.
      if (!flow || flow->type != kSequenceFlow) continue;
      const ElementRecord* branchTarget = model.element(flow->targetRef);
      // A branch whose target is not in the model does not block the change.
      if (branchTarget && !isEventBranchTarget(*branchTarget))
        return fail("Event-based gateway branches must target a receive task or intermediate catch event.");
    }
  }
  return ChangeDecision{true, "The BPMN type change is valid.", element->id, newType};
}

InsertDecision validateConnectionInsertion(const DiagramModel& model, std::string_view flowId,
                                           std::string_view nodeType) {
  InsertDecision decision;
  // Filled in before any test, so a refusal also tells which type was judged, "task" when none was
  // given.
  decision.type = nodeType.empty() ? std::string("task") : std::string(nodeType);
  const FlowRecord* flow = model.flow(flowId);
  if (!flow) {
    decision.reason = "The connection does not exist.";
    return decision;
  }
  // From here on refusals name the flow too; the one above leaves it unset.
  decision.flow = flow->id;
  if (flow->type != kSequenceFlow) {
    decision.reason = "Only BPMN sequence flows can contain an inserted flow node.";
    return decision;
  }
  const Category category = categoryOf(decision.type);
  // Of the events only the two intermediate types pass, because an inserted node needs one flow in
  // and one out. A start, end or boundary event is refused.
  if (category != Category::Activity && category != Category::Gateway && category != Category::Subprocess &&
      decision.type != "intermediateCatchEvent" && decision.type != "intermediateThrowEvent") {
    decision.reason = "Insert requires an activity, gateway, subprocess, or intermediate event.";
    return decision;
  }
  // Set only once every test has passed; the early returns leave the default in place.
  decision.valid = true;
  decision.reason = "The BPMN flow node can be inserted into this sequence flow.";
  return decision;
}

// Bad element ids are errors and clear ok; everything found about flows is a warning and leaves ok
// as it is. One flow can give several warnings.
ValidationReport validateModel(const DiagramModel& model) {
  ValidationReport report;
  // Holds views of the ids inside the model, which works because the model is not changed during
  // the check.
  std::unordered_set<std::string_view> seen;
  seen.reserve(model.elements.size());
  for (const auto& element : model.elements) {
    if (element.id.empty()) {
      report.errors.emplace_back("Element without id");
    } else if (!seen.insert(element.id).second) {
      // Reported for each repeat after the first, so an id used three times gives two errors.
      report.errors.push_back("Duplicate element id " + element.id);
    }
  }

  // One caching finder serves all flows, so the pools are collected once and an element with many
  // flows is located once.
  PoolFinder pools(model, true);
  for (const auto& flow : model.flows) {
    // The texts start with a space because they follow the id directly, as in "Flow Flow_1 has no
    // route".
    const auto warn = [&](std::string_view text, std::string_view detail = {}) {
      std::string warning = "Flow " + flow.id;
      warning += text;
      warning += detail;
      report.warnings.push_back(std::move(warning));
    };
    if (flow.sourceRef.empty() || flow.targetRef.empty()) warn(" has missing endpoints");
    // An empty reference has been reported just above; skipping the lookup and the tests below
    // keeps it from also being called not found.
    const ElementRecord* source = flow.sourceRef.empty() ? nullptr : model.element(flow.sourceRef);
    const ElementRecord* target = flow.targetRef.empty() ? nullptr : model.element(flow.targetRef);
    if (!flow.sourceRef.empty() && !source) warn(" source not found: ", flow.sourceRef);
    if (!flow.targetRef.empty() && !target) warn(" target not found: ", flow.targetRef);
    if (flow.waypoints.empty())
      warn(" has no route");
    else
      ++report.counts.routedFlows;
    if (source && target) {
      // Passing the flow's own id keeps it from counting against itself. For a gateway with two
      // flows in and this one out, the lists give 0 and the added 1 makes sourceOut 1; without the
      // id it would be 2 and a valid join would be warned about.
      const ConnectionDecision decision = decideConnection(model, source, target, flow.type, flow.id, pools);
      if (!decision.valid) warn(" violates BPMN connection rules: ", decision.reason);
    }
  }

  report.ok = report.errors.empty();
  report.counts.elements = model.elements.size();
  report.counts.flows = model.flows.size();
  // Every element record carries bounds, so every element counts as a shape.
  report.counts.shapes = model.elements.size();
  return report;
}

}  // namespace varno
