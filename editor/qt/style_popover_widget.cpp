/*
 * Turns a StylePopoverModel into a framed overlay widget. The constructor makes the title label
 * once; apply then copies texts, properties and rectangles from each model it is given, and
 * creates or drops the colour panel as the model gains or loses its colours. Swatch clicks from
 * the panel are re-emitted as this widget's own signal, and Escape only emits closeRequested, so
 * hiding the popover is left to the listener.
 */
#include "editor/qt/style_popover_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "editor/qt/color_panel_widget.h"
#include "editor/qt/overlay_focus.h"
#include "editor/qt/overlay_look.h"
#include "editor/qt/scene_painter.h"

namespace varno {

StylePopoverWidget::StylePopoverWidget(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("varno-bpmn-command-popover"));
  setProperty("overlayKind", overlayText(kCommandPopoverKind));
  setCursor(Qt::ArrowCursor);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("varno-bpmn-menu-title"));
  title_->setFont(sceneFont(overlay_look::kFontFamilies, 12, 650));
  QPalette muted = title_->palette();
  muted.setColor(QPalette::WindowText, overlay_look::kMuted);
  title_->setPalette(muted);
}

void StylePopoverWidget::apply(const StylePopoverModel& model) {
  setProperty("classes", QString::fromStdString(model.classes));
  setProperty("role", QString::fromStdString(model.role));
  setAccessibleName(QString::fromStdString(model.accessibleName));
  title_->setText(QString::fromStdString(model.title));
  title_->setGeometry(overlayRect(model.titleRect));
  setGeometry(overlayRect(model.rect));
  if (model.colors && !colors_) {
    colors_ = new ColorPanelWidget(*model.colors, this);
    connect(colors_, &ColorPanelWidget::swatchClicked, this, &StylePopoverWidget::swatchClicked);
    // A child created after its parent is already visible stays hidden until it is shown
    // explicitly.
    colors_->show();
  } else if (!model.colors && colors_) {
    colors_->hide();
    // Deletion waits for the event loop, since apply may be running inside a signal the panel
    // sent; hence the hide first.
    colors_->deleteLater();
    colors_ = nullptr;
  }
  // By here a non-null panel implies model.colors is set, so the dereference holds.
  if (colors_) colors_->setGeometry(overlayRect(model.colors->rect));
}

void StylePopoverWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    emit closeRequested();
    return;
  }
  std::vector<QWidget*> items;
  if (colors_)
    for (ColorSwatchButton* swatch : colors_->swatches()) items.push_back(swatch);
  if (moveOverlayFocus(*event, items)) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

void StylePopoverWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintOverlayFrame(painter, rect());
}

// QWidget's default handlers ignore mouse events, which would pass them on to the parent widget.
void StylePopoverWidget::mousePressEvent(QMouseEvent* event) { event->accept(); }
void StylePopoverWidget::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void StylePopoverWidget::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace varno
