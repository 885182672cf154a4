/*
 * Connects Qt's events to a BpmnEditor and shows the result. Mouse, wheel and key events become
 * the editor's input structs, and the pointer calls that return an outcome hand it to takeOutcome.
 * Input that is handled ends in syncWithEditor, which prepares the editor's latest draw, repaints
 * what changed, and rebuilds the floating controls and the pointer shape from the editor's state.
 * Changes the editor announces itself arrive through a listener that queues one such sync. The
 * view box last painted and the draw count last prepared are what tell a sync whether there is
 * anything to repaint.
 */
#include "editor/qt/canvas_widget.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <cmath>
#include <initializer_list>

#include "editor/core/bpmn_editor.h"
#include "editor/core/navigation.h"
#include "editor/overlays/command_dock.h"
#include "editor/overlays/create_flyout.h"
#include "editor/overlays/dock_palette.h"
#include "editor/overlays/editor_overlays.h"
#include "editor/qt/brand_overlay.h"
#include "editor/qt/color_panel_widget.h"
#include "editor/qt/command_dock_widget.h"
#include "editor/qt/context_pad_widget.h"
#include "editor/qt/dock_palette_widget.h"
#include "editor/qt/export_popover_widget.h"
#include "editor/qt/key_input.h"
#include "editor/qt/menu_popover_widget.h"
#include "editor/qt/overlay_buttons.h"
#include "editor/qt/style_popover_widget.h"
#include "editor/qt/overlay_look.h"

namespace varno {

namespace {

const QColor kSurface(0xff, 0xff, 0xff);

// A move with nothing held passes NoButton, which falls to the default and reaches the editor as
// Other.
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

// The coordinates are widget pixels. They serve as client coordinates because the editor is given
// a canvas rectangle that starts at 0, 0.
PointerInput pointerInput(QPointF at, PointerButton button, Qt::KeyboardModifiers mods) {
  PointerInput input;
  input.clientX = at.x();
  input.clientY = at.y();
  input.button = button;
  input.shift = mods.testFlag(Qt::ShiftModifier);
  input.ctrl = mods.testFlag(Qt::ControlModifier);
  input.meta = mods.testFlag(Qt::MetaModifier);
  input.alt = mods.testFlag(Qt::AltModifier);
  return input;
}

// The button is a separate argument because Qt reports NoButton as the button of a move event.
// Moves pass the held button instead, presses and releases the event's own.
PointerInput pointerInput(const QMouseEvent& event, Qt::MouseButton button) {
  return pointerInput(event.position(), buttonOf(button), event.modifiers());
}

// The button a move is made with: the first one held, else none.
Qt::MouseButton heldButton(Qt::MouseButtons held) {
  // The order of the list decides between several held buttons: with left and right both down, the
  // answer is Left.
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton})
    if (held.testFlag(button)) return button;
  return Qt::NoButton;
}

// The pointer shape of a CSS cursor name.
Qt::CursorShape cursorShapeOf(std::string_view name) {
  if (name == "pointer") return Qt::PointingHandCursor;
  if (name == "move") return Qt::SizeAllCursor;
  if (name == "grab") return Qt::OpenHandCursor;
  if (name == "grabbing") return Qt::ClosedHandCursor;
  if (name == "crosshair") return Qt::CrossCursor;
  if (name == "ew-resize") return Qt::SizeHorCursor;
  if (name == "nwse-resize") return Qt::SizeFDiagCursor;
  // Any name not listed above, the empty one included, shows the plain arrow.
  return Qt::ArrowCursor;
}

// The ghost of a context-pad append drag: a 42 px box with the descriptor's icon at 26 px,
// centred on the pointer once the drag has started.
QRect appendGhostRect(const BpmnEditor* editor) {
  // An empty rectangle stands for "no ghost". paintAppendGhost tests for it, and padDragMoved
  // compares it with the last box to see the ghost appear or go.
  if (!editor || !editor->appendDragState() || !editor->appendDragState()->ghostVisible()) return {};
  const Point at = editor->appendDragState()->screenPointer;
  // 21 is half of the 42 px side: a pointer at (100, 60) puts the box at (79, 39), so its middle
  // lies on the pointer.
  return QRect(static_cast<int>(std::lround(at.x - 21)), static_cast<int>(std::lround(at.y - 21)), 42, 42);
}

void paintAppendGhost(QPainter& painter, const BpmnEditor* editor) {
  const QRect box = appendGhostRect(editor);
  if (box.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent(0x0e, 0xa5, 0xe9);
  painter.setPen(QPen(accent, 1));
  painter.setBrush(QColor(255, 255, 255, 230));
  // The half pixel taken off each side puts the 1 px outline on pixel centres and keeps it inside
  // the box, which is also the area padDragMoved repaints.
  painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // The drag state can be read without a test here, because a box that is not empty proves that it
  // exists.
  paintIcon(painter, editor->appendDragState()->descriptor.icon, QRectF(box), 26, overlay_look::kIcon);
  painter.restore();
}

}  // namespace

