/*
 * Turns scene paint into Qt colours, pens, brushes and fonts. PaintStyle::under is applied at each
 * step down the tree and yields a style whose pointers refer to the nodes' own paint. PaintCache
 * then resolves such a style: fill and pen both go through color, which parses each distinct text
 * once, and pen, resized, brush and font look up a finished object before making one. The cache
 * has no eviction, so entries stay until it is destroyed.
 */
#include "editor/qt/paint_style.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace varno {

namespace {

const std::string kBlack = "#000000";

Qt::PenCapStyle capStyle(LineCap cap) {
  switch (cap) {
    case LineCap::Round:
      return Qt::RoundCap;
    case LineCap::Square:
      return Qt::SquareCap;
    case LineCap::Butt:
      break;
  }
  return Qt::FlatCap;
}

Qt::PenJoinStyle joinStyle(LineJoin join) {
  switch (join) {
    case LineJoin::Round:
      return Qt::RoundJoin;
    case LineJoin::Bevel:
      return Qt::BevelJoin;
    case LineJoin::Miter:
      break;
  }
  return Qt::SvgMiterJoin;
}

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PaintStyle PaintStyle::under(const Paint& own) const {
  // Starts from the parent's values and replaces those that the node sets itself. The pointers
  // taken from `own` mean that it must stay alive and unchanged while the result, or a style
  // derived from it, is in use.
  PaintStyle out = *this;
  if (own.fill) out.fill = &*own.fill;
  if (own.stroke) out.stroke = &*own.stroke;
  if (own.color) out.color = &*own.color;
  if (own.fontFamily) out.fontFamily = &*own.fontFamily;
  if (own.dashArray) out.dashArray = &*own.dashArray;
  if (own.fillOpacity) out.fillOpacity = *own.fillOpacity;
  if (own.strokeOpacity) out.strokeOpacity = *own.strokeOpacity;
  if (own.strokeWidth) out.strokeWidth = *own.strokeWidth;
  if (own.fontSize) out.fontSize = *own.fontSize;
  if (own.fontWeight) out.fontWeight = *own.fontWeight;
  if (own.lineCap) out.lineCap = *own.lineCap;
  if (own.lineJoin) out.lineJoin = *own.lineJoin;
  if (own.textAnchor) out.textAnchor = *own.textAnchor;
  if (own.paintOrder) out.paintOrder = *own.paintOrder;
  // From here on the values are not inherited: they are set afresh for each node, so a parent's
  // opacity or glow does not reach the child's style.
  out.opacity = std::clamp(own.opacity.value_or(1), 0.0, 1.0);
  out.nonScalingStroke = own.nonScalingStroke;
  out.dominantBaseline = own.dominantBaseline.value_or(DominantBaseline::Auto);
  out.glow = own.glow ? &*own.glow : nullptr;
  return out;
}

std::optional<QColor> PaintCache::color(const std::string* text, const PaintStyle& style, double opacity) {
  if (!text) return std::nullopt;
  std::optional<QColor> base;
  if (*text == "currentColor") {
    const std::string& current = style.color ? *style.color : kBlack;
    // A colour that is itself currentColor has nothing to resolve to; without this test the call
    // below would recurse forever.
    if (current == "currentColor") return std::nullopt;
    return color(&current, style, opacity);
  }
  auto it = colors_.find(*text);
  if (it == colors_.end()) {
    std::optional<QColor> parsed;
    if (std::optional<Rgba> rgba = parseColor(*text)) parsed = QColor(rgba->r, rgba->g, rgba->b, rgba->a);
    // A text that fails to parse is stored too, as an empty entry, so it is not parsed again. The
    // opacity is left out of the entry and applied to a copy below: alpha 0.5 at opacity 0.5 gives
    // 0.25.
    it = colors_.emplace(*text, parsed).first;
  }
  if (!it->second) return std::nullopt;
  QColor out = *it->second;
  out.setAlphaF(static_cast<float>(std::clamp(out.alphaF() * opacity, 0.0, 1.0)));
  if (out.alpha() == 0) return std::nullopt;
  return out;
}

std::optional<QColor> PaintCache::fill(const PaintStyle& style) {
  // A null fill means black, while a null stroke passed on by pen means no outline.
  return color(style.fill ? style.fill : &kBlack, style, style.fillOpacity);
}

std::optional<QPen> PaintCache::pen(const PaintStyle& style) {
  const double width = style.strokeWidth;
  // Written as a negated test so that a NaN width is rejected along with zero and negative ones.
  if (!(width > 0) || !std::isfinite(width)) return std::nullopt;
  const std::optional<QColor> stroke = color(style.stroke, style, style.strokeOpacity);
  if (!stroke) return std::nullopt;
  PenKey key(quint64(stroke->rgba64()), width, style.nonScalingStroke, static_cast<int>(style.lineCap),
             static_cast<int>(style.lineJoin), style.dashArray ? *style.dashArray : std::vector<double>{});
  if (auto it = pens_.find(key); it != pens_.end()) return it->second;
  QPen pen(*stroke, width);
  pen.setCosmetic(style.nonScalingStroke);
  pen.setCapStyle(capStyle(style.lineCap));
  pen.setJoinStyle(joinStyle(style.lineJoin));
  pen.setMiterLimit(4);
  if (style.dashArray && !style.dashArray->empty()) {
    std::vector<double> dashes = *style.dashArray;
    // An odd list is repeated to make pairs of dash and gap, as in SVG: 4,2,1 becomes 4,2,1,4,2,1.
    // A list with a negative or non-finite entry, or with nothing but zeros, leaves the line
    // solid.
    if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), style.dashArray->begin(), style.dashArray->end());
    const bool usable =
        std::all_of(dashes.begin(), dashes.end(), [](double d) { return d >= 0 && std::isfinite(d); }) &&
        std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
    if (usable) {
      // Qt measures dashes in pen widths.
      QList<qreal> pattern;
      // A dash of 6 at width 2 is stored as 3. Zero entries are raised to 0.001 first, so they
      // still give a tiny dash or gap.
      for (double d : dashes) pattern.append(std::max(d, 1e-3) / width);
      pen.setDashPattern(pattern);
    }
  }
  return pens_.emplace(std::move(key), pen).first->second;
}

