/*
 * Turns one fixed table of event, task and gateway variants into descriptors for placing shapes
 * and into a laid-out menu popover. The rows shown and the lookup of a chosen row both read this
 * table, so a row's value can be resolved back to a descriptor through its kind and type. The open
 * kind comes from the editor, and an empty or unknown kind matches no entries, which is how a
 * closed flyout yields no model. The editor is read here but not changed.
 */
#include "editor/overlays/create_flyout.h"

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/overlay_placement.h"

namespace varno {

namespace {

// The fields are views into string literals, so an entry costs no allocation and the whole table
// can be constexpr. `definition` stays empty for variants without an event definition, such as the
// plain start and end events.
struct FlyoutEntry {
  std::string_view kind;
  std::string_view type;
  std::string_view name;
  std::string_view label;
  std::string_view icon;
  std::string_view definition = {};
};

// The order here is the order of the rows. It also decides lookups: within a kind, the first entry
// of a type is the one createFlyoutDescriptor answers, so swapping entries that share a type
// changes its result.
constexpr FlyoutEntry kFlyoutEntries[] = {
    {"event", "startEvent", "Start", "Start event", "startEvent"},
    {"event", "intermediateCatchEvent", "Message", "Message catch event", "event-message", "MessageEventDefinition"},
    {"event", "intermediateCatchEvent", "Timer", "Timer catch event", "event-timer", "TimerEventDefinition"},
    {"event", "intermediateCatchEvent", "Signal", "Signal catch event", "event-signal", "SignalEventDefinition"},
    {"event", "intermediateCatchEvent", "Link", "Link catch event", "event-link", "LinkEventDefinition"},
    {"event", "intermediateCatchEvent", "Condition", "Conditional catch event", "event-conditional",
     "ConditionalEventDefinition"},
    {"event", "intermediateThrowEvent", "Message", "Message throw event", "event-message", "MessageEventDefinition"},
    {"event", "intermediateThrowEvent", "Signal", "Signal throw event", "event-signal", "SignalEventDefinition"},
    {"event", "intermediateThrowEvent", "Link", "Link throw event", "event-link-throw", "LinkEventDefinition"},
    {"event", "endEvent", "Error", "Error end event", "event-error", "ErrorEventDefinition"},
    {"event", "endEvent", "Terminate", "Terminate end event", "event-terminate", "TerminateEventDefinition"},
    {"event", "endEvent", "End", "End event", "endEvent"},
    {"task", "task", "Task", "Task", "task"},
    {"task", "manualTask", "Manual task", "Manual task", "manualTask"},
    {"task", "userTask", "User task", "User task", "userTask"},
    {"task", "serviceTask", "Service task", "Service task", "serviceTask"},
    {"task", "scriptTask", "Script task", "Script task", "scriptTask"},
    {"task", "businessRuleTask", "Business rule", "Business rule task", "businessRuleTask"},
    {"task", "sendTask", "Send", "Send task", "sendTask"},
    {"task", "receiveTask", "Receive", "Receive task", "receiveTask"},
    {"task", "callActivity", "Call activity", "Call activity", "callActivity"},
    {"gateway", "exclusiveGateway", "Decision?", "Exclusive gateway", "exclusiveGateway"},
    {"gateway", "parallelGateway", "Parallel", "Parallel gateway", "parallelGateway"},
    {"gateway", "inclusiveGateway", "Inclusive", "Inclusive gateway", "inclusiveGateway"},
    {"gateway", "eventBasedGateway", "Event decision", "Event-based gateway", "eventBasedGateway"},
    {"gateway", "complexGateway", "Complex", "Complex gateway", "complexGateway"},
};

// Copies the views into owned strings. The action is built from the kind and not from the type: a
// "userTask" entry gets "create-task", the action of the palette button, while its menu row
// carries "create-userTask".
CreateToolDescriptor descriptorOf(const FlyoutEntry& entry) {
  CreateToolDescriptor descriptor;
  descriptor.type = std::string(entry.type);
  descriptor.name = std::string(entry.name);
  descriptor.label = std::string(entry.label);
  descriptor.icon = std::string(entry.icon);
  // The palette button the flyout belongs to.
  descriptor.action = "create-" + std::string(entry.kind);
  // Entries without a definition leave the list as the descriptor starts out, instead of adding an
  // empty name to it.
  if (!entry.definition.empty()) descriptor.eventDefinitions.emplace_back(std::string(entry.definition));
  return descriptor;
}

}  // namespace

// Scans the whole table, so a kind's entries need not stand together, and keeps table order.
std::vector<CreateToolDescriptor> createFlyoutEntries(std::string_view kind) {
  std::vector<CreateToolDescriptor> entries;
  for (const FlyoutEntry& entry : kFlyoutEntries)
    if (entry.kind == kind) entries.push_back(descriptorOf(entry));
  return entries;
}

// Any kind other than task and gateway gets the event title, even an unknown one;
// createFlyoutModel asks for the title after it has ruled out kinds without entries.
std::string createFlyoutTitle(std::string_view kind) {
  if (kind == "task") return "Choose task type";
  if (kind == "gateway") return "Choose gateway type";
  return "Choose event type";
}

// The kind narrows the search first: "create-userTask" is found within "task" but gives none
// within "gateway". The value must match in full, prefix included.
std::optional<CreateToolDescriptor> createFlyoutDescriptor(std::string_view kind, std::string_view value) {
  for (const FlyoutEntry& entry : kFlyoutEntries)
    if (entry.kind == kind && value == "create-" + std::string(entry.type)) return descriptorOf(entry);
  return std::nullopt;
}

std::optional<MenuPopoverModel> createFlyoutModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                                  const Bounds& buttonRect) {
  const std::string& kind = editor.createFlyout();
  const std::vector<CreateToolDescriptor> entries = createFlyoutEntries(kind);
  // No entries means that no flyout is open or that the kind has no table rows; either way there
  // is nothing to place.
  if (entries.empty()) return std::nullopt;
  MenuPopoverModel menu;
  menu.kind = std::string(kCreateFlyoutKind);
  menu.classes = "varno-bpmn-popover " + std::string(kCreateFlyoutClass);
  menu.accessibleName = "Create " + kind;
  menu.forId = kind;
  menu.title = createFlyoutTitle(kind);
  menu.rowClasses = std::string(kMenuRowClass) + " " + std::string(kCreateOptionClass);
  // descriptorOf sets the type of each entry, so the empty fallback is just a guard for the
  // optional.
  for (const CreateToolDescriptor& entry : entries)
    menu.rows.push_back({"create-" + entry.type.value_or(""), entry.label, entry.icon, {}});
  // The layout has to come before the placement, because placeOverlay needs the finished width and
  // height of the menu.
  layoutMenuPopover(menu, kFlyoutRowHeight, kFlyoutMaxHeight);
  const OverlayPosition at = placeOverlay(menu.rect.width, menu.rect.height, {0, 0, shellWidth, shellHeight},
                                          buttonRect, {.gap = kFlyoutGap});
  // Just the corner is filled in here; the size from the layout stays. The shell was passed with
  // its origin at 0, 0, so the corner is in shell pixels.
  menu.rect.x = at.left;
  menu.rect.y = at.top;
  return menu;
}

}  // namespace varno