CanvasWidget::CanvasWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(
      QString::fromUtf8(kCanvasObjectName.data(), static_cast<qsizetype>(kCanvasObjectName.size())));
  setAccessibleName(
      QString::fromUtf8(kCanvasAccessibleName.data(), static_cast<qsizetype>(kCanvasAccessibleName.size())));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is held, and the pointer shape could not
  // follow what lies under a hovering pointer.
  setMouseTracking(true);
  // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
  // exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  // The dock and the palette live as long as the canvas, so the rest of the code uses them without
  // null tests. The other popovers are created when first needed and stay null until then.
  dock_ = new CommandDockWidget(this);
  dock_->hide();
  // The drawing's pointer shapes stop at the controls' edges.
  dock_->setCursor(Qt::ArrowCursor);
  connect(dock_, &CommandDockWidget::actionTriggered, this, &CanvasWidget::runDockAction);
  palette_ = new DockPaletteWidget(this);
  palette_->hide();
  // The filter lets eventFilter see the pointer enter a control, which the canvas would otherwise
  // not learn about.
  dock_->installEventFilter(this);
  palette_->installEventFilter(this);
  connect(palette_, &DockPaletteWidget::actionTriggered, this, &CanvasWidget::runPaletteAction);
  connect(palette_, &DockPaletteWidget::createPressed, this, &CanvasWidget::paletteCreatePressed);
  connect(palette_, &DockPaletteWidget::createMoved, this, &CanvasWidget::paletteCreateMoved);
  connect(palette_, &DockPaletteWidget::createReleased, this, &CanvasWidget::paletteCreateReleased);
}

// Takes the listener off, so that an editor that lives on does not keep calling back for a canvas
// that is gone. A sync still queued is dropped by Qt along with its receiver.
CanvasWidget::~CanvasWidget() { unsubscribe(); }

void CanvasWidget::setEditor(BpmnEditor* editor) {
  // Setting the same editor again must not throw away the prepared scene or a press under way.
  if (editor == editor_) return;
  unsubscribe();
  editor_ = editor;
  prepared_ = PreparedScene();
  // Draw counts of two editors can coincide. If both stood at 5, a count kept from the old editor
  // would make prepareChangedNodes skip the new editor's scene.
  preparedDrawCount_.reset();
  shownViewBox_.reset();
  pointerAt_.reset();
  followedButton_ = Qt::NoButton;
  brandPressed_ = false;
  doubleClickPending_ = false;
  if (editor_) {
    editor_->setCanvasRect({0, 0, static_cast<double>(width()), static_cast<double>(height())});
    subscribe();
  }
  // The sync asks for no repaint of the drawing when there is no surface, so the update after it
  // is what wipes the old picture once the editor is set to null.
  syncWithEditor();
  update();
}

void CanvasWidget::setLinkHandler(std::function<bool(const std::string& url)> handler) {
  linkHandler_ = std::move(handler);
}

void CanvasWidget::setSaveFileChooser(SaveFileChooser* chooser) { chooser_ = chooser; }

// While no handler is set, svg and png exports take the same path as the other dock actions and
// popover rows, through the chooser.
void CanvasWidget::setExportHandler(std::function<void(const std::string&, const std::string&)> handler) {
  exportHandler_ = std::move(handler);
}

// The sync runs whether or not the fields were accepted, so a refusal that leaves the link editor
// open is shown too.
bool CanvasWidget::applyOpenEditors() {
  const bool applied = inlineEditors_.applyOpenFields();
  syncWithEditor();
  return applied;
}

void CanvasWidget::setExportBaseDir(const std::string& folder) { exportBaseDir_ = folder; }

// The popover object is kept after it is hidden, so a non-null pointer does not mean it is open.
// Visibility decides, here and in the accessors below.
ExportPopoverWidget* CanvasWidget::exportPopover() const {
  return popover_ && popover_->isVisible() ? popover_ : nullptr;
}

ContextPadWidget* CanvasWidget::contextPad() const { return pad_ && pad_->isVisible() ? pad_ : nullptr; }
MenuPopoverWidget* CanvasWidget::replaceMenu() const {
  return replaceMenu_ && replaceMenu_->isVisible() ? replaceMenu_ : nullptr;
}
MenuPopoverWidget* CanvasWidget::createFlyout() const { return flyout_ && flyout_->isVisible() ? flyout_ : nullptr; }
StylePopoverWidget* CanvasWidget::stylePopover() const { return style_ && style_->isVisible() ? style_ : nullptr; }

void CanvasWidget::subscribe() {
  // The guarded pointer turns null when the canvas is destroyed, so a late callback does nothing
  // instead of touching a dead object.
  QPointer<CanvasWidget> self(this);
  // Removing the listener after the editor is gone does nothing.
  unsubscribers_.push_back(editor_->onDrawingChanged([self] {
    if (self) self->scheduleSync();
  }));
}

void CanvasWidget::unsubscribe() {
  // Each stored function removes one listener. Clearing the list afterwards makes a second call
  // harmless, as when setEditor(nullptr) is followed by the destructor.
  for (const auto& off : unsubscribers_) off();
  unsubscribers_.clear();
}

void CanvasWidget::scheduleSync() {
  // Many events fired within one operation lead to a single sync: the first one queues it, the
  // others return here.
  if (syncScheduled_) return;
  syncScheduled_ = true;
  // After the operation that fired the event has finished.
  QMetaObject::invokeMethod(
      this, [this] { syncWithEditor(); }, Qt::QueuedConnection);
}

