/*
 * Checks path text and transform lists by round trip and by geometry. Path text is parsed into
 * segments, then mapped, flattened or turned into cubics where a test needs it, and compared as
 * formatted text, end points or bounding boxes. Transform text is parsed into an affine map that
 * is applied to a point and then undone. The tests share no state, so each can run alone.
 */
#include "editor/scene/path_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/scene/scene_transform.h"

namespace varno {
namespace {

TEST(PathDataTest, ReadsRelativeAndShorthandCommandsAsAbsoluteSegments) {
  struct Case {
    std::string_view text;
    std::string_view absolute;
  };
  // Relative commands depend on what came before. In the path with 4 7, z returns to the start of
  // the sub-path, so m1.2 1.2 lands on 5.2 8.2. After C 1 2 3 4 5 6, the s command mirrors 3 4
  // about 5 6 and gets 7 8 as its first control point.
  const Case cases[] = {
      {"M 220 140 L 300 140 Q 310 140 310 150", "M 220 140 L 300 140 Q 310 140 310 150"},
      {"m6.5 6.5 11 11m0-11-11 11", "M 6.5 6.5 L 17.5 17.5 M 17.5 6.5 L 6.5 17.5"},
      {"M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z",
       "M 10 4 L 14 4 L 14 10 L 20 10 L 20 14 L 14 14 L 14 20 L 10 20 L 10 14 L 4 14 L 4 10 L 10 10 Z"},
      {"M4 7h16v11H4zm1.2 1.2L12 13", "M 4 7 L 20 7 L 20 18 L 4 18 Z M 5.2 8.2 L 12 13"},
      {"M0 0c1 2 3 4 5 6s1 1 2 2", "M 0 0 C 1 2 3 4 5 6 C 7 8 6 7 7 8"},
      {"M0 0q2 2 4 0t4 0", "M 0 0 Q 2 2 4 0 Q 6 -2 8 0"},
      {"M3 11a3.5 3.5 0 0 1 5-5", "M 3 11 A 3.5 3.5 0 0 1 8 6"},
      {"M1 1a1 1 0 015 5", "M 1 1 A 1 1 0 0 1 6 6"},  // flags need no separators
      {"M5 5 L 6 6 L 7 oops 8", "M 5 5 L 6 6"},       // a malformed part ends the path
      {"L 1 1", ""},                                  // must begin with a move-to
      {"M .5-.5e1", "M 0.5 -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatPathData(parsePathData(c.text)), c.absolute);
  }
}

TEST(PathDataTest, ArcsBecomeCubicsThatEndWhereTheArcEnds) {
  const PathData arc = parsePathData("M 0 10 A 10 10 0 0 1 10 0");
  const PathData cubics = arcsToCubics(arc);
  ASSERT_EQ(cubics.size(), 2u);
  EXPECT_EQ(cubics[1].command, PathCommand::CubicTo);
  EXPECT_EQ(cubics[1].end, (Point{10, 0}));
  // The quarter circle about (10, 10) bulges towards the top-left.
  const auto box = pathBounds(arc);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->x, 0, 1e-9);
  EXPECT_NEAR(box->y, 0, 1e-9);
  EXPECT_NEAR(box->width, 10, 1e-9);
  EXPECT_NEAR(box->height, 10, 1e-9);
  for (const Polyline& line : flattenPath(arc))
    for (Point p : line.points) EXPECT_NEAR(std::hypot(p.x - 10, p.y - 10), 10, 0.01);

  // A half circle whose radius is too small is scaled up to reach the end point.
  const auto half = pathBounds(parsePathData("M 0 0 A 1 1 0 0 1 20 0"));
  // The chord is 20 long, so the radius must grow from 1 to 10, which puts the top of the arc at y
  // = -10.
  ASSERT_TRUE(half);
  EXPECT_NEAR(half->y, -10, 0.01);
}

TEST(PathDataTest, TransformKeepsArcsUnderUniformScale) {
  // The rightmost factor acts first, so this halves about (12, 12): the start 4 12 becomes 8 12
  // and radius 8 becomes 4.
  const Affine map = Affine::translation(12, 12) * Affine::scaling(0.5, 0.5) * Affine::translation(-12, -12);
  EXPECT_EQ(formatPathData(transformPath(parsePathData("M4 12a8 8 0 0 1 16 0"), map)),
            "M 8 12 A 4 4 0 0 1 16 12");
  // Unequal scales squash the circle, and the arc comes back as cubics, with its end 20 12 still
  // mapped exactly to 40 12.
  const PathData skewed = transformPath(parsePathData("M4 12a8 8 0 0 1 16 0"), Affine::scaling(2, 1));
  EXPECT_EQ(skewed.back().command, PathCommand::CubicTo);
  EXPECT_EQ(skewed.back().end, (Point{40, 12}));
}

TEST(TransformTest, ReadsTransformLists) {
  struct Case {
    std::string_view text;
    Point in;
    Point out;
  };
  // The last item of a list acts first: (4, 8) is scaled to (2, 4) and then moved to (12, 24).
  const Case cases[] = {
      {"", {3, 4}, {3, 4}},
      {"translate(10 20) scale(0.5)", {4, 8}, {12, 24}},
      {"translate(10,20)scale(2,3)", {1, 1}, {12, 23}},
      {"translate(5)", {0, 0}, {5, 0}},
      {"rotate(-90 100 50)", {110, 50}, {100, 40}},
      {"rotate(90)", {1, 0}, {0, 1}},
      {"matrix(1 0 0 1 7 8)", {0, 0}, {7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto map = parseTransform(c.text);
    ASSERT_TRUE(map);
    const Point p = map->apply(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-9);
    EXPECT_NEAR(p.y, c.out.y, 1e-9);
    auto inverse = map->inverse();
    ASSERT_TRUE(inverse);
    EXPECT_NEAR(inverse->apply(p).x, c.in.x, 1e-9);
  }
  for (std::string_view bad : {"translate(1 2", "scale()", "spin(3)", "scale(1 2 3)", "translate(a)"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseTransform(bad), std::nullopt);
  }
  // This text parses, but the map flattens the plane to one point and has no inverse, so parsing
  // success alone does not promise one.
  EXPECT_EQ(parseTransform("scale(0)")->inverse(), std::nullopt);
  EXPECT_EQ(translateScaleTransform(5.004, -3, 20.0 / 24), "translate(5 -3) scale(0.83)");
}

}  // namespace
}  // namespace varno
