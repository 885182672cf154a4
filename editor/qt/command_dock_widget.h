#pragma once

#include <QFrame>
#include <string>
#include <vector>

#include "editor/overlays/command_dock.h"

namespace varno {

class OverlayIconButton;

// The command dock shown over the canvas: a frame with one control group holding the eight icon
// buttons, placed and enabled as the model says. A click on a button asks for its action.
class CommandDockWidget : public QFrame {
  Q_OBJECT
 public:
  explicit CommandDockWidget(QWidget* parent = nullptr);

  // Takes the model's place, size, button places and enabled states.
  void apply(const CommandDockModel& model);
  // The button of an action, or null.
  OverlayIconButton* button(const std::string& action) const;
  const std::vector<OverlayIconButton*>& buttons() const { return buttons_; }

 signals:
  void actionTriggered(const QString& action);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QWidget* group_ = nullptr;
  std::vector<OverlayIconButton*> buttons_;
};

}  // namespace varno
