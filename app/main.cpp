// varno-bpmn: the desktop editor.
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "shell/qt/main_window.h"
#include "host/file_system.h"
#include "host/qt/qt_updater.h"
#include "host/qt/single_instance.h"
#include "host/startup.h"
#include "varno_build_settings.h"

namespace {

// Quits once the window has shown its first document (smoke tests, start-up timing).
constexpr std::string_view kExitAfterLoadOption = "--exit-after-load";

std::string workingDirectory() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? std::string() : directory.string();
}

// The arguments after the program path, as the system gave them.
std::vector<std::string> launchArguments(int argc, char** argv) {
#ifdef _WIN32
  // Windows hands the arguments as UTF-16: take them through Qt as UTF-8.
  (void)argc;
  (void)argv;
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

int run(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Varno BPMN");
  QApplication::setApplicationVersion(QStringLiteral(VARNO_VERSION));
  QApplication::setOrganizationDomain("varno.dev");
  // The desktop entry the package installs: taskbars and Wayland match the window to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("dev.varno.bpmn"));

  std::vector<std::string> args = launchArguments(argc, argv);
  const bool exitAfterLoad = std::erase(args, std::string(kExitAfterLoadOption)) > 0;
  const std::string directory = workingDirectory();

  int exitCode = 0;
  {
    // One instance per user: a later launch hands its arguments over and ends.
    varno::SingleInstanceGuard guard;
    if (guard.claim() == varno::SingleInstanceGuard::Role::Secondary) {
      if (guard.handOver({.args = args, .workingDirectory = directory})) return 0;
      throw std::runtime_error("the running Varno BPMN did not answer");
    }

    varno::DesktopApp app({.args = args, .workingDirectory = directory});
    guard.setHandler([&app, &application](const varno::LaunchRequest& request) {
      // Handled after the channel's event, so a question the window asks does not hold it open.
      QTimer::singleShot(0, &application, [&app, request] { app.handleLaunch(request); });
    });
    const bool started = app.start();
    if (exitAfterLoad) {
      // Success means the window shows the document the command line named, if it named one.
      const bool namedDocument =
          varno::select_document_argument(args, directory, varno::platform_file_system().paths()).has_value();
      QTimer::singleShot(0, &application, [&app, started, namedDocument] {
        app.window().repaint();
        const bool shown = started && (!namedDocument || app.controller().state().path.has_value());
        QCoreApplication::exit(shown ? 0 : 1);
      });
    }
    exitCode = QApplication::exec();
  }
  // An installed update asked for a restart: the window and the single-instance guard are gone
  // now, so the new process becomes the running instance instead of handing over to this one.
  if (const auto program = varno::QtUpdater::takePendingRestart()) {
    if (!QProcess::startDetached(*program, {})) {
      std::cerr << "Varno BPMN could not start again after the update" << std::endl;
    }
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "Varno BPMN could not start: " << error.what() << std::endl;
  } catch (...) {
    std::cerr << "Varno BPMN could not start: unknown error" << std::endl;
  }
  return 1;
}