void CanvasWidget::syncWithEditor() {
  // Cleared before the work starts, so that an event fired during this sync can queue another one
  // instead of being lost.
  syncScheduled_ = false;
  const DrawingSurface* surface = editor_ ? editor_->surface() : nullptr;
  if (surface) {
    // shownViewBox_ is set in paintEvent, so this compares with what is really on screen. Until
    // that paint has happened, further syncs still count the view as moved.
    const bool moved = surface->viewBox != shownViewBox_;
    // Called even when the view has moved, because the nodes must be prepared in either case. With
    // a moved view, however, the whole widget is repainted and the damage is not used.
    const bool redrawn = prepareChangedNodes(*surface);
    if (moved || (redrawn && prepared_.damagedAll())) {
      update();
    } else if (redrawn && !prepared_.damage().isNull()) {
      // Only the places of the nodes that changed are painted again.
      update(prepared_.damageOnScreen(viewTransform()));
    }
  }
  syncOverlays();
  updateCursor();
}

// Runs in a fixed order: palette and dock, then the popovers, then the inline editors, then the
// export popover. The geometry read along the way depends on the steps before it.
void CanvasWidget::syncOverlays() {
  const bool shown = editor_ && editor_->surface();
  if (!shown) {
    dock_->hide();
    palette_->hide();
    if (popover_) popover_->hide();
    for (QWidget* overlay : std::initializer_list<QWidget*>{pad_, replaceMenu_, flyout_, style_})
      if (overlay) hideOverlay(overlay);
    inlineEditors_.sync(nullptr, {});
    return;
  }
  const double w = width(), h = height();
  OverlayShell shell{w, h, static_cast<double>(window()->width()), std::nullopt};
  const QRectF brand = brandRect();
  // An empty brand box leaves the optional unset, so the overlay layout is told of no brand link
  // at all.
  if (!brand.isEmpty()) shell.brandRect = Bounds{brand.x(), brand.y(), brand.width(), brand.height()};
  const EditorOverlaysModel overlays = syncEditorOverlays(*editor_, shell);
  if (overlays.palette) {
    palette_->apply(*overlays.palette);
    palette_->show();
    palette_->raise();
  } else {
    palette_->hide();
  }
  const CommandDockModel& dockModel = overlays.dock;
  dock_->apply(dockModel);
  dock_->show();
  dock_->raise();
  // The shadows of the popovers are the canvas's to paint: a popover that moves, grows or goes
  // leaves its old shadow to be painted over.
  const std::vector<QRect> before = shadowedOverlayRects();
  syncPopovers(overlays);
  // The pad's rectangle is read after syncPopovers has placed it, so the link editor is given the
  // pad's present position to avoid.
  std::vector<Bounds> linkAvoid;
  if (ContextPadWidget* pad = contextPad()) {
    const QRect r = pad->geometry();
    linkAvoid.push_back(Bounds{double(r.x()), double(r.y()), double(r.width()), double(r.height())});
  }
  // Has to come before the second call of shadowedOverlayRects, which counts the link editor among
  // the controls it lists.
  inlineEditors_.sync(editor_, linkAvoid);
  const std::vector<QRect> after = shadowedOverlayRects();
  if (before != after) {
    // Old and new places are both repainted, widened by 14 px at the left, top and right and 22 px
    // below for the shadow. A control of 200 x 40 px at (100, 50) repaints 228 x 76 px from (86,
    // 36).
    for (const std::vector<QRect>* rects : {&before, &after})
      for (const QRect& r : *rects) update(r.adjusted(-14, -14, 14, 22));
  }
  // Entering the link editor leaves the drawing (installing again does not add a second filter).
  if (QWidget* link = inlineEditors_.linkEditor()) link->installEventFilter(this);

  const std::optional<ExportPopoverModel>& popoverModel = overlays.exportPopover;
  if (!popoverModel) {
    if (popover_ && popover_->isVisible()) {
      // Asked before hiding, because Qt takes the focus away from a widget that is hidden and the
      // answer would then be false.
      const bool hadFocus = popover_->isAncestorOf(QApplication::focusWidget());
      popover_->hide();
      if (hadFocus) setFocus(Qt::OtherFocusReason);
      // The export popover is not among the rectangles compared above, so its shadow is cleared by
      // a full repaint.
      update();
    }
    return;
  }
  // Created and connected once, then reused. The handlers read editor_ when they run, so they stay
  // right after setEditor puts in another editor or null.
  if (!popover_) {
    popover_ = new ExportPopoverWidget(this);
    popover_->installEventFilter(this);
    connect(popover_, &ExportPopoverWidget::nameEdited, this, [this](const QString& text) {
      if (editor_) storeExportFieldText(*editor_, text.toStdString());
    });
    connect(popover_, &ExportPopoverWidget::rowTriggered, this,
            [this](const QString& value, const QString& text) {
              if (!editor_) return;
              // The handler takes over just these two rows. The others, and these two while no
              // handler is set, go to runExportPopoverRow.
              if (exportHandler_ && (value == QLatin1String("export-svg") || value == QLatin1String("export-png"))) {
                exportHandler_(value == QLatin1String("export-png") ? "png" : "svg", text.toStdString());
              } else {
                runExportPopoverRow(*editor_, value.toStdString(), text.toStdString(),
                                    {chooser_, nullptr, exportBaseDir_});
              }
              syncWithEditor();
            });
    connect(popover_, &ExportPopoverWidget::closeRequested, this, [this] {
      if (!editor_) return;
      closeCommandPopover(*editor_);
      syncWithEditor();
    });
  }
  // Read before the popover is shown. Focus and select-all belong to the opening alone: repeated
  // at every sync, they would select the name while the user is typing it.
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

// Asks the editor as if for a left press without modifiers at the last known point. While the
// pointer is not over the drawing, the arrow is shown.
void CanvasWidget::updateCursor() {
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (editor_ && editor_->surface() && pointerAt_)
    shape = cursorShapeOf(editor_->cursorAt(pointerInput(*pointerAt_, PointerButton::Left, {})));
  // Syncs are frequent, so the cursor is set only when its shape differs from the present one.
  if (cursor().shape() != shape) setCursor(shape);
}

QTransform CanvasWidget::viewTransform() const {
  if (!editor_) return {};
  const DrawingSurface* surface = editor_->surface();
  // The surface's own view box comes first, so that picture and transform agree. The editor's
  // current one serves when there is no surface or the surface has no box.
  const Bounds box = surface && surface->viewBox ? *surface->viewBox : editor_->currentDisplayViewBox();
  const double w = width(), h = height();
  const double k = pixelsPerUnit(box, w, h);
  // Half of the room left over after scaling goes to each side. A widget without width uses the
  // box's own width, so the result stays finite.
  const double offsetX = ((w > 0 ? w : box.width) - box.width * k) / 2;
  const double offsetY = ((h > 0 ? h : box.height) - box.height * k) / 2;
  // Maps x to k * x + dx. With a 400 x 300 box at (100, 50), an 800 x 800 widget and k = 2, the
  // offsets are 0 and 100, dx is -200 and dy is 0, so the box's corner lands at (0, 100).
  return QTransform(k, 0, 0, k, offsetX - box.x * k, offsetY - box.y * k);
}

const QImage& CanvasWidget::logo() const {
  const std::string source = editor_ && editor_->surface() ? brandLogoSource(editor_->surface()->brand) : "";
  if (source != logoSource_) {
    // The source is remembered before the load and whatever the load returns, so an image that
    // cannot be loaded is not tried again at every paint, only when the source changes.
    logoSource_ = source;
    logo_ = source.empty() ? QImage() : loadSceneImage(source);
  }
  return logo_;
}

QRectF CanvasWidget::brandRect() const { return brandOverlayRect(size(), logo()); }

bool CanvasWidget::prepareChangedNodes(const DrawingSurface& surface) {
  // The stored count is optional, so the first draw counts as new whatever its number. Sync and
  // paint both call this; the first to see a draw gets true and has to deal with the damage, the
  // other gets false.
  if (preparedDrawCount_ == surface.drawCount) return false;
  // Only the nodes whose revision changed are prepared again.
  prepared_.update(surface.scene, editor_->sceneBuilder());
  preparedDrawCount_ = surface.drawCount;
  ++preparedCount_;
  return true;
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Covers exactly the exposed area, as the opaque-paint attribute demands. With no editor or no
  // drawing, this blank surface is all that is painted.
  painter.fillRect(event->rect(), kSurface);
  const DrawingSurface* surface = editor_ ? editor_->surface() : nullptr;
  if (!surface) return;
  if (prepareChangedNodes(*surface) && !prepared_.damagedAll()) {
    // A drawing that arrived before its change was handled: its changed places may lie outside
    // what is painted now.
    const QRect damaged = prepared_.damageOnScreen(viewTransform());
    // An update requested during a paint is carried out as a later paint, so the places outside
    // this event's area follow right after it.
    if (!event->rect().contains(damaged)) update(damaged);
  }
  // Recorded here and not in the sync, so that it names the view that was painted and not one that
  // was merely asked for.
  shownViewBox_ = surface->viewBox;
  prepared_.paint(painter, viewTransform(), QRectF(event->rect()));
  // The floating controls' shadows lie on the drawing, beneath the controls themselves.
  if (palette_->isVisible()) paintOverlayShadow(painter, palette_->geometry());
  if (dock_->isVisible()) paintOverlayShadow(painter, dock_->geometry());
  if (popover_ && popover_->isVisible()) paintOverlayShadow(painter, popover_->geometry());
  for (const QWidget* overlay : std::initializer_list<const QWidget*>{replaceMenu_, flyout_, style_})
    if (overlay && overlay->isVisible()) paintOverlayShadow(painter, overlay->geometry());
  // A pad with a graphics effect casts no shadow. shadowedOverlayRects makes the same test, so a
  // pad that gains or loses the effect has its shadow area repainted.
  if (pad_ && pad_->isVisible() && !pad_->graphicsEffect()) paintOverlayShadow(painter, pad_->geometry());
  if (QWidget* link = inlineEditors_.linkEditor(); link && link->isVisible())
    paintOverlayShadow(painter, link->geometry());
  // The ghost and then the brand link are painted last, over the drawing and the shadows. Child
  // widgets still lie above both.
  paintAppendGhost(painter, editor_);
  paintBrandOverlay(painter, surface->brand, logo(), size());
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (editor_) {
    // The editor gets the new size before it is told of the resize, so that the refit does not
    // start from the old rectangle.
    editor_->setCanvasRect({0, 0, static_cast<double>(width()), static_cast<double>(height())});
    // The view is fitted again for the new size.
    editor_->canvas().resized();
  }
  syncWithEditor();
  // The sync compares view boxes only. The same box is scaled and centred differently in another
  // widget size, so the whole canvas is repainted in any case.
  update();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // Every press starts without a pending double click. mouseDoubleClickEvent sets the flag after
  // it has called this method.
  doubleClickPending_ = false;
  if (!editor_ || !editor_->surface()) return;
  setFocus(Qt::MouseFocusReason);
  // The brand link is the canvas's own: a left press on it never reaches the editor.
  brandPressed_ = event->button() == Qt::LeftButton && !editor_->pointerDragActive() &&
                  brandRect().contains(event->position());
  // From here until the release, moves are ignored and the editor hears nothing of this press.
  if (brandPressed_) return;
  const PointerInput input = pointerInput(*event, event->button());
  pointerAt_ = event->position();
  // Tested before pointerDown, which may itself start a drag. A second button pressed during a
  // drag does not replace the first: right pressed during a left drag leaves Left as the followed
  // button.
  if (!editor_->pointerDragActive()) followedButton_ = event->button();
  takeOutcome(editor_->pointerDown(input));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // The editor never saw a press on the brand link, so it is not sent the moves that follow it
  // either.
  if (!editor_ || !editor_->surface() || brandPressed_) return;
  pointerAt_ = event->position();
  takeOutcome(editor_->pointerMove(pointerInput(*event, heldButton(event->buttons()))));
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!editor_) return;
  if (brandPressed_) {
    brandPressed_ = false;
    // Press and release must both lie on the brand link. Sliding off it before letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && editor_->surface() && brandRect().contains(event->position()) &&
        linkHandler_)
      linkHandler_(brandLinkUrl(editor_->surface()->brand));
    return;
  }
  const PointerInput input = pointerInput(*event, event->button());
  takeOutcome(editor_->pointerUp(input));
  // Asked after pointerUp, which may have ended the drag. If another button was released and the
  // drag goes on, the followed button is kept.
  if (!editor_->pointerDragActive()) followedButton_ = Qt::NoButton;
  // A double click counts once its second press has been let go.
  if (doubleClickPending_ && event->button() == Qt::LeftButton) {
    // Cleared before the call, because its outcome can open a rename editor and move the focus,
    // which runs endFollowedPress in the middle of this method.
    doubleClickPending_ = false;
    takeOutcome(editor_->pointerDoubleClick(input));
  }
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the second press of a double click as this event: it is a press like any other,
  // and the double click itself follows its release.
  mousePressEvent(event);
  // Set after the press, which clears the flag. A second press on the brand link is left out, as
  // the editor has no part in it.
  doubleClickPending_ = !brandPressed_ && editor_ && editor_->surface() && event->button() == Qt::LeftButton;
}

