#pragma once

#include <QLabel>

namespace varno {

// A one-line label that keeps its whole text (text() answers it) but shows it cut with an
// ellipsis when it does not fit, so that it can shrink with the window.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

  // Wide enough for a few characters and the ellipsis.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varno
