#pragma once

#include <QAbstractButton>
#include <QColor>
#include <vector>

#include "editor/overlays/context_pad.h"

namespace varno {

// A colour swatch: its fill inside a 2 px border in its outline colour, corner radius 5; hover
// and keyboard focus give the border the selected colour and the focus ring.
class ColorSwatchButton : public QAbstractButton {
  Q_OBJECT
 public:
  ColorSwatchButton(const SwatchButtonModel& model, QWidget* parent = nullptr);
  int number() const { return number_; }
  QSize sizeHint() const override { return {24, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int number_ = 1;
  QColor fill_;
  QColor stroke_;
};

// The "Object color" group of six swatches; a click asks for its swatch number.
class ColorPanelWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ColorPanelWidget(const ColorPanelModel& model, QWidget* parent = nullptr);
  const std::vector<ColorSwatchButton*>& swatches() const { return swatches_; }

 signals:
  void swatchClicked(int number);

 private:
  std::vector<ColorSwatchButton*> swatches_;
};

}  // namespace varno
