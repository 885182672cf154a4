/*
 * Turns the editor's open rename or link-edit state into text and geometry ready to draw, without
 * changing the editor. Both model functions read the state and the diagram again on each call and
 * answer nothing when the target has gone or the view does not show it. The rename field is
 * clamped around the anchor kept in its state. The link popover lays out its parts in its own
 * coordinates first, and placeOverlay then finds it a spot beside the event.
 */
#include "editor/overlays/inline_editors.h"

#include <algorithm>

#include "editor/core/bpmn_editor.h"
#include "editor/geometry/container_snap.h"
#include "editor/overlays/overlay_placement.h"

namespace varno {

namespace {

// Characters, not bytes: every UTF-8 sequence counts once.
std::size_t characterCount(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are skipped, so "é" (0xc3 0xa9) counts as 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

constexpr double kShellInset = 8;
constexpr double kPadding = 10;
constexpr double kFieldHeight = 32;
constexpr double kMessageHeight = 18;
constexpr double kButtonWidth = 72;
constexpr double kButtonHeight = 30;
constexpr double kButtonGap = 8;

}  // namespace

Bounds renameFieldRect(std::string_view text, std::string_view placeholder, Point anchor, double shellWidth,
                       double shellHeight) {
  const std::size_t characters = characterCount(text.empty() ? placeholder : text);
  // The 260 floor holds up to 27 characters (8 * 27 + 42 = 258); 30 characters ask for 282.
  const double wanted = std::max(260.0, 8.0 * static_cast<double>(characters) + 42);
  // The upper bound never drops below 220, which keeps the limits in the order std::clamp
  // requires. A shell 250 wide caps the field at 234, under the 260 floor above.
  const double width = std::clamp(wanted, 220.0, std::min(360.0, std::max(220.0, shellWidth - 16)));
  // The inner max keeps the upper limit from falling below 8 when the shell is narrower than the
  // field, which then starts at 8 and runs past the right edge. With a shell of 800, a width of
  // 260 and an anchor at x = 50, the centred -80 becomes 8.
  const double left =
      std::clamp(anchor.x - width / 2, kShellInset, std::max(kShellInset, shellWidth - width - kShellInset));
  const double top = std::clamp(anchor.y - kRenameFieldHeight / 2, kShellInset,
                                std::max(kShellInset, shellHeight - kRenameFieldHeight - kShellInset));
  return {left, top, width, kRenameFieldHeight};
}

std::optional<RenameFieldModel> renameFieldModel(const BpmnEditor& editor, double shellWidth, double shellHeight) {
  const std::optional<RenameEditorState>& state = editor.renameEditor();
  const DiagramModel* model = editor.model();
  if (!state || !model || !editor.isInView(state->id)) return std::nullopt;
  RenameFieldModel field;
  field.targetId = state->id;
  field.isFlow = state->isFlow;
  if (state->isFlow) {
    const FlowRecord* flow = model->flow(state->id);
    if (!flow) return std::nullopt;
    field.text = flow->name;
  } else {
    const ElementRecord* element = model->element(state->id);
    if (!element) return std::nullopt;
    field.text = element->name;
  }
  // Set before the rectangle, because an unnamed target's field is sized by its id.
  field.placeholder = state->id;
  field.rect = renameFieldRect(field.text, field.placeholder, state->anchor, shellWidth, shellHeight);
  return field;
}

std::optional<LinkEditorModel> linkEditorModel(const BpmnEditor& editor, double shellWidth, double shellHeight,
                                               const std::vector<Bounds>& avoid) {
  const std::optional<LinkEditorState>& state = editor.linkEditor();
  const DiagramModel* model = editor.model();
  if (!state || !model) return std::nullopt;
  const ElementRecord* event = model->element(state->id);
  if (!event || !editor.isInView(event->id)) return std::nullopt;

  LinkEditorModel popover;
  popover.eventId = event->id;
  popover.fieldValue = event->linkUrl.value_or(std::string());
  popover.fieldRect = {kPadding, kPadding, kLinkEditorWidth - 2 * kPadding, kFieldHeight};
  // The message spans 44 to 62 and the button row starts at 64, so a change to one height has to
  // be checked against the fixed popover height of 104.
  popover.messageRect = {kPadding, popover.fieldRect.bottom() + 2, popover.fieldRect.width, kMessageHeight};
  const double rowTop = kLinkEditorHeight - kPadding - kButtonHeight;
  popover.actionsRect = {kPadding, rowTop, kLinkEditorWidth - 2 * kPadding, kButtonHeight};
  // Buttons are placed from the right edge: "Apply" starts at 320 - 10 - 72 = 238 and "Cancel" at
  // 238 - 8 - 72 = 158.
  const double applyLeft = kLinkEditorWidth - kPadding - kButtonWidth;
  popover.buttons = {
      {"cancel", "Cancel", false, {applyLeft - kButtonGap - kButtonWidth, rowTop, kButtonWidth, kButtonHeight}},
      {"apply", "Apply", true, {applyLeft, rowTop, kButtonWidth, kButtonHeight}},
  };

  // The shell is passed below with its origin at 0, so this anchor and `avoid` must be measured
  // from the shell's top-left corner too.
  const Bounds anchor = editor.clientRectForSvgBounds(containerVisualBounds(*model, *event));
  const OverlayPosition at = placeOverlay(kLinkEditorWidth, kLinkEditorHeight, {0, 0, shellWidth, shellHeight}, anchor,
                                          {.avoid = avoid, .gap = kContextPadGap});
  popover.rect = {static_cast<double>(at.left), static_cast<double>(at.top), kLinkEditorWidth, kLinkEditorHeight};
  return popover;
}

}  // namespace varno
