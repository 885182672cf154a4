/*
 * Shows the open or save dialog and reduces the URL it returns to one of three outcomes:
 * cancelled, not a local path, or a local path. The dialogs are modal, so a call returns once the
 * user has answered.
 */
#include "host/qt/qt_file_dialogs.h"

#include <QFileDialog>
#include <QUrl>

namespace varno {

QString dialogFilterText(const DialogFilter& filter) {
  QStringList patterns;
  for (const std::string& extension : filter.extensions) patterns << "*." + QString::fromStdString(extension);
  return QString::fromStdString(filter.name) + " (" + patterns.join(' ') + ")";
}

namespace {

DialogChoice choiceOf(const QUrl& url) {
  if (url.isEmpty()) return {.kind = DialogChoice::Kind::Cancelled};
  // A platform dialog can return a remote location, which has no path for file code to open; it is
  // told apart from a cancel.
  if (!url.isLocalFile()) return {.kind = DialogChoice::Kind::NotLocalPath};
  const QString path = url.toLocalFile();
  if (path.isEmpty()) return {.kind = DialogChoice::Kind::NotLocalPath};
  return {.kind = DialogChoice::Kind::LocalPath, .path = path.toStdString()};
}

}  // namespace

DialogChoice QtFileDialogs::open_file(const DialogFilter& filter) {
  return choiceOf(QFileDialog::getOpenFileUrl(parent_, QString(), QUrl(), dialogFilterText(filter)));
}

DialogChoice QtFileDialogs::save_file(const DialogFilter& filter, const std::string& offered_name) {
  // Built by hand because Qt's static save helpers take no default suffix.
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(dialogFilterText(filter));
  if (!filter.extensions.empty()) dialog.setDefaultSuffix(QString::fromStdString(filter.extensions.front()));
  dialog.selectFile(QString::fromStdString(offered_name));
  if (dialog.exec() != QDialog::Accepted) return {.kind = DialogChoice::Kind::Cancelled};
  const QList<QUrl> urls = dialog.selectedUrls();
  if (urls.isEmpty()) return {.kind = DialogChoice::Kind::Cancelled};
  return choiceOf(urls.front());
}

}  // namespace varno
