#pragma once

#include "shell/app_ui.h"
#include "shell/qt/card_dialog.h"

class QLabel;
class QPushButton;

namespace varno {

// The unsaved-changes question: "Lưu", "Bỏ thay đổi" and "Hủy", with "Hủy" focused.
class DirtyDialog : public CardDialog {
  Q_OBJECT

 public:
  explicit DirtyDialog(QWidget* parent);

  // Shows `message` modally and answers the button that closed the dialog; Cancel when it
  // closed without one (Escape, or closed by the window system).
  DirtyDecision ask(const QString& message);

 private:
  QLabel* message_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace varno
