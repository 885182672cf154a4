/*
 * Opens the rename field and the link popover on a live editor and checks the models computed for
 * them. A table first pins the geometry of the rename field by itself; the later tests go through
 * the whole model, which adds texts, class names and accessible names. Both model functions answer
 * nothing until the matching open call has succeeded, so each test asserts that empty answer
 * before opening. The models take the shell size as arguments, and the link popover also takes the
 * rectangles to stay clear of.
 */
#include "editor/overlays/inline_editors.h"

#include <gtest/gtest.h>

#include "editor/core/bpmn_editor.h"
#include "editor/overlays/overlay_placement.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::PointerFixture;

// The width is 8 px per character plus 42, held between 260 and 360, then cut to the shell width
// less 16 but not below 220. The field is centred on the anchor and finally kept 8 px from the
// shell's edges.
TEST(RenameFieldRect, WidthFollowsTheTextAndThePlaceIsKeptInsideTheShell) {
  struct Case {
    const char* reason;
    const char* text;
    const char* placeholder;
    Point anchor;
    double shellWidth, shellHeight;
    Bounds expected;
  };
  // Worked example: 31 placeholder characters give 31 * 8 + 42 = 290, so x is 600 - 145 and y is
  // 400 - 18 = 382. In the 200 px shell the 220 px field cannot keep both margins, and the left
  // one wins.
  const Case cases[] = {
      {"short text: at least 260, centred on the anchor", "Check", "Task_1", {600, 400}, 1200, 800, {470, 382, 260, 36}},
      {"empty text measures the placeholder", "", "Activity_with_a_long_identifier", {600, 400}, 1200, 800,
       {600 - 145, 382, 290, 36}},
      {"8 px per character plus 42", "abcdefghijklmnopqrstuvwxyz1234", "x", {600, 400}, 1200, 800,
       {600 - 141, 382, 282, 36}},
      {"characters, not bytes", "Phê duyệt đơn hàng của khách A", "x", {600, 400}, 1200, 800,
       {600 - 141, 382, 282, 36}},
      {"at most 360", "a text far longer than any field should ever grow wide", "x", {600, 400}, 1200, 800,
       {420, 382, 360, 36}},
      {"a narrow shell narrows it to its width less 16", "a text far longer than any field should ever grow", "x",
       {150, 100}, 300, 400, {8, 82, 284, 36}},
      {"never under 220, kept 8 px from the left", "abc", "x", {100, 100}, 200, 400, {8, 82, 220, 36}},
      {"clamped at the top left", "abc", "x", {5, 5}, 1200, 800, {8, 8, 260, 36}},
      {"clamped at the bottom right", "abc", "x", {1195, 795}, 1200, 800, {932, 756, 260, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(renameFieldRect(c.text, c.placeholder, c.anchor, c.shellWidth, c.shellHeight), c.expected);
  }
}

TEST(RenameFieldModel, DescribesTheOpenFieldOfAnExistingTarget) {
  PointerFixture f(testing::smallProcess());
  const std::string task = f.model().elements[1].id;
  f.model().element(task)->name = "Check order";
  // Having a target in the model is not enough; the field exists only once it has been opened.
  EXPECT_FALSE(renameFieldModel(*f.editor, 1200, 800));
  ASSERT_TRUE(f.editor->openRenameEditor(task, Point{300, 200}));
  const std::optional<RenameFieldModel> field = renameFieldModel(*f.editor, 1200, 800);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->className, "varno-bpmn-rename-editor");
  EXPECT_EQ(field->accessibleName, "Rename BPMN element");
  EXPECT_EQ(field->text, "Check order");
  EXPECT_EQ(field->placeholder, task);
  // "Check order" needs 11 * 8 + 42 = 130 px, so the minimum of 260 applies: x = 300 - 130 and y =
  // 200 - 18.
  EXPECT_EQ(field->rect, (Bounds{170, 182, 260, 36}));
}

TEST(LinkEditorModel, ThePopoverSitsBesideTheEventClearOfAvoidedRects) {
  PointerFixture f(testing::smallProcess());
  const std::string end = f.model().elements[2].id;  // {400, 100, 36, 36}
  f.model().element(end)->linkUrl = "https://example.org/next";
  EXPECT_FALSE(linkEditorModel(*f.editor, 1200, 800));
  ASSERT_TRUE(f.editor->openLinkEditor(end));

  // The popover is placed in client coordinates, so the event's bounds are converted before they
  // are compared with it.
  const Bounds eventRect = f.editor->clientRectForSvgBounds(f.model().element(end)->bounds);
  const std::optional<LinkEditorModel> popover = linkEditorModel(*f.editor, 1200, 800);
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->kind, "link-editor");
  EXPECT_EQ(popover->className, "varno-bpmn-link-editor");
  EXPECT_EQ(popover->role, "dialog");
  EXPECT_EQ(popover->accessibleName, "End event link");
  EXPECT_EQ(popover->fieldAccessibleName, "End event URL");
  EXPECT_EQ(popover->fieldPlaceholder, "https://varno.dev/…");
  EXPECT_EQ(popover->fieldValue, "https://example.org/next");
  EXPECT_EQ(popover->actionsClass, "varno-bpmn-link-editor-actions");
  ASSERT_EQ(popover->buttons.size(), 2u);
  EXPECT_EQ(popover->buttons[0].label, "Cancel");
  EXPECT_FALSE(popover->buttons[0].primary);
  EXPECT_EQ(popover->buttons[1].label, "Apply");
  EXPECT_TRUE(popover->buttons[1].primary);
  // Everything inside the popover, the buttons side by side without overlapping.
  const Bounds inside{0, 0, popover->rect.width, popover->rect.height};
  // The parts' rectangles are relative to the popover's own corner, which is why they are tested
  // against a box starting at 0, 0.
  for (const Bounds& part : {popover->fieldRect, popover->messageRect, popover->buttons[0].rect,
                             popover->buttons[1].rect})
    EXPECT_TRUE(inside.containsFully(part));
  EXPECT_LE(popover->fieldRect.bottom(), popover->messageRect.y);
  EXPECT_LE(popover->messageRect.bottom(), popover->actionsRect.y);
  EXPECT_LE(popover->buttons[0].rect.right(), popover->buttons[1].rect.x);

  // Right of the event with gap 12 when free; on the other side when the right is taken.
  const OverlayPosition right = placeOverlay(popover->rect.width, popover->rect.height, {0, 0, 1200, 800}, eventRect,
                                             {.gap = 12});
  // The expected place comes from the shared placement function; the check against the event's
  // right edge then pins the side and the gap independently of it.
  EXPECT_EQ(popover->rect.x, right.left);
  EXPECT_EQ(popover->rect.y, right.top);
  EXPECT_EQ(popover->rect.x, eventRect.right() + 12);

  // The free place on the right would begin 12 px past the event. This rectangle begins at 10 px
  // and is 80 wide, so it covers that place and the popover has to go left.
  const Bounds pad{eventRect.right() + 10, eventRect.y - 20, 80, 80};
  const std::optional<LinkEditorModel> moved = linkEditorModel(*f.editor, 1200, 800, {pad});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->rect.right(), eventRect.x - 12);
}

}  // namespace
}  // namespace varno
