/*
 * Builds the application window from rows: header, command bar, editor area, two banners that
 * start hidden, and status bar. The widgets get object names, by which they can be found, and the
 * constructor hands the finished window to QtAppUi. Behaviour comes from outside through handlers
 * for closing, links, keys and file commands; an unset handler leaves the default course. The
 * window also keeps the diagram tabs in step with the editor it watches, and lays a shield over
 * the working area while the shield is shown.
 */
#include "shell/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "editor/core/bpmn_editor.h"
#include "editor/qt/key_input.h"
#include "shell/qt/about_dialog.h"
#include "shell/qt/brand_mark.h"
#include "shell/qt/dirty_dialog.h"
#include "shell/qt/editor_area.h"
#include "shell/qt/elided_label.h"
#include "shell/qt/qt_app_ui.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/shell_key_filter.h"
#include "shell/qt/window_style.h"
#include "shell/texts.h"

namespace varno {

namespace {

using namespace shell_text;

QLabel* label(std::string_view text, const char* id, QWidget* parent) {
  auto* made = new QLabel(qs(text), parent);
  made->setObjectName(id);
  return made;
}

QPushButton* button(std::string_view text, std::string_view id, const char* variant, QWidget* parent,
                    std::string_view tooltip = {}) {
  QPushButton* made = makeButton(qs(text), variant, parent);
  made->setObjectName(qs(id));
  if (!tooltip.empty()) made->setToolTip(qs(tooltip));
  return made;
}

// Chips start hidden, so a new window shows neither the dirty nor the read-only mark.
QLabel* chip(std::string_view text, const char* id, const char* tone, QWidget* parent) {
  QLabel* made = label(text, id, parent);
  made->setProperty("chip", tone);
  made->hide();
  return made;
}

// A row of widgets with no margins, named for assistive technology.
QWidget* group(std::string_view name, const char* id, std::initializer_list<QWidget*> members,
               QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(id);
  box->setAccessibleName(qs(name));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Adding a member to the row makes it a child of `box`, whatever parent it was created with. The
  // bar passed to the buttons is therefore only their first parent.
  for (QWidget* member : members) row->addWidget(member);
  return box;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("main");
  setWindowTitle(qs(kProductName));
  setWindowIcon(QIcon(brandMarkPixmap(64)));
  resize(1360, 860);
  setMinimumSize(1024, 720);

  auto* frame = new QWidget(this);
  frame->setObjectName("frame");
  auto* rows = new QVBoxLayout(frame);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(buildHeader());
  // Also sets `commandBar_`, which the event filter below and placeBusyShield() need.
  rows->addWidget(buildCommandBar());
  editorArea_ = new EditorArea(frame);
  auto* workspace = new QVBoxLayout();
  workspace->setContentsMargins(10, 8, 10, 8);
  workspace->addWidget(editorArea_);
  // The workspace alone has a stretch, so it takes the spare height. A hidden banner takes no
  // room; when one is shown, the editor gives up the height for it.
  rows->addLayout(workspace, 1);
  rows->addWidget(buildRecoveryBanner());
  rows->addWidget(buildUpdateBanner());
  rows->addWidget(buildStatusBar());
  setCentralWidget(frame);

  // While an operation runs this shield lies over the command bar and the editor: it shows the
  // waiting pointer (disabled widgets cannot) and takes the pointer input.
  busyShield_ = new QWidget(frame);
  // The shield belongs to no layout, so placeBusyShield() must position it by hand. Its parent is
  // the same frame that holds the bar and the editor area, so their geometries can be used for it
  // unchanged.
  busyShield_->setObjectName("busy-shield");
  busyShield_->setCursor(Qt::WaitCursor);
  busyShield_->hide();
  // The filters go in only now because eventFilter() reads `busyShield_`. The shield is watched
  // for being shown, the other two for moves and resizes that it has to follow.
  busyShield_->installEventFilter(this);
  commandBar_->installEventFilter(this);
  editorArea_->installEventFilter(this);

  // A chosen tab shows its diagram; the editor's next drawing brings the tabs along.
  connect(editorArea_, &EditorArea::diagramChosen, this, [this](const QString& planeId) {
    // There may be no editor, before setDiagramEditor() or after it was given null; the choice is
    // then ignored.
    if (diagramEditor_) diagramEditor_->showDiagram(planeId.toStdString());
  });

  // No pointer is kept: the window owns the dialog as its child, and it can be found by its object
  // name.
  new DirtyDialog(this);
  about_ = new AboutDialog(this);

  // The style must be in force before the size hints below are read, since its fonts and padding
  // can change them. ensurePolished() applies it now instead of at the first showing.
  setStyleSheet(windowStyleSheet());
  ensurePolished();
  // The brand and the actions get columns of equal width so that the document heading stays
  // centred in the window.
  if (auto* header = findChild<QWidget*>("header")) {
    auto* grid = static_cast<QGridLayout*>(header->layout());
    // The wider side sets both columns: with hints of 180 and 240, each gets at least 240. Unequal
    // sides would push the middle column off centre.
    const int side = std::max(grid->itemAtPosition(0, 0)->sizeHint().width(),
                              grid->itemAtPosition(0, 2)->sizeHint().width());
    grid->setColumnMinimumWidth(0, side);
    grid->setColumnMinimumWidth(2, side);
  }
  // Made last, so that it receives a window whose widgets all exist.
  ui_ = std::make_unique<QtAppUi>(*this);
}

MainWindow::~MainWindow() {
  // Ends the subscription first, since its callback captures this window. The call also refreshes
  // the tabs, which is possible here because the child widgets are destroyed only later, by the
  // base class.
  setDiagramEditor(nullptr);
  delete keys_;  // stop filtering before the widgets go
  keys_ = nullptr;
}

QWidget* MainWindow::buildHeader() {
  auto* header = new QFrame();
  header->setObjectName("header");
  header->setMinimumHeight(62);

  auto* brand = new QWidget(header);
  brand->setObjectName("brand");
  brand->setAccessibleName(qs(kProductName));
  auto* brandRow = new QHBoxLayout(brand);
  brandRow->setContentsMargins(0, 0, 0, 0);
  brandRow->setSpacing(10);
  brandRow->addWidget(new BrandMark(36, brand));
  auto* brandLines = new QVBoxLayout();
  brandLines->setSpacing(0);
  brandLines->addWidget(label(kProductName, "brand-name", brand));
  brandLines->addWidget(label(kEditionLine, "brand-edition", brand));
  brandRow->addLayout(brandLines);
  brandRow->addStretch(1);

  auto* heading = new QWidget(header);
  heading->setObjectName("document-heading");
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->setSpacing(8);
  // An eliding label lets a long file name shrink with the window instead of forcing the header
  // wider.
  auto* name = new ElidedLabel(qs(kUntitledName), heading);
  name->setObjectName("document-name");
  // The equal stretches at both ends keep the name and its visible chips centred as one group.
  headingRow->addStretch(1);
  headingRow->addWidget(name, 0);
  headingRow->addWidget(chip(kDirtyChip, "dirty-indicator", "warning", heading), 0, Qt::AlignVCenter);
  headingRow->addWidget(chip(kReadOnlyChip, "readonly-indicator", "danger", heading), 0, Qt::AlignVCenter);
  headingRow->addStretch(1);

  auto* actions = new QWidget(header);
  actions->setObjectName("header-actions");
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(8);
  actionRow->addStretch(1);
  actionRow->addWidget(
      button(kCheckUpdateLabel, ui_id::kCheckUpdateButton, "secondary", actions, kCheckUpdateTooltip));
  actionRow->addWidget(button(kAboutLabel, ui_id::kAboutButton, "quiet", actions, kAboutTooltip));

  auto* grid = new QGridLayout(header);
  grid->setContentsMargins(16, 10, 16, 10);
  grid->setHorizontalSpacing(16);
  grid->addWidget(brand, 0, 0);
  grid->addWidget(heading, 0, 1);
  grid->addWidget(actions, 0, 2);
  // The stretches of 1, 2 and 1 share spare width evenly between the sides. The constructor adds
  // equal minimum widths, which this function cannot measure because the style is not applied yet.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 1);
  return header;
}

QWidget* MainWindow::buildCommandBar() {
  auto* bar = new QToolBar();
  bar->setObjectName("command-bar");
  bar->setWindowTitle(qs(kCommandBarName));
  bar->setAccessibleName(qs(kCommandBarName));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setMinimumHeight(52);

  QWidget* files = group(kFileGroup, "file-group",
                         {button(kNewLabel, ui_id::kNewButton, "primary", bar, kNewTooltip),
                          button(kOpenLabel, ui_id::kOpenButton, "secondary", bar, kOpenTooltip),
                          button(kSaveLabel, ui_id::kSaveButton, "secondary", bar, kSaveTooltip),
                          button(kSaveAsLabel, ui_id::kSaveAsButton, "secondary", bar, kSaveAsTooltip)},
                         bar);
  auto* divider = new QFrame(bar);
  divider->setObjectName("command-divider");
  divider->setFrameShape(QFrame::VLine);
  divider->setFixedSize(1, 28);
  QWidget* exports =
      group(kExportGroup, "export-group",
            {button(kExportSvgLabel, ui_id::kExportSvgButton, "quiet", bar, kExportSvgTooltip),
             button(kExportPngLabel, ui_id::kExportPngButton, "quiet", bar, kExportPngTooltip)},
            bar);
  bar->addWidget(files);
  bar->addWidget(divider);
  bar->addWidget(exports);
  commandBar_ = bar;
  return bar;
}

QWidget* MainWindow::buildUpdateBanner() {
  auto* banner = new QFrame();
  banner->setObjectName("update-ready-banner");
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(label(kUpdateReadyTitle, "update-ready-title", banner));
  texts->addWidget(label(kUpdateReadyNotes, "update-ready-notes", banner));
  row->addLayout(texts, 1);
  row->addWidget(button(kRestartToUpdateLabel, ui_id::kRestartUpdateButton, "primary", banner));
  row->addWidget(button(kDismissUpdateLabel, ui_id::kDismissUpdateButton, "quiet", banner));
  banner->hide();
  return banner;
}

QWidget* MainWindow::buildRecoveryBanner() {
  auto* banner = new QFrame();
  banner->setObjectName("recovery-banner");
  banner->setAccessibleName(qs(kRecoveryBannerName));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(8);
  // Empty until a text is set; the banner stays hidden until then as well, and the label wraps
  // since the text's length is not known here.
  QLabel* text = label({}, "recovery-banner-text", banner);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  row->addWidget(button(kRecoverLabel, ui_id::kRecoverButton, "primary", banner));
  row->addWidget(button(kSkipRecoveryLabel, ui_id::kSkipRecoveryButton, "quiet", banner));
  banner->hide();
  return banner;
}

QWidget* MainWindow::buildStatusBar() {
  auto* bar = new QFrame();
  bar->setObjectName("status-bar");
  bar->setMinimumHeight(34);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 4, 16, 4);
  row->setSpacing(12);
  QLabel* status = label(kReady, "document-status", bar);
  status->setProperty("tone", "neutral");
  status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(status, 1);

