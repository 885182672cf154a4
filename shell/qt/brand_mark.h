#pragma once

#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace varno {

// Paints the product mark (green tile, start circle, V-shaped route, arrow head) scaled into
// `target`, a square for the mark's true proportions.
void paintBrandMark(QPainter& painter, const QRectF& target);

// The mark as a square pixmap of `size` device-independent pixels, sharp on `devicePixelRatio`.
QPixmap brandMarkPixmap(int size, qreal devicePixelRatio = 1.0);

// A fixed-size widget that shows the product mark.
class BrandMark : public QWidget {
  Q_OBJECT

 public:
  // A mark of `size` × `size` pixels.
  explicit BrandMark(int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varno
