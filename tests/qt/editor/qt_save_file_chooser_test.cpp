/*
 * Checks the save-file chooser and the export file it hands back. A fake dialog function records
 * the path and filter it is given and returns whatever `answer` holds, so each step sets `answer`
 * and then calls the chooser. The second test writes real files in a temporary folder.
 */
#include "editor/qt/qt_save_file_chooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace varno {
namespace {

struct Asked {
  QString path;
  QString filter;
};

TEST(QtSaveFileChooser, OffersTheNameInTheLastFolderWithTheOneFilter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<Asked> asked;
  // Captured by reference below, so reassigning it decides what the next dialog returns.
  QString answer = dir.filePath("chosen");
  QtSaveFileChooser chooser(nullptr,
                            [&](QWidget*, const QString&, const QString& path, const QString& filter) {
                              asked.push_back({path, filter});
                              return answer;
                            });
  chooser.setFolder(dir.path());

  ChooserAnswer svg = chooser.chooseFile("plan.svg", exportFileType("svg"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].path, QDir(dir.path()).filePath("plan.svg"));
  EXPECT_EQ(asked[0].filter, "SVG image (*.svg)");
  ASSERT_EQ(svg.outcome, ChooserOutcome::Chosen);
  // A name without the extension gets it.
  EXPECT_EQ(svg.file->name(), "chosen.svg");

  // The extension matches whatever its case: .PNG is kept and no second .png is added.
  answer = dir.filePath("sub/picture.PNG");
  QDir(dir.path()).mkdir("sub");
  ChooserAnswer png = chooser.chooseFile("plan.png", exportFileType("png"));
  EXPECT_EQ(asked[1].filter, "PNG image (*.png)");
  EXPECT_EQ(png.file->name(), "picture.PNG");
  // The next dialog opens where the last file went.
  EXPECT_EQ(chooser.folder(), QDir(dir.path()).filePath("sub"));

  // An empty path is how the dialog function reports a cancel.
  answer.clear();
  ChooserAnswer cancelled = chooser.chooseFile("plan.png", exportFileType("png"));
  EXPECT_EQ(cancelled.outcome, ChooserOutcome::Cancelled);
  EXPECT_EQ(cancelled.file, nullptr);
}

TEST(QtExportFile, WritesTheWholeDataOrReportsTheFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("out.svg");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // 26 bytes against the 8 written below: without truncation the old tail would show up in the
  // read-back.
  old.write("old content that is longer");
  old.close();

  QtExportFile file(path);
  EXPECT_EQ(file.name(), "out.svg");
  // An empty result means success. The explicit length keeps the zero byte and the x after it.
  EXPECT_FALSE(file.write(std::string_view("<svg/>\0x", 8)));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("<svg/>\0x", 8));

  // The parent folder is absent, so the write must fail with a message and must not count as a
  // cancel.
  QtExportFile nowhere(dir.filePath("missing/out.svg"));
  const std::optional<ExportStepFailure> failure = nowhere.write("data");
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->cancelled);
  EXPECT_FALSE(failure->error.empty());
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/out.svg")));
}

}  // namespace
}  // namespace varno