  auto* update = new QWidget(bar);
  update->setObjectName("update-status");
  auto* updateRow = new QHBoxLayout(update);
  updateRow->setContentsMargins(0, 0, 0, 0);
  updateRow->setSpacing(8);
  QLabel* updateText = label(kUpdateNotChecked, "update-status-text", update);
  updateText->setProperty("state", "idle");
  updateRow->addWidget(updateText);
  auto* progress = new QProgressBar(update);
  progress->setObjectName("update-progress");
  // With a range of 0 to 100 the value is the percentage itself: a value of 40 shows as "40%".
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setFixedWidth(120);
  // The C locale fixes how the number is written, whatever the system's language.
  progress->setLocale(QLocale::c());
  progress->setFormat(QStringLiteral("%p%"));
  progress->setTextVisible(true);
  progress->hide();
  updateRow->addWidget(progress);
  row->addWidget(update);
  return bar;
}

AppUi& MainWindow::ui() { return *ui_; }

QWidget* MainWindow::editorArea() { return editorArea_; }

// Takes over `canvas` and deletes the earlier one through setContent(); null leaves the card
// empty. The focus is given after the widget has been placed, as it is then part of this window.
void MainWindow::setCanvas(QWidget* canvas) {
  if (canvas) {
    canvas->setObjectName("canvas");
    canvas->setAccessibleName(qs(kCanvasName));
  }
  editorArea_->setContent(canvas);
  // The editor, not the first button of the header, has the keyboard when the window opens.
  if (canvas && canvas->focusPolicy() != Qt::NoFocus) canvas->setFocus(Qt::OtherFocusReason);
}

// The window does not own the editor but uses the plain pointer at each tab click, so an editor
// that goes away while the window stays in use must first be replaced here, by null if there is no
// other. The old subscription ends before the new one starts; otherwise a change in the earlier
// editor would go on refreshing the tabs.
void MainWindow::setDiagramEditor(BpmnEditor* editor) {
  if (stopWatchingDiagrams_) stopWatchingDiagrams_();  // does nothing once the editor is gone
  stopWatchingDiagrams_ = nullptr;
  diagramEditor_ = editor;
  // Every change of what the editor shows may change the list or the shown diagram: opening,
  // undo and redo, drilling down and up, renaming what a diagram draws.
  if (editor) stopWatchingDiagrams_ = editor->onDrawingChanged([this] { showEditorDiagrams(); });
  // Refreshes at once, without waiting for the first change. With null the list is empty, and the
  // tabs disappear.
  showEditorDiagrams();
}

void MainWindow::showEditorDiagrams() {
  editorArea_->showDiagrams(diagramEditor_ ? diagramEditor_->diagrams() : std::vector<DiagramChoice>());
}

void MainWindow::setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

void MainWindow::setLinkHandler(std::function<void(const std::string& url)> handler) {
  about_->setLinkHandler(std::move(handler));
}

// May be called again: the earlier filter is deleted before the new one is made, so two never act
// on the same key. Storing `run` is also what switches on the file shortcuts in event() and
// keyPressEvent().
void MainWindow::installShellKeys(std::function<bool()> busy, std::function<void(DocumentCommand)> run) {
  delete keys_;
  keys_ = new ShellKeyFilter(*this, std::move(busy));
  runFileCommand_ = std::move(run);
}

// The handler's second argument tells whether the key came from a text field. An answer of true
// means it took the key, and nothing further is tried.
void MainWindow::setPageKeyHandler(std::function<bool(QKeyEvent*, bool)> handler) {
  pageKeyHandler_ = std::move(handler);
}

void MainWindow::setPageCutHandler(std::function<bool(bool)> handler) { pageCutHandler_ = std::move(handler); }

// The handler decides: false keeps the window open, true lets it close. Without a handler the
// window closes.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeHandler_ && !closeHandler_()) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Checked at each resize, with the limit itself not counting as compact.
  setCompactButtons(*this, width() < kCompactWindowWidth);
}

