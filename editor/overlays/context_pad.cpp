/*
 * Works out which actions suit the current selection, lays them out as a floating pad with colour
 * swatches, and runs the one that is clicked. A target is derived from the selection first; its
 * actions, their groups, its anchor rectangle and finally the placed pad all follow from it.
 * Running an action derives the target and its actions again from the editor, so a button from an
 * older pad cannot run something the present selection does not offer. Edits go through the editor
 * or its modeling object, and the outcome is announced on the event bus.
 */
#include "editor/overlays/context_pad.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/geometry/flow_labels.h"
#include "editor/model/categories.h"
#include "editor/overlays/overlay_placement.h"
#include "editor/overlays/replace_menu.h"
#include "editor/scene/scene.h"
#include "editor/scene/scene_hit_geometry.h"
#include "editor/scene/scene_transform.h"

namespace varno {

namespace {

struct ActionEntry {
  std::string_view action;
  std::string_view label;
  std::string_view icon;  // empty: the action's own name
};

// Looked up by name, so the order here has no effect on the pad; groupOrders sets that. An action
// without an entry shows its own name as label and icon.
constexpr ActionEntry kActionEntries[] = {
    {"connect", "Connect", ""},
    {"create-space", "Create space", ""},
    {"remove-space", "Remove space", ""},
    {"append-task", "Append task", ""},
    {"append-gateway", "Append exclusive gateway", ""},
    {"append-intermediate", "Append intermediate event", ""},
    {"append-end", "Append end event", ""},
    {"append-note", "Append note", ""},
    {"link-end", "Link end event", "link"},
    {"unlink-end", "Remove end-event link", "unlink"},
    {"insert-task", "Insert task", ""},
    {"insert-gateway", "Insert gateway", ""},
    {"insert-event", "Insert intermediate event", ""},
    {"rename", "Rename", ""},
    {"replace", "Change type", ""},
    {"add-lane-above", "Add lane above", ""},
    {"add-lane-below", "Add lane below", ""},
    {"split-lane-2", "Split into two lanes", ""},
    {"split-lane-3", "Split into three lanes", ""},
    {"append-pool", "Append pool", ""},
    {"open-subprocess", "Open subprocess", "drilldown"},
    {"set-default-flow", "Set default flow", ""},
    {"unset-default-flow", "Unset default flow", ""},
    {"delete", "Delete", ""},
};

// The pad's groups, each in its own order.
const std::vector<std::vector<std::string_view>>& groupOrders() {
  // An action must be listed here to appear on the pad, since contextPadGroups drops whatever no
  // group names. The lists are built once, on the first call.
  static const std::vector<std::vector<std::string_view>> orders = {
      {"connect", "create-space", "remove-space", "append-task", "append-gateway", "append-intermediate",
       "append-end", "append-note", "link-end", "unlink-end"},
      {"insert-task", "insert-gateway", "insert-event", "rename", "replace", "add-lane-above", "add-lane-below",
       "split-lane-2", "split-lane-3", "append-pool", "open-subprocess", "set-default-flow",
       "unset-default-flow"},
      {"delete"},
  };
  return orders;
}

// The position is the colour's number less one: colorPanelModel numbers the buttons 1 to 6 and
// applySelectionColor takes that number back. Reordering the rows changes what a number means.
constexpr std::array<ColorSwatch, 6> kSwatches = {{
    {"#ffffff", "#2f3a46", "#111827"},
    {"#e7f7f2", "#0f8f6f", "#102033"},
    {"#eff6ff", "#2563eb", "#111827"},
    {"#fff7ed", "#ea580c", "#111827"},
    {"#fef2f2", "#be123c", "#111827"},
    {"#f8fafc", "#64748b", "#111827"},
}};

const ActionEntry* actionEntry(std::string_view action) {
  for (const ActionEntry& entry : kActionEntries)
    if (entry.action == action) return &entry;
  return nullptr;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// "delete" has to stay last, because the subprocess case inserts its extra action just before the
// final entry.
const std::vector<std::string> kActivityActions = {
    "connect",    "create-space", "remove-space", "append-task", "append-gateway", "append-intermediate",
    "append-end", "replace",      "append-note",  "delete"};

// Decides what the pad offers and also what handleContextAction agrees to run for an element. The
// order of the returned names does not matter for display, as contextPadGroups sorts them into its
// own order.
std::vector<std::string> elementActions(const ElementRecord& element) {
  switch (element.category) {
    case Category::Container:
      return {};
    case Category::Pool:
      return {"rename", "create-space", "remove-space", "add-lane-below", "append-pool", "delete"};
    case Category::Lane:
      return {"rename",         "create-space", "remove-space", "add-lane-above",
              "add-lane-below", "split-lane-2", "split-lane-3", "delete"};
    case Category::Annotation:
      return {"connect", "delete"};
    case Category::Document:
    case Category::Database:
      return {"connect", "replace", "append-note", "delete"};
    case Category::Event:
      // End events get no connect or append actions. The link state picks exactly one of the two
      // link actions: a link that is absent or empty counts as not linked and offers "link-end".
      if (element.type == "endEvent") {
        const bool linked = element.linkUrl && !element.linkUrl->empty();
        return {linked ? "unlink-end" : "link-end", "replace", "append-note", "delete"};
      }
      return {"connect",    "append-task", "append-gateway", "append-intermediate",
              "append-end", "replace",     "append-note",    "delete"};
    case Category::Activity:
    case Category::Gateway:
      return kActivityActions;
    case Category::Subprocess: {
      std::vector<std::string> actions = kActivityActions;
      // Inserts before the last entry, so the list ends in "open-subprocess", "delete".
      actions.insert(actions.end() - 1, "open-subprocess");
      return actions;
    }
    default:
      return {"delete"};
  }
}

// The box of everything a drawn node paints, in the coordinates `toParent` maps into.
void collectDrawnBox(const SceneNode& node, const Affine& toParent, const HitPaint& inherited,
                     std::optional<Bounds>& box) {
  const HitTagKind kind = hitTagKind(node.tag);
  // A skipped tag drops its whole subtree, not just the node itself.
  if (kind == HitTagKind::Skipped) return;
  Affine map = toParent;
  for (const SceneAttribute& a : node.attributes) {
    // Both attributes of interest hold text, so numeric ones are passed over.
    if (a.number) continue;
    if (a.name == "display" && a.text == "none") return;
    // Multiplying on the right applies the node's own transform first and the parents' after it.
    // Text that does not parse leaves the map as it was.
    if (a.name == "transform")
      if (auto parsed = parseTransform(a.text)) map = map * *parsed;
  }
  // The viewport mapping lies inside the node's transform, so it has to be multiplied in after the
  // attribute loop.
  if (node.tag == "svg") map = map * nestedViewport(node);
  const HitPaint paint = inherited.under(node.paint);
  if (kind == HitTagKind::Shape) {
    if (const std::optional<Bounds> local = localHitBounds(node, paint)) {
      // All four corners are mapped, because a rotation can make any of them the outermost. A 100
      // by 50 shape turned by 90 degrees yields a box 50 wide and 100 high.
      const Point corners[] = {map.apply({local->x, local->y}), map.apply({local->right(), local->y}),
                               map.apply({local->x, local->bottom()}), map.apply({local->right(), local->bottom()})};
      for (Point c : corners) {
        // The first corner starts a box of zero size and the later ones stretch it. Starting from
        // an empty optional instead of a box at the origin keeps (0, 0) from being counted as
        // drawn.
        if (!box) {
          box = Bounds{c.x, c.y, 0, 0};
          continue;
        }
        // The four edges are read before the box is replaced, since right() and bottom() depend on
        // its old position and size.
        const double left = std::min(box->x, c.x);
        const double top = std::min(box->y, c.y);
        const double right = std::max(box->right(), c.x);
        const double bottom = std::max(box->bottom(), c.y);
        box = Bounds{left, top, right - left, bottom - top};
      }
    }
  }
  // Children get this node's map and paint but share one box, so the result covers the whole
  // subtree.
  for (const SceneNode& child : node.children) collectDrawnBox(child, map, paint, box);
}

// Finds the node drawn for the id below `node` and answers the box it paints in diagram units.
bool drawnBoxOf(const SceneNode& node, std::string_view id, const Affine& toParent, std::optional<Bounds>& box) {
  // Hands over the parent's map without this node's transform, because collectDrawnBox applies
  // that itself; adding it here would count it twice. The answer is true even if nothing was
  // painted, which ends the search and leaves the box empty.
  if (node.elementId() == id) {
    collectDrawnBox(node, toParent, HitPaint{}, box);
    return true;
  }
  Affine map = toParent;
  if (const std::optional<std::string> transform = node.attribute("transform"))
    if (auto parsed = parseTransform(*transform)) map = map * *parsed;
  // Searches depth first and stops at the first node that carries the id.
  for (const SceneNode& child : node.children)
    if (drawnBoxOf(child, id, map, box)) return true;
  return false;
}

// Leaves the disabled flag at its default: actions that do not apply are left off the pad and not
// greyed out.
IconButtonModel actionButton(std::string_view action, Bounds rect) {
  IconButtonModel button;
  button.action = std::string(action);
  button.label = contextActionLabel(action);
  button.icon = contextActionIcon(action);
  button.classes = std::string(kIconButtonClass) + " " + std::string(kContextButtonClassPrefix) + button.action;
  button.rect = rect;
  return button;
}

// Fires "contextPad.action" for an element or flow target.
void firePadAction(BpmnEditor& editor, std::string_view action, std::string_view member, const OverlayTarget& target,
                   std::any result) {
  EventPayload payload;
  payload.set("action", std::string(action));
  if (member == "flow") {
    payload.set("flow", static_cast<const FlowRecord*>(editor.model() ? editor.model()->flow(target.id) : nullptr));
  } else {
    payload.set("element",
                static_cast<const ElementRecord*>(editor.model() ? editor.model()->element(target.id) : nullptr));
  }
  payload.set("id", target.id);
  payload.set("result", std::move(result));
  editor.eventBus().fire("contextPad.action", payload);
}

ShapeDescriptor insertDescriptor(std::string_view type, std::string_view name) {
  ShapeDescriptor descriptor;
  descriptor.type = std::string(type);
  descriptor.name = std::string(name);
  return descriptor;
}

// Anything that reaches the end fires the event and reports success, whatever the modeling call
// returned; that return value is passed on only in the event's "result". An action not named here
// changes nothing and fires nothing.
ContextActionResult runFlowAction(BpmnEditor& editor, const OverlayTarget& target, std::string_view action) {
  Modeling& modeling = editor.modeling();
  std::any result;
  if (action == "insert-task") {
    result = modeling.insertShapeOnConnection(target.id, insertDescriptor("task", "Inserted Task"));
  } else if (action == "insert-gateway") {
    result = modeling.insertShapeOnConnection(target.id, insertDescriptor("exclusiveGateway", "Decision?"));
  } else if (action == "insert-event") {
    result = modeling.insertShapeOnConnection(target.id, insertDescriptor("intermediateThrowEvent", "Event"));
  } else if (action == "set-default-flow" || action == "unset-default-flow") {
    // Both names lead to the same toggle, so the direction comes from the model's present state
    // and not from the action name.
    result = modeling.toggleDefaultFlow(target.id);
  } else if (action == "delete") {
    result = modeling.removeConnection(target.id);
  } else {
    return {};
  }
  firePadAction(editor, action, "flow", target, std::move(result));
  return {.performed = true};
}

// Runs one action and fires one event for it, even when the replace menu had no options to show.
// The returned outcome also tells the caller which element's rename or link editor was asked for.
ContextActionResult runElementAction(BpmnEditor& editor, const OverlayTarget& target, std::string_view action) {
  Modeling& modeling = editor.modeling();
  // Refers to the target held by the caller and not to the model's record, so it stays readable
  // after the shape is removed.
  const std::string& id = target.id;
  ContextActionResult outcome{.performed = true};
  std::any result;
  if (action == "rename") {
    result = editor.openRenameEditor(id);
    outcome.openRename = id;
  } else if (const std::optional<CreateToolDescriptor> append = BpmnEditor::appendDescriptor(action)) {
    result = modeling.appendShape(id, *append);
  } else if (action == "replace") {
    std::optional<std::vector<ReplaceOption>> options = openReplaceMenu(editor, id);
    outcome.performed = options.has_value();  // nothing opens without options
    result = std::move(options);
  } else if (action == "create-space") {
    result = modeling.createSpace(id);
  } else if (action == "remove-space") {
    result = modeling.removeSpace(id);
  } else if (action == "add-lane-above" || action == "add-lane-below") {
    // The cast fixes the type kept in std::any, which gives a value back only under the exact type
    // it was stored with. Listeners therefore ask for a pointer to const ElementRecord, here and
    // in the other branches that cast.
    result = static_cast<const ElementRecord*>(modeling.addLane(id, {}, action == "add-lane-above" ? "above" : "below"));
  } else if (action == "append-pool") {
    result = static_cast<const ElementRecord*>(modeling.appendPool(id));
  } else if (action == "split-lane-2" || action == "split-lane-3") {
    // One of only two action names can get here, so whatever is not "split-lane-2" means three
    // lanes.
    result = modeling.splitLane(id, action == "split-lane-2" ? 2.0 : 3.0);
  } else if (action == "open-subprocess") {
    result = editor.drillDownSubprocess(id);
  } else if (action == "link-end") {
    result = editor.openLinkEditor(id);
    outcome.openLink = id;
  } else if (action == "unlink-end") {
    result = static_cast<const ElementRecord*>(modeling.linkEndEvent(id, ""));
  } else if (action == "delete") {
    result = modeling.removeShape(id);
  } else {
    return {};
  }
  firePadAction(editor, action, "element", target, std::move(result));
  return outcome;
}

}  // namespace

// Moves a client rectangle so that it is measured from the canvas's top-left corner; the size is
// unchanged. With the canvas at (200, 80), a client position of (260, 120) becomes (60, 40).
Bounds shellRectForDiagramBounds(const BpmnEditor& editor, const Bounds& bounds) {
  Bounds rect = editor.clientRectForSvgBounds(bounds);
  rect.x -= editor.canvasRect().x;
  rect.y -= editor.canvasRect().y;
  return rect;
}

// A multi-selection wins over the single selected id. After that flows are tried before elements,
// and a container or an id that matches neither gives no target, hence no pad.
std::optional<OverlayTarget> overlayTargetOf(const BpmnEditor& editor) {
  const DiagramModel* model = editor.model();
  if (!model) return std::nullopt;
  if (const std::optional<MultiSelectionContext> multi = editor.multiSelectionContext())
    return OverlayTarget{OverlayTarget::Kind::Multi, multi->id, multi->ids};
  // A selection left on another level than the one shown is no target.
  if (!editor.isInView(model->selectedId)) return std::nullopt;
  if (model->flow(model->selectedId)) return OverlayTarget{OverlayTarget::Kind::Flow, model->selectedId, {}};
  if (const ElementRecord* element = model->element(model->selectedId)) {
    if (element->category == Category::Container) return std::nullopt;
    return OverlayTarget{OverlayTarget::Kind::Element, element->id, {}};
  }
  return std::nullopt;
}

std::vector<std::string> contextPadActions(const BpmnEditor& editor, const OverlayTarget& target) {
  const DiagramModel* model = editor.model();
  if (!model) return {};
  switch (target.kind) {
    case OverlayTarget::Kind::Multi:
      return {"delete"};
    case OverlayTarget::Kind::Flow: {
      const FlowRecord* flow = model->flow(target.id);
      if (!flow) return {};
      // Only sequence flows can take inserted shapes or be a default; other flows can just be
      // deleted.
      if (flow->type != "sequenceFlow") return {"delete"};
      const ElementRecord* source = model->element(flow->sourceRef);
      // The default is recorded on the source element and not on the flow. If the source's
      // defaultFlowId is this flow's id, "unset-default-flow" is offered; with another id or no
      // source it is "set-default-flow".
      const bool isDefault = source && source->defaultFlowId == flow->id;
      return {"insert-task", "insert-gateway", "insert-event", isDefault ? "unset-default-flow" : "set-default-flow",
              "delete"};
    }
    case OverlayTarget::Kind::Element: {
      const ElementRecord* element = model->element(target.id);
      return element ? elementActions(*element) : std::vector<std::string>{};
    }
  }
  return {};
}

// Walks the fixed orders and picks what the input contains, so the input's order and duplicates
// have no effect. Groups that end up empty are left out: {"delete", "connect"} becomes two groups,
// "connect" and then "delete", with nothing for the middle one.
std::vector<std::vector<std::string>> contextPadGroups(const std::vector<std::string>& actions) {
  std::vector<std::vector<std::string>> groups;
  for (const std::vector<std::string_view>& order : groupOrders()) {
    std::vector<std::string> group;
    for (std::string_view action : order)
      if (contains(actions, action)) group.emplace_back(action);
    if (!group.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

std::string contextActionLabel(std::string_view action) {
  const ActionEntry* entry = actionEntry(action);
  return std::string(entry ? entry->label : action);
}

// "add-lane" and "split-lane" have no table entry and borrow the icon of a related action.
// Otherwise a filled icon field wins, so "link-end" gives "link", while "rename" falls back to its
// own name.
std::string contextActionIcon(std::string_view action) {
  if (action == "add-lane") return "add-lane-below";
  if (action == "split-lane") return "split-lane-2";
  const ActionEntry* entry = actionEntry(action);
  return std::string(entry && !entry->icon.empty() ? entry->icon : action);
}

ContextActionResult handleContextAction(BpmnEditor& editor, std::string_view action) {
  const std::optional<OverlayTarget> target = overlayTargetOf(editor);
  if (!target) return {};
  // Comes before the check on what is offered, so with a target present even an action that is
  // then refused closes an open replace menu. "replace" is spared because it opens that menu
  // itself.
  if (action != "replace") closeReplaceMenu(editor);
  // "connect" acts on its press (the connect drag); a click adds nothing.
  if (action == "connect" || !contains(contextPadActions(editor, *target), action)) return {};
  switch (target->kind) {
    case OverlayTarget::Kind::Multi: {
      // "delete" is the only action offered for a multi-selection.
      const std::vector<std::string> removed = editor.removeSelectedObjects(
          target->ids, {.reason = "selection.delete", .eventName = "selection.deleted"});
      // The event carries both lists: "selection" holds the ids that were asked for, "result" the
      // ones the editor reported as removed.
      std::vector<ContextPadRemoval> result;
      for (const std::string& id : removed) result.push_back({id, true});
      editor.eventBus().fire("contextPad.action",
                             {{"action", std::string(action)}, {"selection", target->ids}, {"result", result}});
      return {.performed = true};
    }
    case OverlayTarget::Kind::Flow:
      return runFlowAction(editor, *target, action);
    case OverlayTarget::Kind::Element:
      return runElementAction(editor, *target, action);
  }
  return {};
}

const std::array<ColorSwatch, 6>& colorSwatches() { return kSwatches; }

// Takes a colour number from 1 to 6. It returns false, leaving selection and colours untouched,
// for any other number, without a model, or when no id names a visible element.
bool applySelectionColor(BpmnEditor& editor, const std::vector<std::string>& ids, int number) {
  DiagramModel* model = editor.model();
  if (!model || number < 1 || number > static_cast<int>(kSwatches.size())) return false;
  // Only the elements the view shows take the colours.
  std::vector<std::string> kept;
  // Flow ids are dropped here too, because only ids that the model knows as elements are kept.
  for (const std::string& id : editor.idsInView(ids))
    if (model->element(id)) kept.push_back(id);
  if (kept.empty()) return false;
  const ColorSwatch& swatch = kSwatches[static_cast<std::size_t>(number - 1)];
  const ColorPatch colors{std::string(swatch.fill), std::string(swatch.stroke), std::string(swatch.text)};
  // The selection shrinks to the elements being coloured before the colour is set, so ids that
  // were filtered out do not stay selected.
  editor.setSelection(kept);
  editor.modeling().setColor(kept, colors);
  editor.eventBus().fire("selection.color.changed", {{"ids", kept}, {"colors", colors}});
  return true;
}

// Gives the rectangle, in shell pixels, that the pad is placed around. No value means the target
// no longer exists, and contextPadModel then shows no pad.
std::optional<Bounds> overlayAnchorFor(const BpmnEditor& editor, const OverlayTarget& target) {
  const DiagramModel* model = editor.model();
  if (!model) return std::nullopt;
  switch (target.kind) {
    case OverlayTarget::Kind::Multi: {
      // Reads the bounds from the editor's present multi-selection; the ids stored in the target
      // are not used.
      const std::optional<MultiSelectionContext> multi = editor.multiSelectionContext();
      if (!multi) return std::nullopt;
      return shellRectForDiagramBounds(editor, multi->bounds);
    }
    case OverlayTarget::Kind::Flow: {
      const FlowRecord* flow = model->flow(target.id);
      if (!flow) return std::nullopt;
      const Point middle = flowMiddlePoint(*flow);
      const Bounds at = shellRectForDiagramBounds(editor, {middle.x, middle.y, 0, 0});
      // Grows the point into a 2 by 2 box centred on it, so (100, 50) becomes (99, 49, 2, 2). This
      // happens after the conversion to pixels, so zoom does not change the box size.
      return Bounds{at.x - 1, at.y - 1, 2, 2};
    }
    case OverlayTarget::Kind::Element: {
      const ElementRecord* element = model->element(target.id);
      if (!element) return std::nullopt;
      std::optional<Bounds> drawn;
      if (const SceneNode* scene = editor.scene()) drawnBoxOf(*scene, element->id, Affine{}, drawn);
      // Prefers what is actually painted, which may differ from the record's bounds. The bounds
      // serve when there is no scene, the element is not in it, or nothing of it is painted.
      return shellRectForDiagramBounds(editor, drawn.value_or(element->bounds));
    }
  }
  return std::nullopt;
}

// Swatch rectangles are relative to the panel, so contextPadModel can move the panel without
// touching them.
ColorPanelModel colorPanelModel() {
  ColorPanelModel panel;
  for (std::size_t i = 0; i < kSwatches.size(); ++i) {
    const ColorSwatch& swatch = kSwatches[i];
    SwatchButtonModel button;
    button.number = static_cast<int>(i) + 1;
    button.fill = std::string(swatch.fill);
    button.stroke = std::string(swatch.stroke);
    button.accessibleName = "Apply color " + std::to_string(button.number);
    button.tooltip = "Apply " + button.fill;
    // Fills two columns row by row: index 3, which is number 4, lands in column 1 of row 1.
    const double column = static_cast<double>(i % 2);
    const double row = static_cast<double>(i / 2);
    button.rect = {column * (kSwatchSize + kSwatchGap), row * (kSwatchSize + kSwatchGap), kSwatchSize, kSwatchSize};
    panel.swatches.push_back(std::move(button));
  }
  const double rows = std::ceil(static_cast<double>(kSwatches.size()) / 2);
  panel.rect = {0, 0, 2 * kSwatchSize + kSwatchGap, rows * kSwatchSize + (rows - 1) * kSwatchGap};
  return panel;
}

// Places groups from left to right, then the colours, then the dividers, and only then asks for a
// position, because placement needs the final size. Button, group and divider rectangles are
// relative to the pad's corner, while pad.rect is relative to the shell.
std::optional<ContextPadModel> contextPadModel(const BpmnEditor& editor, const OverlayTarget& target,
                                               double shellWidth, double shellHeight,
                                               const std::vector<Bounds>& avoid, std::optional<double> windowWidth) {
  // Below 640 px of window width the buttons grow for fingers.
  const double buttonSize = windowWidth.value_or(shellWidth) < kCompactWindowWidth ? kCompactButtonSize
                                                                                   : kContextButtonSize;
  const std::vector<std::vector<std::string>> groups = contextPadGroups(contextPadActions(editor, target));
  // Returning here keeps at least one group in the pad, which the divider count below needs to
  // avoid wrapping below zero.
  if (groups.empty()) return std::nullopt;
  const std::optional<Bounds> anchor = overlayAnchorFor(editor, target);
  if (!anchor) return std::nullopt;

  ContextPadModel pad;
  pad.contextFor = target.id;
  pad.target = target;
  const double inner = kOverlayBorder + kContextPadPadding;
  // Colours apply to elements only, so a flow's pad has no swatches.
  const bool withColors = target.kind != OverlayTarget::Kind::Flow;
  double x = inner;
  double contentHeight = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::string>& actions = groups[g];
    PadGroupModel group;
    group.name = "Actions " + std::to_string(g + 1);
    group.singleAction = actions.size() == 1;
    const bool last = g + 1 == groups.size();
    // The last group and single actions take one column, the others two. An activity's first group
    // of 8 actions thus fills 2 columns and 4 rows, while "replace" and "delete" stand alone. The
    // test goes by position, so whichever group comes last is stacked in one column.
    const std::size_t columns = (last || group.singleAction) ? 1 : 2;
    // Rounds up, so a pool's three middle actions take two rows, the second holding a single
    // button.
    const std::size_t rows = (actions.size() + columns - 1) / columns;
    const double step = buttonSize + kContextButtonGap;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      group.buttons.push_back(actionButton(
          actions[i], {x + static_cast<double>(i % columns) * step, inner + static_cast<double>(i / columns) * step,
                       buttonSize, buttonSize}));
    }
    group.rect = {x, inner, columns * buttonSize + (columns - 1) * kContextButtonGap,
                  rows * buttonSize + (rows - 1) * kContextButtonGap};
    contentHeight = std::max(contentHeight, group.rect.height);
    // Leaves x one gap past the group, ready for the next part; the width below takes the last gap
    // off again.
    x = group.rect.right() + kContextPadGroupGap;
    pad.groups.push_back(std::move(group));
  }
  if (withColors) {
    ColorPanelModel colors = colorPanelModel();
    colors.rect.x = x;
    colors.rect.y = inner;
    contentHeight = std::max(contentHeight, colors.rect.height);
    x = colors.rect.right() + kContextPadGroupGap;
    pad.colors = std::move(colors);
  }
  // A divider in the middle of the gap right of each group that something follows.
  const std::size_t dividers = withColors ? pad.groups.size() : pad.groups.size() - 1;
  // Runs after the groups and colours are placed, because each divider spans the height of the
  // tallest part. The line is 1 wide, so half of the remaining gap lies on either side of it.
  for (std::size_t g = 0; g < dividers; ++g)
    pad.dividers.push_back({pad.groups[g].rect.right() + (kContextPadGroupGap - 1) / 2, inner, 1, contentHeight});

  const double width = x - kContextPadGroupGap + inner;
  const double height = contentHeight + 2 * inner;
  const OverlayPosition at = placeOverlay(width, height, {0, 0, shellWidth, shellHeight}, *anchor,
                                          {.avoid = avoid, .gap = kContextPadGap});
  pad.rect = {static_cast<double>(at.left), static_cast<double>(at.top), width, height};
  return pad;
}

}  // namespace varno
