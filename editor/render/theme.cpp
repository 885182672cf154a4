/*
 * Builds two tables of paints, one for the screen and one for export, and resolves them for a
 * given element. The export table starts as a fresh screen table and overrides a few entries, so
 * other changes to the screen table reach export too. partPaint copies an entry and lays the
 * element's own colours over it as the entry's flags allow. applySelectionPaint works later, on
 * nodes that already carry their paint, and rewrites their outlines in place.
 */
#include "editor/render/theme.h"

#include "editor/model/di_colors.h"

#include <vector>

namespace varno {

namespace {

constexpr const char* kFontFamily = "\"Segoe UI\", \"Noto Sans\", Arial, \"DejaVu Sans\", sans-serif";

// The width is in screen pixels, since nonScalingStroke keeps it the same at any zoom; callers
// that want it to scale clear the flag afterwards.
Paint outline(std::string fill, std::string stroke, double width) {
  Paint p;
  p.fill = std::move(fill);
  p.stroke = std::move(stroke);
  p.strokeWidth = width;
  p.nonScalingStroke = true;
  return p;
}

// Fill "none" keeps an open path from being filled. Empty dashes leave dashArray unset, for a
// solid line.
Paint line(std::string stroke, double width, std::vector<double> dashes = {}, bool round = false) {
  Paint p = outline("none", std::move(stroke), width);
  if (!dashes.empty()) p.dashArray = std::move(dashes);
  if (round) {
    p.lineCap = LineCap::Round;
    p.lineJoin = LineJoin::Round;
  }
  return p;
}

Paint label(const ThemeColors& c, double size, int weight, TextAnchor anchor = TextAnchor::Middle) {
  Paint p;
  p.fill = c.text;
  p.stroke = "none";
  p.fontFamily = kFontFamily;
  p.fontSize = size;
  p.fontWeight = weight;
  p.letterSpacing = 0;
  p.textAnchor = anchor;
  p.dominantBaseline = DominantBaseline::Middle;
  p.pointerEvents = PointerEvents::None;
  return p;
}

PartPaint& part(Theme& theme, ThemePart which) { return theme.parts[static_cast<std::size_t>(which)]; }

// Replaces the whole entry, flags included, so a change made through part() has to come after it.
void set(Theme& theme, ThemePart which, Paint paint, bool fill, bool stroke, bool text = false) {
  part(theme, which) = PartPaint{std::move(paint), fill, stroke, text};
}

// A ThemePart without an entry here would silently keep a default Paint that takes none of the
// element's colours.
Theme makeScreenTheme() {
  Theme t;
  t.fontFamily = kFontFamily;
  const ThemeColors& c = t.colors;
  using P = ThemePart;
  set(t, P::ShapeBody, outline(c.surface, c.border, 1.2), true, true);
  set(t, P::CallActivityBox, outline(c.surface, c.border, 2.4), true, true);
  set(t, P::EndEventCircle, outline(c.surface, c.border, 3), true, true);
  set(t, P::EventInnerRing, outline(c.surface, c.border, 1.2), true, true);
  set(t, P::PoolBody, outline(c.surface, c.border, 2), true, true);
  set(t, P::LaneBody, outline(c.surfaceSoft, c.laneBorder, 0.8), true, true);
  set(t, P::PoolLabelBand, outline(c.surfaceMuted, c.border, 0.8), true, true);
  set(t, P::LaneLabelBand, outline(c.surfaceMuted, c.laneBorder, 0.8), true, true);
  set(t, P::DocumentFold, line(c.border, 1.1), false, true);
  set(t, P::AnnotationHit, outline("#ffffff03", "none", 0), false, false);
  // outline() set a width and the non-scaling flag, which a part without an outline does not need.
  part(t, P::AnnotationHit).paint.strokeWidth.reset();
  part(t, P::AnnotationHit).paint.nonScalingStroke = false;

  Paint bracket = line(c.border, 1.2);
  bracket.lineCap = LineCap::Square;
  bracket.lineJoin = LineJoin::Miter;
  set(t, P::AnnotationBracket, bracket, false, true);
  set(t, P::GroupBox, line(c.groupBorder, 1.2, {6, 4}), false, true);

  set(t, P::SequenceLine, line(c.sequence, 1.35, {}, true), false, false);
  set(t, P::MessageLine, line(c.message, 1.35, {5, 4}), false, false);
  set(t, P::AssociationLine, line(c.message, 1.35, {3, 4}), false, false);
  // The stroke is invisible but still takes the pointer through PointerEvents::Stroke. A width of
  // 24 reaches 12 px to either side of the line.
  Paint hit = line("transparent", kFlowHitPathWidth);
  hit.pointerEvents = PointerEvents::Stroke;
  set(t, P::FlowHitPath, hit, false, false);
  Paint defaultMarker = line(c.sequence, 1.5);
  defaultMarker.lineCap = LineCap::Round;
  set(t, P::DefaultFlowMarker, defaultMarker, false, false);

  // Heads clear the non-scaling flag so that their outline grows and shrinks together with their
  // shape.
  Paint sequenceHead = outline(c.sequence, c.sequence, 1);
  sequenceHead.nonScalingStroke = false;
  sequenceHead.lineJoin = LineJoin::Round;
  set(t, P::SequenceArrowHead, sequenceHead, false, false);
  Paint messageHead = line(c.message, 1.4, {}, true);
  messageHead.nonScalingStroke = false;
  set(t, P::MessageArrowHead, messageHead, false, false);
  Paint messageStart = outline(c.surface, c.message, 1.3);
  messageStart.nonScalingStroke = false;
  set(t, P::MessageStartCircle, messageStart, false, false);
  Paint associationHead = line(c.message, 1.2, {}, true);
  associationHead.nonScalingStroke = false;
  set(t, P::AssociationArrowHead, associationHead, false, false);

  set(t, P::PoolLabel, label(c, 12, 700), false, false, true);
  set(t, P::PoolCenterLabel, label(c, 12, 700), false, false, true);
  set(t, P::LaneLabel, label(c, 12, 400), false, false, true);
  set(t, P::ShapeLabel, label(c, 12, 400), false, false, true);
  set(t, P::AnnotationLabel, label(c, 12, 400, TextAnchor::Start), false, false, true);
  set(t, P::ExternalLabel, label(c, 11, 400), false, false, true);
  // The halo is a stroke in the surface colour painted before the fill. Of its width of 3, about
  // 1.5 shows outside each glyph edge; painted after the fill, it would cover part of the letters.
  Paint flowLabel = label(c, 11, 400);
  flowLabel.stroke = c.surface;
  flowLabel.strokeWidth = t.flowLabelHalo;
  flowLabel.lineJoin = LineJoin::Round;
  flowLabel.paintOrder = PaintOrder::Stroke;
  set(t, P::FlowLabel, flowLabel, false, false, true);
  Paint conditionalMarker = outline(c.surface, c.sequence, 1.35);
  conditionalMarker.lineJoin = LineJoin::Round;
  set(t, P::ConditionalFlowMarker, conditionalMarker, false, false);
  Paint unknownBox = outline(c.surface, c.border, 1.2);
  unknownBox.dashArray = std::vector<double>{4, 3};
  set(t, P::UnknownShapeBox, unknownBox, true, true);

  t.connectSourceGlow = Glow{c.selected, 3, 0.85};
  return t;
}

// Assigning only .paint keeps the flags, so an element's own colours still replace the export lane
// and band colours. Group boxes lose their stroke flag and stay in groupBorder.
Theme makeExportTheme() {
  Theme t = makeScreenTheme();
  using P = ThemePart;
  part(t, P::LaneBody).paint = outline("#ffffff", "#526070", 1.2);
  part(t, P::PoolLabelBand).paint = outline("rgba(248,250,252,.96)", "#526070", 1.1);
  part(t, P::LaneLabelBand).paint = outline("rgba(248,250,252,.96)", "#526070", 1.1);
  part(t, P::GroupBox).takesElementStroke = false;
  part(t, P::ExternalLabel).paint.fontSize = 12;
  part(t, P::FlowLabel).paint.fontSize = 12;
  part(t, P::AssociationArrowHead).paint.strokeWidth = 1.4;
  return t;
}

bool paintsOutline(const Paint& paint) {
  return paint.stroke && *paint.stroke != "none" && *paint.stroke != "transparent";
}

}  // namespace

// Works on a copy, so the shared table stays as built. A drawable stroke "#123456" on a PoolBody
// replaces "#2f3a46" while the width stays 2; on a SequenceLine, which has no flags set, it
// changes nothing.
Paint Theme::partPaint(ThemePart which, const ElementColors& elementColors) const {
  const PartPaint& entry = parts[static_cast<std::size_t>(which)];
  Paint paint = entry.paint;
  // A colour a file gave that the drawing cannot show leaves the theme's.
  if (entry.takesElementFill && isDrawableColor(elementColors.fill)) paint.fill = elementColors.fill;
  if (entry.takesElementStroke && isDrawableColor(elementColors.stroke)) paint.stroke = elementColors.stroke;
  if (entry.takesElementText && isDrawableColor(elementColors.text)) paint.fill = elementColors.text;
  return paint;
}

std::string Theme::iconColor(const ElementColors& elementColors) const {
  return isDrawableColor(elementColors.stroke) ? elementColors.stroke : colors.border;
}

const Theme& screenTheme() {
  static const Theme theme = makeScreenTheme();
  return theme;
}

const Theme& exportTheme() {
  static const Theme theme = makeExportTheme();
  return theme;
}

// The early return for text protects the halo of flow labels, which would otherwise count as an
// outline. Dashes and fill stay, but widths are levelled: an end event's 3 becomes 2.
void applySelectionPaint(SceneNode& node, const Theme& theme) {
  if (node.tag == "text" || node.tag == "tspan" || node.hasClass("varno-bpmn-flow-hit")) return;
  if (paintsOutline(node.paint)) {
    node.paint.stroke = theme.colors.selected;
    node.paint.strokeWidth = theme.selectedStrokeWidth;
  }
  // Children are visited even when the node itself has no outline, as with a plain group.
  for (SceneNode& child : node.children) applySelectionPaint(child, theme);
}

}  // namespace varno
