// The markers an activity shows along its bottom edge: loop, multi-instance, compensation and
// ad hoc (the collapsed-subprocess marker is with the other diagram markers).
#include "editor/render/icon_glyphs.h"

namespace varno::icon_data {

std::vector<NamedIcon> activityMarkerIcons() {
  using R = IconRole;
  return {
      {"loopMarker", {path(R::Stroke, "M8.2 16.6A5.6 5.6 0 1 1 15.8 16.6M15.8 16.6l.3-3.6M15.8 16.6l3.5-.5")}},
      {"parallelMultiInstanceMarker", {path(R::Stroke, "M8 6v12M12 6v12M16 6v12", true)}},
      {"sequentialMultiInstanceMarker", {path(R::Stroke, "M6 8h12M6 12h12M6 16h12", true)}},
      {"compensationMarker", {path(R::Stroke, "M11.5 7 5 12l6.5 5zM19 7l-6.5 5 6.5 5z")}},
      {"adHocMarker", {path(R::Stroke, "M4.5 13.5c2.2-3.2 4.8-3.2 7.5 0s5.3 3.2 7.5 0", true)}},
  };
}

}  // namespace varno::icon_data
