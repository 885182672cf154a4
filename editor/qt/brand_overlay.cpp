/*
 * Draws a small badge in the bottom right corner of the shell, with a logo or, when there is no
 * image, one line of text. The image is handed in already loaded; brandLogoSource just reads its
 * source from the scene node. Painting takes its box from brandOverlayRect, so a caller passing
 * the same shell and logo gets exactly the painted box, without its shadow.
 */
#include "editor/qt/brand_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "editor/qt/scene_painter.h"

namespace varno {

namespace {

constexpr double kWidth = 150;
constexpr double kMinHeight = 38;
constexpr double kRight = 14;
constexpr double kBottom = 12;
constexpr double kPadX = 8;
constexpr double kPadY = 5;
constexpr double kBorder = 1;
constexpr double kRadius = 7;
constexpr double kLogoWidth = 132;
constexpr double kLogoHeight = 30;
constexpr double kTextLine = 18;

QSizeF logoSize(const QImage& logo) {
  // Without an image, one line of text sets the height.
  if (logo.isNull()) return {kLogoWidth, kTextLine};
  // Scales up as well as down to fill 132 by 30: an image of 66 by 10 becomes 132 by 20.
  return QSizeF(logo.size()).scaled(QSizeF(kLogoWidth, kLogoHeight), Qt::KeepAspectRatio);
}

}  // namespace

std::string brandLogoSource(const SceneNode& brand) {
  for (const SceneNode& child : brand.children) {
    // An "img" names its source in "src" and an "image" in "href". A child lacking that attribute
    // is passed over and the search goes on.
    if (child.tag != "img" && child.tag != "image") continue;
    if (const std::string* src = child.textAttribute(child.tag == "img" ? "src" : "href")) return *src;
  }
  return {};
}

std::string brandLinkUrl(const SceneNode& brand) { return brand.attribute("href").value_or(std::string()); }

QRectF brandOverlayRect(const QSizeF& shell, const QImage& logo) {
  // A text line needs 18 + 12 = 30 and is raised to 38, while a logo at its full 30 gives 42, so
  // the height stays between the two.
  const double height = std::max(kMinHeight, logoSize(logo).height() + 2 * (kPadY + kBorder));
  // In a shell of 800 by 600 without a logo, the box starts at 636, 550.
  return {shell.width() - kRight - kWidth, shell.height() - kBottom - height, kWidth, height};
}

void paintBrandOverlay(QPainter& painter, const SceneNode& brand, const QImage& logo, const QSizeF& shell) {
  const QRectF box = brandOverlayRect(shell, logo);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // A soft shadow 8 px below, fading over 24 px.
  painter.setPen(Qt::NoPen);
  // Six faint layers, from 12 px of spread down to 2, overlap so that the shadow is darkest near
  // the box and thins outwards. The radius grows with the spread to keep the corners parallel.
  for (int i = 6; i >= 1; --i) {
    const double spread = i * 2.0;
    painter.setBrush(QColor(15, 23, 42, 5));
    painter.drawRoundedRect(box.translated(0, 8).adjusted(-spread, -spread, spread, spread), kRadius + spread,
                            kRadius + spread);
  }
  QPainterPath outline;
  // The half-pixel inset centres the 1 px border on pixel middles, so it stays sharp and inside
  // the box.
  outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  painter.fillPath(outline, QColor(255, 255, 255, 219));
  painter.strokePath(outline, QPen(QColor(148, 163, 184, 140), kBorder));

  // Leaves 150 - 18 = 132 px across, just the widest a logo can be.
  const QRectF content = box.adjusted(kBorder + kPadX, kBorder + kPadY, -kBorder - kPadX, -kBorder - kPadY);
  if (!logo.isNull()) {
    const QSizeF size = logoSize(logo);
    // Left-aligned and centred vertically, which matters for wide logos lower than the box.
    const QRectF target(content.left(), content.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.drawImage(target, logo);
  } else {
    // The text mark: the maker's address.
    std::string address = brandLinkUrl(brand);
    // The link is the fallback; with several children holding text, the last one wins.
    for (const SceneNode& child : brand.children)
      if (!child.text.empty()) address = child.text;
    painter.setFont(sceneFont("\"Segoe UI\", \"Noto Sans\", Arial, sans-serif", 12, 600));
    painter.setPen(QColor(0x05, 0x78, 0x57));
    const QString text = QString::fromStdString(address);
    painter.drawText(
        content, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(content.width())));
  }
  // Gives the caller back its pen, brush, font and render hints.
  painter.restore();
}

}  // namespace varno
