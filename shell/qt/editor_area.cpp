/*
 * Paints the card and its shadow, and stacks the editor widget over a bar of diagram tabs inside
 * it. showDiagrams() brings the tabs in line with the document while their signals are blocked, so
 * diagramChosen comes from changes of the current tab made outside that call. Each tab carries its
 * plane's id as tab data, which is what the signal hands on.
 */
#include "shell/qt/editor_area.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTabBar>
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
  // With these constants the margins are 10 left and right, 8 above and 12 below. paintEvent()
  // draws the card 6, 4 and 8 pixels in from the same edges, so the content lies 4 pixels inside
  // the card on every side.
  const int margin = kShadowSpread + kInset;
  layout->setContentsMargins(margin, margin - kShadowDrop, margin, margin + kShadowDrop);
  layout->setSpacing(0);

  // Sheet tabs under the drawing: outside the canvas, inside the card.
  switcher_ = new QTabBar(this);
  switcher_->setObjectName(qs(kDiagramSwitcherObjectName));
  switcher_->setAccessibleName(qs(kDiagramSwitcherName));
  switcher_->setShape(QTabBar::RoundedSouth);
  switcher_->setDrawBase(false);
  switcher_->setExpanding(false);
  switcher_->setUsesScrollButtons(true);
  switcher_->setElideMode(Qt::ElideRight);
  switcher_->setStyleSheet(
      QStringLiteral("QTabBar::tab { color: %1; background: %2; border: 1px solid %3; border-top: none;"
                     " border-bottom-left-radius: 6px; border-bottom-right-radius: 6px;"
                     " padding: 4px 14px; margin-right: 2px; }"
                     "QTabBar::tab:selected { color: %4; background: %5; border-color: %6; }"
                     "QTabBar::tab:hover:!selected { color: %7; }"
                     "QTabBar::tab:selected:focus { border-color: %8; color: %8; }")
          .arg(window_colour::kMuted, window_colour::kSurfaceSoft, window_colour::kBorder,
               window_colour::kAccent, window_colour::kAccentSoft, window_colour::kBorderStrong,
               window_colour::kText, window_colour::kFocus));
  switcher_->hide();
  layout->addWidget(switcher_, 0, Qt::AlignLeft);
  connect(switcher_, &QTabBar::currentChanged, this, [this](int index) {
    // The index is -1 when the bar has no tab left, and then there is no diagram to name.
    if (index >= 0) emit diagramChosen(switcher_->tabData(index).toString());
  });
}

void EditorArea::setContent(QWidget* content) {
  // Without this test, setting the same widget again would delete it and then put the dead pointer
  // into the layout.
  if (content_ == content) return;
  delete content_;
  content_ = content;
  // Index 0 places the editor above the tabs, and the stretch of 1 gives it the spare height. The
  // layout makes the widget a child of this area, which then owns it.
  if (content_) static_cast<QVBoxLayout*>(layout())->insertWidget(0, content_, 1);
}

void EditorArea::showDiagrams(const std::vector<DiagramChoice>& diagrams) {
  // Adding, removing and selecting tabs makes the bar emit currentChanged, which would go out as a
  // choice of the user.
  const QSignalBlocker quiet(switcher_);
  if (diagrams.size() < 2) {
    while (switcher_->count() > 0) switcher_->removeTab(switcher_->count() - 1);
    switcher_->hide();
    return;
  }
  // The same tabs are kept: only what differs changes, so that the bar does not flicker while
  // the document is edited.
  const int count = static_cast<int>(diagrams.size());
  while (switcher_->count() > count) switcher_->removeTab(switcher_->count() - 1);
  while (switcher_->count() < count) switcher_->addTab(QString());
  // Stays -1 when no diagram is marked as shown, and the current tab is then left as it is.
  int shown = -1;
  for (int i = 0; i < count; ++i) {
    const DiagramChoice& diagram = diagrams[static_cast<std::size_t>(i)];
    const QString label = qs(diagram.label);
    const QString planeId = qs(diagram.planeId);
    if (switcher_->tabText(i) != label) {
      switcher_->setTabText(i, label);
      switcher_->setTabToolTip(i, label);  // the whole label where the tab cuts it short
    }
    if (switcher_->tabData(i).toString() != planeId) switcher_->setTabData(i, planeId);
    if (diagram.shown) shown = i;
  }
  if (shown >= 0 && switcher_->currentIndex() != shown) switcher_->setCurrentIndex(shown);
  switcher_->show();
}

void EditorArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The outermost ring just reaches the widget's edges. In a 400 × 300 widget the card spans x 6
  // to 394 and y 4 to 292; moved down by 2 and grown by 6, it spans 0 to 400 and 0 to 300.
  const QRectF card = QRectF(rect()).adjusted(kShadowSpread, kShadowSpread - kShadowDrop, -kShadowSpread,
                                              -kShadowSpread - kShadowDrop);
  // A soft shadow: rings of fading ink around the card, lower than the card.
  painter.setPen(Qt::NoPen);
  // Drawn from the outside in, so the rings overlap and the ink gathers towards the card: ring 6
  // has alpha 0.012 (3 of 255), ring 1 has 0.072 (18 of 255).
  for (int ring = kShadowSpread; ring >= 1; --ring) {
    const qreal alpha = 0.012 * (kShadowSpread - ring + 1);
    painter.setBrush(QColor(23, 32, 51, qRound(255 * alpha)));
    painter.drawRoundedRect(card.translated(0, kShadowDrop).adjusted(-ring, -ring, ring, ring),
                            kCardRadius + ring, kCardRadius + ring);
  }
  painter.setBrush(QColor(window_colour::kSurface));
  painter.setPen(QPen(QColor(window_colour::kBorder), 1));
  // A one-pixel pen is centred on its path, so the half-pixel inset makes the border fill whole
  // pixels instead of blurring over two.
  painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

}  // namespace varno
