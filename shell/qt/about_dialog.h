#pragma once

#include <functional>
#include <string>

#include "shell/qt/card_dialog.h"

namespace varno {

// The About dialog: the mark, the product name, "Phiên bản {version}", the description, the
// unsigned-build warning, the maker's two links and "Đóng".
class AboutDialog : public CardDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent);

  // Where a click on one of the links goes, with the link's address.
  void setLinkHandler(std::function<void(const std::string& url)> handler);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* close_ = nullptr;
  std::function<void(const std::string& url)> linkHandler_;
};

}  // namespace varno
