#pragma once

#include <QPointer>
#include <QWidget>

#include "host/file_dialogs.h"

namespace varno {

// The platform's open and save dialogs (Qt's own dialogs where the platform has none). The
// dialogs get no title and no starting folder; a save dialog appends the filter's first
// extension to a name typed without one.
class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  DialogChoice open_file(const DialogFilter& filter) override;
  DialogChoice save_file(const DialogFilter& filter, const std::string& offered_name) override;

 private:
  QPointer<QWidget> parent_;
};

// The name filter text of a dialog filter, e.g. "BPMN 2.0 (*.bpmn *.xml)".
QString dialogFilterText(const DialogFilter& filter);

}  // namespace varno
