#pragma once

#include <QDialog>

class QVBoxLayout;

namespace varno {

// A modal dialog drawn as a white card with rounded corners, centred over its parent window,
// which is darkened while the dialog is open. Escape and closing reject it.
class CardDialog : public QDialog {
  Q_OBJECT

 public:
  // A card of `width` pixels (at most 520) over `parent`'s window.
  CardDialog(QWidget* parent, int width);

  // The layout of the card's contents.
  QVBoxLayout* cardLayout() const { return cardLayout_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVBoxLayout* cardLayout_ = nullptr;
  QWidget* backdrop_ = nullptr;
};

}  // namespace varno
