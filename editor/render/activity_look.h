#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "editor/model/diagram_model.h"

namespace varno {

// True when the activity is drawn open with its content inside it: its shape says
// isExpanded="true", or (saying nothing) it is a subprocess with a child drawn inside its bounds.
// A shape saying isExpanded="false" is collapsed whatever it holds.
bool isExpandedActivity(const DiagramModel& model, const ElementRecord& element);
// True for the activities isExpandedActivity can answer true for (subprocesses, ad hoc
// subprocesses and call activities); false for every other element.
bool mayBeExpanded(const ElementRecord& element);

// One marker along an activity's bottom edge: the icon and the classes of its group.
struct ActivityMarker {
  std::string_view icon;
  std::string_view classes;
};

// The markers of an activity, left to right: loop or multi-instance, compensation, the
// collapsed-subprocess plus (collapsed subprocesses only), ad hoc.
struct ActivityMarkers {
  std::array<ActivityMarker, 4> items{};
  std::size_t count = 0;
};
ActivityMarkers activityMarkersOf(const ElementRecord& element, bool expanded);

// The loop marker the activity's kept child elements ask for: a standard loop, or a
// multi-instance one run in sequence or in parallel.
enum class LoopMarker { None, Loop, Sequential, Parallel };
LoopMarker loopMarkerOf(const ElementRecord& element);

}  // namespace varno