bool CanvasWidget::eventFilter(QObject* watched, QEvent* event) {
  // A floating control is not part of the drawing: entering one leaves the drawing, unless a
  // press is being followed (then the drag goes on over it).
  if (event->type() == QEvent::Enter && editor_ && !editor_->pointerDragActive()) pointerLeft();
  // The control still gets its event; the filter only watches.
  return QWidget::eventFilter(watched, event);
}

void CanvasWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // During a drag Qt goes on sending moves to the canvas outside its edges, so leaving does not
  // end the hover state then.
  if (editor_ && !editor_->pointerDragActive()) pointerLeft();
}

void CanvasWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  endFollowedPress();
}

void CanvasWidget::pointerLeft() {
  // Leaving the canvas and entering a control can both report the same departure. With the point
  // already cleared, the second report does nothing.
  if (!pointerAt_) return;
  pointerAt_.reset();
  if (!editor_) return;
  editor_->pointerLeave();
  syncWithEditor();
}

// Used when the focus is lost or the canvas is disabled, where no release may arrive. The pending
// brand click and double click are dropped even if the editor follows no drag.
void CanvasWidget::endFollowedPress() {
  doubleClickPending_ = false;
  brandPressed_ = false;
  if (!editor_ || !editor_->pointerDragActive()) return;
  // A drag started from the palette or the pad may not have moved yet, so no point is known and
  // the system's cursor position is used, mapped into the canvas.
  const QPointF at = pointerAt_ ? *pointerAt_ : mapFromGlobal(QCursor::pos()).toPointF();
  PointerInput input;
  input.clientX = at.x();
  input.clientY = at.y();
  // Those drags do not set followedButton_ and are made with the left button, so Left stands in
  // for an unset one.
  input.button = buttonOf(followedButton_ == Qt::NoButton ? Qt::LeftButton : followedButton_);
  followedButton_ = Qt::NoButton;
  takeOutcome(editor_->pointerUp(input));
}

