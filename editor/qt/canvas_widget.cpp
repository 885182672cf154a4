#include "editor/qt/canvas_widget.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <cmath>

#include "editor/model/categories.h"
#include "editor/model/diagram_planes.h"
#include "editor/core/bpmn_editor.h"
#include "editor/overlays/command_dock.h"
#include "editor/core/navigation.h"
#include "editor/qt/brand_overlay.h"
#include "editor/qt/command_dock_widget.h"
#include "editor/qt/export_popover_widget.h"
#include "editor/qt/overlay_look.h"
#include "editor/scene/scene_hit_test.h"

namespace varno {

namespace {

// A press counts as a click when the pointer moved at most this far before the release.
constexpr double kClickSlop = 4;

const QColor kSurface(0xff, 0xff, 0xff);

PointerButton buttonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return PointerButton::Left;
    case Qt::MiddleButton:
      return PointerButton::Middle;
    case Qt::RightButton:
      return PointerButton::Right;
    default:
      return PointerButton::Other;
  }
}

PointerInput pointerInput(const QMouseEvent& event) {
  PointerInput input;
  input.clientX = event.position().x();
  input.clientY = event.position().y();
  input.button = buttonOf(event.button());
  const Qt::KeyboardModifiers mods = event.modifiers();
  input.shift = mods.testFlag(Qt::ShiftModifier);
  input.ctrl = mods.testFlag(Qt::ControlModifier);
  input.meta = mods.testFlag(Qt::MetaModifier);
  input.alt = mods.testFlag(Qt::AltModifier);
  return input;
}

bool additive(Qt::KeyboardModifiers mods) {
  return mods.testFlag(Qt::ShiftModifier) || mods.testFlag(Qt::ControlModifier) ||
         mods.testFlag(Qt::MetaModifier);
}

}  // namespace

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(
      QString::fromUtf8(kCanvasObjectName.data(), static_cast<qsizetype>(kCanvasObjectName.size())));
  setAccessibleName(
      QString::fromUtf8(kCanvasAccessibleName.data(), static_cast<qsizetype>(kCanvasAccessibleName.size())));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  dock_ = new CommandDockWidget(this);
  dock_->hide();
  connect(dock_, &CommandDockWidget::actionTriggered, this, &CanvasWidget::runDockAction);
}

CanvasWidget::~CanvasWidget() { unsubscribe(); }

void CanvasWidget::setEditor(BpmnEditor* editor) {
  if (editor == editor_) return;
  unsubscribe();
  editor_ = editor;
  prepared_ = PreparedScene();
  preparedDrawCount_.reset();
  shownViewBox_.reset();
  pressAt_.reset();
  if (editor_) {
    editor_->setCanvasRect({0, 0, static_cast<double>(width()), static_cast<double>(height())});
    subscribe();
  }
  syncWithEditor();
  update();
}

void CanvasWidget::setLinkHandler(std::function<bool(const std::string& url)> handler) {
  linkHandler_ = std::move(handler);
}

void CanvasWidget::setSaveFileChooser(SaveFileChooser* chooser) { chooser_ = chooser; }

void CanvasWidget::setExportBaseDir(const std::string& folder) { exportBaseDir_ = folder; }

ExportPopoverWidget* CanvasWidget::exportPopover() const {
  return popover_ && popover_->isVisible() ? popover_ : nullptr;
}

void CanvasWidget::subscribe() {
  QPointer<CanvasWidget> self(this);
  // Removing the listener after the editor is gone does nothing.
  unsubscribers_.push_back(editor_->onDrawingChanged([self] {
    if (self) self->scheduleSync();
  }));
}

void CanvasWidget::unsubscribe() {
  for (const auto& off : unsubscribers_) off();
  unsubscribers_.clear();
}

void CanvasWidget::scheduleSync() {
  if (syncScheduled_) return;
  syncScheduled_ = true;
  // After the operation that fired the event has finished.
  QMetaObject::invokeMethod(
      this, [this] { syncWithEditor(); }, Qt::QueuedConnection);
}

void CanvasWidget::syncWithEditor() {
  syncScheduled_ = false;
  const DrawingSurface* surface = editor_ ? editor_->surface() : nullptr;
  if (surface) {
    const bool redrawn = surface->drawCount != shownDrawCount_;
    const bool moved = surface->viewBox != shownViewBox_;
    if (redrawn || moved) update();
  }
  syncOverlays();
  updateCursor();
}

