#pragma once

#include <QColor>
#include <QRectF>
#include <string_view>

class QPainter;

namespace varno {

// Colours of the floating controls, in screen pixels.
namespace overlay_look {
inline const QColor kBorder{0xa8, 0xb3, 0xc2};
inline const QColor kBackground{255, 255, 255, 250};  // white at opacity 0.98
inline const QColor kText{0x11, 0x18, 0x27};
inline const QColor kMuted{0x47, 0x55, 0x69};
inline const QColor kIcon{0x34, 0x41, 0x52};
inline const QColor kHoverBorder{0x78, 0x90, 0xa8};
inline const QColor kHoverBackground{0xf1, 0xf5, 0xf9};
inline const QColor kHoverIcon{0x17, 0x20, 0x33};
inline const QColor kPressedBorder{0x0e, 0xa5, 0xe9};
inline const QColor kPressedBackground{0xea, 0xf7, 0xfd};
inline const QColor kPressedIcon{0x03, 0x6c, 0x9e};
inline constexpr double kRadius = 7;
inline constexpr double kButtonRadius = 5;
inline constexpr double kDisabledOpacity = 0.38;
inline const QColor kArmedRing{14, 165, 233, 51};  // rgba(14,165,233,.2)
inline const QColor kDivider{0xd7, 0xdd, 0xe6};
inline constexpr std::string_view kFontFamilies =
    "\"Segoe UI\", \"Noto Sans\", Arial, \"DejaVu Sans\", sans-serif";
}  // namespace overlay_look

// Paints a floating control's frame over `rect`: white at 0.98 with a 1 px border, corner radius 7.
void paintOverlayFrame(QPainter& painter, const QRectF& rect);

// Paints the soft shadow a floating control casts (8 px down, 22 px blur) around `rect`; the
// parent paints it beneath the control.
void paintOverlayShadow(QPainter& painter, const QRectF& rect);

// Paints an icon of the library, `size` pixels wide, centred in `box`, in the colour.
void paintIcon(QPainter& painter, std::string_view name, const QRectF& box, double size, const QColor& color);

}  // namespace varno
