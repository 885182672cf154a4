#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/scene/scene.h"
#include "editor/scene/scene_paint.h"

namespace varno {

// Width in screen pixels of the invisible hit path under every flow: a flow takes the pointer
// within 12 px of its line at any zoom.
inline constexpr double kFlowHitPathWidth = 24;

// The named colours of the editor's palette.
struct ThemeColors {
  std::string bg = "#f7fafc";            // shell background around the drawing
  std::string surface = "#ffffff";       // drawing background, default shape fill, halos
  std::string surfaceSoft = "#f8fafc";   // default lane fill, handle fill
  std::string surfaceMuted = "#eef2f7";  // default label-band fill, shell border
  std::string text = "#111827";          // default label colour
  std::string muted = "#475569";         // secondary text in overlays
  std::string border = "#2f3a46";        // default outline and marker colour
  std::string line = "#4b5563";          // sequence flows and their arrow heads
  std::string sequence = "#4b5563";
  std::string message = "#6b7280";       // message flows, associations and their heads
  std::string accent = "#0f8f6f";        // valid drop target, primary buttons
  std::string accentStrong = "#057857";  // brand fallback box outline
  std::string selected = "#0ea5e9";      // selection, handles, previews, guides
  std::string start = "#0f8f6f";
  std::string end = "#be123c";  // invalid drop target
  std::string warning = "#b45309";
  std::string laneBorder = "#cbd5e1";   // default lane and lane-band outline
  std::string groupBorder = "#64748b";  // default group box outline
};

// The drawn parts whose paint the theme gives.
enum class ThemePart : std::size_t {
  ShapeBody,  // activity and subprocess box, document outline, database parts, gateway, event circles
  CallActivityBox,
  EndEventCircle,
  EventInnerRing,
  PoolBody,
  LaneBody,
  PoolLabelBand,
  LaneLabelBand,
  DocumentFold,
  AnnotationHit,
  AnnotationBracket,
  GroupBox,
  SequenceLine,
  MessageLine,
  AssociationLine,  // association, dataInputAssociation, dataOutputAssociation
  FlowHitPath,
  DefaultFlowMarker,
  SequenceArrowHead,
  MessageArrowHead,
  MessageStartCircle,
  AssociationArrowHead,
  PoolLabel,        // vertical pool label (bold)
  PoolCenterLabel,  // centred label of a standalone pool (bold)
  LaneLabel,
  ShapeLabel,       // inside labels of activities, documents, databases
  AnnotationLabel,  // left-aligned text annotation label
  ExternalLabel,    // labels under events and gateways, above groups
  FlowLabel,        // with its halo in the surface colour
  ConditionalFlowMarker,  // hollow diamond at the start of a conditional flow leaving an activity
  UnknownShapeBox,        // dashed box of an element of a kind the editor does not draw otherwise
  Count
};

inline constexpr std::size_t kThemePartCount = static_cast<std::size_t>(ThemePart::Count);

// The paint of one part before the element's own colours, and which of the element's colours
// replace its fill and outline (labels take the text colour as their fill).
struct PartPaint {
  Paint paint;
  bool takesElementFill = false;
  bool takesElementStroke = false;
  bool takesElementText = false;
};

// Resolved paint values of the drawing: colours, fonts and the paint of every drawn part.
struct Theme {
  ThemeColors colors;
  // "Segoe UI", "Noto Sans", Arial, "DejaVu Sans", sans-serif
  std::string fontFamily;
  std::array<PartPaint, kThemePartCount> parts;
  double selectedStrokeWidth = 2;        // outlines of a selected element or flow
  double createTargetStrokeWidth = 2.4;  // line of a flow under the create tool
  double flowLabelHalo = 3;              // halo beneath flow label glyphs
  // Dashes of the circles of a non-interrupting start or boundary event.
  std::vector<double> nonInterruptingDashes{4, 3};
  Glow connectSourceGlow;                // first primitive of the global-connect source

  // The paint of the part for an element with these colours: a non-empty fill, stroke or text
  // colour replaces the default where the part takes it.
  Paint partPaint(ThemePart part, const ElementColors& colors = {}) const;
  // The colour of markers and icons inside an element: its stroke colour, else border.
  std::string iconColor(const ElementColors& colors) const;
};

// The paint of the editor on screen.
const Theme& screenTheme();

// The paint of the export style sheet where it differs from the screen: white lanes with a
// #526070 outline 1.2 wide, label bands rgba(248,250,252,.96) with a #526070 outline 1.1 wide,
// group boxes always #64748b, 12 px external and flow labels, association heads 1.4 wide.
const Theme& exportTheme();

// Paints the selection on a drawn element or flow node: every outline of its primitives (shape,
// band, fold, bracket, flow line, default-flow marker, marker and icon strokes) in the selected
// colour at the selected width. Text, flow hit paths and parts without an outline keep their
// paint.
void applySelectionPaint(SceneNode& node, const Theme& theme);

}  // namespace varno