void CanvasWidget::syncOverlays() {
  const bool shown = editor_ && editor_->surface();
  if (!shown) {
    dock_->hide();
    if (popover_) popover_->hide();
    return;
  }
  const double w = width(), h = height();
  const CommandDockModel dockModel = commandDockModel(*editor_, w, h, window()->width());
  dock_->apply(dockModel);
  dock_->show();
  dock_->raise();

  const std::optional<ExportPopoverModel> popoverModel = exportPopoverModel(*editor_, w, h, dockModel.rect);
  if (!popoverModel) {
    if (popover_ && popover_->isVisible()) {
      const bool hadFocus = popover_->isAncestorOf(QApplication::focusWidget());
      popover_->hide();
      if (hadFocus) setFocus(Qt::OtherFocusReason);
      update();
    }
    return;
  }
  if (!popover_) {
    popover_ = new ExportPopoverWidget(this);
    connect(popover_, &ExportPopoverWidget::nameEdited, this, [this](const QString& text) {
      if (editor_) storeExportFieldText(*editor_, text.toStdString());
    });
    connect(popover_, &ExportPopoverWidget::rowTriggered, this,
            [this](const QString& value, const QString& text) {
              if (!editor_) return;
              runExportPopoverRow(*editor_, value.toStdString(), text.toStdString(),
                                  {chooser_, nullptr, exportBaseDir_});
              syncWithEditor();
            });
    connect(popover_, &ExportPopoverWidget::closeRequested, this, [this] {
      if (!editor_) return;
      closeCommandPopover(*editor_);
      syncWithEditor();
    });
  }
  const bool opening = !popover_->isVisible();
  popover_->apply(*popoverModel, opening);
  if (opening) {
    popover_->show();
    popover_->raise();
    popover_->nameField()->setFocus(Qt::PopupFocusReason);
    popover_->nameField()->selectAll();
    update();
  }
}

void CanvasWidget::updateCursor() {
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (editor_ && editor_->surface()) {
    if (editor_->surface()->panning) {
      shape = Qt::ClosedHandCursor;
    } else if (editor_->isEditMode() && editor_->getActiveTool() == "hand") {
      shape = Qt::OpenHandCursor;
    }
  }
  if (cursor().shape() != shape) setCursor(shape);
}

QTransform CanvasWidget::viewTransform() const {
  if (!editor_) return {};
  const DrawingSurface* surface = editor_->surface();
  const Bounds box = surface && surface->viewBox ? *surface->viewBox : editor_->currentDisplayViewBox();
  const double w = width(), h = height();
  const double k = pixelsPerUnit(box, w, h);
  const double offsetX = ((w > 0 ? w : box.width) - box.width * k) / 2;
  const double offsetY = ((h > 0 ? h : box.height) - box.height * k) / 2;
  return QTransform(k, 0, 0, k, offsetX - box.x * k, offsetY - box.y * k);
}

const QImage& CanvasWidget::logo() const {
  const std::string source = editor_ && editor_->surface() ? brandLogoSource(editor_->surface()->brand) : "";
  if (source != logoSource_) {
    logoSource_ = source;
    logo_ = source.empty() ? QImage() : loadSceneImage(source);
  }
  return logo_;
}

QRectF CanvasWidget::brandRect() const { return brandOverlayRect(size(), logo()); }

void CanvasWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), kSurface);
  const DrawingSurface* surface = editor_ ? editor_->surface() : nullptr;
  if (!surface) return;
  if (preparedDrawCount_ != surface->drawCount) {
    prepared_.prepare(surface->scene);
    preparedDrawCount_ = surface->drawCount;
    ++preparedCount_;
  }
  shownDrawCount_ = surface->drawCount;
  shownViewBox_ = surface->viewBox;
  prepared_.paint(painter, viewTransform(), QRectF(event->rect()));
  // The floating controls' shadows lie on the drawing, beneath the controls themselves.
  if (dock_->isVisible()) paintOverlayShadow(painter, dock_->geometry());
  if (popover_ && popover_->isVisible()) paintOverlayShadow(painter, popover_->geometry());
  paintBrandOverlay(painter, surface->brand, logo(), size());
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (editor_) {
    editor_->setCanvasRect({0, 0, static_cast<double>(width()), static_cast<double>(height())});
    // The view is fitted again for the new size.
    editor_->canvas().resized();
  }
  syncWithEditor();
  update();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  pressAt_.reset();
  if (!editor_ || !editor_->surface()) return;
  setFocus(Qt::MouseFocusReason);
  const PointerInput input = pointerInput(*event);
  if (!editor_->panState() && editor_->navigationPointerDown(input)) {
    syncWithEditor();
    return;
  }
  if (event->button() == Qt::LeftButton) pressAt_ = event->position();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!editor_ || !editor_->panState()) return;
  if (editor_->pan(pointerInput(*event))) syncWithEditor();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!editor_) return;
  if (editor_->panState()) {
    // The pan ends when the button that started it, or the last one held, is let go.
    if (event->buttons() == Qt::NoButton || event->button() == Qt::MiddleButton)
      endPanIfAny(event->position());
    return;
  }
  if (event->button() != Qt::LeftButton || !pressAt_) return;
  const QPointF pressedAt = *pressAt_;
  pressAt_.reset();
  const QPointF moved = event->position() - pressedAt;
  if (std::hypot(moved.x(), moved.y()) > kClickSlop) return;
  click(pressedAt, event->modifiers());
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  pressAt_.reset();
  if (!editor_ || !editor_->scene() || !editor_->model() || event->button() != Qt::LeftButton) return;
  const Point at = editor_->svgPointFromClient({event->position().x(), event->position().y()});
  const std::string id = targetElementIdAt(*editor_->scene(), at, editor_->viewUnitsPerPixel().x);
  const ElementRecord* element = editor_->model()->element(id);
  // A subprocess opens; so does a call activity whose called process has a diagram of its own.
  const bool opens = element && (element->category == Category::Subprocess ||
                                 PlaneLookup(*editor_->model()).contentPlane(*element));
  if (opens) {
    editor_->drillDownSubprocess(id);
    syncWithEditor();
  }
}

void CanvasWidget::click(QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!editor_ || !editor_->scene() || !editor_->model()) return;
  if (brandRect().contains(at)) {
    if (linkHandler_) linkHandler_(brandLinkUrl(editor_->surface()->brand));
    return;
  }
  const Point point = editor_->svgPointFromClient({at.x(), at.y()});
  const SceneTarget target = sceneTargetAt(*editor_->scene(), point, editor_->viewUnitsPerPixel().x);
  if (target.kind == SceneTargetKind::Element || target.kind == SceneTargetKind::Flow) {
    const std::string id = target.id;
    editor_->select(id, {.additive = additive(modifiers)});
    const ElementRecord* element = editor_->model()->element(id);
    if (!editor_->isEditMode() && element && element->type == "endEvent" && element->linkUrl &&
        !element->linkUrl->empty()) {
      const std::string url = *element->linkUrl;
      editor_->eventBus().fire("endEvent.link.click", {{"element", element}, {"url", url}});
      if (editor_->options().openEndLinks != false && linkHandler_) linkHandler_(url);
    }
  } else if (target.kind == SceneTargetKind::None && editor_->isEditMode()) {
    // A click on empty canvas in edit mode ends as an empty selection box: nothing selected.
    editor_->clearSelection();
  }
  syncWithEditor();
}

void CanvasWidget::endPanIfAny(QPointF at) {
  if (!editor_ || !editor_->panState()) return;
  PointerInput input;
  input.clientX = at.x();
  input.clientY = at.y();
  editor_->endPan(input);
  syncWithEditor();
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
  // Every wheel turn over the canvas is the canvas's own.
  event->accept();
  if (!editor_ || !editor_->surface()) return;
  // The browser's sign: a positive delta scrolls the view down (or right).
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  const QPoint delta = pixels.isNull() ? angle : pixels;
  WheelInput input;
  input.deltaX = -delta.x();
  input.deltaY = -delta.y();
  input.ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  input.meta = event->modifiers().testFlag(Qt::MetaModifier);
  editor_->handleWheel(input);
  syncWithEditor();
}

void CanvasWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A canvas marked busy takes no input: a pan under way ends where it is.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    pressAt_.reset();
    if (editor_ && editor_->panState()) endPanIfAny(mapFromGlobal(QCursor::pos()));
  }
}

void CanvasWidget::runDockAction(const QString& action) {
  if (!editor_) return;
  runCommandDockAction(*editor_, action.toStdString(), {chooser_, nullptr, exportBaseDir_});
  syncWithEditor();
}

}  // namespace varno
