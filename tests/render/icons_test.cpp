/*
 * Checks the built-in icon library against tables of expected values written out in this file,
 * using GoogleTest. Helper functions turn an icon's primitives into one line of text or into a
 * bounding box, and the tests compare those with the tables. Other tests look at how names and
 * aliases resolve to icons, and at the scene nodes built from an icon: their classes, attributes,
 * paint and accessibility markup. The expected name set is the union of the tables, so a glyph
 * added to the library must also be entered in one of them. The tests share nothing but constant
 * tables, so their order does not matter.
 */
#include "editor/render/icons.h"

#include <gtest/gtest.h>

#include <set>

#include "editor/scene/path_data.h"

namespace varno {
namespace {

// Looks an attribute up by name with a linear scan and returns its value as text. Callers
// therefore compare the written form of a number, so "4.2" and "4.20" would count as different.
std::string geometry(const IconPrimitive& p, std::string_view name) {
  for (const SceneAttribute& a : p.geometry)
    if (a.name == name) return a.value();
  // A missing attribute shows up as "?" in a description, which makes the mismatch readable in the
  // failure message. In primitiveBounds the same "?" makes std::stod throw, which GoogleTest
  // reports as a failure by default.
  return "?";
}

// The primitive written as the icon table writes it: role, kind, geometry, ", heavy".
std::string describe(const IconPrimitive& p) {
  // Indexed by the numeric value of the role, so these words must stay in the order of the
  // IconRole enumerators, and a new role needs a new entry here to avoid reading past the end.
  static constexpr const char* kRoles[] = {"stroke", "surface", "strong", "fill"};
  std::string out = std::string(kRoles[static_cast<int>(p.role)]) + " ";
  switch (p.shape) {
    case IconShape::Path:
      out += "path \"" + geometry(p, "d") + "\"";
      break;
    case IconShape::Polygon:
      out += "polygon \"" + geometry(p, "points") + "\"";
      break;
    case IconShape::Circle:
      out += "circle (" + geometry(p, "cx") + ", " + geometry(p, "cy") + ") r " + geometry(p, "r");
      break;
    case IconShape::Rect:
      // The corner radius is read from "rx" alone; "ry" takes no part in the text.
      out += "rect x " + geometry(p, "x") + ", y " + geometry(p, "y") + ", width " + geometry(p, "width") +
             ", height " + geometry(p, "height") + ", radius " + geometry(p, "rx");
      break;
    case IconShape::Ellipse:
      out += "ellipse (" + geometry(p, "cx") + ", " + geometry(p, "cy") + ") " + geometry(p, "rx") + " " +
             geometry(p, "ry");
      break;
  }
  if (p.heavy) out += ", heavy";
  return out;
}

// Joins the descriptions of the primitives with "; " in drawing order, so a reordered icon gives a
// different string. An icon without primitives gives an empty string.
std::string describe(const Icon& icon) {
  std::string out;
  for (const IconPrimitive& p : icon) out += (out.empty() ? "" : "; ") + describe(p);
  return out;
}

struct MarkerCase {
  std::string_view name;
  // Must match the output of describe(const Icon&) character for character, including the ",
  // heavy" suffix and the "; " between primitives.
  std::string_view primitives;
};

const MarkerCase kMarkers[] = {
    {"manualTaskMarker",
     "stroke path \"M4 17c1.4-5.5 3.2-8 5-6.5 1 .8.2 2.7 1 3.2 1.4-3.2 3.1-3.7 4.1-2 1.2-2.2 2.7-1.6 4.8 "
     "1.7M5.5 14.2l2.2 3.3\""},
    {"userTaskMarker",
     "stroke circle (10.5, 8) r 3; stroke path \"M4.5 18c1.2-4.5 10.8-4.5 12 0M17 9c2.3.6 3.5 2.5 3.5 6\""},
    {"serviceTaskMarker",
     "stroke circle (11.5, 12) r 4.2; stroke path \"M11.5 5.5v2.2m0 8.6v2.2M5 12h2.2m8.6 0H18M6.8 7.3l1.6 "
     "1.6m6.2 6.2 1.6 1.6m0-9.4-1.6 1.6m-6.2 6.2-1.6 1.6\""},
    {"scriptTaskMarker", "stroke path \"M6 5h11l-1.8 3L17 11l-1.8 3L17 17H6l1.8-3L6 11l1.8-3Z\""},
    {"businessRuleTaskMarker",
     "stroke rect x 5, y 6, width 14, height 12, radius 1; stroke path \"M5 10h14M10 6v12m4-8v8\""},
    {"sendTaskMarker", "fill path \"M4 7h16v11H4zm1.2 1.2L12 13l6.8-4.8\""},
    {"receiveTaskMarker", "stroke path \"M4 7h16v11H4zm1.2 1.2L12 13l6.8-4.8\""},
    {"subProcessMarker",
     "surface rect x 7, y 7, width 10, height 10, radius 1.2; stroke path \"M12 9v6M9 12h6\""},
    {"exclusiveGatewayMarker", "stroke path \"m6.5 6.5 11 11m0-11-11 11\", heavy"},
    {"parallelGatewayMarker", "fill path \"M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z\""},
    {"inclusiveGatewayMarker", "stroke circle (12, 12) r 7, heavy"},
    {"eventBasedGatewayMarker",
     "stroke circle (12, 12) r 7; stroke circle (12, 12) r 5; stroke polygon \"12,8 16,11 14.5,16 9.5,16 "
     "8,11\""},
    {"complexGatewayMarker",
     "fill path \"m12 4.5 1.8 4.6 4.8-1.6-2.6 4.3 4.1 2.9-5 .3.2 5-3.2-3.8-3.2 3.8.2-5-5-.3 4.1-2.9-2.6-4.3 "
     "4.8 1.6z\""},
    {"event-message", "stroke path \"M7 8.5h10v7H7zm.5.5 4.5 3.2L16.5 9\""},
    {"event-timer",
     "stroke circle (12, 12) r 5; stroke path \"M12 8.5V12l2.5 1.5M8.5 6.5 7 5m8.5 1.5L17 5\""},
    {"event-signal", "stroke path \"m12 7 5 9H7z\""},
    {"event-link", "stroke path \"M7 12h9m-3.5-3.5L16 12l-3.5 3.5\""},
    {"event-link-throw", "fill path \"M5 10h9V6l6 6-6 6v-4H5z\""},
    {"event-error", "stroke path \"m14.8 6-6 6.2 3 1.1-2.6 4.7 6-6.2-3-1.1z\""},
    {"event-terminate", "fill circle (12, 12) r 4.8"},
    {"event-conditional", "stroke path \"M8 7h8v10H8zm2 3h4m-4 2.5h4m-4 2.5h3\""},
    {"link",
     "stroke path \"M9.5 14.5 8 16a3.5 3.5 0 0 1-5-5l3-3a3.5 3.5 0 0 1 5 0M14.5 9.5 16 8a3.5 3.5 0 0 1 5 "
     "5l-3 3a3.5 3.5 0 0 1-5 0M8.5 15.5l7-7\""},
};

// Every glyph of the control and object table.
constexpr std::string_view kControlIcons[] = {"select",
                                              "hand",
                                              "lasso",
                                              "space",
                                              "connect",
                                              "zoom-in",
                                              "zoom-out",
                                              "fit",
                                              "undo",
                                              "redo",
                                              "color",
                                              "export-svg",
                                              "export-png",
                                              "append",
                                              "append-task",
                                              "insert-task",
                                              "insert-gateway",
                                              "insert-event",
                                              "append-gateway",
                                              "append-intermediate",
                                              "append-end",
                                              "append-note",
                                              "replace",
                                              "rename",
                                              "delete",
                                              "unlink",
                                              "drilldown",
                                              "drillup",
                                              "create-space",
                                              "remove-space",
                                              "add-lane-above",
                                              "add-lane-below",
                                              "split-lane-2",
                                              "split-lane-3",
                                              "append-pool",
                                              "set-default-flow",
                                              "unset-default-flow",
                                              "task",
                                              "manualTask",
                                              "userTask",
                                              "serviceTask",
                                              "scriptTask",
                                              "businessRuleTask",
                                              "sendTask",
                                              "receiveTask",
                                              "callActivity",
                                              "subProcess",
                                              "participant",
                                              "lane",
                                              "group",
                                              "exclusiveGateway",
                                              "parallelGateway",
                                              "inclusiveGateway",
                                              "eventBasedGateway",
                                              "complexGateway",
                                              "startEvent",
                                              "intermediateCatchEvent",
                                              "intermediateThrowEvent",
                                              "endEvent",
                                              "dataObjectReference",
                                              "dataStoreReference",
                                              "textAnnotation",
                                              "sequenceFlow",
                                              "messageFlow",
                                              "association"};

// Event and data glyphs beyond the marker table: each outlined catching glyph, its filled
// throwing twin (none when the kind only catches) and the filled variant's role.
struct TwinCase {
  std::string_view outlined;
  // Empty when there is no filled twin; both users of the table test for that before looking the
  // name up.
  std::string_view filled;
};

constexpr TwinCase kEventAndDataGlyphs[] = {
    {"event-escalation", "event-escalation-throw"},
    {"event-compensation", "event-compensation-throw"},
    {"event-cancel", "event-cancel-throw"},
    {"event-multiple", "event-multiple-throw"},
    {"event-parallel-multiple", {}},
    {"dataInputMarker", "dataOutputMarker"},
};

// Compares the two icons of a pair primitive by primitive: shape and geometry must be equal and
// only the role may change, from Stroke to Fill. The coordinates themselves are not spelled out
// here, so editing both twins alike keeps this test passing.
TEST(IconLibrary, ThrowingTwinsFillTheOutlineOfTheirCatchingGlyph) {
  for (const TwinCase& c : kEventAndDataGlyphs) {
    SCOPED_TRACE(c.outlined);
    const Icon* outlined = findIcon(c.outlined);
    ASSERT_NE(outlined, nullptr);
    ASSERT_FALSE(outlined->empty());
    for (const IconPrimitive& p : *outlined) EXPECT_EQ(p.role, IconRole::Stroke);
    // event-parallel-multiple stops here, after its outline has been checked.
    if (c.filled.empty()) continue;
    const Icon* filled = findIcon(c.filled);
    ASSERT_NE(filled, nullptr);
    // An ASSERT leaves the test at once, which keeps the loop below from indexing past the end of
    // the shorter icon.
    ASSERT_EQ(filled->size(), outlined->size());
    for (std::size_t i = 0; i < filled->size(); ++i) {
      EXPECT_EQ((*filled)[i].role, IconRole::Fill);
      EXPECT_EQ((*filled)[i].shape, (*outlined)[i].shape);
      EXPECT_EQ((*filled)[i].geometry, (*outlined)[i].geometry);
    }
  }
}

// Comparing whole descriptions covers role, shape, coordinates, weight, number and order of
// primitives in a single string, so a failure prints both versions in full.
TEST(IconLibrary, DiagramMarkersHaveTheirExactPrimitivesInOrder) {
  for (const MarkerCase& c : kMarkers) {
    SCOPED_TRACE(c.name);
    const Icon* icon = findIcon(c.name);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(describe(*icon), c.primitives);
  }
}

// The markers along an activity's bottom edge.
constexpr std::string_view kActivityMarkers[] = {"loopMarker", "parallelMultiInstanceMarker",
                                                 "sequentialMultiInstanceMarker", "compensationMarker",
                                                 "adHocMarker"};

// Builds the expected names from the four tables and compares them with the library's list as
// sets, so both a missing and an unexpected glyph fail. The control icons are also looked up here,
// because their table holds names without any drawing to compare.
TEST(IconLibrary, EveryGlyphOfTheTableExistsAndNothingElse) {
  std::set<std::string> expected;
  for (const MarkerCase& c : kMarkers) expected.emplace(c.name);
  for (std::string_view name : kActivityMarkers) expected.emplace(name);
  for (const TwinCase& c : kEventAndDataGlyphs) {
    expected.emplace(c.outlined);
    if (!c.filled.empty()) expected.emplace(c.filled);
  }
  for (std::string_view name : kControlIcons) {
    SCOPED_TRACE(name);
    expected.emplace(name);
    const Icon* icon = findIcon(name);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->empty());
  }
  // Both iterators have to come from the same container, so this relies on iconNames() giving
  // access to one list rather than a fresh copy per call.
  const std::set<std::string> names(iconNames().begin(), iconNames().end());
  EXPECT_EQ(names, expected);
  // The set has already dropped repeats, so a duplicate in the library's list shows only as a
  // difference between the two sizes.
  EXPECT_EQ(iconNames().size(), names.size());  // no name twice
}

// Spot checks for icons composed from common parts: the task box, the gateway diamond and the
// event circles. Where an icon has more on top, front() picks the background shape and back() the
// piece drawn last.
TEST(IconLibrary, SharedPiecesAndSmallMarkers) {
  const std::string taskBox = "surface rect x 4, y 6, width 16, height 12, radius 2.5";
  EXPECT_EQ(describe(*findIcon("task")), taskBox);
  EXPECT_EQ(describe(findIcon("userTask")->front()), taskBox);
  EXPECT_EQ(describe(findIcon("append-gateway")->front()),
            "surface polygon \"12,3.5 20.5,12 12,20.5 3.5,12\"");
  EXPECT_EQ(describe(*findIcon("intermediateCatchEvent")),
            "surface circle (12, 12) r 8; stroke circle (12, 12) r 5.7");
  EXPECT_EQ(describe(*findIcon("startEvent")), "surface circle (12, 12) r 8");
  EXPECT_EQ(describe(*findIcon("endEvent")), "strong circle (12, 12) r 8");
  // The send task's small envelope stays filled; the exclusive gateway's X stays heavy.
  EXPECT_EQ(findIcon("sendTask")->back().role, IconRole::Fill);
  EXPECT_TRUE(findIcon("exclusiveGateway")->back().heavy);
  // The full icon is the task box plus the marker's primitives: userTaskMarker has a circle and a
  // path, so userTask must have 1 + 2 = 3.
  EXPECT_EQ(findIcon("userTask")->size(), 1 + findIcon("userTaskMarker")->size());
}

// Computes the box of the bare geometry as x, y, width and height. Stroke width is left out, so a
// thick line may reach further than the result says.
std::optional<Bounds> primitiveBounds(const IconPrimitive& p) {
  auto n = [&](std::string_view name) { return std::stod(geometry(p, name)); };
  switch (p.shape) {
    case IconShape::Path:
      return pathBounds(parsePathData(geometry(p, "d")));
    case IconShape::Rect:
      return Bounds{n("x"), n("y"), n("width"), n("height")};
    case IconShape::Circle:
      // From centre and radius to corner and size: a circle at (12, 12) with r 8 gives x 4, y 4,
      // width 16, height 16.
      return Bounds{n("cx") - n("r"), n("cy") - n("r"), 2 * n("r"), 2 * n("r")};
    case IconShape::Ellipse:
      return Bounds{n("cx") - n("rx"), n("cy") - n("ry"), 2 * n("rx"), 2 * n("ry")};
    case IconShape::Polygon:
      // Reuses the path parser: in path data, coordinate pairs after the first one of an "M" are
      // implicit line-tos. "12,3.5 20.5,12 12,20.5 3.5,12" becomes a closed diamond whose box is x
      // 3.5, y 3.5, width 17, height 17.
      return pathBounds(parsePathData("M" + geometry(p, "points") + "Z"));
  }
  // Reached only by a shape value that no case handles; the caller's ASSERT_TRUE then fails for
  // it.
  return std::nullopt;
}

// Runs over the library's own name list, so a newly added glyph is covered without touching this
// test. The nested traces name the icon and the primitive that failed.
TEST(IconLibrary, EveryPrimitiveLiesOnTheGrid) {
  const Bounds grid{0, 0, kIconGrid, kIconGrid};
  for (const std::string& name : iconNames()) {
    SCOPED_TRACE(name);
    for (const IconPrimitive& p : *findIcon(name)) {
      SCOPED_TRACE(describe(p));
      const auto box = primitiveBounds(p);
      ASSERT_TRUE(box);
      // Adding the two sides allows a straight horizontal or vertical line, which has one side of
      // zero, but rejects geometry that collapses to a point.
      EXPECT_GT(box->width + box->height, 0);
      EXPECT_TRUE(grid.containsFully(*box));
    }
  }
}

// Covers the aliases, names that fall back to the task icon, and a plain name that resolves to
// itself.
TEST(IconLibrary, AliasesAndFallback) {
  struct Case {
    std::string_view name;
    // Name of the table entry whose drawing must be used; it is passed to findIcon, so it has to
    // be a real glyph and not an alias.
    std::string_view drawn;
  };
  const Case cases[] = {
      {"global-connect", "connect"},
      {"create-task", "task"},
      {"create-manual-task", "manualTask"},
      {"create-user-task", "userTask"},
      {"create-service-task", "serviceTask"},
      {"create-start-event", "startEvent"},
      {"create-intermediate-event", "intermediateThrowEvent"},
      {"create-end-event", "endEvent"},
      {"create-gateway", "exclusiveGateway"},
      {"create-subprocess", "subProcess"},
      {"create-data-object", "dataObjectReference"},
      {"create-data-store", "dataStoreReference"},
      {"create-note", "textAnnotation"},
      {"create-pool", "participant"},
      {"create-lane", "lane"},
      {"add-lane", "add-lane-below"},
      {"split-lane", "split-lane-2"},
      {"no-such-icon", "task"},
      {"", "task"},
      {"Task", "task"},
      {"userTask", "userTask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares addresses, not contents: an alias must lead to the very same table entry as its
    // target, not to an equal copy.
    EXPECT_EQ(&lookupIcon(c.name), findIcon(c.drawn));
    const SceneNode group = createVarnoIconGroup(c.name);
    // The group keeps the name that was asked for, even when another icon is drawn: "create-pool"
    // stays in the attribute although the shapes are those of "participant".
    EXPECT_EQ(*group.attribute("data-varno-icon"), c.name);
    EXPECT_EQ(group.children.size(), findIcon(c.drawn)->size());
  }
  // The first 17 rows above are the aliases, so this count fails when an alias is added without a
  // row of its own.
  EXPECT_EQ(iconAliases().size(), 17u);
}

// Checks the group's markup, then the paint for each role, then the line style shared by the
// library's icons.
TEST(IconGroup, ClassesAttributesAndPaintOfThePrimitives) {
  const SceneNode group =
      createVarnoIconGroup("exclusiveGatewayMarker",
                           {"varno-bpmn-gateway-icon varno-bpmn-canvas-marker", iconPlacement(10, 20, 36)});
  // Presentation attributes are switched off, so the text holds only classes, data and geometry,
  // and paint is checked separately below. The scale of 1.5 is the requested size 36 divided by
  // the 24-unit grid.
  EXPECT_EQ(serializeScene(group, {.presentationAttributes = false}),
            "<g class=\"varno-icon varno-icon-exclusiveGatewayMarker varno-bpmn-gateway-icon "
            "varno-bpmn-canvas-marker\" data-varno-icon=\"exclusiveGatewayMarker\" "
            "transform=\"translate(10 20) scale(1.5)\"><path class=\"varno-icon-stroke varno-icon-heavy\" "
            "d=\"m6.5 6.5 11 11m0-11-11 11\"/></g>");
  // Heavy replaces the usual 1.5 width of the Stroke role.
  EXPECT_EQ(group.children[0].paint.strokeWidth, 2.2);

  // Index 0 is the common "varno-icon" class. In the name, the space, colon and slash each become
  // a hyphen, and "ä" adds just one more although it takes two bytes in UTF-8, hence the two
  // hyphens at the end.
  EXPECT_EQ(createVarnoIconGroup("a b:c/ä").classNames()[1], "varno-icon-a-b-c--");
  EXPECT_FALSE(createVarnoIconGroup("task").hasAttribute("transform"));

  struct RoleCase {
    IconRole role;
    std::string_view className;
    std::string_view fill;
    double width;
  };
  // These values are the default paint of a role, before a primitive's heavy flag is applied.
  const RoleCase roles[] = {
      {IconRole::Stroke, "varno-icon-stroke", "none", 1.5},
      {IconRole::Surface, "varno-icon-surface", "#ffffff", 1.5},
      {IconRole::Strong, "varno-icon-strong", "none", 2.6},
      {IconRole::Fill, "varno-icon-fill", "currentColor", 1},
  };
  for (const RoleCase& c : roles) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(iconRoleClass(c.role), c.className);
    const Paint paint = iconRolePaint(c.role);
    EXPECT_EQ(paint.fill, c.fill);
    EXPECT_EQ(paint.stroke, "currentColor");
    EXPECT_EQ(paint.strokeWidth, c.width);
  }
  // One line style everywhere: rounded ends and joins, widths fixed in screen pixels.
  for (const std::string& name : iconNames()) {
    // The loop reads a data member of a temporary node, which keeps the whole node alive until the
    // loop ends. Going through an accessor that returns a reference would lose that before C++23.
    for (const SceneNode& primitive : createVarnoIconGroup(name).children) {
      SCOPED_TRACE(name);
      EXPECT_EQ(primitive.paint.lineCap, LineCap::Round);
      EXPECT_EQ(primitive.paint.lineJoin, LineJoin::Round);
      EXPECT_TRUE(primitive.paint.nonScalingStroke);
    }
  }
}

// Covers the two accessibility forms of the outer svg node: without a title it is hidden from
// assistive technology, with one it carries a title element instead.
TEST(IconPicture, StandAloneSvg) {
  const SceneNode hidden = createVarnoIcon("zoom-in", {.size = 22, .className = "tool-icon"});
  EXPECT_EQ(hidden.classes, "varno-icon-svg tool-icon");
  // The view box keeps the 24-unit grid whatever the size, so a size of 22 scales the drawing by
  // 22/24 rather than cropping it.
  EXPECT_EQ(*hidden.attribute("viewBox"), "0 0 24 24");
  EXPECT_EQ(*hidden.attribute("width"), "22");
  EXPECT_EQ(*hidden.attribute("height"), "22");
  EXPECT_EQ(*hidden.attribute("focusable"), "false");
  EXPECT_EQ(*hidden.attribute("aria-hidden"), "true");
  ASSERT_EQ(hidden.children.size(), 1u);
  EXPECT_TRUE(hidden.children[0].hasClass("varno-icon-zoom-in"));

  const SceneNode titled = createVarnoIcon("undo", {.title = "Undo"});
  // No size was given, so the default of 24 applies, one pixel per grid unit.
  EXPECT_EQ(*titled.attribute("width"), "24");
  EXPECT_FALSE(titled.hasAttribute("aria-hidden"));
  // The title comes first and adds to the icon group, which makes two children where the untitled
  // picture has one.
  ASSERT_EQ(titled.children.size(), 2u);
  EXPECT_EQ(titled.children[0].tag, "title");
  EXPECT_EQ(titled.children[0].text, "Undo");
}

}  // namespace
}  // namespace varno