// The one exit for pointer calls. The sync comes last, so it also shows whatever the link handler
// or the rename slots changed in the editor.
void CanvasWidget::takeOutcome(const PointerOutcome& outcome) {
  if (!outcome.openLink.empty() && linkHandler_) linkHandler_(outcome.openLink);
  if (!outcome.renameId.empty()) emit renameRequested(QString::fromStdString(outcome.renameId));
  syncWithEditor();
}

// A point outside the canvas has no child and answers false. Such a drop needs no special care,
// since its coordinates already lie outside the canvas rectangle.
bool CanvasWidget::overlayAt(QPointF at) const { return childAt(at.toPoint()) != nullptr; }

void CanvasWidget::keyPressEvent(QKeyEvent* event) {
  // A key a text field inside the canvas left (Escape in the link editor's field) is not the
  // drawing's.
  if (!handleEditorKey(event, isTextInputWidget(QApplication::focusWidget()))) QWidget::keyPressEvent(event);
}

bool CanvasWidget::handleEditorKey(QKeyEvent* event, bool fromTextField) {
  if (!editor_) return false;
  // A key for which keyInputOf gives no name is not offered as a shortcut, but it can still match
  // the platform's cut request below.
  KeyInput key = keyInputOf(*event);
  key.fromTextField = fromTextField;
  bool taken = !key.key.empty() && editor_->handleKeyboardShortcut(key);
  // A cut request of the platform (Shift+Delete) that no shortcut above took.
  if (!taken && event->matches(QKeySequence::Cut)) taken = editor_->handleCutEvent(fromTextField);
  // A key nobody took is left unaccepted, so the caller can pass it on to Qt's default handling.
  if (!taken) return false;
  event->accept();
  syncWithEditor();
  return true;
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
  // Every wheel turn over the canvas is the canvas's own.
  event->accept();
  if (!editor_ || !editor_->surface()) return;
  // The browser's sign: a positive delta scrolls the view down (or right).
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  // Pixel deltas, which touchpads send, are exact and come first. An ordinary wheel leaves them
  // null, and the angle is used.
  const QPoint delta = pixels.isNull() ? angle : pixels;
  WheelInput input;
  // One notch away from the user is an angle of 120 and becomes a deltaY of -120, which scrolls
  // up.
  input.deltaX = -delta.x();
  input.deltaY = -delta.y();
  input.ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  input.meta = event->modifiers().testFlag(Qt::MetaModifier);
  editor_->handleWheel(input);
  syncWithEditor();
}

void CanvasWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A canvas marked busy takes no input: a press under way ends where it is.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) endFollowedPress();
}

void CanvasWidget::runDockAction(const QString& action) {
  if (!editor_) return;
  if (exportHandler_ && (action == QLatin1String("export-svg") || action == QLatin1String("export-png"))) {
    // The dock has no name field, so the handler gets an empty base name.
    exportHandler_(action == QLatin1String("export-png") ? "png" : "svg", std::string());
  } else {
    runCommandDockAction(*editor_, action.toStdString(), {chooser_, nullptr, exportBaseDir_});
  }
  syncWithEditor();
}

void CanvasWidget::runPaletteAction(const QString& action) {
  if (!editor_) return;
  runDockPaletteClick(*editor_, action.toStdString());
  syncWithEditor();
}

// The point is used without mapping, so the palette has to report it in canvas pixels. The same
// holds for the moves and the release, and for the pad and the flyout.
void CanvasWidget::paletteCreatePressed(const QString& action, QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!editor_ || !isEnabled()) return;
  startDockPaletteDrag(*editor_, action.toStdString(), pointerInput(at, PointerButton::Left, modifiers));
  syncWithEditor();
}

void CanvasWidget::paletteCreateMoved(QPointF at, Qt::KeyboardModifiers modifiers) {
  // The drag may have ended in the meantime, for instance through a lost focus. Later moves of the
  // still held button are then ignored.
  if (!editor_ || !editor_->paletteCreateDragState()) return;
  pointerAt_ = at;
  takeOutcome(editor_->pointerMove(pointerInput(at, PointerButton::Left, modifiers)));
  // Read again after the move, because it is the move that can turn a mere press into a started
  // drag.
  if (editor_->paletteCreateDragState() && editor_->paletteCreateDragState()->started)
    palette_->markDragged();
}

void CanvasWidget::paletteCreateReleased(QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!editor_ || !editor_->paletteCreateDragState()) return;
  PointerInput input = pointerInput(at, PointerButton::Left, modifiers);
  // The floating controls are not part of the drawing: a drop back on one creates nothing,
  // as a drop outside the canvas does.
  if (overlayAt(at)) input.clientX = -1;
  takeOutcome(editor_->pointerUp(input));
}

// A hidden control adds an empty rectangle instead of being left out. The list so has five places
// in a fixed order, and comparing two lists compares each control with itself.
std::vector<QRect> CanvasWidget::shadowedOverlayRects() const {
  std::vector<QRect> rects;
  for (const QWidget* overlay :
       std::initializer_list<const QWidget*>{pad_, replaceMenu_, flyout_, style_, inlineEditors_.linkEditor()})
    rects.push_back(overlay && overlay->isVisible() && !overlay->graphicsEffect() ? overlay->geometry() : QRect());
  return rects;
}

void CanvasWidget::hideOverlay(QWidget* overlay) {
  // Accepts null and hidden controls, so each sync can call it for every popover that is not
  // wanted, without causing a repaint.
  if (!overlay || !overlay->isVisible()) return;
  const bool hadFocus = overlay->isAncestorOf(QApplication::focusWidget());
  overlay->hide();
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  update();
}

