/*
 * Lays out a frameless modal card and dims the window behind it. Showing the dialog covers the
 * parent's window with the backdrop, then sizes and centres the card; hiding it removes the
 * backdrop again.
 */
#include "shell/qt/card_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace varno {

namespace {

constexpr int kMaxDialogWidth = 520;

// Darkens a window behind a modal dialog and follows the window's size.
class Backdrop : public QWidget {
 public:
  explicit Backdrop(QWidget* window) : QWidget(window) {
    setObjectName("backdrop");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window->installEventFilter(this);
    hide();
  }

  void cover() {
    setGeometry(parentWidget()->rect());
    raise();
    show();
  }

 protected:
  // Answers false so that the window still handles its own resize.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(23, 32, 51, 110));
  }
};

}  // namespace

CardDialog::CardDialog(QWidget* parent, int width) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setModal(true);
  // A wider request is cut down: 480 stays 480, 600 becomes 520.
  setFixedWidth(std::min(width, kMaxDialogWidth));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new QFrame(this);
  card->setObjectName("dialog-card");
  outer->addWidget(card);
  cardLayout_ = new QVBoxLayout(card);
  cardLayout_->setContentsMargins(24, 22, 24, 20);
  cardLayout_->setSpacing(12);

  // The backdrop is a child of the top-level window, not of the dialog, so it covers the whole
  // window even when `parent` is a widget inside it.
  if (parent) backdrop_ = new Backdrop(parent->window());
}

void CardDialog::showEvent(QShowEvent* event) {
  if (backdrop_) static_cast<Backdrop*>(backdrop_)->cover();
  // The size must be settled before the move, which uses half of it: a 480 × 200 card over a
  // centre at (700, 450) goes to (460, 350).
  adjustSize();
  if (QWidget* owner = parentWidget()) {
    const QRect frame = owner->window()->geometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
}

void CardDialog::hideEvent(QHideEvent* event) {
  if (backdrop_) backdrop_->hide();
  QDialog::hideEvent(event);
}

}  // namespace varno
