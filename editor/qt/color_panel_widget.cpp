/*
 * Paints colour swatches as custom buttons and gathers them in a panel that turns a click on one
 * into a signal carrying its number. The panel creates its swatches in the constructor from the
 * model's list and has no way to update them later, so other swatches need a new panel. A swatch
 * leaves arrow keys unhandled, so they climb to the widgets around it.
 */
#include "editor/qt/color_panel_widget.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "editor/qt/overlay_focus.h"
#include "editor/qt/overlay_look.h"

namespace varno {

ColorSwatchButton::ColorSwatchButton(const SwatchButtonModel& model, QWidget* parent)
    : QAbstractButton(parent),
      number_(model.number),
      fill_(QString::fromStdString(model.fill)),
      stroke_(QString::fromStdString(model.stroke)) {
  setObjectName(QStringLiteral("varno-bpmn-color-swatch-%1").arg(model.number));
  setProperty("classes", QString::fromStdString(model.classes));
  setAccessibleName(QString::fromStdString(model.accessibleName));
  setToolTip(QString::fromStdString(model.tooltip));
  // Tab reaches a swatch but a mouse click doesn't focus it, so clicking leaves no lasting ring.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint on enter and leave, which the underMouse() test in paintEvent depends on.
  setAttribute(Qt::WA_Hover);
}

void ColorSwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool lit = underMouse() || hasFocus() || isDown();
  // A 2 px pen straddles its path, so the inset of 1 keeps the border inside: at 24 by 24 the path
  // runs from 1 to 23 and the stroke covers 0 to 24.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  if (lit) {
    // The focus ring around the swatch.
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()), overlay_look::kButtonRadius + 1, overlay_look::kButtonRadius + 1);
    painter.fillPath(ring, overlay_look::kArmedRing);
  }
  QPainterPath outline;
  outline.addRoundedRect(box, overlay_look::kButtonRadius, overlay_look::kButtonRadius);
  painter.fillPath(outline, fill_);
  painter.strokePath(outline, QPen(lit ? overlay_look::kPressedBorder : stroke_, 2));
}

void ColorSwatchButton::keyPressEvent(QKeyEvent* event) {
  // Arrow keys move the focus in the control around the swatch.
  const int key = event->key();
  // QAbstractButton would use the arrows itself; an ignored event goes on to the parent widget.
  if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
    event->ignore();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

ColorPanelWidget::ColorPanelWidget(const ColorPanelModel& model, QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromStdString(model.classes));
  setAccessibleName(QString::fromStdString(model.accessibleName));
  setProperty("role", QString::fromStdString(model.role));
  for (const SwatchButtonModel& entry : model.swatches) {
    auto* swatch = new ColorSwatchButton(entry, this);
    swatch->setGeometry(overlayRect(entry.rect));
    // The number is copied into the lambda because entry refers into the caller's model, which may
    // be gone by the time of a click.
    connect(swatch, &QAbstractButton::clicked, this, [this, number = entry.number] { emit swatchClicked(number); });
    swatches_.push_back(swatch);
  }
}

}  // namespace varno