// Showing the shield places it even if the bar and the editor moved while it was hidden; their own
// events matter only while it is visible. Placing the shield can send it a move or resize that
// comes back here, but the second placing finds the geometry unchanged and sends nothing more. The
// events are only observed, not consumed.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Show || type == QEvent::Resize || type == QEvent::Move) {
    if (watched == busyShield_ || busyShield_->isVisible()) placeBusyShield();
  }
  return QMainWindow::eventFilter(watched, event);
}

// The type is tested first because only then may the event be read as a key event. Before
// installShellKeys() there is no command to run, so the override is left to the base class.
bool MainWindow::event(QEvent* event) {
  // A file shortcut that no widget claimed for itself is the window's: accepting its override
  // lets the press come through to keyPressEvent instead of firing a shortcut of the platform.
  if (event->type() == QEvent::ShortcutOverride && runFileCommand_ &&
      fileShortcut(keyChordOf(static_cast<const QKeyEvent&>(*event)))) {
    event->accept();
    return true;
  }
  return QMainWindow::event(event);
}

// Offers a key press in a fixed order: the page's key handler, then its cut handler for the
// platform's Cut combination, then the file shortcuts, and last the base class. The first to take
// it ends the search, so a page handler can claim a combination that would otherwise run a file
// command.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Key presses are sent to the focus widget and come up to the window unless taken on the way.
  QWidget* origin = QApplication::focusWidget();
  // The application's focus may be nowhere or in another window, such as a dialog; the window's
  // own remembered focus widget then stands in. If that is missing too, the press counts as not
  // coming from a text field.
  if (!origin || origin->window() != this) origin = focusWidget();
  const bool fromTextField = origin && isTextInputWidget(origin);
  if (pageKeyHandler_ && pageKeyHandler_(event, fromTextField)) {
    event->accept();
    return;
  }
  if (pageCutHandler_ && event->matches(QKeySequence::Cut) && pageCutHandler_(fromTextField)) {
    event->accept();
    return;
  }
  if (runFileCommand_) {
    if (const std::optional<DocumentCommand> command = fileShortcut(keyChordOf(*event))) {
      event->accept();  // the combination's default action is suppressed
      runFileCommand_(*command);
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::placeBusyShield() {
  // The united rectangle also covers the gap between the two. A bar at (0, 62) of 1360 × 52 and an
  // editor area at (10, 122) of 1340 × 600 give (0, 62) with 1360 × 660. The header above and the
  // banners and status bar below stay uncovered.
  busyShield_->setGeometry(commandBar_->geometry().united(editorArea_->geometry()));
  // Raised each time, so that no sibling in the frame lies above the shield and receives the
  // pointer input.
  busyShield_->raise();
}

}  // namespace varno
