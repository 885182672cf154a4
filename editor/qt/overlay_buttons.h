#pragma once

#include <QAbstractButton>
#include <string>

namespace varno {

// An icon button of a floating control: the icon at 22 px on a transparent ground, the hover,
// focus and pressed looks of the editor's controls, and opacity 0.38 while disabled. Its
// objectName is its action; tooltip and accessible name are its label.
class OverlayIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  OverlayIconButton(const std::string& action, const std::string& label, const std::string& icon,
                    QWidget* parent = nullptr);

  const std::string& action() const { return action_; }
  const std::string& icon() const { return icon_; }
  QSize sizeHint() const override { return {34, 34}; }

  // Palette states, all set by the control that owns the button: latched (shown active and
  // reported as a checked toggle; clicks do not change it), faded to an opacity, and the ring of
  // the armed create button.
  void setLatched(bool on);
  bool isLatched() const { return isChecked(); }
  void setFadeOpacity(double opacity);
  double fadeOpacity() const { return fadeOpacity_; }
  void setArmedRing(bool on);
  bool hasArmedRing() const { return armedRing_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool keyboardFocus_ = false;  // focus that came from the keyboard shows the hover look
  double fadeOpacity_ = 1;
  bool armedRing_ = false;
  std::string action_;
  std::string icon_;
};

// A menu row of a popover: the icon at 22 px, 10 px of space and the label on one line, cut with
// an ellipsis when too long; hover and focus give it a border and the hover ground.
class OverlayMenuRow : public QAbstractButton {
  Q_OBJECT
 public:
  OverlayMenuRow(const std::string& value, const std::string& label, const std::string& icon,
                 QWidget* parent = nullptr);

  const std::string& value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool keyboardFocus_ = false;
  std::string value_;
  std::string icon_;
};

}  // namespace varno
