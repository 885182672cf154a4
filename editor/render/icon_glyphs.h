#pragma once

// The icon tables and the helpers that write them; used by icons.cpp only.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/render/icons.h"

namespace varno::icon_data {

using NamedIcon = std::pair<std::string, Icon>;

IconPrimitive path(IconRole role, std::string_view d, bool heavy = false);
IconPrimitive rect(IconRole role, double x, double y, double width, double height, double radius = 0);
IconPrimitive circle(IconRole role, double cx, double cy, double r, bool heavy = false);
IconPrimitive ellipse(IconRole role, double cx, double cy, double rx, double ry);
IconPrimitive polygon(IconRole role, std::string_view points);

// The primitives scaled by `factor` about `centre` (a small version of an icon).
Icon scaledAbout(const Icon& icon, double factor, Point centre);

// The shared pieces: the task box, the diamond, the event circle (with its inner ring).
IconPrimitive taskBox();
IconPrimitive diamond();
Icon eventCircle(bool innerRing);

// The diagram markers drawn inside shapes, in table order.
std::vector<NamedIcon> markerIcons();

// The markers along an activity's bottom edge: loop, multi-instance, compensation, ad hoc.
std::vector<NamedIcon> activityMarkerIcons();

// The control and object icons, in table order; the object icons use small versions of the
// markers.
std::vector<NamedIcon> controlIcons(const std::vector<NamedIcon>& markers);

}  // namespace varno::icon_data
