#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "editor/scene/scene_paint.h"

namespace varno {

// The paint a node is drawn with, resolved along the walk down the tree without copying the
// colour and font texts: inherited members point into the nodes' own paint (the tree outlives
// the style). Inheritance follows effectivePaint; the root starts from rootPaint's values.
struct PaintStyle {
  const std::string* fill = nullptr;    // null: the initial black
  const std::string* stroke = nullptr;  // null: none
  const std::string* color = nullptr;   // null: the initial black
  const std::string* fontFamily = nullptr;
  const std::vector<double>* dashArray = nullptr;
  double fillOpacity = 1;
  double strokeOpacity = 1;
  double strokeWidth = 1;
  double fontSize = 16;
  int fontWeight = 400;
  LineCap lineCap = LineCap::Butt;
  LineJoin lineJoin = LineJoin::Miter;
  TextAnchor textAnchor = TextAnchor::Start;
  PaintOrder paintOrder = PaintOrder::Normal;
  // The node's own, not inherited.
  double opacity = 1;
  bool nonScalingStroke = false;
  DominantBaseline dominantBaseline = DominantBaseline::Auto;
  const Glow* glow = nullptr;

  // The style of a child node whose own paint is `own`.
  PaintStyle under(const Paint& own) const;
};

// Colours, pens, brushes and fonts made once per distinct value and shared by every item that
// paints with them, so that a painter handed the same pen or brush again has nothing to change.
// Font indices stay valid for the cache's life.
class PaintCache {
 public:
  // The colour a fill or stroke text paints with under the style (currentColor resolved), with
  // the opacity applied to its alpha; none for "none", unknown text or a fully transparent colour.
  std::optional<QColor> color(const std::string* text, const PaintStyle& style, double opacity);
  // The fill colour of the style, or none.
  std::optional<QColor> fill(const PaintStyle& style);
  // The outline pen of the style (cosmetic when the outline does not scale; dashes in pen widths),
  // or none when no outline is painted.
  std::optional<QPen> pen(const PaintStyle& style);
  // The pen at another width, everything else kept.
  const QPen& resized(const QPen& pen, double width);
  // The solid brush of a colour.
  const QBrush& brush(const QColor& color);
  // The index of the font for a family list, whole pixel size and weight (see fontAt).
  int font(std::string_view families, int pixelSize, int weight);

  struct FontEntry {
    QFont font;
    QFontMetricsF metrics;
  };
  const FontEntry& fontAt(int index) const { return fonts_[static_cast<std::size_t>(index)]; }

 private:
  using PenKey = std::tuple<quint64, double, bool, int, int, std::vector<double>>;

  std::map<std::string, std::optional<QColor>, std::less<>> colors_;
  std::map<PenKey, QPen> pens_;
  std::map<std::pair<PenKey, double>, QPen> resizedPens_;
  std::map<quint64, QBrush> brushes_;
  std::vector<FontEntry> fonts_;
  std::map<std::tuple<std::string, int, int>, int> fontIndex_;
};

// The font of a CSS family list at a pixel size and weight: the listed families that exist, in
// order, then "Noto Sans".
QFont sceneFont(std::string_view families, double pixelSize, int weight);

}  // namespace varno
