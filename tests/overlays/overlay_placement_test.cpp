/*
 * Checks two pure helpers of the overlays: where a floating box goes beside its anchor, and which
 * item an arrow key focuses next. Both tests are tables that need no editor, and each row's reason
 * is traced so that a failure names its rule. Placement tries the sides of the anchor in order and
 * falls back to moving the box inside the shell. For focus, the key is first turned into a step,
 * and the step then walks the enabled items.
 */
#include "editor/overlays/overlay_placement.h"

#include <gtest/gtest.h>

#include "editor/overlays/overlay_keyboard.h"

namespace varno {
namespace {

// The sides are tried as right, left, below, above. A candidate must keep the margin to the shell,
// 8 px by default, and stay at least 4 px from each avoided rectangle; the default gap to the
// anchor is 10.
TEST(PlaceOverlay, TakesTheFirstFreeSideElseMovesInsideTheShell) {
  struct Case {
    const char* reason;
    Bounds shell;
    Bounds anchor;
    double width, height;
    OverlayPlacementOptions options;
    OverlayPosition expected;
  };
  const Bounds shell{0, 0, 1000, 600};
  const Bounds middle{400, 250, 100, 100};
  // For the first row, x = 400 + 100 + 10 = 510 and y = 300 - 40 / 2 = 280. When no side fits in
  // the 300 x 200 shell, the right candidate at x = 210 is pulled back to 300 - 200 - 8 = 92. If
  // that clashes, the left one at -110 becomes 8.
  const Case cases[] = {
      {"right of the anchor, vertically centred", shell, middle, 80, 40, {}, {510, 280}},
      {"the gap is the caller's", shell, middle, 80, 40, {.gap = 7}, {507, 280}},
      {"near the right edge it goes left", shell, {900, 250, 80, 100}, 80, 40, {}, {810, 280}},
      {"right and left taken: below, horizontally centred",
       shell,
       middle,
       80,
       40,
       {.avoid = {{520, 260, 50, 50}, {300, 280, 20, 20}}},
       {410, 360}},
      {"exactly 4 px from an avoided rectangle is no clash",
       shell,
       middle,
       80,
       40,
       {.avoid = {{594, 280, 10, 10}}},
       {510, 280}},
      {"3 px from an avoided rectangle is a clash",
       shell,
       middle,
       80,
       40,
       {.avoid = {{593, 280, 10, 10}}},
       {310, 280}},
      {"too close to the top for the sides: below", shell, {400, 0, 100, 20}, 80, 100, {}, {410, 30}},
      {"near the bottom: above", shell, {400, 560, 100, 30}, 80, 100, {}, {410, 450}},
      {"no side fits: the first candidate moved inside",
       {0, 0, 300, 200},
       {100, 80, 100, 40},
       200,
       150,
       {},
       {92, 25}},
      {"moved candidates that clash are passed over",
       {0, 0, 300, 200},
       {100, 80, 100, 40},
       200,
       150,
       {.avoid = {{250, 0, 50, 50}}},
       {8, 25}},
      {"every moved candidate clashes: the first that fits",
       {0, 0, 300, 200},
       {100, 80, 100, 40},
       200,
       150,
       {.avoid = {{0, 0, 300, 200}}},
       {92, 25}},
      {"larger than the shell: clamped 8 px from the top-left corner",
       {0, 0, 100, 100},
       {40, 40, 20, 20},
       200,
       150,
       {.avoid = {{0, 0, 100, 100}}},
       {8, 8}},
      {"a size of 0 counts as 1; halves round up", shell, middle, 0, 0, {}, {510, 300}},
      {"answers whole pixels", shell, {400.3, 250, 100, 100}, 80, 41, {}, {510, 280}},
      {"relative to the shell's corner", {100, 50, 1000, 600}, {500, 300, 100, 100}, 80, 40, {}, {510, 280}},
      {"a larger margin pushes the right side out",
       shell,
       {840, 250, 60, 100},
       80,
       40,
       {.margin = 60},
       {750, 280}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const OverlayPosition at = placeOverlay(c.width, c.height, c.shell, c.anchor, c.options);
    // Positions are whole pixels relative to the shell's corner, so they can be compared exactly.
    EXPECT_EQ(at.left, c.expected.left);
    EXPECT_EQ(at.top, c.expected.top);
  }
}

TEST(OverlayKeyboard, ArrowsMoveAmongEnabledItemsAndWrap) {
  EXPECT_EQ(overlayArrowStep("ArrowDown"), 1);
  EXPECT_EQ(overlayArrowStep("ArrowRight"), 1);
  EXPECT_EQ(overlayArrowStep("ArrowUp"), -1);
  EXPECT_EQ(overlayArrowStep("ArrowLeft"), -1);
  // A step of 0 means the key is no arrow, and the table below shows that such a step moves
  // nothing.
  EXPECT_EQ(overlayArrowStep("Tab"), 0);

  struct Case {
    const char* reason;
    std::vector<bool> enabled;
    std::size_t current;
    int step;
    std::optional<std::size_t> expected;
  };
  // The search goes round the list at most once and may end where it began. With items 1 and 3
  // enabled, stepping back from 1 passes 0, wraps to 3 and stops. A current index beyond the list
  // gives no answer instead of being wrapped.
  const Case cases[] = {
      {"next", {true, true, true}, 0, 1, 1},
      {"previous", {true, true, true}, 2, -1, 1},
      {"wraps forward", {true, true, true}, 2, 1, 0},
      {"wraps backward", {true, true, true}, 0, -1, 2},
      {"skips disabled items", {true, false, false, true}, 0, 1, 3},
      {"skips disabled items backward across the start", {false, true, false, true}, 1, -1, 3},
      {"the only enabled item keeps the focus", {false, true, false}, 1, 1, 1},
      {"focus outside the items", {true, true}, 5, 1, std::nullopt},
      {"nothing enabled", {false, false}, 0, 1, std::nullopt},
      {"no step", {true, true}, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(nextOverlayFocus(c.enabled, c.current, c.step), c.expected);
  }
}

}  // namespace
}  // namespace varno
