#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/qt/paint_style.h"
#include "editor/scene/scene.h"

class QPainter;

namespace varno {

// Below these screen sizes the painter draws a simpler picture that looks the same at that size:
// text smaller than 4 px becomes a faint bar where its glyphs would be, icons narrower than 2 px
// are left out, and thin outlines of shapes smaller than 40 px are drawn 1 px wide.
inline constexpr double kGreekTextBelowPixels = 4;
inline constexpr double kIconDetailBelowPixels = 2;
inline constexpr double kThinOutlineShapeBelowPixels = 40;

// A scene tree turned into a flat list of ready-to-paint items: geometry read once into boxes,
// polygons and painter paths, paint resolved into pens, brushes and fonts, markers placed at line
// ends, each item with its box in the root's units. Built once per drawing, painted as often as
// the view changes.
class PreparedScene {
 public:
  PreparedScene() = default;
  // Prepares every visible primitive below and including `root`. A nested "svg" node maps its
  // view box into its viewport; the root's own view box is the caller's business.
  explicit PreparedScene(const SceneNode& root);
  // Prepares another tree in place of the current one, reusing the storage of the last one.
  void prepare(const SceneNode& root);

  // Paints the items with `view` mapping root units to the painter's coordinates, skipping
  // items whose box misses `exposed` (painter coordinates; a null rectangle paints everything).
  void paint(QPainter& painter, const QTransform& view, const QRectF& exposed = {}) const;

  // How many items there are to paint.
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

 private:
  friend class ScenePreparer;

  enum class Kind : std::uint8_t { Shape, Text, Image };
  // The geometry of a shape item; all but Path are drawn without building a painter path.
  enum class Geometry : std::uint8_t { Rect, RoundedRect, Ellipse, Polygon, Polyline, Path };

  struct Item {
    Kind kind = Kind::Shape;
    Geometry geometry = Geometry::Path;
    bool filled = false;
    bool stroked = false;
    bool strokeFirst = false;  // outline beneath the fill (text halo)
    int glow = -1;             // the glow pen of the item, else -1
    int group = -1;            // the icon this primitive belongs to, else -1
    int payload = -1;          // text run or image of the item
    double opacity = 1;
    double scale = 1;      // how the item's lengths scale into root units
    QTransform transform;  // item coordinates to root units
    QRectF bounds;         // root units, outline not included
    double padUnits = 0;   // outline reach in root units
    double padPixels = 0;  // outline reach in painter pixels (non-scaling outlines)
    QRectF rect;           // Rect, RoundedRect and Ellipse; the place of an image
    double rx = 0;
    double ry = 0;
    QPolygonF points;   // Polygon and Polyline
    QPainterPath path;  // Path
    QColor fill;
    QPen pen;
  };

  // One line of text; its exact width and its halo outline are measured when first needed.
  struct TextRun {
    QString text;
    int font = 0;
    double size = 0;  // font size in item units
    double x = 0;
    double y = 0;
    TextAnchor anchor = TextAnchor::Start;
    DominantBaseline baseline = DominantBaseline::Auto;
    mutable double width = -1;
    mutable bool haloReady = false;
    mutable QPainterPath halo;
  };

  // The primitives of one icon, contiguous in the item list.
  struct Group {
    std::size_t first = 0;
    std::size_t last = 0;
    QRectF bounds;
  };

  void paintItem(QPainter& painter, const Item& item, double pixels) const;
  // Paints an outlined box or ellipse as two fills when that gives the same picture; answers
  // whether it did.
  static bool paintRingAsFills(QPainter& painter, const Item& item, const QPen& pen, double pixels);
  // Draws the item's geometry with the painter's current pen and brush.
  static void drawGeometry(QPainter& painter, const Item& item);
  void paintText(QPainter& painter, const Item& item, double pixels) const;
  // The text's start on its baseline, measuring the run when needed.
  QPointF textOrigin(const TextRun& run) const;

  std::vector<Item> items_;
  std::vector<QPen> glows_;
  std::vector<TextRun> texts_;
  std::vector<QImage> images_;
  std::vector<Group> groups_;
  std::vector<PaintCache::FontEntry> fonts_;
};

// Prepares and paints the tree at once (see PreparedScene).
void paintScene(QPainter& painter, const SceneNode& root, const QTransform& view, const QRectF& exposed = {});

// The picture an image reference names: the product logo for "assets/logo.png" (the compiled-in
// resource ":/logo.png"), a Qt resource path, or "data:" base64 text; a null image otherwise.
QImage loadSceneImage(std::string_view href);

}  // namespace varno
