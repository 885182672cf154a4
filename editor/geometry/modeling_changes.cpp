// Changing and removing existing elements and flows at the model level: properties, type,
// colours, end-event links, default flows and removal.

#include <algorithm>

#include "editor/geometry/modeling_ops.h"
#include "editor/model/di_colors.h"
#include "editor/geometry/routing.h"
#include "editor/model/element_helpers.h"
#include "editor/model/kept_content.h"
#include "editor/model/removal.h"

namespace varno {

namespace {

// Applies edits to existing elements and flows, and removes them while keeping the links between
// records consistent. changeObject validates a request, changes the type and then leaves the
// remaining properties to updateProperties. removeShape hands children to a new parent before the
// record goes, then settles lanes and processes from the bounds saved beforehand. Links are often
// held on both sides, as a parent id in the child and a list in the parent, so the helpers update
// both. Calls that work on the whole model are followed by a fresh lookup by id where the element
// is used again.
void appendOnce(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

void mergeColors(ElementColors& colors, const ColorPatch& patch) {
  // A colour absent from the patch leaves the element's present one as it is.
  if (patch.fill) colors.fill = *patch.fill;
  if (patch.stroke) colors.stroke = *patch.stroke;
  if (patch.text) colors.text = *patch.text;
}

// The parent `parentId` names when it is an existing element other than `self` accepted by `accept`.
template <typename Accept>
std::optional<std::string> usableParent(const DiagramModel& model, const std::optional<std::string>& parentId,
                                        const std::string& self, Accept accept) {
  // An empty id counts as no parent, and one naming the element itself is refused, since its
  // children would be handed straight back to it.
  if (!parentId || parentId->empty() || *parentId == self) return std::nullopt;
  const ElementRecord* parent = model.element(*parentId);
  return parent && accept(*parent) ? parentId : std::nullopt;
}

// Hands the children of a subprocess to the subprocess's own parent (or the top level) and
// empties its child list.
void releaseSubprocessChildren(DiagramModel& model, const std::string& containerId) {
  // The id must name an existing element, as the lookup is not checked; both callers make sure of
  // that first.
  ElementRecord& container = *model.element(containerId);
  const auto upward = usableParent(model, container.parentSubprocessId, containerId,
                                   [](const ElementRecord& p) { return p.category == Category::Subprocess; });
  // The old list is taken out before it is cleared because the loop still needs it to find
  // children that are only listed.
  const std::vector<std::string> listed = std::move(container.subprocessChildren);
  container.subprocessChildren.clear();
  std::vector<std::string> moved;
  for (ElementRecord& e : model.elements) {
    if (e.id == containerId) continue;
    const bool named = e.parentSubprocessId && *e.parentSubprocessId == containerId;
    // The child's own parent id outranks the list: a listed element that names another parent
    // stays with that parent.
    const bool listedOnly =
        !e.parentSubprocessId && std::find(listed.begin(), listed.end(), e.id) != listed.end();
    if (!named && !listedOnly) continue;
    // If the parents form a loop, the new parent can itself be a child here. It then goes to the
    // top level instead of becoming its own parent.
    const bool up = upward && e.id != *upward;
    e.parentSubprocessId = up ? upward : std::nullopt;
    if (up) moved.push_back(e.id);
  }
  // The new parent's list is extended after the loop, and an id already in it is not added twice.
  for (const std::string& id : moved) appendOnce(model.element(*upward)->subprocessChildren, id);
}

// Hands the child lanes of a lane to the lane's own parent lane, or to its pool at the top level.
void releaseChildLanes(DiagramModel& model, const std::string& laneId) {
  // The lane must exist, as the lookup is not checked.
  const ElementRecord& lane = *model.element(laneId);
  const auto upward = usableParent(model, lane.parentLaneId, laneId,
                                   [](const ElementRecord& p) { return p.category == Category::Lane; });
  const std::optional<std::string> pool = lane.parentPoolId;
  // A copy is enough here, with the lane's own list left as it is, because the only caller removes
  // the lane right afterwards.
  const std::vector<std::string> listed = lane.childLaneRefs;
  std::vector<std::string> moved;
  for (ElementRecord& e : model.elements) {
    if (e.id == laneId || e.category != Category::Lane) continue;
    const bool named = e.parentLaneId && *e.parentLaneId == laneId;
    const bool listedOnly = !e.parentLaneId && std::find(listed.begin(), listed.end(), e.id) != listed.end();
    if (!named && !listedOnly) continue;
    if (upward && e.id != *upward) {
      e.parentLaneId = upward;
      // The parent lane is held in a field and in an attribute, so both are set here and both are
      // cleared in the other branch.
      e.attrs.set("varno:parentLaneRef", *upward);
      moved.push_back(e.id);
    } else {
      e.parentLaneId.reset();
      e.attrs.erase("varno:parentLaneRef");
      // A lane reaching the top level takes the released lane's pool only when it names none, so a
      // pool it already has is kept.
      if (!e.parentPoolId) e.parentPoolId = pool;
    }
  }
  for (const std::string& id : moved) appendOnce(model.element(*upward)->childLaneRefs, id);
}

}  // namespace

ElementRecord* updateProperties(DiagramModel& model, std::string_view elementId, const ElementProperties& p) {
  ElementRecord* element = model.element(elementId);
  if (!element) return nullptr;
  // The id is copied so that the element can be looked up again after calls that may change the
  // model's records.
  const std::string id = element->id;

  if (p.name) element->name = *p.name;
  if (p.attrs) element->attrs.merge(*p.attrs);
  if (p.bounds) {
    // The old bounds must be copied before the edit, since both the routing and settlePlacement
    // are given them for comparison.
    const BoundsById before{{id, element->bounds}};
    Bounds& b = element->bounds;
    // Parts that are not given stay: bounds 100, 80, 120 x 60 with only x = 150 become 150, 80,
    // 120 x 60.
    if (p.bounds->x) b.x = *p.bounds->x;
    if (p.bounds->y) b.y = *p.bounds->y;
    if (p.bounds->width) b.width = *p.bounds->width;
    if (p.bounds->height) b.height = *p.bounds->height;
    RouteFlowsOptions route;
    route.force = true;
    route.elementIds = IdSet{id};
    route.previousBoundsById = &before;
    routeFlows(model, route);
    // Moving the element can change its lane or its pool's process, so membership is settled once
    // the new bounds are in place.
    settlePlacement(model, {id}, before);
    element = model.element(id);
  }
  if (p.colors) mergeColors(element->colors, *p.colors);
  if (p.labelWidth) setLabelBandWidth(model, id, *p.labelWidth);
  element = model.element(id);
  if (p.eventDefinitions) {
    std::vector<EventDefinitionRecord> updated = normaliseEventDefinitions(*p.eventDefinitions);
    // Content is carried over from the old definitions, so this has to run before they are
    // replaced.
    carryDefinitionContent(element->eventDefinitions, updated);
    std::vector<std::string> dropped;
    // Ids inside the old content are gathered now, because the assignment below discards that
    // content.
    for (const EventDefinitionRecord& old : element->eventDefinitions) collectFragmentIds(old.content, dropped);
    element->eventDefinitions = std::move(updated);
    std::vector<std::string> kept;
    for (const EventDefinitionRecord& now : element->eventDefinitions) collectFragmentIds(now.content, kept);
    IdSet gone;
    // Only ids that did not survive lose their references: with a and b before and b still there
    // after, just a is dropped.
    for (std::string& keptId : dropped)
      if (std::find(kept.begin(), kept.end(), keptId) == kept.end()) gone.insert(std::move(keptId));
    if (!gone.empty()) dropKeptReferences(model, std::move(gone));
    element = model.element(id);
  }
  if (p.linkUrl) setLinkUrl(*element, *p.linkUrl);
  return element;
}

ChangeRequest changeRequestOf(const ObjectChange& change) {
  ChangeRequest request;
  // A missing type is passed on as an empty one, which changeObject likewise treats as no change
  // of type.
  request.type = change.type.value_or("");
  request.eventDefinitions = change.properties.eventDefinitions;
  return request;
}

ElementRecord* changeObject(DiagramModel& model, std::string_view elementId, const ObjectChange& change) {
  // Validation comes before any edit, so a refused request leaves the model untouched.
  const ChangeDecision decision = validateChange(model, elementId, changeRequestOf(change));
  if (!decision.valid) return nullptr;
  ElementRecord* element = model.element(elementId);
  if (!element) return nullptr;
  const std::string id = element->id;
  if (change.type && !change.type->empty() && *change.type != element->type) {
    // Remembered now because changeElementType alters the category, and the children must be
    // released only when the element stops being a subprocess.
    const bool wasSubprocess = element->category == Category::Subprocess;
    std::vector<std::string> dropped = changeElementType(*element, *change.type);
    // References to the ids that the type change dropped are removed too, or they would point at
    // nothing.
    if (!dropped.empty()) dropKeptReferences(model, IdSet(dropped.begin(), dropped.end()));
    element = model.element(id);
    // Only subprocesses hold children: the others go up to where this one stands.
    if (wasSubprocess && element->category != Category::Subprocess) releaseSubprocessChildren(model, id);
  }
  // Properties come last, so they are applied to the element in its new type.
  return updateProperties(model, id, change.properties);
}

std::optional<Bounds> replacementBounds(const ElementRecord& element, std::string_view newType) {
  const Category category = categoryOf(newType);
  // No bounds means the present ones can stay. Events and gateways are resized even within their
  // own category.
  if (category == element.category && category != Category::Event && category != Category::Gateway)
    return std::nullopt;
  const ShapeSize size = defaultShapeSize(newType);
  const Point centre = element.bounds.center();
  // The centre stays put: with a centre at 200, 100 and a default size of 40 x 40, the top left
  // corner becomes 180, 80.
  return Bounds{centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

std::vector<ElementRecord*> setColor(DiagramModel& model, const std::vector<std::string>& elementIds,
                                     const ColorPatch& colors) {
  std::vector<ElementRecord*> changed;
  for (const std::string& id : elementIds) {
    ElementRecord* element = model.element(id);
    // Unknown ids are passed over, so the answer can be shorter than the request.
    if (!element) continue;
    mergeColors(element->colors, colors);
    changed.push_back(element);
  }
  // Saving writes the colours in the namespace other tools read them from.
  if (!changed.empty()) declareColorNamespace(model);
  return changed;
}

ElementRecord* linkEndEvent(DiagramModel& model, std::string_view elementId, const std::string& url) {
  ElementRecord* element = model.element(elementId);
  if (!element || element->type != "endEvent") return nullptr;
  element->linkUrl = url;
  element->attrs.set("varno:linkUrl", url);
  return element;
}

std::optional<DefaultFlowToggle> toggleDefaultFlow(DiagramModel& model, std::string_view flowId) {
  FlowRecord* flow = model.flow(flowId);
  if (!flow || flow->type != "sequenceFlow") return std::nullopt;
  ElementRecord* source = model.element(flow->sourceRef);
  if (!source) return std::nullopt;
  const Category c = source->category;
  if (c != Category::Activity && c != Category::Gateway && c != Category::Subprocess) return std::nullopt;

  const std::string* attr = source->attrs.find("default");
  // The default may be recorded in the field or only in the attribute, and either counts. A flow
  // named by the attribute alone is therefore switched off, not set again.
  const bool isDefault =
      (source->defaultFlowId && *source->defaultFlowId == flow->id) || (attr && *attr == flow->id);
  setDefaultFlow(*source, isDefault ? std::nullopt : std::optional<std::string>(flow->id));
  // The last value is the new state: true when the flow has just become the default.
  return DefaultFlowToggle{flow, source, !isDefault};
}

bool removeShape(DiagramModel& model, std::string_view elementId) {
  const ElementRecord* element = model.element(elementId);
  if (!element) return false;
  // The id, parent and process are copied because the record they come from is gone after
  // removeElement.
  const std::string id = element->id;
  const std::optional<std::string> parentSubprocess = element->parentSubprocessId;
  const std::optional<std::string> process =
      element->category == Category::Pool ? element->processRef : std::nullopt;
  // What goes, with where it stood: the nodes a removed lane held join the lane around them, and a
  // pool left empty gives back the process made for it.
  BoundsById gone{{id, element->bounds}};
  // Attached boundary events are recorded along with the shape, while their bounds can still be
  // read.
  for (const std::string& attached : attachedBoundaryEvents(model, id))
    gone.try_emplace(attached, model.element(attached)->bounds);
  // Both releases must run before removeElement, since they read the element's own parent and
  // child lists.
  releaseSubprocessChildren(model, id);
  releaseChildLanes(model, id);
  // A drilldown into the removed element moves to its parent subprocess if that exists, otherwise
  // it is cleared.
  if (model.drilldownParent == id) {
    const bool parentExists = parentSubprocess && *parentSubprocess != id && model.element(*parentSubprocess);
    model.drilldownParent = parentExists ? *parentSubprocess : std::string();
  }
  if (!removeElement(model, id)) return false;
  // This has to follow the removal: a made process is released only once no pool names it.
  if (process) releaseMadeProcess(model, *process);
  std::vector<std::string> ids;
  for (const auto& [goneId, bounds] : gone) ids.push_back(goneId);
  // Sorting gives settlePlacement a fixed order that does not depend on how the map iterates.
  std::sort(ids.begin(), ids.end());
  settlePlacement(model, ids, gone);
  return true;
}

bool removeConnection(DiagramModel& model, std::string_view flowId) { return removeFlow(model, flowId); }

}  // namespace varno
