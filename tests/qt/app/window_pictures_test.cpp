// The window as a user sees it: a real model at fit zoom, zoomed in and drilled into a
// subprocess, and the two dialogs. Each picture must show the diagram; with
// VARNO_SCREENSHOT_DIR set the pictures are also saved there to be looked at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/desktop_app.h"
#include "quiet_updates.h"
#include "editor/qt/canvas_widget.h"
#include "shell/qt/main_window.h"

namespace varno {
namespace {

testing::QuietUpdater quietUpdater;
testing::MemoryStore updateStore;

const std::filesystem::path kModel = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures/miwg/reference/B.1.0.bpmn";

void keep(const QImage& picture, const QString& name) {
  const QString folder = qEnvironmentVariable("VARNO_SCREENSHOT_DIR");
  if (!folder.isEmpty()) picture.save(QDir(folder).filePath(name + ".png"));
}

// How many pixels of the picture are clearly darker than the light canvas background.
int inkedPixels(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qGray(row[x]) < 140) ++count;
  }
  return count;
}

TEST(WindowPictures, TheDiagramShowsAtFitZoomZoomedInAndDrilledDown) {
  if (!std::filesystem::exists(kModel)) GTEST_SKIP() << "shared fixtures not found at " << kModel;
  DesktopApp app({.args = {kModel.string()}, .workingDirectory = QDir::currentPath().toStdString(), .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  app.window().resize(1360, 860);
  QApplication::processEvents();
  ASSERT_EQ(app.controller().state().displayName, "B.1.0.bpmn");

  const QImage fit = app.canvas().grab().toImage();
  keep(app.window().grab().toImage(), "window-fit");
  EXPECT_GT(inkedPixels(fit), 2000) << "the diagram is drawn in the canvas";

  BpmnEditor& editor = app.controller().modeler();
  for (int step = 0; step < 3; ++step) editor.zoomIn();
  QApplication::processEvents();
  const QImage zoomed = app.canvas().grab().toImage();
  keep(app.window().grab().toImage(), "window-zoomed-in");
  EXPECT_NE(zoomed, fit);

  std::string subprocess;
  for (const ElementRecord& element : editor.model()->elements)
    if (element.type == "subProcess") subprocess = element.id;
  ASSERT_FALSE(subprocess.empty());
  ASSERT_TRUE(editor.drillDownSubprocess(subprocess));
  QApplication::processEvents();
  const QImage drilled = app.canvas().grab().toImage();
  keep(app.window().grab().toImage(), "window-drilled-down");
  EXPECT_GT(inkedPixels(drilled), 500);
  EXPECT_NE(drilled, fit);
}

TEST(WindowPictures, TheDialogsOverTheWindow) {
  if (!std::filesystem::exists(kModel)) GTEST_SKIP() << "shared fixtures not found at " << kModel;
  DesktopApp app({.args = {kModel.string()}, .workingDirectory = QDir::currentPath().toStdString(), .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  app.window().resize(1360, 860);
  QApplication::processEvents();

  // Each dialog is pictured with the window behind it, then closed with Escape.
  auto pictureAndClose = [&app](const QString& name, bool* seen) {
    QTimer::singleShot(50, [&app, name, seen] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      *seen = true;
      // The dialog is a window of its own: paint it where it stands over the main window.
      QImage picture = app.window().grab().toImage();
      QPainter painter(&picture);
      painter.drawPixmap(app.window().mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
      painter.end();
      keep(picture, name);
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
  };
  bool seen = false;
  pictureAndClose("window-dirty-dialog", &seen);
  EXPECT_EQ(app.window().ui().requestDirtyDecision("B.1.0.bpmn", "mở tệp khác"), DirtyDecision::Cancel);
  EXPECT_TRUE(seen);

  seen = false;
  pictureAndClose("window-about-dialog", &seen);
  app.window().ui().showAbout();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace varno
