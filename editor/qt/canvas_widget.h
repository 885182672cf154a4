#pragma once

#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QWidget>

class QKeyEvent;
class QLineEdit;
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry_types.h"
#include "editor/export/export_command.h"
#include "editor/qt/inline_editors_host.h"
#include "editor/qt/scene_painter.h"

namespace varno {

class BpmnEditor;
struct DrawingSurface;
class CommandDockWidget;
class ContextPadWidget;
struct EditorOverlaysModel;
class DockPaletteWidget;
class ExportPopoverWidget;
class MenuPopoverWidget;
class StylePopoverWidget;
struct PointerInput;
struct PointerOutcome;

// The objectName and accessible name of the canvas in the main window.
inline constexpr std::string_view kCanvasObjectName = "canvas";
inline constexpr std::string_view kCanvasAccessibleName = "Trình biên tập sơ đồ BPMN";

// The drawing area of an editor: paints the editor's scene at the view the editor chose, hands
// mouse and wheel input to the editor's pointer and navigation calls, shows the pointer shape
// the editor names, and shows the floating controls (dock palette, command dock, export popover)
// and the brand link above the drawing. It holds no editor state of its own: what it shows is
// read from the editor after every change.
class CanvasWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CanvasWidget(QWidget* parent = nullptr);
  ~CanvasWidget() override;

  // The editor whose scene is painted (may be null). The editor must outlive the widget or be
  // replaced (setEditor(nullptr)) before it goes.
  void setEditor(BpmnEditor* editor);
  BpmnEditor* editor() const { return editor_; }
  // A click in view mode on an end event that carries a link, and a click on the brand link,
  // hand the address to this handler; it answers whether it took the click.
  void setLinkHandler(std::function<bool(const std::string& url)> handler);
  // The chooser the export buttons save through (may be null: the export then reports that no
  // download facility is available).
  void setSaveFileChooser(SaveFileChooser* chooser);
  // The folder the editor's logo reference is read from when an export embeds it.
  void setExportBaseDir(const std::string& folder);
  // Runs the command dock's and the export popover's exports instead of the chooser: `type` is
  // "svg" or "png", `baseName` the popover's field (empty from the dock).
  void setExportHandler(std::function<void(const std::string& type, const std::string& baseName)> handler);
  // Applies what is typed into the open rename field and link editor; false when the link
  // editor refuses its address and stays open with the refusal.
  bool applyOpenEditors();

  // Brings the picture and the floating controls up to date with the editor. Editor events
  // do this by themselves; call it after changing the editor through calls that fire none
  // (zoom buttons of other controls, opening the command popover).
  void syncWithEditor();

  // The map from diagram units to widget pixels: the displayed view box scaled uniformly and
  // centred in the widget.
  QTransform viewTransform() const;
  // The brand link's box in widget pixels.
  QRectF brandRect() const;
  CommandDockWidget* commandDock() const { return dock_; }
  // The dock palette (shown in edit mode only).
  DockPaletteWidget* dockPalette() const { return palette_; }
  // The export popover, or null while it is closed.
  ExportPopoverWidget* exportPopover() const;
  // The context pad, the replace menu, the create flyout and the style popover, or null while
  // they are not shown.
  ContextPadWidget* contextPad() const;
  MenuPopoverWidget* replaceMenu() const;
  MenuPopoverWidget* createFlyout() const;
  StylePopoverWidget* stylePopover() const;
  // The rename field and the link editor, or null while they are closed.
  QLineEdit* renameField() const { return inlineEditors_.renameField(); }
  QWidget* linkEditor() const { return inlineEditors_.linkEditor(); }
  // Offers a key press to the editor's shortcuts (from the canvas or from anywhere in the
  // window, `fromTextField` when it was typed into a text input); answers whether the editor took
  // it (the event is then accepted and its default action suppressed).
  bool handleEditorKey(QKeyEvent* event, bool fromTextField = false);
  // How many times the scene was prepared for painting (once per editor draw that is shown).
  std::uint64_t preparedCount() const { return preparedCount_; }