// The four popovers follow one pattern: create and connect on first use, apply the model at each
// sync, show and raise, and repaint the canvas on opening so that the shadow appears.
void CanvasWidget::syncPopovers(const EditorOverlaysModel& overlays) {
  // The context pad. A button of the pad that holds the mouse keeps the pad (invisible while the
  // drag hides it) until its release, so that the drag keeps its grab.
  if (overlays.contextPad || (pad_ && pad_->holdsPointer())) {
    if (!pad_) {
      pad_ = new ContextPadWidget(this);
      pad_->installEventFilter(this);
      connect(pad_, &ContextPadWidget::actionTriggered, this, &CanvasWidget::padAction);
      connect(pad_, &ContextPadWidget::swatchClicked, this, [this](int number) {
        if (!editor_ || !pad_) return;
        const std::optional<OverlayTarget> target = overlayTargetOf(*editor_);
        if (!target) return;
        // The target is looked up at the click and not stored. A multiple selection colours all
        // its ids, a single target is wrapped into a list of one.
        applySwatch(target->kind == OverlayTarget::Kind::Multi ? target->ids : std::vector<std::string>{target->id},
                    number);
      });
      connect(pad_, &ContextPadWidget::dragPressed, this, &CanvasWidget::padDragPressed);
      connect(pad_, &ContextPadWidget::dragMoved, this, &CanvasWidget::padDragMoved);
      connect(pad_, &ContextPadWidget::dragReleased, this, &CanvasWidget::padDragReleased);
      connect(pad_, &ContextPadWidget::closeRequested, this, [this] {
        if (!editor_) return;
        editor_->clearSelection();
        setFocus(Qt::OtherFocusReason);
        syncWithEditor();
      });
    }
    if (overlays.contextPad) pad_->apply(*overlays.contextPad);
    // A pad kept just for its mouse grab has no model. It keeps its last content and is made
    // unseen, but not hidden, since hiding would end the grab.
    pad_->setSeen(overlays.contextPad.has_value());
    // Tested before show(), after which the pad would already count as visible.
    if (!pad_->isVisible()) update();
    pad_->show();
    pad_->raise();
  } else {
    hideOverlay(pad_);
  }

  // The replace menu, shown instead of the pad.
  if (overlays.replaceMenu) {
    if (!replaceMenu_) {
      replaceMenu_ = new MenuPopoverWidget(false, this);
      replaceMenu_->installEventFilter(this);
      connect(replaceMenu_, &MenuPopoverWidget::rowTriggered, this, [this](const QString& type, int) {
        if (!editor_ || !editor_->replaceMenuState()) return;
        // A copy, because applying the type may close the menu and with it the state the id is
        // read from.
        const std::string id = editor_->replaceMenuState()->id;
        applyReplaceType(*editor_, id, type.toStdString());
        setFocus(Qt::OtherFocusReason);
        syncWithEditor();
      });
      connect(replaceMenu_, &MenuPopoverWidget::closeRequested, this, [this] {
        if (!editor_) return;
        closeReplaceMenu(*editor_);
        setFocus(Qt::OtherFocusReason);
        syncWithEditor();
      });
    }
    // A menu that is already visible but now belongs to another element counts as opening too, so
    // the focus returns to its first row. The old id must be read before apply() brings the new
    // one.
    const bool opening = !replaceMenu_->isVisible() || replaceMenu_->forId() != overlays.replaceMenu->forId;
    replaceMenu_->apply(*overlays.replaceMenu);
    replaceMenu_->show();
    replaceMenu_->raise();
    if (opening) {
      update();
      // The menu takes the keyboard: the arrows walk its rows.
      if (!replaceMenu_->rows().empty()) replaceMenu_->rows().front()->setFocus(Qt::PopupFocusReason);
    }
  } else {
    hideOverlay(replaceMenu_);
  }

  // The create flyout of the palette.
  if (overlays.createFlyout || (flyout_ && flyout_->holdsPointer())) {
    if (!flyout_) {
      flyout_ = new MenuPopoverWidget(true, this);
      flyout_->installEventFilter(this);
      connect(flyout_, &MenuPopoverWidget::rowTriggered, this,
              [this](const QString&, int index) { flyoutRowTriggered(index); });
      connect(flyout_, &MenuPopoverWidget::rowPressed, this,
              [this](const QString&, int index, QPointF at, Qt::KeyboardModifiers modifiers) {
                flyoutRowPressed(index, at, modifiers);
              });
      // The flyout shares the palette's create drag: its moves and releases go to the same
      // methods, and just the marking of the dragged row is its own.
      connect(flyout_, &MenuPopoverWidget::rowMoved, this, [this](QPointF at, Qt::KeyboardModifiers modifiers) {
        paletteCreateMoved(at, modifiers);
        if (flyout_ && editor_ && editor_->paletteCreateDragState() && editor_->paletteCreateDragState()->started)
          flyout_->markDragged();
      });
      connect(flyout_, &MenuPopoverWidget::rowReleased, this, &CanvasWidget::paletteCreateReleased);
      connect(flyout_, &MenuPopoverWidget::closeRequested, this, [this] {
        if (!editor_) return;
        editor_->closeCreateFlyout();
        setFocus(Qt::OtherFocusReason);
        syncWithEditor();
      });
    }
    // With no model, the flyout is here because it still holds the mouse. It then stays as it is
    // until the release.
    if (overlays.createFlyout) {
      const bool opening = !flyout_->isVisible() || flyout_->forId() != overlays.createFlyout->forId;
      flyout_->apply(*overlays.createFlyout);
      flyout_->show();
      flyout_->raise();
      if (opening) update();
    }
  } else {
    hideOverlay(flyout_);
  }

  // The object-style popover of the command dock.
  if (overlays.stylePopover) {
    if (!style_) {
      style_ = new StylePopoverWidget(this);
      style_->installEventFilter(this);
      connect(style_, &StylePopoverWidget::swatchClicked, this, [this](int number) { applySwatch(styleIds_, number); });
      connect(style_, &StylePopoverWidget::closeRequested, this, [this] {
        if (!editor_) return;
        closeCommandPopover(*editor_);
        setFocus(Qt::OtherFocusReason);
        syncWithEditor();
      });
    }
    // Refreshed at every sync. The swatch handler is connected once and reads this member, so a
    // click colours the objects the popover currently stands for.
    styleIds_ = overlays.stylePopover->ids;
    const bool opening = !style_->isVisible();
    style_->apply(*overlays.stylePopover);
    style_->show();
    style_->raise();
    if (opening) update();
  } else {
    hideOverlay(style_);
  }
}

