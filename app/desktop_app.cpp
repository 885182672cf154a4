#include "app/desktop_app.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QTimer>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QUrl>

#include "editor/core/bpmn_editor.h"
#include "editor/model/diagram_model.h"
#include "editor/qt/canvas_widget.h"
#include "host/qt/qt_updater.h"
#include "host/startup.h"
#include "shell/qt/settings_store.h"
#include "shell/texts.h"
#include "varno_build_settings.h"
#include "shell/qt/main_window.h"
#include "shell/shell_startup.h"

namespace varno {

std::string embeddedLogoDataUri() {
  QFile logo(":/logo.png");
  if (!logo.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = logo.readAll();
  if (bytes.isEmpty()) return {};
  return "data:image/png;base64," + bytes.toBase64().toStdString();
}

namespace {

// Input this recent makes background work on the window's thread wait for a pause.
constexpr qint64 kRecentInputMs = 300;

bool openInDesktopBrowser(std::string_view url) {
  return QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace

DesktopApp::DesktopApp(DesktopOptions options)
    : options_(std::move(options)), exporter_(embeddedLogoDataUri()) {
  FileDialogs& dialogs = options_.dialogs ? *options_.dialogs : static_cast<FileDialogs&>(nativeDialogs_);
  LocalHostFacilities facilities;
  facilities.endEventLoop = options_.endEventLoop ? options_.endEventLoop
                                                  : [](int exitCode) { QCoreApplication::exit(exitCode); };
  facilities.openInBrowser = options_.openInBrowser ? options_.openInBrowser : openInDesktopBrowser;
  facilities.version = VARNO_VERSION;
  host_ = std::make_unique<LocalHostApi>(store_, dialogs, std::move(facilities));

  // The command line is read before the window handles anything.
  run_command_line_intake(store_, options_.args, options_.workingDirectory);

  window_ = std::make_unique<MainWindow>();
  nativeDialogs_.setParent(window_.get());
  canvas_ = new CanvasWidget();
  window_->setCanvas(canvas_);
  controller_ = std::make_unique<DocumentController>(hostArea_, window_->ui(), *host_, exporter_, scheduler_);
  canvas_->setEditor(&controller_->modeler());
  window_->setDiagramEditor(&controller_->modeler());
  exportChooser_ = std::make_unique<QtSaveFileChooser>(window_.get());
  canvas_->setSaveFileChooser(exportChooser_.get());
  if (exportAssets_.isValid() && QDir(exportAssets_.path()).mkpath("assets") &&
      QFile::copy(":/logo.png", exportAssets_.filePath(QString::fromUtf8(kDefaultLogoSrc.data(),
                                                                         static_cast<qsizetype>(kDefaultLogoSrc.size())))))
    canvas_->setExportBaseDir(exportAssets_.path().toStdString());
  // The dock's and the popover's exports take the command bar's path: the host's dialog and
  // target rules, and the status line.
  canvas_->setExportHandler([this](const std::string& type, const std::string& baseName) {
    controller_->runExclusive([&] { return controller_->exportFromEditor(type, baseName); });
  });
  // What is typed into the rename field or the link editor counts before any document command.
  controller_->setOpenEditorsHandler([this] { return canvas_->applyOpenEditors(); });
  canvas_->setLinkHandler([this](const std::string& url) { return controller_->openExternalLink(url); });
  window_->setLinkHandler([this](const std::string& url) { controller_->openExternalLink(url); });
  window_->setCloseHandler([this] { return controller_->handleCloseRequest(); });
  // Presses elsewhere in the window that its widgets leave go to the editor's shortcuts, and
  // cut requests nothing took to the editor's cut.
  window_->setPageKeyHandler(
      [this](QKeyEvent* event, bool fromTextField) { return canvas_->handleEditorKey(event, fromTextField); });
  window_->setPageCutHandler([this](bool fromTextField) {
    BpmnEditor* editor = canvas_->editor();
    if (!editor || !editor->handleCutEvent(fromTextField)) return false;
    canvas_->syncWithEditor();
    return true;
  });

  // Crash recovery: while the document has unsaved changes its form is kept in the user's data
  // folder, and what an earlier run left there is offered at start-up.
  std::string recoveryFolder = options_.recoveryFolder;
  if (recoveryFolder.empty()) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) recoveryFolder = QDir(data).filePath(QStringLiteral("recovery")).toStdString();
  }
  if (!recoveryFolder.empty()) {
    recoveryFolder_ = std::make_unique<RecoveryFolder>(recoveryFolder, newRecoveryOwnerId());
    if (recoveryFolder_->usable()) {
      recoveryTimerContext_ = std::make_unique<QObject>();
      controller_->keepRecoveryIn(
          *recoveryFolder_,
          [context = recoveryTimerContext_.get()](int ms, std::function<void()> task) {
            QTimer::singleShot(ms, context, std::move(task));
          },
          [] { return QDateTime::currentMSecsSinceEpoch(); });
      // A snapshot is taken in a pause of the user's input, so that no key press waits for it.
      controller_->setUserActiveProbe([this] { return inputActivity_.within(kRecentInputMs); });
      recoveryOffers_ = std::make_unique<RecoveryOffers>(*recoveryFolder_, *controller_, window_->ui());
    }
  }

  // Updates: the host's updater (release endpoint, trusted authorities and signing key fixed at
  // build time) and the time of the last check in the user's settings.
  Updater* updater = options_.updater;
  if (!updater) {
    ownUpdater_ = std::make_unique<QtUpdater>(QtUpdater::Config::fromBuildSettings());
    updater = ownUpdater_.get();
  }
  KeyValueStore* updateStore = options_.updateStore;
  if (!updateStore) {
    ownUpdateStore_ = std::make_unique<SettingsStore>();
    updateStore = ownUpdateStore_.get();
  }
  updateTimerContext_ = std::make_unique<QObject>();
  updates_ = std::make_unique<UpdateController>(
      window_->ui(), *updater, *updateStore, [] { return QDateTime::currentMSecsSinceEpoch(); },
      [context = updateTimerContext_.get()](int ms, std::function<void()> task) {
        QTimer::singleShot(ms, context, std::move(task));
      },
      [this] { return controller_->guardBefore(shell_text::kActionRestartToUpdate); });
}

DesktopApp::~DesktopApp() {
  // The canvas paints the controller's editor: let go of it before the editor goes.
  if (canvas_) {
    canvas_->setEditor(nullptr);
    canvas_->setSaveFileChooser(nullptr);
  }
  window_->setDiagramEditor(nullptr);
  // Timers and answers of the updater must not reach a controller that is gone.
  updateTimerContext_.reset();
  updates_.reset();
  recoveryOffers_.reset();
  recoveryTimerContext_.reset();
  controller_.reset();
  recoveryFolder_.reset();
}

bool DesktopApp::start() {
  window_->installShellKeys([this] { return controller_->operationActive(); },
                            [this](DocumentCommand command) { controller_->runCommand(command); });
  window_->show();
  canvas_->setFocus(Qt::ActiveWindowFocusReason);  // the diagram takes the keys, not a header button
  UpdateHooks hooks;
  hooks.checkNow = [this] { updates_->checkForUpdates(true); };
  hooks.installAndRestart = [this](std::function<void()> done) {
    return updates_->installAndRestart([this, done](bool restarted) {
      if (!restarted) return done();
      controller_->forgetRecovery();  // the user saved or discarded before the install
    });
  };
  hooks.startAutomaticCheck = [this] { updates_->startAutomaticCheck(); };
  const bool started = startShell(window_->ui(), *controller_, *host_, hooks);
  if (recoveryOffers_) recoveryOffers_->start();
  return started;
}

void DesktopApp::handleLaunch(const LaunchRequest& request) {
  handle_second_instance(store_, host_->events(), request.args, request.workingDirectory,
                         [this] { bringToFront(); });
}

void DesktopApp::bringToFront() {
  if (window_->isMinimized()) window_->showNormal();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace varno
