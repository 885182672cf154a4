#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/qt/paint_style.h"
#include "editor/render/scene_builder.h"
#include "editor/scene/scene.h"

class QPainter;

namespace varno {

// Below these screen sizes the painter draws a simpler picture that looks the same at that size:
// text smaller than 4 px becomes a faint bar where its glyphs would be, icons narrower than 2 px
// are left out, and thin outlines of shapes smaller than 40 px are drawn 1 px wide. A filled
// shape whose whole picture, outline included, is smaller than 3 px is drawn as boxes holding
// as much of each colour as the shape (its outline's box, then its inside's), and a line whose
// rounded corners reach less than half a pixel is drawn with sharp corners.
inline constexpr double kGreekTextBelowPixels = 4;
inline constexpr double kIconDetailBelowPixels = 2;
inline constexpr double kThinOutlineShapeBelowPixels = 40;
inline constexpr double kTinyShapeBelowPixels = 3;
inline constexpr double kSharpCornersBelowPixels = 0.5;

// How much a paint may simplify what is too small to make out. Screen draws tiny shapes as
// boxes and rounded corners too small to see as sharp ones (see above); Full draws every shape
// as it is, for checking that the two look alike. Both make tiny text a bar and leave out tiny
// icons.
enum class PaintDetail : std::uint8_t { Screen, Full };

// The revisions of the children of each layer of a drawing (see SceneBuilder::revisions), the
// pools layer first; the tools layer has one revision for its whole content.
using LayerRevisions = std::array<const std::vector<std::uint64_t>*, SceneBuilder::kLayerCount>;

// A scene tree turned into ready-to-paint items: geometry read once into boxes, polygons and
// painter paths, paint resolved into pens, brushes and fonts, markers placed at line ends, each
// item with its box in the root's units.
//
// A drawing made by a SceneBuilder is prepared in chunks, one per child of each layer (one for
// the whole tools layer). update() keeps the chunks whose revision it already holds and prepares
// only the new ones, so an edit costs what it changed; damage() then tells which part of the
// drawing looks different. Painting skips whole chunks outside the exposed area.
class PreparedScene {
 public:
  PreparedScene() = default;
  // Prepares every visible primitive below and including `root`. A nested "svg" node maps its
  // view box into its viewport; the root's own view box is the caller's business.
  explicit PreparedScene(const SceneNode& root);
  // Prepares another tree in place of the current one, whole; everything counts as damaged.
  void prepare(const SceneNode& root);
  // Brings the prepared drawing up to `root`, the scene `builder` last updated: the children of
  // the layers whose revisions are already held keep their items, new ones are prepared, the
  // ones gone are dropped. A root that is not a layered drawing is prepared whole.
  void update(const SceneNode& root, const SceneBuilder& builder);
  // The same with the revisions given; `rebuiltAll` says every node was built anew.
  void update(const SceneNode& root, const LayerRevisions& revisions, bool rebuiltAll);

  // True when the last prepare or update changed the whole picture.
  bool damagedAll() const { return damagedAll_; }
  // The part of the drawing the last update changed, in root units, outline reach in root units
  // included: the old and the new place of every chunk added, removed, rebuilt or reordered.
  // Null when nothing changed.
  QRectF damage() const { return damage_; }
  // How far, in screen pixels, outlines drawn at a fixed screen width, glows and antialiasing
  // reach beyond damage().
  double damageReachPixels() const { return damageReach_; }
  // The damage in the pixels of a painter mapped by `view`, rounded outwards with its reach
  // added; null when nothing changed. (Whole-picture damage is damagedAll.)
  QRect damageOnScreen(const QTransform& view) const;

  // Paints the items with `view` mapping root units to the painter's coordinates, skipping
  // chunks and items whose box misses `exposed` (painter coordinates; a null rectangle paints
  // everything). Answers how many items it drew.
  std::size_t paint(QPainter& painter, const QTransform& view, const QRectF& exposed = {},
                    PaintDetail detail = PaintDetail::Screen) const;

  // How many items there are to paint.
  std::size_t size() const { return itemCount_; }
  bool empty() const { return itemCount_ == 0; }
  // How many chunks hold them.
  std::size_t chunkCount() const;

 private:
  friend class ScenePreparer;
  friend class SceneWalker;

  enum class Kind : std::uint8_t { Shape, Text, Image };
  // The geometry of a shape item; all but Path are drawn without building a painter path.
  enum class Geometry : std::uint8_t { Rect, RoundedRect, Ellipse, Polygon, Polyline, Path };

