/*
 * Draws the shared parts of the floating controls: frame, shadow and icons. The frame and shadow
 * restore the painter's state when done.
 */
#include "editor/qt/overlay_look.h"

#include <QPainter>
#include <QPainterPath>

#include "editor/render/icons.h"
#include "editor/qt/scene_painter.h"

namespace varno {

void paintOverlayFrame(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath outline;
  outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), overlay_look::kRadius, overlay_look::kRadius);
  painter.fillPath(outline, overlay_look::kBackground);
  painter.strokePath(outline, QPen(overlay_look::kBorder, 1));
  painter.restore();
}

void paintOverlayShadow(QPainter& painter, const QRectF& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  // Layers of faint rounded boxes approximate a 22 px blur in rgba(15,23,42,.16).
  constexpr int kLayers = 7;
  for (int i = kLayers; i >= 1; --i) {
    // The spread shrinks from 11 px at layer 7 to about 1.6 px at layer 1, so the layers overlap
    // more towards the middle and the shadow darkens there.
    const double spread = i * 11.0 / kLayers;
    painter.setBrush(QColor(15, 23, 42, 7));
    painter.drawRoundedRect(rect.translated(0, 8).adjusted(-spread, -spread, spread, spread),
                            overlay_look::kRadius + spread, overlay_look::kRadius + spread);
  }
  painter.restore();
}

void paintIcon(QPainter& painter, std::string_view name, const QRectF& box, double size,
               const QColor& color) {
  SceneNode icon = createVarnoIconGroup(name);
  // HexRgb holds no alpha, so any transparency in `color` is dropped here.
  icon.paint.color = color.name(QColor::HexRgb).toStdString();
  const double scale = size / kIconGrid;
  // Scales the icon grid to `size`, then shifts it to the centre: size 22 in a 34 px box at 0
  // starts at 6.
  const QTransform view(scale, 0, 0, scale, box.center().x() - size / 2, box.center().y() - size / 2);
  paintScene(painter, icon, view);
}

}  // namespace varno
