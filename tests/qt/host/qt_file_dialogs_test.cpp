#include "host/qt/qt_file_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

namespace varno {
namespace {

TEST(QtFileDialogs, FilterTextListsEveryExtension) {
  EXPECT_EQ(dialogFilterText({"BPMN 2.0", {"bpmn", "xml"}}), "BPMN 2.0 (*.bpmn *.xml)");
  EXPECT_EQ(dialogFilterText({"PNG", {"png"}}), "PNG (*.png)");
}

// Answers the save dialog once it is shown: records the offered name, types `typed`, accepts.
void answerSaveDialog(QString* offered, const QString& typed) {
  QTimer::singleShot(0, [offered, typed] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    *offered = dialog->selectedFiles().value(0);
    dialog->selectFile(typed);
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

TEST(QtFileDialogs, SaveOffersTheNameAndAddsTheDefaultExtension) {
  QTemporaryDir dir;
  QtFileDialogs dialogs;
  QString offered;
  answerSaveDialog(&offered, dir.filePath("plan"));
  const DialogChoice choice = dialogs.save_file({"BPMN 2.0", {"bpmn", "xml"}}, "Quy trình.bpmn");
  EXPECT_TRUE(offered.endsWith("Quy trình.bpmn")) << offered.toStdString();
  ASSERT_EQ(choice.kind, DialogChoice::Kind::LocalPath);
  EXPECT_EQ(choice.path, dir.filePath("plan.bpmn").toStdString());
}

TEST(QtFileDialogs, ClosingTheDialogCancels) {
  QtFileDialogs dialogs;
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) qobject_cast<QDialog*>(dialog)->reject();
  });
  EXPECT_EQ(dialogs.open_file({"BPMN 2.0", {"bpmn", "xml"}}).kind, DialogChoice::Kind::Cancelled);
}

}  // namespace
}  // namespace varno
