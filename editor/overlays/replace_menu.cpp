/*
 * Works out which types an element may change to, keeps the open menu as state in the editor and
 * carries out the chosen change. Offering a type and applying it both go through canReplaceWith,
 * so they follow the same rule. Opening stores just the type names; replaceMenuModel later turns
 * them back into labelled rows and places the menu. The element and the view are checked again at
 * each stage, since either may have changed while the menu was open.
 */
#include "editor/overlays/replace_menu.h"

#include <algorithm>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/model/categories.h"
#include "editor/overlays/context_pad.h"
#include "editor/overlays/overlay_placement.h"

namespace varno {

namespace {

// The views point at string literals, which live as long as the program, so entries can be passed
// around without copying text.
struct OptionEntry {
  std::string_view type;
  std::string_view label;
};

// The order matters beyond display: replaceSelectedElement takes the first type the rules accept.
// For a "task" its own entry is skipped, so "manualTask" is tried next.
constexpr OptionEntry kActivityOptions[] = {
    {"task", "Task"},
    {"manualTask", "Manual task"},
    {"userTask", "Agent/User task"},
    {"serviceTask", "Service/auto task"},
    {"scriptTask", "Script task"},
    {"businessRuleTask", "Business rule task"},
    {"sendTask", "Send task"},
    {"receiveTask", "Receive task"},
    {"callActivity", "Call activity"},
    {"subProcess", "Sub-process"},
    {"exclusiveGateway", "Exclusive gateway"},
    {"parallelGateway", "Parallel gateway"},
    {"inclusiveGateway", "Inclusive gateway"},
    {"eventBasedGateway", "Event-based gateway"},
    {"intermediateThrowEvent", "Intermediate event"},
    {"endEvent", "End event"},
};

constexpr OptionEntry kGatewayOptions[] = {
    {"exclusiveGateway", "Exclusive gateway"}, {"parallelGateway", "Parallel gateway"},
    {"inclusiveGateway", "Inclusive gateway"}, {"complexGateway", "Complex gateway"},
    {"eventBasedGateway", "Event-based gateway"},
};

constexpr OptionEntry kEventOptions[] = {
    {"startEvent", "Start event"},
    {"intermediateCatchEvent", "Intermediate catch"},
    {"intermediateThrowEvent", "Intermediate throw"},
    {"endEvent", "End event"},
};

constexpr OptionEntry kDataOptions[] = {
    {"dataObjectReference", "Data object"},
    {"dataStoreReference", "Data store"},
};

constexpr OptionEntry kAnnotationOptions[] = {
    {"textAnnotation", "Text annotation"},
};

// A half-open range. Both pointers are null for a category without a list, so loops over it run
// zero times.
struct OptionList {
  const OptionEntry* begin = nullptr;
  const OptionEntry* end = nullptr;
};

// Deduces the array's length, so tables of different sizes share one return type.
template <std::size_t N>
OptionList listOf(const OptionEntry (&entries)[N]) {
  return {std::begin(entries), std::end(entries)};
}

// The list the category's elements choose from.
OptionList optionsFor(Category category) {
  switch (category) {
    case Category::Activity:
    case Category::Subprocess:
      return listOf(kActivityOptions);
    case Category::Gateway:
      return listOf(kGatewayOptions);
    case Category::Event:
      return listOf(kEventOptions);
    case Category::Document:
    case Category::Database:
      return listOf(kDataOptions);
    case Category::Annotation:
      return listOf(kAnnotationOptions);
    // An empty list leads to no options, so openReplaceMenu opens nothing for these categories.
    default:
      return {};
  }
}

// The label of a type in any list (a type has the same label in every list it is in).
std::string optionLabel(std::string_view type) {
  // Subprocess and Database are left out because they share the lists of Activity and Document. A
  // category given a list of its own must be added here, or its rows show the bare type name.
  for (Category category : {Category::Activity, Category::Gateway, Category::Event, Category::Document,
                            Category::Annotation}) {
    const OptionList list = optionsFor(category);
    for (const OptionEntry* entry = list.begin; entry != list.end; ++entry)
      if (entry->type == type) return std::string(entry->label);
  }
  // A type found in no list is shown by its own name rather than as a blank row.
  return std::string(type);
}

// One side above zero is enough: 0 by 10 counts as having bounds, 0 by 0 does not.
bool hasBounds(const ElementRecord& element) { return element.bounds.width > 0 || element.bounds.height > 0; }

}  // namespace

std::vector<ReplaceOption> replaceOptionsForElement(const BpmnEditor& editor, std::string_view elementId) {
  std::vector<ReplaceOption> options;
  const DiagramModel* model = editor.model();
  const ElementRecord* element = model ? model->element(elementId) : nullptr;
  if (!element || !hasBounds(*element)) return options;
  const OptionList list = optionsFor(element->category);
  for (const OptionEntry* entry = list.begin; entry != list.end; ++entry)
    if (canReplaceWith(editor, elementId, entry->type))
      options.push_back({std::string(entry->type), std::string(entry->label)});
  return options;
}

bool canReplaceWith(const BpmnEditor& editor, std::string_view elementId, std::string_view type) {
  const DiagramModel* model = editor.model();
  const ElementRecord* element = model ? model->element(elementId) : nullptr;
  // Refusing the element's present type is also what keeps it out of the menu.
  if (!element || type.empty() || element->type == type) return false;
  // Asks the model's rules about the change without making it, so this can be called for each row
  // of a list.
  return validateChange(*model, elementId, changeRequestOf(ObjectChange(std::string(type)))).valid;
}

std::optional<std::vector<ReplaceOption>> openReplaceMenu(BpmnEditor& editor, std::string_view elementId) {
  if (!editor.isInView(elementId)) return std::nullopt;
  std::vector<ReplaceOption> options = replaceOptionsForElement(editor, elementId);
  if (options.empty()) return std::nullopt;
  ReplaceMenuState state{std::string(elementId), {}};
  // Labels are not stored; replaceMenuModel looks them up again by type.
  for (const ReplaceOption& option : options) state.options.push_back(option.type);
  // Must come before the redraw, so that listeners reading the state during it find the menu open.
  editor.setReplaceMenuState(std::move(state));
  // Redrawing tells the editor's listeners, whose refresh shows the menu instead of the pad.
  editor.rerender("replace.menu.open",
                  {{"element", static_cast<const ElementRecord*>(editor.model()->element(elementId))},
                   {"options", options}});
  return options;
}

void closeReplaceMenu(BpmnEditor& editor) {
  // With no menu open there is nothing to redraw, so repeated calls cost nothing.
  if (!editor.replaceMenuState()) return;
  editor.setReplaceMenuState(std::nullopt);
  editor.draw();  // tells the listeners: the pad comes back
}

ElementRecord* applyReplaceType(BpmnEditor& editor, std::string_view elementId, std::string_view type) {
  // A refusal returns before anything is touched, so an open menu stays open. Passing also proves
  // that the model and the element exist, which the next line relies on.
  if (!editor.isInView(elementId) || !canReplaceWith(editor, elementId, type)) return nullptr;
  const ElementRecord* element = editor.model()->element(elementId);
  ObjectChange change(std::string{type});
  // Worked out while the element still has its old type. Without a result the change carries no
  // bounds.
  if (const std::optional<Bounds> bounds = replacementBounds(*element, type)) change.properties.bounds = *bounds;
  // Quietly: the change below redraws.
  editor.setReplaceMenuState(std::nullopt);
  ElementRecord* changed = editor.modeling().changeObject(elementId, change);
  // Fired last, so listeners find the menu state cleared and the change call finished.
  editor.eventBus().fire("replace.type.changed",
                         {{"element", static_cast<const ElementRecord*>(changed)}, {"type", std::string(type)}});
  return changed;
}

ElementRecord* replaceSelectedElement(BpmnEditor& editor, std::string_view elementId) {
  const std::vector<ReplaceOption> options = replaceOptionsForElement(editor, elementId);
  if (options.empty()) return nullptr;
  return applyReplaceType(editor, elementId, options.front().type);
}

// Stacks the title and the rows from the top down with a running y. Three rows of 36 take 22 + 2 +
// 3 * 36 + 2 * 2 = 136 px, plus border and padding at both ends.
void layoutMenuPopover(MenuPopoverModel& menu, double rowHeight, double maxHeight) {
  const double inner = kOverlayBorder + kMenuPadding;
  const double contentWidth = kMenuWidth - 2 * inner;
  menu.titleRect = {inner, inner, contentWidth, kMenuTitleHeight};
  double y = menu.titleRect.bottom() + kMenuRowGap;
  for (std::size_t i = 0; i < menu.rows.size(); ++i) {
    // The gap before the first row was already added below the title, and none follows the last
    // row.
    if (i > 0) y += kMenuRowGap;
    menu.rows[i].rect = {inner, y, contentWidth, rowHeight};
    y += rowHeight;
  }
  // The full height is kept apart from the visible one, so that the menu can tell whether it
  // scrolls.
  menu.contentHeight = y + inner;
  menu.rect.width = kMenuWidth;
  // A shell lower than the room kept free gives a negative limit, such as 15 - 20 = -5, which
  // becomes 0 here.
  menu.rect.height = std::min(menu.contentHeight, std::max(0.0, maxHeight));
}

std::optional<MenuPopoverModel> replaceMenuModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                                 const std::vector<Bounds>& avoid) {
  const std::optional<ReplaceMenuState>& state = editor.replaceMenuState();
  const DiagramModel* model = editor.model();
  if (!state || !model || !model->element(state->id) || !editor.isInView(state->id)) return std::nullopt;
  // Also empty when the element offers no box to place the menu beside.
  const std::optional<Bounds> anchor = overlayAnchorFor(editor, {OverlayTarget::Kind::Element, state->id, {}});
  if (!anchor) return std::nullopt;

  MenuPopoverModel menu;
  menu.kind = std::string(kReplaceMenuKind);
  menu.classes = "varno-bpmn-popover varno-bpmn-replace-menu";
  menu.accessibleName = std::string(kReplaceMenuName);
  menu.forId = state->id;
  menu.title = std::string(kReplaceMenuTitle);
  for (const std::string& type : state->options) menu.rows.push_back({type, optionLabel(type), type, {}});
  // Rows come first and placement last, because placeOverlay needs the final height to centre the
  // menu. A shell 400 high limits it to 380 and one of 600 to 420; fifteen rows need 592 px before
  // border and padding, so they scroll.
  layoutMenuPopover(menu, kMenuRowHeight,
                    std::min(kReplaceMenuMaxHeight, shellHeight - kReplaceMenuBottomRoom));
  const OverlayPosition at = placeOverlay(menu.rect.width, menu.rect.height, {0, 0, shellWidth, shellHeight},
                                          *anchor, {.avoid = avoid, .gap = kContextPadGap});
  menu.rect.x = at.left;
  menu.rect.y = at.top;
  return menu;
}

}  // namespace varno
