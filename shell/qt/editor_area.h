#pragma once

#include <QFrame>

namespace varno {

// The region that holds the editor: a white card with rounded corners and a light shadow,
// with the editor widget inset inside the card.
class EditorArea : public QFrame {
  Q_OBJECT

 public:
  explicit EditorArea(QWidget* parent = nullptr);

  // Puts `content` into the card, replacing (and deleting) the earlier content.
  void setContent(QWidget* content);
  // The widget in the card; null when there is none.
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_ = nullptr;
};

}  // namespace varno
