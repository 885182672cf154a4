#pragma once

#include <string>
#include <string_view>

#include "base/geometry_types.h"

namespace varno {

inline constexpr double kFlowCornerRadius = 10;
inline constexpr double kAssociationCornerRadius = 7;

// Corner radius of a drawn flow of this type: 7 for associations, 10 otherwise.
double cornerRadiusFor(std::string_view flowType);

// SVG path data of the route with rounded corners; numbers rounded to two decimals.
// Commands and numbers are separated by single spaces, e.g. "M 220 140 L 300 140 Q 310 140 310 150";
// empty for no point, a lone move-to for one point.
std::string roundedRoutePath(const Waypoints& points, double radius);

}  // namespace varno
