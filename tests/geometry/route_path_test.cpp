/*
 * Checks how waypoints become an SVG path string. The flow type gives a corner radius, and
 * roundedRoutePath shortens the lines at a corner and joins them with a quadratic curve whose
 * control point is the corner itself. Corners that are almost straight or have a very short side
 * stay sharp.
 */
#include "editor/geometry/route_path.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace varno {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CornerRadius, AssociationsAreRoundedLess) {
  EXPECT_EQ(cornerRadiusFor("sequenceFlow"), 10);
  EXPECT_EQ(cornerRadiusFor("messageFlow"), 10);
  EXPECT_EQ(cornerRadiusFor("association"), 7);
  EXPECT_EQ(cornerRadiusFor("dataInputAssociation"), 7);
  EXPECT_EQ(cornerRadiusFor("dataOutputAssociation"), 7);
}

TEST(RoundedRoutePath, OutlinesWithRoundedCorners) {
  struct Case {
    const char* what;
    Waypoints points;
    double radius;
    std::string expected;
  };
  // With radius 10, the corner at (100, 0) ends the line at 90 and the curve at (100, 10). A
  // segment of length 10 allows only a radius of 5. On the slanted corner the sides are 50 long,
  // so 10 back from (30, 40) is (6, 8), giving (24, 32).
  const Case cases[] = {
      {"no point", {}, 10, ""},
      {"one point", {{1, 2}}, 10, "M 1 2"},
      {"two points", {{220, 140}, {310, 140}}, 10, "M 220 140 L 310 140"},
      {"one corner", {{0, 0}, {100, 0}, {100, 100}}, 10, "M 0 0 L 90 0 Q 100 0 100 10 L 100 100"},
      {"Z-route",
       {{220, 140}, {310, 140}, {310, 340}, {400, 340}},
       10,
       "M 220 140 L 300 140 Q 310 140 310 150 L 310 330 Q 310 340 320 340 L 400 340"},
      {"association radius", {{0, 0}, {0, 50}, {-50, 50}}, 7, "M 0 0 L 0 43 Q 0 50 -7 50 L -50 50"},
      {"radius limited to half the shorter segment",
       {{0, 0}, {10, 0}, {10, 100}},
       10,
       "M 0 0 L 5 0 Q 10 0 10 5 L 10 100"},
      {"slanted corner", {{0, 0}, {30, 40}, {60, 0}}, 10, "M 0 0 L 24 32 Q 30 40 36 32 L 60 0"},
      {"collinear points stay sharp", {{0, 0}, {50, 0}, {100, 0}}, 10, "M 0 0 L 50 0 L 100 0"},
      {"nearly collinear stays sharp", {{0, 0}, {100, 0}, {200, 0.00005}}, 10, "M 0 0 L 100 0 L 200 0"},
      {"segment shorter than 1 stays sharp", {{0, 0}, {0.5, 0}, {0.5, 50}}, 10, "M 0 0 L 0.5 0 L 0.5 50"},
      {"radius 0 draws sharp corners", {{0, 0}, {100, 0}, {100, 100}}, 0, "M 0 0 L 100 0 L 100 100"},
      {"negative radius draws sharp corners", {{0, 0}, {100, 0}, {100, 100}}, -5, "M 0 0 L 100 0 L 100 100"},
      {"numbers rounded to two decimals",
       {{0, 0}, {33.333, 0}, {33.333, 33.333}},
       10,
       "M 0 0 L 23.33 0 Q 33.33 0 33.33 10 L 33.33 33.33"},
      {"normalised first", {{0, 0}, {0, 0.001}, {kNaN, 3}, {10, 0}}, 10, "M 0 0 L 10 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The match is exact, so spacing and number format count as part of the result.
    EXPECT_EQ(roundedRoutePath(c.points, c.radius), c.expected);
  }
}

}  // namespace
}  // namespace varno