void CanvasWidget::applySwatch(const std::vector<std::string>& ids, int number) {
  if (!editor_) return;
  applySelectionColor(*editor_, ids, number);
  syncWithEditor();
}

void CanvasWidget::padAction(const QString& action) {
  if (!editor_) return;
  handleContextAction(*editor_, action.toStdString());
  syncWithEditor();
}

void CanvasWidget::padDragPressed(const QString& action, QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!editor_ || !isEnabled()) return;
  const PointerInput press = pointerInput(at, PointerButton::Left, modifiers);
  // Every action other than connect is passed on as the name of what to append.
  if (action == QLatin1String("connect")) {
    editor_->startContextConnectDrag(press);
  } else {
    editor_->startContextAppendDrag(press, action.toStdString());
  }
  syncWithEditor();
}

void CanvasWidget::padDragMoved(QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!editor_ || !editor_->pointerDragActive()) return;
  pointerAt_ = at;
  takeOutcome(editor_->pointerMove(pointerInput(at, PointerButton::Left, modifiers)));
  const bool started = (editor_->appendDragState() && editor_->appendDragState()->started) ||
                       (editor_->connectDragState() && editor_->connectDragState()->moved);
  if (started && pad_) pad_->markDragged();
  // The ghost follows the pointer.
  const QRect ghost = appendGhostRect(editor_);
  // The ghost is not part of the scene, so the sync does not repaint it. Its old and new places
  // are updated here with 2 px to spare: a box at (79, 39) repaints 46 x 46 px from (77, 37).
  if (ghost != ghostRect_) {
    update(ghostRect_.adjusted(-2, -2, 2, 2));
    update(ghost.adjusted(-2, -2, 2, 2));
    ghostRect_ = ghost;
  }
}

void CanvasWidget::padDragReleased(QPointF at, Qt::KeyboardModifiers modifiers) {
  // The drag may have ended before the button came up. The sync is still needed, as a pad kept for
  // its grab can now be hidden.
  if (!editor_ || !editor_->pointerDragActive()) {
    syncWithEditor();
    return;
  }
  PointerInput input = pointerInput(at, PointerButton::Left, modifiers);
  // A drop back on a floating control connects or appends nothing.
  if (overlayAt(at)) input.clientX = -1;
  takeOutcome(editor_->pointerUp(input));
  // The drag is over and the ghost is no longer painted; this clears its last place.
  update(ghostRect_.adjusted(-2, -2, 2, 2));
  ghostRect_ = {};
}

namespace {

// The entry of the open flyout's row (rows of one type share their value, so the place counts).
std::optional<CreateToolDescriptor> flyoutEntry(const BpmnEditor& editor, int index) {
  // The entries are built anew from the editor's open flyout, so the row's index has to count in
  // the same order as this list.
  const std::vector<CreateToolDescriptor> entries = createFlyoutEntries(editor.createFlyout());
  // The negative test comes first, because the cast would turn -1 into a huge number. With three
  // entries, the indexes 0 to 2 pass.
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return std::nullopt;
  return entries[static_cast<std::size_t>(index)];
}

}  // namespace

void CanvasWidget::flyoutRowTriggered(int index) {
  if (!editor_) return;
  if (const std::optional<CreateToolDescriptor> descriptor = flyoutEntry(*editor_, index))
    editor_->armCreateTool(*descriptor);
  // The focus returns to the canvas even when the row had no entry, so the next key press reaches
  // the drawing.
  setFocus(Qt::OtherFocusReason);
  syncWithEditor();
}

void CanvasWidget::flyoutRowPressed(int index, QPointF at, Qt::KeyboardModifiers modifiers) {
  if (!editor_ || !isEnabled()) return;
  const std::optional<CreateToolDescriptor> descriptor = flyoutEntry(*editor_, index);
  // A row without an entry starts no drag, and the moves that follow are then ignored by
  // paletteCreateMoved.
  if (!descriptor) return;
  editor_->startPaletteCreateDrag(pointerInput(at, PointerButton::Left, modifiers), *descriptor);
  syncWithEditor();
}

}  // namespace varno
