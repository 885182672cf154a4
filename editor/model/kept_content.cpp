/*
 * Keeps the XML that the model carries along without interpreting it consistent when ids disappear
 * or an element changes type. Attributes and fragments that refer to removed ids are cleaned in
 * passes over the whole model, repeated because a fragment that goes may take further ids with it.
 * A type change is filtered through two tables, one for attributes and one for child elements.
 * Dropped ids are reported back to the caller, which must clear the references to them.
 */
#include "editor/model/kept_content.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <optional>

#include "editor/model/removal.h"

namespace varno {

namespace {

std::string_view localPart(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool inBpmnNamespace(std::string_view name) { return name.starts_with("bpmn:"); }

// Attributes that name other elements by id.
bool isReferenceName(std::string_view name) {
  const std::string_view local = localPart(name);
  return local.ends_with("Ref") || local.ends_with("Refs");
}

// Fragment text usually carries indentation and line breaks around an id, which would defeat the
// set lookup.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value without the tokens that name removed ids; nothing when no token does.
std::optional<std::string> withoutRemoved(std::string_view value, const IdSet& removed) {
  // The value is treated as a list of ids separated by white space. Removing b from "a b c" gives
  // "a c"; removing the sole id gives an empty string, which differs from the "nothing" that means
  // unchanged.
  std::string kept;
  bool changed = false;
  std::size_t at = 0;
  while (at < value.size()) {
    const std::size_t start = value.find_first_not_of(" \t\n\r", at);
    if (start == std::string_view::npos) break;
    std::size_t end = value.find_first_of(" \t\n\r", start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view token = value.substr(start, end - start);
    if (removed.count(token)) {
      changed = true;
    } else {
      if (!kept.empty()) kept += ' ';
      kept += token;
    }
    at = end;
  }
  if (!changed) return std::nullopt;
  return kept;
}

// Removes reference attributes (or their tokens) that name removed ids; answers whether any did.
bool dropReferenceAttributes(AttributeMap& attrs, const IdSet& removed, bool includeDataObjectRef) {
  // Changes are collected first and applied afterwards, because setting or erasing attributes
  // would disturb the loop over them.
  std::vector<std::pair<std::string, std::string>> updates;
  for (const auto& [name, value] : attrs) {
    // The ends of flows, pools' processes and lane nesting are the records' own business.
    if (name == "sourceRef" || name == "targetRef" || name == "processRef" || name == "varno:parentLaneRef")
      continue;
    // dataObjectRef is cleaned just where the caller asks, which dropOnce does for
    // dataObjectReference elements.
    if (!isReferenceName(name) || (name == "dataObjectRef" && !includeDataObjectRef)) continue;
    if (auto kept = withoutRemoved(value, removed)) updates.emplace_back(name, std::move(*kept));
  }
  for (auto& [name, value] : updates) {
    // A reference left without ids is removed altogether rather than kept as an empty attribute.
    if (value.empty()) {
      attrs.erase(name);
    } else {
      attrs.set(name, std::move(value));
    }
  }
  return !updates.empty();
}

// Cleans fragments of references to removed ids; ids defined inside fragments that go are added
// to `gone`.
void dropFromFragments(XmlFragments& fragments, const IdSet& removed, std::vector<std::string>& gone) {
  for (auto it = fragments.begin(); it != fragments.end();) {
    XmlFragment& fragment = *it;
    const std::string* id = fragment.attrs.find("id");
    const bool removedItself = id && removed.count(*id);
    // A childless reference element such as "bpmn:messageRef" goes when its whole trimmed text is
    // one removed id. Its text is not split into tokens as attribute values are.
    const bool danglingReference = fragment.children.empty() && isReferenceName(fragment.name) &&
                                   removed.count(trimmed(fragment.text)) > 0;
    if (removedItself || danglingReference) {
      // An id that is already in `removed` is not reported again; the ids below the fragment are,
      // since they vanish with it.
      if (!removedItself && id) gone.push_back(*id);
      collectFragmentIds(fragment.children, gone);
      // What the removed element was followed by stays where it stood.
      std::string tail = std::move(fragment.tail);
      // The tail is moved out beforehand because erase destroys the fragment, and `fragment` and
      // `id` must not be used after it.
      it = fragments.erase(it);
      if (!tail.empty() && it != fragments.begin()) std::prev(it)->tail += tail;
      continue;
    }
    // Reached just by fragments that stay: their own attributes are cleaned, then their children
    // by the same rules.
    dropReferenceAttributes(fragment.attrs, removed, false);
    dropFromFragments(fragment.children, removed, gone);
    ++it;
  }
}

// One pass over everything kept; answers the ids that went with removed fragments.
std::vector<std::string> dropOnce(DiagramModel& model, const IdSet& removed) {
  std::vector<std::string> gone;
  for (ElementRecord& e : model.elements) {
    dropReferenceAttributes(e.attrs, removed, e.type == "dataObjectReference");
    for (EventDefinitionRecord& definition : e.eventDefinitions) {
      dropReferenceAttributes(definition.attrs, removed, false);
      dropFromFragments(definition.content, removed, gone);
    }
    dropFromFragments(e.extraContent, removed, gone);
  }
  for (FlowRecord& f : model.flows) {
    dropReferenceAttributes(f.attrs, removed, false);
    // ownerEndRef is a field of the flow record, so the attribute cleaning does not reach it.
    if (!f.ownerEndRef.empty() && removed.count(f.ownerEndRef)) f.ownerEndRef.clear();
    dropFromFragments(f.extraContent, removed, gone);
  }
  dropFromFragments(model.rootContent, removed, gone);
  return gone;
}

// Kinds of applicability of a kept attribute or child element.
bool oneOf(std::string_view type, std::initializer_list<std::string_view> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool isSubprocessKind(std::string_view type) { return oneOf(type, {"subProcess", "transaction", "adHocSubProcess"}); }

bool isActivityKind(const ElementRecord& e) {
  return e.category == Category::Activity || e.category == Category::Subprocess || isSubprocessKind(e.type);
}

// Whether a BPMN attribute read on the element still applies to its (new) type; attributes the
// table does not know always do.
bool attributeApplies(std::string_view name, const ElementRecord& e) {
  // Each name in the table is settled by the first test that matches it. Changing a sendTask to a
  // userTask keeps "implementation" but loses "operationRef" and "messageRef".
  const std::string_view type = e.type;
  if (name == "attachedToRef" || name == "cancelActivity") return type == "boundaryEvent";
  if (name == "isInterrupting") return type == "startEvent";
  if (name == "parallelMultiple") return oneOf(type, {"startEvent", "intermediateCatchEvent", "boundaryEvent"});
  if (name == "triggeredByEvent") return isSubprocessKind(type);
  if (name == "method") return type == "transaction";
  if (name == "ordering" || name == "cancelRemainingInstances") return type == "adHocSubProcess";
  if (name == "calledElement") return type == "callActivity";
  if (name == "implementation")
    return oneOf(type, {"serviceTask", "sendTask", "receiveTask", "userTask", "businessRuleTask"});
  if (name == "operationRef") return oneOf(type, {"serviceTask", "sendTask", "receiveTask"});
  if (name == "messageRef") return oneOf(type, {"sendTask", "receiveTask"});
  if (name == "instantiate") return oneOf(type, {"receiveTask", "eventBasedGateway"});
  if (name == "scriptFormat") return type == "scriptTask";
  if (name == "isForCompensation" || name == "startQuantity" || name == "completionQuantity")
    return isActivityKind(e);
  if (name == "gatewayDirection") return e.category == Category::Gateway;
  if (name == "eventGatewayType") return type == "eventBasedGateway";
  return true;
}

// Whether a kept child element (in the BPMN namespace) still applies to the element's new type.
bool childApplies(std::string_view local, const ElementRecord& e, bool sameCategory) {
  if (oneOf(local, {"documentation", "extensionElements", "auditing", "monitoring", "categoryValueRef"}))
    return true;
  // These four belong to a single type, so they are settled before the same-category shortcut. A
  // scriptTask turned into a userTask loses its "script" although both are activities.
  if (local == "script") return e.type == "scriptTask";
  if (local == "rendering") return e.type == "userTask";
  if (local == "activationCondition") return e.type == "complexGateway";
  if (local == "completionCondition") return e.type == "adHocSubProcess";
  // Within one category the other children stay. Across categories just the lists below survive: a
  // task turned into an event keeps "property" but loses "standardLoopCharacteristics".
  if (sameCategory) return true;
  if (isActivityKind(e))
    return oneOf(local, {"ioSpecification", "property", "dataInputAssociation", "dataOutputAssociation",
                         "resourceRole", "performer", "humanPerformer", "potentialOwner",
                         "standardLoopCharacteristics", "multiInstanceLoopCharacteristics"});
  if (e.category == Category::Event)
    return oneOf(local, {"property", "dataInput", "dataOutput", "inputSet", "outputSet", "dataInputAssociation",
                         "dataOutputAssociation", "eventDefinitionRef"});
  return false;
}

}  // namespace

// Appends the non-empty ids of the fragments and everything nested in them. It walks with its own
// stack, so deep nesting costs no call depth, but the ids do not come out in document order.
void collectFragmentIds(const XmlFragments& fragments, std::vector<std::string>& ids) {
  std::vector<const XmlFragment*> pending;
  for (const XmlFragment& f : fragments) pending.push_back(&f);
  while (!pending.empty()) {
    const XmlFragment* f = pending.back();
    pending.pop_back();
    if (const std::string* id = f->attrs.find("id"); id && !id->empty()) ids.push_back(*id);
    for (const XmlFragment& child : f->children) pending.push_back(&child);
  }
}

// Takes the set by value because the loop uses it as its work list. References to the given ids
// are cleaned first, then references to ids that went with the fragments dropped in that pass,
// until a pass drops no new ids. It ends because new ids come just from fragments that have been
// erased.
void dropKeptReferences(DiagramModel& model, IdSet removed) {
  std::vector<std::string> standIns;  // records whose XML went with removed content
  const auto noteStandIn = [&](const std::string& id) {
    const ElementRecord* e = model.element(id);
    if (e && e->definedInContent) standIns.push_back(id);
  };
  // The ids given by the caller may themselves name records defined in kept content, so they are
  // noted before the set is consumed.
  for (const std::string& id : removed) noteStandIn(id);
  while (!removed.empty()) {
    std::vector<std::string> gone = dropOnce(model, removed);
    removed.clear();
    for (std::string& id : gone) {
      // Must run before the id is moved into the set on the next line.
      noteStandIn(id);
      // An id that still names an element or flow is not treated as gone, so references to that
      // record survive the next pass.
      if (!model.element(id) && !model.flow(id)) removed.insert(std::move(id));
    }
  }
  // Left until the passes are over, when no loop over the model's elements is running.
  for (const std::string& id : standIns) removeElement(model, id);
}

// The element must already have its new type and category, and `oldType` must not be a view of
// element.type, or the two would compare equal and nothing would be dropped.
std::vector<std::string> keepWhatApplies(ElementRecord& element, std::string_view oldType) {
  std::vector<std::string> dropped;
  if (oldType == element.type) return dropped;
  const bool sameCategory = categoryOf(oldType) == element.category;
  std::vector<std::string> names;
  // Prefixed attributes are kept whatever the type. Names are gathered before erasing so that the
  // map is not changed while it is walked.
  for (const auto& [name, value] : element.attrs)
    if (name.find(':') == std::string::npos && !attributeApplies(name, element)) names.push_back(name);
  for (const std::string& name : names) element.attrs.erase(name);
  auto& content = element.extraContent;
  for (auto it = content.begin(); it != content.end();) {
    // Children from other namespaces stay too. The test goes by the literal "bpmn:" prefix of the
    // kept name.
    if (!inBpmnNamespace(it->name) || childApplies(localPart(it->name), element, sameCategory)) {
      ++it;
      continue;
    }
    // Wrapped in a list so that the child's own id is collected along with those nested in it.
    const XmlFragments one{*it};
    collectFragmentIds(one, dropped);
    it = content.erase(it);
  }
  return dropped;
}

void carryDefinitionContent(const std::vector<EventDefinitionRecord>& previous,
                            std::vector<EventDefinitionRecord>& updated) {
  // Pairs definitions by type in order, using each previous one at most once. With two previous
  // timers, the first updated timer takes the content of the first and the second that of the
  // second; a new message definition gets nothing.
  std::vector<bool> used(previous.size(), false);
  for (EventDefinitionRecord& definition : updated) {
    for (std::size_t i = 0; i < previous.size(); ++i) {
      if (used[i] || previous[i].type != definition.type) continue;
      used[i] = true;
      // Content the updated definition already has wins, yet the previous one still counts as
      // used, so the next definition of that type moves on to the following match.
      if (definition.content.empty()) definition.content = previous[i].content;
      break;
    }
  }
}

}  // namespace varno
