#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_ui.h"
#include "shell/document_controller.h"

namespace varno {

class AboutDialog;
class BpmnEditor;
class EditorArea;
class QtAppUi;
class ShellKeyFilter;

// The application's only window, "main": a header with the brand, the document's name and
// state and the update and About buttons; the command bar; the editor area; the update banner;
// the status bar; and the unsaved-changes and About dialogs. Every element the shell drives
// carries its id as its object name.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The binding through which the shell drives this window.
  AppUi& ui();
  // The region that holds the canvas.
  QWidget* editorArea();
  // Puts the canvas widget into the editor area (named "canvas", "Trình biên tập sơ đồ BPMN"),
  // replacing an earlier one.
  void setCanvas(QWidget* canvas);
  // Shows the diagrams of the editor's document as tabs below the canvas, kept up to date with
  // the editor, and shows the diagram of a tab the user chooses; null lets go of the editor
  // (before it goes).
  void setDiagramEditor(BpmnEditor* editor);
  // Decides on closing: the window closes only when `handler` answers true.
  void setCloseHandler(std::function<bool()> handler);
  // Receives the address of a link clicked in the About dialog.
  void setLinkHandler(std::function<void(const std::string& url)> handler);
  // Installs the shell's keys: the busy guard ahead of every other key handler of the window
  // (`busy` tells whether an operation runs), and the file shortcuts after the page's own
  // handlers (`run` starts a file command).
  void installShellKeys(std::function<bool()> busy, std::function<void(DocumentCommand)> run);
  // The page's handler of key presses the focused widget left (answers whether it took the
  // press); `fromTextField` when the press was typed into a text input. Presses on the canvas
  // are the canvas's own: they come here only when it did not take them.
  void setPageKeyHandler(std::function<bool(QKeyEvent* event, bool fromTextField)> handler);
  // The page's handler of cut requests (QKeySequence::Cut) that nothing took before.
  void setPageCutHandler(std::function<bool(bool fromTextField)> handler);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  // Presses that reach the window were left by the focused widget: the page's handlers, then
  // the file shortcuts.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildCommandBar();
  QWidget* buildUpdateBanner();
  QWidget* buildRecoveryBanner();
  QWidget* buildStatusBar();
  void placeBusyShield();
  // Brings the diagram tabs up to date with the editor's document.
  void showEditorDiagrams();

  EditorArea* editorArea_ = nullptr;
  QWidget* commandBar_ = nullptr;
  QWidget* busyShield_ = nullptr;
  AboutDialog* about_ = nullptr;
  std::function<bool()> closeHandler_;
  ShellKeyFilter* keys_ = nullptr;
  std::function<void(DocumentCommand)> runFileCommand_;
  std::function<bool(QKeyEvent*, bool)> pageKeyHandler_;
  std::function<bool(bool)> pageCutHandler_;
  std::unique_ptr<QtAppUi> ui_;
  BpmnEditor* diagramEditor_ = nullptr;
  std::function<void()> stopWatchingDiagrams_;
};

}  // namespace varno
