#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "editor/export/export_command.h"

namespace varno {

// A file chosen in the save dialog; writing goes through a temporary file that replaces the
// target only when everything was written.
class QtExportFile : public ExportFile {
 public:
  explicit QtExportFile(QString path) : path_(std::move(path)) {}
  std::string name() const override;
  std::optional<ExportStepFailure> write(std::string_view data) override;
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// The save chooser of the desktop: the platform's save dialog with the one file type as its
// filter ("SVG image (*.svg)", "PNG image (*.png)") and the suggested name in the last folder
// used. A chosen name without the type's extension gets it.
class QtSaveFileChooser : public SaveFileChooser {
 public:
  // Asks for a file: (parent, caption, suggested path, filter) → the chosen path, empty when
  // cancelled. The default shows QFileDialog::getSaveFileName.
  using AskFunction = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

  explicit QtSaveFileChooser(QWidget* parent = nullptr, AskFunction ask = {});
  ChooserAnswer chooseFile(std::string_view suggestedName, const ExportFileType& type) override;
  // The folder the next dialog opens in.
  const QString& folder() const { return folder_; }
  void setFolder(const QString& folder) { folder_ = folder; }

 private:
  QPointer<QWidget> parent_;
  AskFunction ask_;
  QString folder_;
};

}  // namespace varno
