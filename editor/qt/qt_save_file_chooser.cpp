/*
 * Asks for a target path and hands back an object that later writes the exported bytes there.
 * Choosing opens no file, so disk errors surface only in write, as Qt's error text.
 */
#include "editor/qt/qt_save_file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace varno {

std::string QtExportFile::name() const { return QFileInfo(path_).fileName().toStdString(); }

std::optional<ExportStepFailure> QtExportFile::write(std::string_view data) {
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return ExportStepFailure{false, file.errorString().toStdString()};
  const auto size = static_cast<qint64>(data.size());
  // A short write counts as failure too, not just -1.
  if (file.write(data.data(), size) != size) {
    // Copied first, because cancelWriting sets an error text of its own.
    const std::string error = file.errorString().toStdString();
    file.cancelWriting();
    return ExportStepFailure{false, error};
  }
  // Only here does the target change; a failed commit leaves its old content.
  if (!file.commit()) return ExportStepFailure{false, file.errorString().toStdString()};
  return std::nullopt;
}

QtSaveFileChooser::QtSaveFileChooser(QWidget* parent, AskFunction ask)
    : parent_(parent), ask_(std::move(ask)) {
  if (!ask_) {
    ask_ = [](QWidget* owner, const QString& caption, const QString& path, const QString& filter) {
      return QFileDialog::getSaveFileName(owner, caption, path, filter);
    };
  }
  folder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder_.isEmpty()) folder_ = QDir::homePath();
}

ChooserAnswer QtSaveFileChooser::chooseFile(std::string_view suggestedName, const ExportFileType& type) {
  const QString extension = QString::fromStdString(type.extension);
  const QString filter = QString::fromStdString(type.description) + QStringLiteral(" (*") + extension + u')';
  const QString suggested = QDir(folder_).filePath(
      QString::fromUtf8(suggestedName.data(), static_cast<qsizetype>(suggestedName.size())));
  QString chosen = ask_(parent_.data(), QString(), suggested, filter);
  // Cancelling returns before folder_ is touched, so the next dialog opens where this one did.
  if (chosen.isEmpty()) return {ChooserOutcome::Cancelled, nullptr, {}};
  // With ".svg", "plan" becomes "plan.svg", "plan.SVG" stays and "plan.png" becomes
  // "plan.png.svg".
  if (!chosen.endsWith(extension, Qt::CaseInsensitive)) chosen += extension;
  folder_ = QFileInfo(chosen).absolutePath();
  return {ChooserOutcome::Chosen, std::make_unique<QtExportFile>(chosen), {}};
}

}  // namespace varno