// The dash pattern is kept in pen widths, so dashes grow with the new width: a stored 3 is 6 long
// at width 2 and 12 at width 4. The key leaves out the miter limit, which is 4 for each pen made
// by pen(). The returned reference survives later insertions, since map entries do not move.
const QPen& PaintCache::resized(const QPen& pen, double width) {
  std::vector<double> dashes;
  if (pen.style() == Qt::CustomDashLine)
    for (qreal d : pen.dashPattern()) dashes.push_back(d);
  std::pair<PenKey, double> key(
      PenKey(quint64(pen.color().rgba64()), pen.widthF(), pen.isCosmetic(), static_cast<int>(pen.capStyle()),
             static_cast<int>(pen.joinStyle()), std::move(dashes)),
      width);
  auto it = resizedPens_.find(key);
  if (it == resizedPens_.end()) {
    QPen copy = pen;
    copy.setWidthF(width);
    it = resizedPens_.emplace(std::move(key), copy).first;
  }
  return it->second;
}

const QBrush& PaintCache::brush(const QColor& color) {
  auto it = brushes_.find(quint64(color.rgba64()));
  if (it == brushes_.end()) it = brushes_.emplace(quint64(color.rgba64()), QBrush(color)).first;
  return it->second;
}

int PaintCache::font(std::string_view families, int pixelSize, int weight) {
  auto key = std::make_tuple(std::string(families), pixelSize, weight);
  if (auto it = fontIndex_.find(key); it != fontIndex_.end()) return it->second;
  QFont font = sceneFont(families, pixelSize, weight);
  // Adding an entry may move the whole vector, so callers should keep the index rather than a
  // reference from fontAt.
  fonts_.push_back({font, QFontMetricsF(font)});
  const int index = static_cast<int>(fonts_.size() - 1);
  fontIndex_.emplace(std::move(key), index);
  return index;
}

QFont sceneFont(std::string_view families, double pixelSize, int weight) {
  QStringList names;
  for (const QString& part : qs(families).split(u',', Qt::SkipEmptyParts)) {
    QString name = part.trimmed();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
      name = name.mid(1, name.size() - 2);
    // Generic families are the font system's choice; the fallback below stands in for them.
    if (name.isEmpty() || name == u"sans-serif" || name == u"serif" || name == u"monospace") continue;
    names.append(name);
  }
  const QString fallback = QStringLiteral("Noto Sans");
  // The fallback is added only when the list does not name it already: kFontFamilies yields Segoe
  // UI, Noto Sans, Arial and DejaVu Sans, with nothing appended.
  if (!names.contains(fallback)) names.append(fallback);
  QFont font;
  font.setFamilies(names);
  // QFont needs a pixel size above zero, so a size such as 0.4, which rounds to 0, becomes 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  font.setKerning(true);
  return font;
}

}  // namespace varno
