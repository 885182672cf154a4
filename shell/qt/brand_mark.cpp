#include "shell/qt/brand_mark.h"

#include <QPainter>
#include <QPainterPath>

namespace varno {

namespace {

// The mark is drawn in a 170 × 170 box, the coordinates of the logo artwork.
constexpr qreal kMarkBox = 170.0;

const QColor kTileGreen(0x0f, 0x8f, 0x6f);

}  // namespace

void paintBrandMark(QPainter& painter, const QRectF& target) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.translate(target.topLeft());
  painter.scale(target.width() / kMarkBox, target.height() / kMarkBox);

  // The tile and its faint inner rim.
  painter.setPen(Qt::NoPen);
  painter.setBrush(kTileGreen);
  painter.drawRoundedRect(QRectF(0, 0, 170, 170), 38, 38);
  QColor rim(Qt::white);
  rim.setAlphaF(0.18f);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(rim, 2));
  painter.drawRoundedRect(QRectF(5, 5, 160, 160), 34, 34);

  // The start circle and the V-shaped route.
  QPen route(Qt::white, 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(route);
  painter.drawEllipse(QPointF(44, 48), 15, 15);
  route.setWidthF(15);
  painter.setPen(route);
  const QPointF vee[] = {{53.6, 66.6}, {85, 128}, {114.3, 70.7}};
  painter.drawPolyline(vee, 3);

  // The arrow head at the end of the route.
  QPainterPath head;
  head.moveTo(128, 44);
  head.lineTo(131.2, 79.4);
  head.lineTo(97.4, 62);
  head.closeSubpath();
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(head);
  painter.restore();
}

QPixmap brandMarkPixmap(int size, qreal devicePixelRatio) {
  const int pixels = qRound(size * devicePixelRatio);
  QPixmap pixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    paintBrandMark(painter, QRectF(0, 0, pixels, pixels));
  }
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

BrandMark::BrandMark(int size, QWidget* parent) : QWidget(parent) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void BrandMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBrandMark(painter, QRectF(rect()));
}

}  // namespace varno
