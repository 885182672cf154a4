#pragma once

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/host_area.h"
#include "host/document_store.h"
#include "host/file_dialogs.h"
#include "host/qt/qt_file_dialogs.h"
#include "host/qt/single_instance.h"
#include "editor/qt/qt_save_file_chooser.h"
#include "shell/document_controller.h"
#include "shell/editor_document_exporter.h"
#include "shell/local_host_api.h"
#include "shell/recovery.h"
#include "shell/recovery_offers.h"
#include "shell/update_controller.h"

#include "app/input_activity.h"
#include "app/qt_scheduler.h"

namespace varno {

class MainWindow;
class CanvasWidget;

// What a launch of the desktop editor starts with.
struct DesktopOptions {
  std::vector<std::string> args;  // the arguments after the program path
  std::string workingDirectory;   // empty when it cannot be read
  FileDialogs* dialogs = nullptr; // the file dialogs; null: the platform's own
  // Opens an address in the browser; null: the desktop's default browser.
  std::function<bool(std::string_view url)> openInBrowser;
  // Ends the application's event loop with the exit code; null: the Qt application's loop.
  std::function<void(int exitCode)> endEventLoop;
  // The updater and the store of the last check; null: the host's updater configured by the
  // build settings and the user's settings.
  Updater* updater = nullptr;
  KeyValueStore* updateStore = nullptr;
  // The folder of the recovery files; empty: "recovery" in the user's data folder.
  std::string recoveryFolder;
};

// The desktop editor of one process: the document store and the host commands over it, the
// main window with its canvas, and the shell's document controller, wired in start-up order.
class DesktopApp {
 public:
  // Builds the host side and the window. Throws std::exception when the window or the editor
  // cannot be built.
  explicit DesktopApp(DesktopOptions options);
  ~DesktopApp();
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Reads the command-line document, shows the window and starts the shell, which loads the
  // first document. Answers false when the shell reported a start-up failure.
  bool start();
  // A later launch's request: opens its document (or reports that it cannot) and brings the
  // window to the front.
  void handleLaunch(const LaunchRequest& request);

  MainWindow& window() { return *window_; }
  CanvasWidget& canvas() { return *canvas_; }
  DocumentController& controller() { return *controller_; }
  DocumentStore& store() { return store_; }
  LocalHostApi& host() { return *host_; }
  UpdateController& updates() { return *updates_; }
  // The recovery folder and its banner; null when the folder cannot be used.
  RecoveryFolder* recoveryFolder() { return recoveryFolder_.get(); }
  RecoveryOffers* recoveryOffers() { return recoveryOffers_.get(); }

 private:
  void bringToFront();

  DesktopOptions options_;
  DocumentStore store_;
  QtFileDialogs nativeDialogs_;
  std::unique_ptr<LocalHostApi> host_;
  EditorDocumentExporter exporter_;
  QtScheduler scheduler_;
  HostArea hostArea_;
  std::unique_ptr<MainWindow> window_;
  CanvasWidget* canvas_ = nullptr;  // owned by the window
  std::unique_ptr<DocumentController> controller_;
  std::unique_ptr<QtSaveFileChooser> exportChooser_;  // the command dock's export buttons
  // The command dock's exports read the logo from a folder: a private copy of the built-in one.
  QTemporaryDir exportAssets_;
  std::unique_ptr<Updater> ownUpdater_;
  std::unique_ptr<KeyValueStore> ownUpdateStore_;
  std::unique_ptr<QObject> updateTimerContext_;  // timers of the update controller die with it
  std::unique_ptr<UpdateController> updates_;
  InputActivity inputActivity_;
  std::unique_ptr<RecoveryFolder> recoveryFolder_;
  std::unique_ptr<QObject> recoveryTimerContext_;  // timers of the recovery keeper die with it
  std::unique_ptr<RecoveryOffers> recoveryOffers_;
};

// The product logo of the program's resources as a "data:" address; empty when it is missing.
std::string embeddedLogoDataUri();

}  // namespace varno