  // The members a paint reads for every item come first, so that an item's first cache lines
  // hold them.
  struct Item {
    Kind kind = Kind::Shape;
    Geometry geometry = Geometry::Path;
    bool filled = false;
    bool stroked = false;
    bool strokeFirst = false;   // outline beneath the fill (text halo)
    bool cosmetic = false;      // the outline keeps its screen width
    bool solidOutline = false;  // an opaque solid outline that can be drawn as fills
    bool placed = false;        // drawn with its own transform (else in root units)
    bool opaqueFill = false;    // filled with an opaque colour
    int glow = -1;              // the glow pen of the item, else -1
    int group = -1;             // the icon this primitive belongs to, else -1
    int payload = -1;           // text run or image of the item
    double opacity = 1;
    double scale = 1;      // how the item's lengths scale into root units
    double penWidth = 0;   // the outline's width (pixels when cosmetic, else item units)
    double padUnits = 0;   // outline reach in root units
    double padPixels = 0;  // outline reach in painter pixels (non-scaling outlines)
    QRectF bounds;         // root units, outline not included
    QRectF rect;           // Rect, RoundedRect and Ellipse; the place of an image; text: its faint bar
    double rx = 0;         // text: the font's pixel size
    double ry = 0;
    double area = 0;         // filled Polygon and Path: the area enclosed, item units squared
    double cornerReach = 0;  // how far the rounding of a corner reaches at most, item units
    QBrush fillBrush;        // shared among items of the same colour
    QBrush outlineBrush;     // the outline's colour, for outlines drawn as fills
    QBrush barBrush;         // text: the faint bar that stands for glyphs too small to read
    QPen pen;
    QPen thinPen;      // a thin non-scaling outline at 1 px, for small shapes
    QPolygonF sharp;   // Polyline with rounded corners: the corners left sharp, else empty
    QPolygonF points;  // Polygon and Polyline
    QColor fill;
    QPainterPath path;     // Path
    QTransform transform;  // item coordinates to root units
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

  // The primitives of one icon, contiguous in the chunk's item list.
  struct Group {
    std::size_t first = 0;
    std::size_t last = 0;
    QRectF bounds;
  };

  // The items of one child of a layer (or of a whole tree), prepared together.
  struct Chunk {
    std::uint64_t revision = 0;
    QRectF bounds;  // root units, outline reach in root units included; null when empty
    double padPixels = 0;
    std::vector<Item> items;
    std::vector<QPen> glows;
    std::vector<TextRun> texts;
    std::vector<QImage> images;
    std::vector<Group> groups;
  };

  // The state of one paint.
  struct PaintPass;

  void clearChunks();
  void addDamage(const Chunk& chunk);
  // Whether any of the chunk may show in the exposed area.
  static bool shows(const PaintPass& pass, const Chunk& chunk);
  std::size_t paintChunk(PaintPass& pass, const Chunk& chunk) const;
  void paintItem(PaintPass& pass, const Chunk& chunk, const Item& item, double pixels) const;
  // Paints an outlined box or ellipse as two fills when that gives the same picture; answers
  // whether it did.
  static bool paintRingAsFills(QPainter& painter, const Item& item, double penWidth, double pixels);
  // Paints a filled shape too small to make out as boxes of its colours when that gives the
  // same picture; answers whether it did.
  static bool paintTiny(PaintPass& pass, const Item& item, bool stroked, double penWidth, double pixels);
  // A box with the centre and the proportions of the item's shape grown by `grow` on every side
  // (shrunk when negative) that covers as much as that shape does; empty when nothing is left.
  static QRectF inkBox(const Item& item, double grow);
  // Draws the item's geometry with the painter's current pen and brush; `sharpen` lets a line
  // with rounded corners too small to see draw them sharp (`screenPixels`: the screen's own
  // pixels one unit of the item covers).
  static void drawGeometry(QPainter& painter, const Item& item, double screenPixels, bool sharpen);
  void paintText(PaintPass& pass, const Chunk& chunk, const Item& item, double pixels) const;
  // The text's start on its baseline, measuring the run when needed.
  QPointF textOrigin(const TextRun& run) const;

  // A whole tree prepared by prepare(), painted before the layers (which it never has at once).
  std::vector<Chunk> whole_;
  // The chunks of each layer, in paint order.
  std::array<std::vector<Chunk>, SceneBuilder::kLayerCount> layers_;
  // The revisions of each layer's chunks, in order, and the items they hold: what an update
  // compares and counts without walking the chunks.
  std::array<std::vector<std::uint64_t>, SceneBuilder::kLayerCount> heldRevisions_;
  std::array<std::size_t, SceneBuilder::kLayerCount> layerItems_{};
  // What the layers' chunks were prepared under: copies of the root, of its children that are
  // not layers, and of the layer nodes, without the layers' children.
  std::vector<SceneNode> frame_;
  PaintCache cache_;
  std::size_t itemCount_ = 0;
  bool damagedAll_ = true;
  QRectF damage_;
  double damageReach_ = 0;
};

// Prepares and paints the tree at once (see PreparedScene).
void paintScene(QPainter& painter, const SceneNode& root, const QTransform& view, const QRectF& exposed = {});

// The picture an image reference names: the product logo for "assets/logo.png" (the compiled-in
// resource ":/logo.png"), a Qt resource path, or "data:" base64 text; a null image otherwise.
QImage loadSceneImage(std::string_view href);

}  // namespace varno
