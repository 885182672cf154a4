#include "shell/qt/editor_area.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shell/qt/qt_text.h"
#include "shell/qt/window_style.h"
#include "shell/texts.h"

namespace varno {

namespace {

constexpr int kShadowSpread = 6;   // room around the card for its shadow
constexpr int kShadowDrop = 2;     // the shadow falls a little downward
constexpr qreal kCardRadius = 10;  // the card's corners
constexpr int kInset = 4;          // the editor stays clear of the rounded corners

}  // namespace

EditorArea::EditorArea(QWidget* parent) : QFrame(parent) {
  setObjectName("editor-area");
  setAccessibleName(qs(shell_text::kWorkspaceName));
  auto* layout = new QVBoxLayout(this);
  const int margin = kShadowSpread + kInset;
  layout->setContentsMargins(margin, margin - kShadowDrop, margin, margin + kShadowDrop);
}

void EditorArea::setContent(QWidget* content) {
  if (content_ == content) return;
  delete content_;
  content_ = content;
  if (content_) layout()->addWidget(content_);
}

void EditorArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF card = QRectF(rect()).adjusted(kShadowSpread, kShadowSpread - kShadowDrop, -kShadowSpread,
                                              -kShadowSpread - kShadowDrop);
  // A soft shadow: rings of fading ink around the card, lower than the card.
  painter.setPen(Qt::NoPen);
  for (int ring = kShadowSpread; ring >= 1; --ring) {
    const qreal alpha = 0.012 * (kShadowSpread - ring + 1);
    painter.setBrush(QColor(23, 32, 51, qRound(255 * alpha)));
    painter.drawRoundedRect(card.translated(0, kShadowDrop).adjusted(-ring, -ring, ring, ring),
                            kCardRadius + ring, kCardRadius + ring);
  }
  painter.setBrush(QColor(window_colour::kSurface));
  painter.setPen(QPen(QColor(window_colour::kBorder), 1));
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

}  // namespace varno
