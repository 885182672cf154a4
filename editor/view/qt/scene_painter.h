#pragma once

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/view/scene.h"

class QPainter;

namespace varno {

// The font family used when the families a paint names are all missing; it covers Vietnamese.
inline constexpr std::string_view kFallbackFontFamily = "Noto Sans";

// A scene tree turned into a flat list of ready-to-paint items: geometry parsed into painter
// paths, paint resolved into pens, brushes and fonts, markers placed at line ends, each item with
// its box in the root's units. Built once per drawing, painted as often as the view changes.
class PreparedScene {
 public:
  PreparedScene() = default;
  // Prepares every visible primitive below and including `root`. A nested "svg" node maps its
  // view box into its viewport; the root's own view box is the caller's business.
  explicit PreparedScene(const SceneNode& root);

  // Paints the items with `view` mapping root units to the painter's coordinates, skipping
  // items whose box misses `exposed` (painter coordinates; a null rectangle paints everything).
  void paint(QPainter& painter, const QTransform& view, const QRectF& exposed = {}) const;

  // How many items there are to paint.
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  enum class ItemKind { Shape, Text, Image };

  struct Item {
    ItemKind kind = ItemKind::Shape;
    QTransform transform;  // item coordinates to root units
    QPainterPath path;     // shape outline, or the glyph outline of a haloed text
    bool filled = false;
    QColor fill;
    bool stroked = false;
    QPen pen;
    bool strokeFirst = false;  // outline beneath the fill (text halo)
    bool glowing = false;
    QPen glowPen;
    double opacity = 1;
    QString text;
    QFont font;
    QPointF origin;  // start of the text's baseline
    QImage image;
    QRectF target;  // where the image goes, item coordinates
    QRectF bounds;  // root units, outline not included
    double padUnits = 0;   // outline reach in root units
    double padPixels = 0;  // outline reach in painter pixels (non-scaling outlines)
  };

  const std::vector<Item>& items() const { return items_; }

 private:
  std::vector<Item> items_;
};

// Prepares and paints the tree at once (see PreparedScene).
void paintScene(QPainter& painter, const SceneNode& root, const QTransform& view, const QRectF& exposed = {});

// The font of a CSS family list at a pixel size and weight: the listed families that exist, in
// order, then "Noto Sans".
QFont sceneFont(std::string_view families, double pixelSize, int weight);

// The picture an image reference names: the product logo for "assets/logo.png" (the compiled-in
// resource ":/logo.png"), a Qt resource path, or "data:" base64 text; a null image otherwise.
QImage loadSceneImage(std::string_view href);

}  // namespace varno
