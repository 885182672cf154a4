#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <string>

#include "editor/scene/scene.h"

class QPainter;

namespace varno {

// The logo reference of the brand link (its image's source), or the empty text for the text mark.
std::string brandLogoSource(const SceneNode& brand);

// The address the brand link points at.
std::string brandLinkUrl(const SceneNode& brand);

// The brand link's box in a shell of that size: 150 px wide, at least 38 px high, 14 px from the
// right and 12 px from the bottom; `logo` is the loaded logo (null: the text mark).
QRectF brandOverlayRect(const QSizeF& shell, const QImage& logo);

// Paints the brand link into the shell's bottom-right corner: shadow, translucent white box with
// its border, and the logo scaled into 132 x 30 px, or the maker's address as text.
void paintBrandOverlay(QPainter& painter, const SceneNode& brand, const QImage& logo, const QSizeF& shell);

}  // namespace varno
