/*
 * Pins down the scene tree, its written SVG text, the way paint is inherited and the colours of
 * the themes. Nodes are built with the small builder functions, given classes, attributes and
 * paint, and then serialised or searched. Attribute order, rounding and escaping are compared as
 * exact strings, so a change in any of them shows up here. Paint stays separate from attributes
 * until the scene is written, which lets the writer leave it out. Later tests resolve that paint
 * from parent to child and check what themes and selection put into it.
 */
#include "editor/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/scene/scene_paint.h"
#include "editor/render/theme.h"

namespace varno {
namespace {

SceneNode sampleElement() {
  SceneNode group = makeGroup("varno-bpmn-element varno-bpmn-activity");
  group.setAttribute("data-element-id", "task_1");
  group.setAttribute("tabindex", "0");
  group.setAttribute("role", "button");
  group.setAttribute("aria-label", "task Check order");
  // The height has a third decimal on purpose: numbers are written with two, so 80.005 must appear
  // as 80.01. The single radius of 8 is written as both rx and ry.
  SceneNode box = makeRect({100, 80, 120, 80.005}, 8);
  box.paint.fill = "#ffffff";
  box.paint.stroke = "#2f3a46";
  box.paint.strokeWidth = 1.2;
  group.append(box);
  group.append(makeText({160, 120}, "Check order"));
  return group;
}

TEST(SceneSerialisation, WritesClassesFirstThenAttributesInOrderThenPaint) {
  EXPECT_EQ(serializeScene(sampleElement()),
            "<g class=\"varno-bpmn-element varno-bpmn-activity\" data-element-id=\"task_1\" tabindex=\"0\" "
            "role=\"button\" aria-label=\"task Check order\">"
            "<rect x=\"100\" y=\"80\" width=\"120\" height=\"80.01\" rx=\"8\" ry=\"8\" fill=\"#ffffff\" "
            "stroke=\"#2f3a46\" stroke-width=\"1.2\"/>"
            "<text x=\"160\" y=\"120\">Check order</text></g>");
}

TEST(SceneSerialisation, ResettingAnAttributeKeepsItsPlace) {
  SceneNode node("rect");
  node.setAttribute("x", "1").setAttribute("y", "2").setAttribute("width", "3");
  // Overwriting must not move x behind width, since the written order follows the first time each
  // attribute was set. The negative zero on the next line must come out as a plain 0.
  node.setAttribute("x", "9");
  node.setNumber("height", -0.0);
  EXPECT_EQ(serializeScene(node), "<rect x=\"9\" y=\"2\" width=\"3\" height=\"0\"/>");
  // The result tells whether the attribute was there, so removing it a second time gives false.
  EXPECT_TRUE(node.removeAttribute("y"));
  EXPECT_FALSE(node.removeAttribute("y"));
  EXPECT_EQ(serializeScene(node), "<rect x=\"9\" width=\"3\" height=\"0\"/>");
}

TEST(SceneSerialisation, EscapesTextAndAttributes) {
  struct Case {
    std::string_view text;
    std::string_view inText;
    std::string_view inAttribute;
  };
  // Ampersands are escaped without looking for existing entities, so text that already reads as
  // one is escaped again and survives a round trip. Line breaks and tabs become character
  // references only in attributes, because XML parsers turn raw ones there into spaces. The bell
  // character is dropped, as XML 1.0 does not allow it, and other Unicode text passes unchanged.
  const Case cases[] = {
      {"a & b", "a &amp; b", "a &amp; b"},
      {"<x> \"q\"", "&lt;x&gt; &quot;q&quot;", "&lt;x&gt; &quot;q&quot;"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      {"two\nlines\ttab", "two\nlines\ttab", "two&#10;lines&#9;tab"},
      {"bell\x07 nul", "bell nul", "bell nul"},
      {"Tiếng Việt “ok”…", "Tiếng Việt “ok”…", "Tiếng Việt “ok”…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SceneNode node = makeText({0, 0}, c.text);
    // The builder has set x and y. Clearing them leaves aria-label as the only attribute in the
    // expected string.
    node.attributes.clear();
    node.setAttribute("aria-label", c.text);
    EXPECT_EQ(serializeScene(node),
              "<text aria-label=\"" + std::string(c.inAttribute) + "\">" + std::string(c.inText) + "</text>");
  }
}

TEST(SceneSerialisation, SkipsNamesThatAreNotXmlNames) {
  // A bad name costs only that attribute, while a node with a bad tag is left out whole. Neither
  // stops the rest from being written, so the output stays well formed. A colon is allowed, as the
  // xlink prefix needs it.
  SceneNode node("g");
  node.setAttribute("bad name", "1");
  node.setAttribute("xlink:href", "#a");
  node.setAttribute("1st", "2");
  node.append(SceneNode("not a tag"));
  EXPECT_EQ(serializeScene(node), "<g xlink:href=\"#a\"></g>");
}

TEST(SceneSerialisation, PaintBecomesPresentationAttributesReadableWithoutCss) {
  SceneNode node("path");
  node.setAttribute("d", "M 0 0 L 10 0");
  // Colours with alpha are split into an opaque hex colour and a separate opacity. The alpha 03 is
  // 3 / 255, which rounds to 0.01, and 248,250,252 becomes f8fafc with opacity 0.96.
  node.paint.fill = "#ffffff03";
  node.paint.stroke = "rgba(248,250,252,.96)";
  node.paint.strokeWidth = 1.35;
  node.paint.dashArray = std::vector<double>{5, 4};
  node.paint.lineCap = LineCap::Round;
  node.paint.nonScalingStroke = true;
  EXPECT_EQ(serializeScene(node),
            "<path d=\"M 0 0 L 10 0\" fill=\"#ffffff\" fill-opacity=\"0.01\" stroke=\"#f8fafc\" "
            "stroke-opacity=\"0.96\" stroke-width=\"1.35\" stroke-dasharray=\"5 4\" stroke-linecap=\"round\" "
            "vector-effect=\"non-scaling-stroke\"/>");
  EXPECT_EQ(serializeScene(node, {.presentationAttributes = false}), "<path d=\"M 0 0 L 10 0\"/>");

  SceneNode text = makeText({1, 2}, "A");
  text.paint.fill = "transparent";
  text.paint.fontFamily = "\"Segoe UI\", sans-serif";
  text.paint.fontWeight = 700;
  text.paint.pointerEvents = PointerEvents::None;
  text.setAttribute("fill", "red");  // an explicit attribute wins over the paint member
  // The explicit fill replaces only the fill that paint would have written. The opacity of 0 still
  // comes from the transparent paint member, so the two sources are merged attribute by attribute.
  EXPECT_EQ(serializeScene(text),
            "<text x=\"1\" y=\"2\" fill=\"red\" fill-opacity=\"0\" font-family=\"&quot;Segoe UI&quot;, "
            "sans-serif\" "
            "font-weight=\"700\" pointer-events=\"none\">A</text>");
}

TEST(SceneNodeTest, ClassesAndStyleProperties) {
  SceneNode node = makeGroup("a b  a");
  EXPECT_EQ(node.classes, "a b");
  // A name with a space in it is ignored instead of being split; addClasses is the call that takes
  // a list. Lookups compare whole names, so neither half of is-selected matches.
  node.addClass("is-selected").addClass("").addClass("two words");
  EXPECT_TRUE(node.hasClass("is-selected"));
  EXPECT_FALSE(node.hasClass("is"));
  EXPECT_FALSE(node.hasClass("selected"));
  EXPECT_TRUE(node.removeClass("a"));
  EXPECT_EQ(node.classes, "b is-selected");
  node.addClasses("c d");
  EXPECT_TRUE(node.removeClass("is-selected"));
  EXPECT_TRUE(node.removeClass("d"));
  EXPECT_FALSE(node.removeClass("d"));
  EXPECT_EQ(node.classes, "b c");
  EXPECT_EQ(node.classNames(), (std::vector<std::string_view>{"b", "c"}));

  node.setStyleProperty("--kb-fill", "#ff0000").setStyleProperty("--kb-stroke", "");
  // Setting --kb-fill again changes its value in place, so it is still written ahead of --kb-text.
  node.setStyleProperty("--kb-text", "#111").setStyleProperty("--kb-fill", "#00ff00");
  EXPECT_EQ(*node.attribute("style"), "--kb-fill: #00ff00; --kb-text: #111;");
  EXPECT_EQ(node.styleProperty("--kb-text"), "#111");
  EXPECT_EQ(node.styleProperty("--kb-stroke"), std::nullopt);
}

TEST(SceneNodeTest, NumberAttributes) {
  SceneNode node("rect");
  // Plain numbers and px lengths can be read as numbers. An em length depends on a font size, so
  // it gives no value instead of a misleading 12.
  node.setAttribute("a", "12.5").setAttribute("b", "12px").setAttribute("c", "12em").setAttribute("d", "");
  // Rounding happens when the number is stored, so reading e back gives 1.01 and not 1.006. A
  // value that is not a number is stored as 0, which keeps it out of the written file.
  node.setNumber("e", 1.006).setNumber("f", std::nan(""));
  EXPECT_EQ(node.numberAttribute("a"), 12.5);
  EXPECT_EQ(node.numberAttribute("b"), 12);
  EXPECT_EQ(node.numberAttribute("c"), std::nullopt);
  EXPECT_EQ(node.numberAttribute("d"), std::nullopt);
  EXPECT_EQ(node.numberAttribute("missing"), std::nullopt);
  // Numbers are kept rounded to two decimals and written when the scene is written.
  EXPECT_EQ(node.numberAttribute("e"), 1.01);
  EXPECT_EQ(node.attribute("e"), "1.01");
  // An attribute stored as a number has no text to point to, so this returns null although
  // attribute() can still format it.
  EXPECT_EQ(node.textAttribute("e"), nullptr);
  EXPECT_EQ(node.attribute("f"), "0");
  EXPECT_EQ(node.attribute("missing"), std::nullopt);
  // Setting text over a number (and back) keeps the attribute's place.
  node.setAttribute("e", "auto").setNumber("a", 3);
  EXPECT_EQ(serializeScene(node), "<rect a=\"3\" b=\"12px\" c=\"12em\" d=\"\" e=\"auto\" f=\"0\"/>");
}

TEST(SceneNodeTest, BuildersWriteGeometryInSvgOrder) {
  EXPECT_EQ(serializeScene(makeCircle({1.234, 2}, 3)), "<circle cx=\"1.23\" cy=\"2\" r=\"3\"/>");
  EXPECT_EQ(serializeScene(makeEllipse({1, 2}, 3, 4)), "<ellipse cx=\"1\" cy=\"2\" rx=\"3\" ry=\"4\"/>");
  // Point lists get the same rounding as single numbers: 10.005 is written as 10.01.
  EXPECT_EQ(serializeScene(makePolygon({{0, 0}, {10.005, 5}, {-1, 2}})),
            "<polygon points=\"0,0 10.01,5 -1,2\"/>");
  EXPECT_EQ(serializeScene(makeLine({0, 1}, {2, 3})), "<line x1=\"0\" y1=\"1\" x2=\"2\" y2=\"3\"/>");
  EXPECT_EQ(serializeScene(makeRect({0, 0, 5, 5})), "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>");
}

TEST(SceneNodeTest, ClassTokenReplacesEveryOtherCharacterOnce) {
  // Letters, digits, hyphens and underscores are kept. Replacement goes by character and not by
  // byte: the two accented letters take several bytes each in UTF-8 but give only two hyphens.
  EXPECT_EQ(classToken("bpmn:task", '_'), "bpmn_task");
  EXPECT_EQ(classToken("a b/c-d_e9", '-'), "a-b-c-d_e9");
  EXPECT_EQ(classToken("Bước", '-'), "B--c");
  EXPECT_EQ(classToken("", '-'), "");
}

TEST(SceneTree, FindsAndRemovesNodes) {
  SceneNode root("svg");
  SceneNode& edges = root.append(makeGroup("varno-bpmn-layer varno-bpmn-edges"));
  for (std::string id : {"Flow_1", "Flow_2"}) {
    SceneNode flow = makeGroup("varno-bpmn-flow");
    flow.setAttribute("data-element-id", id);
    flow.append(makePath("M 0 0 L 1 1")).addClass("varno-bpmn-flow-hit");
    flow.append(makePath("M 0 0 L 1 1")).addClass("varno-bpmn-flow-path");
    edges.append(std::move(flow));
  }
  root.append(makeGroup("varno-bpmn-layer varno-bpmn-tools")).append(makeCircle({0, 0}, 5));
  // The ten are the root, two layers, two flows with two paths each, and the handle.
  EXPECT_EQ(countNodes(root), 10u);

  const SceneNode* flow = findByElementId(root, "Flow_2");
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->elementId(), "Flow_2");
  EXPECT_EQ(findByElementId(root, ""), nullptr);
  EXPECT_EQ(findNodes(root, [](const SceneNode& n) { return n.tag == "path"; }).size(), 4u);

  SceneNode copy = root;  // a deep copy, as the export takes
  // The count covers the nodes that matched: two hit paths and the tools layer. The handle goes
  // with its layer without being counted, so three removals take four nodes and leave 6 of 10. The
  // original root must stay as it was.
  const std::size_t removed = removeNodes(copy, [](const SceneNode& n) {
    return n.hasClass("varno-bpmn-tools") || n.hasClass("varno-bpmn-flow-hit");
  });
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(findByClass(copy, "varno-bpmn-flow-hit"), nullptr);
  EXPECT_NE(findByClass(root, "varno-bpmn-flow-hit"), nullptr);
  EXPECT_EQ(countNodes(copy), 6u);
}

TEST(ScenePaint, InheritedAndOwnMembers) {
  Paint parent = rootPaint();
  Paint group;
  group.color = "#be123c";
  group.opacity = 0.5;
  group.strokeWidth = 2;
  // Resolving goes one level at a time, and the result serves as the parent of the next level.
  // Colour and stroke width pass down, so currentColor on the child finds the group's #be123c.
  // Opacity must not, or a half transparent group would fade its children twice.
  const Paint inGroup = effectivePaint(parent, group);
  Paint child;
  child.stroke = "currentColor";
  const Paint leaf = effectivePaint(inGroup, child);
  EXPECT_EQ(leaf.fill, "#000000");
  EXPECT_EQ(leaf.strokeWidth, 2);
  EXPECT_EQ(leaf.opacity, std::nullopt);  // opacity belongs to the group alone
  EXPECT_EQ(paintColor(*leaf.stroke, leaf), (Rgba{0xbe, 0x12, 0x3c, 255}));
  EXPECT_EQ(paintColor("none", leaf), std::nullopt);
}

TEST(ScenePaint, ParsesColours) {
  struct Case {
    std::string_view text;
    std::optional<Rgba> color;
  };
  // Fractional alpha is scaled to 255 and rounded: .96 gives 244.8 and so 245, .55 gives 140.25
  // and so 140. Short hex digits are doubled, so the 8 in #f008 is 0x88. Transparent is a real
  // colour with alpha 0, whereas none and currentColor give no colour and must be handled by the
  // caller.
  const Case cases[] = {
      {"#abc", Rgba{0xaa, 0xbb, 0xcc, 255}},
      {"#0EA5E9", Rgba{0x0e, 0xa5, 0xe9, 255}},
      {"#ffffff03", Rgba{255, 255, 255, 3}},
      {"#f008", Rgba{255, 0, 0, 0x88}},
      {"rgb(1, 2, 3)", Rgba{1, 2, 3, 255}},
      {"rgba(248,250,252,.96)", Rgba{248, 250, 252, 245}},
      {"rgba(148,163,184,.55)", Rgba{148, 163, 184, 140}},
      {"rgb(100% 0% 50% / 50%)", Rgba{255, 0, 128, 128}},
      {" Red ", Rgba{255, 0, 0, 255}},
      {"transparent", Rgba{0, 0, 0, 0}},
      {"currentColor", std::nullopt},
      {"none", std::nullopt},
      {"#12", std::nullopt},
      {"#ggg", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
      {"rgb(1, x, 3)", std::nullopt},
      {"hsl(0, 0%, 0%)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseColor(c.text), c.color);
  }
  // The alpha of 0 is dropped, so a caller that needs it must write it separately.
  EXPECT_EQ(hexColor({1, 0xab, 0xff, 0}), "#01abff");
}

TEST(ThemeTest, ElementColoursReplaceDefaultsWherePartsTakeThem) {
  const Theme& theme = screenTheme();
  const ElementColors none;
  // The three values are fill, stroke and text colour, in that order. Each part takes only those
  // it uses: the document fold picks up the stroke but stays unfilled, and a label uses the text
  // colour as its fill.
  const ElementColors custom{"#fde68a", "#b45309", "#7c2d12"};

  const Paint lane = theme.partPaint(ThemePart::LaneBody, none);
  EXPECT_EQ(lane.fill, "#f8fafc");
  EXPECT_EQ(lane.stroke, "#cbd5e1");
  EXPECT_EQ(lane.strokeWidth, 0.8);

  const Paint box = theme.partPaint(ThemePart::ShapeBody, custom);
  EXPECT_EQ(box.fill, "#fde68a");
  EXPECT_EQ(box.stroke, "#b45309");
  EXPECT_TRUE(box.nonScalingStroke);

  const Paint fold = theme.partPaint(ThemePart::DocumentFold, custom);
  EXPECT_EQ(fold.fill, "none");
  EXPECT_EQ(fold.stroke, "#b45309");

  const Paint label = theme.partPaint(ThemePart::ShapeLabel, custom);
  EXPECT_EQ(label.fill, "#7c2d12");
  EXPECT_EQ(label.fontSize, 12);
  EXPECT_EQ(label.pointerEvents, PointerEvents::None);
  EXPECT_EQ(theme.partPaint(ThemePart::ShapeLabel).fill, "#111827");
  EXPECT_EQ(theme.partPaint(ThemePart::PoolLabel).fontWeight, 700);
  EXPECT_EQ(theme.partPaint(ThemePart::ExternalLabel).fontSize, 11);

  EXPECT_EQ(theme.partPaint(ThemePart::GroupBox, custom).stroke, "#b45309");
  // The export theme keeps its own group outline even when the element has custom colours, unlike
  // the screen theme just above.
  EXPECT_EQ(exportTheme().partPaint(ThemePart::GroupBox, custom).stroke, "#64748b");
  EXPECT_EQ(exportTheme().partPaint(ThemePart::ExternalLabel).fontSize, 12);
  EXPECT_EQ(exportTheme().partPaint(ThemePart::LaneBody).fill, "#ffffff");

  EXPECT_EQ(theme.iconColor(none), "#2f3a46");
  EXPECT_EQ(theme.iconColor(custom), "#b45309");

  // The hit tests for flows rest on these two values: a width of 24 gives 12 on each side, and
  // only the stroke takes the pointer, so the area enclosed by a bent flow does not.
  const Paint hit = theme.partPaint(ThemePart::FlowHitPath);
  EXPECT_EQ(hit.strokeWidth, 24);
  EXPECT_EQ(hit.pointerEvents, PointerEvents::Stroke);
}

TEST(ThemeTest, SelectionPaintsOutlinesButNotTextOrHitPaths) {
  const Theme& theme = screenTheme();
  SceneNode flow = makeGroup("varno-bpmn-flow");
  SceneNode& hit = flow.append(makePath("M 0 0 L 10 0"));
  hit.addClass("varno-bpmn-flow-hit");
  hit.paint = theme.partPaint(ThemePart::FlowHitPath);
  flow.append(makePath("M 0 0 L 10 0")).paint = theme.partPaint(ThemePart::SequenceLine);
  flow.append(makeText({5, 5}, "yes")).paint = theme.partPaint(ThemePart::FlowLabel);
  SceneNode& filled = flow.append(makeRect({0, 0, 1, 1}));
  filled.paint = theme.partPaint(ThemePart::AnnotationHit);

  // Selection walks the whole group but repaints only the visible line, with a new stroke and
  // width 2. The children are checked by index, so they must stay in the order appended above.
  // Widening or recolouring the hit path would make the invisible catch area show or change its
  // reach.
  applySelectionPaint(flow, theme);
  EXPECT_EQ(flow.children[0].paint, theme.partPaint(ThemePart::FlowHitPath));
  EXPECT_EQ(flow.children[1].paint.stroke, "#0ea5e9");
  EXPECT_EQ(flow.children[1].paint.strokeWidth, 2);
  EXPECT_EQ(flow.children[2].paint, theme.partPaint(ThemePart::FlowLabel));
  EXPECT_EQ(flow.children[3].paint, theme.partPaint(ThemePart::AnnotationHit));
}

}  // namespace
}  // namespace varno