 signals:
  // A double click asks for the rename editor of this element or flow.
  void renameRequested(const QString& id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void subscribe();
  // Brings the prepared drawing up to date with the editor's last draw; answers whether it
  // changed (the damaged places are then in prepared_).
  bool prepareChangedNodes(const DrawingSurface& surface);
  void unsubscribe();
  void scheduleSync();
  void syncOverlays();
  void updateCursor();
  // Passes what a pointer call asks of the platform on, and shows the result.
  void takeOutcome(const PointerOutcome& outcome);
  // The pointer is no longer over the drawing (it left the canvas or is over a control).
  void pointerLeft();
  // Ends the press the editor follows where the pointer now is: a disabled canvas or lost
  // focus must not leave a drag hanging.
  void endFollowedPress();
  // True when a floating control lies under the point.
  bool overlayAt(QPointF at) const;
  void runDockAction(const QString& action);
  void runPaletteAction(const QString& action);
  void paletteCreatePressed(const QString& action, QPointF at, Qt::KeyboardModifiers modifiers);
  void paletteCreateMoved(QPointF at, Qt::KeyboardModifiers modifiers);
  void paletteCreateReleased(QPointF at, Qt::KeyboardModifiers modifiers);
  // The context pad, the replace menu, the create flyout and the style popover.
  void syncPopovers(const EditorOverlaysModel& overlays);
  void padAction(const QString& action);
  void applySwatch(const std::vector<std::string>& ids, int number);
  void padDragPressed(const QString& action, QPointF at, Qt::KeyboardModifiers modifiers);
  void padDragMoved(QPointF at, Qt::KeyboardModifiers modifiers);
  void padDragReleased(QPointF at, Qt::KeyboardModifiers modifiers);
  void flyoutRowTriggered(int index);
  void flyoutRowPressed(int index, QPointF at, Qt::KeyboardModifiers modifiers);
  // Gives the keyboard back to the drawing when a control that had it goes away.
  void hideOverlay(QWidget* overlay);
  // Where the pad and the popover menus are (empty while hidden), in a fixed order.
  std::vector<QRect> shadowedOverlayRects() const;
  // The brand logo, loaded again only when the editor names another one.
  const QImage& logo() const;

  BpmnEditor* editor_ = nullptr;
  std::vector<std::function<void()>> unsubscribers_;
  std::function<bool(const std::string&)> linkHandler_;
  SaveFileChooser* chooser_ = nullptr;
  std::string exportBaseDir_;
  std::function<void(const std::string&, const std::string&)> exportHandler_;

  CommandDockWidget* dock_ = nullptr;
  DockPaletteWidget* palette_ = nullptr;
  ExportPopoverWidget* popover_ = nullptr;
  ContextPadWidget* pad_ = nullptr;
  MenuPopoverWidget* replaceMenu_ = nullptr;
  MenuPopoverWidget* flyout_ = nullptr;
  StylePopoverWidget* style_ = nullptr;
  std::vector<std::string> styleIds_;
  QRect ghostRect_;  // where the append ghost was last painted
  InlineEditorsHost inlineEditors_{this};
  bool linkFilterInstalled_ = false;  // what the style popover's swatches colour

  // What was last shown, to repaint only on change.
  PreparedScene prepared_;
  std::optional<std::uint64_t> preparedDrawCount_;
  std::uint64_t preparedCount_ = 0;
  std::optional<Bounds> shownViewBox_;
  bool syncScheduled_ = false;

  std::optional<QPointF> pointerAt_;               // where the pointer is over the drawing, if it is
  Qt::MouseButton followedButton_ = Qt::NoButton;  // the button of the press the editor follows
  bool brandPressed_ = false;                      // a left press on the brand link, opened on release
  bool doubleClickPending_ = false;                // the press was a double click's second one
  mutable std::string logoSource_;
  mutable QImage logo_;
};

}  // namespace varno
