// The control and object icons of the icon library: our own glyphs on the 24 x 24 grid, drawn
// from the shared pieces in the four paint roles.

#include "editor/render/icon_glyphs.h"

#include <stdexcept>

namespace varno::icon_data {

namespace {

using R = IconRole;

// Small versions of markers sit in the middle of a task box or diamond at this scale.
constexpr double kInsetScale = 0.55;
// Both containers are centred here: the task box runs from x 4 to 20 and y 6 to 18, and the
// diamond reaches 8.5 units each way. Scaling about this point therefore shrinks a marker without
// shifting it off the middle of its container.
constexpr Point kGridCentre{12, 12};

// Looks the marker up by exact name and returns a reference into the caller's table, not a copy.
// The reference is good only while that vector lives unchanged; taskWith and gatewayWith use it at
// once, and scaledAbout builds new primitives from it.
const Icon& markerNamed(const std::vector<NamedIcon>& markers, std::string_view name) {
  // A linear scan, so the first entry wins if a name occurs twice.
  for (const NamedIcon& entry : markers)
    if (entry.first == name) return entry.second;
  // A name in controlIcons that has no marker stops the building of the whole table, rather than
  // giving a box or diamond with nothing inside.
  throw std::logic_error("icon table refers to a missing marker");
}

// Concatenates icons into one flat list, keeping the order of the parts and of the primitives
// within each. Callers put the container or outline first and the detail drawn on it after. A
// single primitive has to be wrapped in its own braces to count as an Icon, as in {taskBox()}.
Icon join(std::initializer_list<Icon> parts) {
  Icon out;
  // The elements of an initializer_list are const, so the primitives are copied, not moved. An
  // empty part adds nothing.
  for (const Icon& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A task box holding a small version of the marker.
Icon taskWith(const std::vector<NamedIcon>& markers, std::string_view marker) {
  // Only the marker is scaled; the box keeps its full size. For userTaskMarker the head circle at
  // (10.5, 8) with radius 3 becomes (11.175, 9.8) with radius 1.65. At this scale a marker stays
  // within the box's height if its own y values lie between about 1.1 and 22.9, since 6 / 0.55 is
  // about 10.9 either side of 12.
  return join({{taskBox()}, scaledAbout(markerNamed(markers, marker), kInsetScale, kGridCentre)});
}

// A diamond holding a small version of the marker.
Icon gatewayWith(const std::vector<NamedIcon>& markers, std::string_view marker) {
  // A point lies inside the diamond when its x and y distances from the centre add up to at most
  // 8.5. The corners of exclusiveGatewayMarker are 5.5 + 5.5 = 11 away at full size and would
  // stick out; scaled they are 3.025 + 3.025 = 6.05 away and fit.
  return join({{diamond()}, scaledAbout(markerNamed(markers, marker), kInsetScale, kGridCentre)});
}

// The event circle with inner ring and a filled arrow: a throwing intermediate event.
Icon throwEvent() { return join({eventCircle(true), {path(R::Fill, "M8.5 11h4V9l3.5 3-3.5 3v-2h-4z")}}); }

// An annotation bracket with three text lines.
Icon annotation() { return {path(R::Stroke, "M9 4H5v16h4"), path(R::Stroke, "M9 8.5h9M9 12h9M9 15.5h6")}; }

// A pool outline with its band line at the left.
Icon poolOutline() { return {rect(R::Surface, 3, 5, 18, 14, 1.5), path(R::Stroke, "M7 5v14")}; }

// A page with a folded corner.
Icon page() { return {path(R::Surface, "M6 3h8l4 4v14H6z"), path(R::Stroke, "M14 3v4h4")}; }

// Two vertical bars with arrows pointing apart between them.
Icon barsApart() {
  // Lowercase commands are relative to the current point: after H7.5 the pen is at (7.5, 12), so
  // m2.5-2.5 starts the left arrow head at (10, 9.5). The right half uses absolute moves instead.
  // Both "space" and "remove-space" take this drawing, so a change here shows in both.
  return {path(R::Stroke, "M4 4v16M20 4v16"),
          path(R::Stroke, "M12 12H7.5m2.5-2.5L7.5 12l2.5 2.5M12 12h4.5M14 9.5l2.5 2.5-2.5 2.5")};
}

}  // namespace

// The table passed in must hold the seven task markers and five gateway markers named below, or
// markerNamed throws; markerIcons supplies all twelve. The argument is read only during the call,
// and the result holds its own scaled primitives, so the marker table may be changed or destroyed
// afterwards.
std::vector<NamedIcon> controlIcons(const std::vector<NamedIcon>& m) {
  // Some shapes are written out again instead of shared, and have to be changed together to stay
  // alike. "callActivity" repeats the numbers of taskBox in the Strong role, and "append-end" and
  // "endEvent" each write the circle of radius 8 that eventCircle also uses. The lane icons divide
  // poolOutline, whose inside runs from y 5 to 19: two lanes meet at 12, and three lanes of 14 /
  // 3, about 4.67 each, meet at about 9.7 and 14.3. New dividers should be worked out from the
  // same outline.
  return {
      {"select", {path(R::Surface, "M6 3.5v15.2l4.1-3.9 2.7 6.1 2.6-1.1-2.7-6h5.6z")}},
      {"hand",
       {path(R::Stroke,
             "M8.5 15.5V6.2a1.25 1.25 0 0 1 2.5 0V11m0-.5V4.8a1.25 1.25 0 0 1 2.5 0v5.7m0-.2V6.2a1.25 1.25 0 "
             "0 1 2.5 0v5.3"
             "m0-2.3a1.25 1.25 0 0 1 2.5 0v5.3c0 3.7-2.6 6.5-6 6.5h-1.2c-2 0-3.4-.8-4.6-2.4l-3-4.2a1.3 1.3 0 "
             "0 1 2-1.6"
             "l2.8 2.7")}},
      {"lasso",
       {path(R::Stroke, "M4 6.5V4h2.5M9 4h2.5M14 4h2v2.5M16 9v2M4 9v2.5M4 14v.5h2.5M9 14.5h2.5"),
        ellipse(R::Stroke, 16.5, 16, 4, 2.8), path(R::Stroke, "M13.5 17.8c-1 1.4-.8 3.3.8 4")}},
      {"space", barsApart()},
      {"connect",
       {circle(R::Stroke, 6, 18, 2.5),
        path(R::Stroke, "M7.8 16.2C9.5 10.5 13 7 18.5 5.5M14.7 4.1l3.8 1.4-2.6 3.1")}},
      {"zoom-in",
       {circle(R::Stroke, 10.5, 10.5, 6), path(R::Strong, "m15 15 5 5"),
        path(R::Stroke, "M10.5 8v5M8 10.5h5")}},
      {"zoom-out",
       {circle(R::Stroke, 10.5, 10.5, 6), path(R::Strong, "m15 15 5 5"), path(R::Stroke, "M8 10.5h5")}},
      {"fit",
       {path(R::Stroke, "M4 8.5V4h4.5M15.5 4H20v4.5M20 15.5V20h-4.5M8.5 20H4v-4.5"),
        rect(R::Surface, 9, 9, 6, 6, 1)}},
      {"undo", {path(R::Stroke, "M9 14 4.5 9.5 9 5M4.5 9.5H14a5.5 5.5 0 0 1 0 11h-3")}},
      {"redo", {path(R::Stroke, "M15 14l4.5-4.5L15 5M19.5 9.5H10a5.5 5.5 0 0 0 0 11h3")}},
      {"color",
       {path(R::Surface, "M10.5 4.5 17 11l-5.5 5.5a1.5 1.5 0 0 1-2.1 0L5 12.1a1.5 1.5 0 0 1 0-2.1z"),
        path(R::Fill, "M19 13.5s-1.8 2-1.8 3.2a1.8 1.8 0 0 0 3.6 0c0-1.2-1.8-3.2-1.8-3.2z"),
        path(R::Strong, "M4 21h16")}},
      {"export-svg", join({page(), {path(R::Stroke, "M12 10.5v7M8.5 14h7")}})},
      {"export-png",
       {rect(R::Surface, 3.5, 5, 17, 14, 2), circle(R::Stroke, 9, 9.5, 1.8),
        path(R::Stroke, "M3.5 16.5l5-4.5 4 3.5 3-2.5 5 4.5")}},
      {"append", {path(R::Stroke, "M12 5v14M5 12h14")}},
      {"append-task", {taskBox(), path(R::Stroke, "M12 9v6M9 12h6")}},
      {"insert-task",
       {path(R::Stroke, "M2.5 12H6m12 0h3.5"), rect(R::Surface, 6, 7.5, 12, 9, 2),
        path(R::Stroke, "M12 10v4m-2-2h4")}},
      {"insert-gateway",
       {path(R::Stroke, "M2.5 12h3m13 0h3"), polygon(R::Surface, "12,5.5 18.5,12 12,18.5 5.5,12"),
        path(R::Stroke, "m10 10 4 4m0-4-4 4")}},
      {"insert-event",
       {path(R::Stroke, "M2.5 12h3m13 0h3"), circle(R::Surface, 12, 12, 6.5), circle(R::Stroke, 12, 12, 4.5),
        circle(R::Fill, 12, 12, 1.5)}},
      {"append-gateway", {diamond(), path(R::Stroke, "m9.5 9.5 5 5m0-5-5 5")}},
      {"append-intermediate", throwEvent()},
      {"append-end", {circle(R::Strong, 12, 12, 8)}},
      {"append-note", annotation()},
      {"replace",
       {path(R::Stroke, "M5 11a7 7 0 0 1 12.6-4.2M18 3v4h-4"),
        path(R::Stroke, "M19 13a7 7 0 0 1-12.6 4.2M6 21v-4h4")}},
      {"rename", {path(R::Surface, "M14.5 4.5l3 3L9 16H6v-3z"), path(R::Stroke, "M12.5 6.5l3 3M4 20h16")}},
      {"delete",
       {path(R::Surface, "M6.5 7l1 13h9l1-13"), path(R::Stroke, "M4.5 7h15M9.5 7V5h5v2"),
        path(R::Stroke, "M10.5 10.5v6M13.5 10.5v6")}},
      {"unlink",
       {path(R::Stroke, "M10 15.5l-2 2a3.5 3.5 0 0 1-5-5l2-2M14 8.5l2-2a3.5 3.5 0 0 1 5 5l-2 2"),
        path(R::Stroke, "M4 4l16 16")}},
      {"drilldown", {rect(R::Surface, 4, 4, 16, 16, 3), path(R::Stroke, "M8 12h8m-3-3 3 3-3 3")}},
      {"drillup", {rect(R::Surface, 4, 4, 16, 16, 3), path(R::Stroke, "M16 12H8m3-3-3 3 3 3")}},
      {"create-space", {path(R::Stroke, "M4 4v16M20 4v16"), path(R::Stroke, "M7.5 12h9m-3-3 3 3-3 3")}},
      {"remove-space", barsApart()},
      {"add-lane-above", join({poolOutline(), {path(R::Stroke, "M7 12h14M14 6.8v3.4m-1.7-1.7h3.4")}})},
      {"add-lane-below", join({poolOutline(), {path(R::Stroke, "M7 12h14M14 13.8v3.4m-1.7-1.7h3.4")}})},
      {"split-lane-2", join({poolOutline(), {path(R::Stroke, "M7 12h14")}})},
      {"split-lane-3", join({poolOutline(), {path(R::Stroke, "M7 9.7h14M7 14.3h14")}})},
      {"append-pool",
       {rect(R::Surface, 2.5, 6, 19, 12, 1.5), path(R::Stroke, "M6.5 6v12"),
        path(R::Stroke, "M14 9.5v5M11.5 12h5")}},
      {"set-default-flow", {path(R::Stroke, "M3 12h18M8 15.5l3-7")}},
      {"unset-default-flow", {path(R::Stroke, "M3 12h18M7 8.5l3 7M10 8.5l-3 7")}},
      {"task", {taskBox()}},
      {"manualTask", taskWith(m, "manualTaskMarker")},
      {"userTask", taskWith(m, "userTaskMarker")},
      {"serviceTask", taskWith(m, "serviceTaskMarker")},
      {"scriptTask", taskWith(m, "scriptTaskMarker")},
      {"businessRuleTask", taskWith(m, "businessRuleTaskMarker")},
      {"sendTask", taskWith(m, "sendTaskMarker")},
      {"receiveTask", taskWith(m, "receiveTaskMarker")},
      {"callActivity", {rect(R::Strong, 4, 6, 16, 12, 2.5)}},
      {"subProcess",
       {taskBox(), rect(R::Surface, 8.5, 11, 7, 7, 1), path(R::Stroke, "M12 12.5v4M10 14.5h4")}},
      {"participant", {rect(R::Surface, 2.5, 6, 19, 12, 1.5), path(R::Stroke, "M6.5 6v12")}},
      {"lane", {rect(R::Surface, 2.5, 6, 19, 12, 1.5), path(R::Stroke, "M6.5 6v12M6.5 12h15")}},
      {"group",
       {path(R::Stroke,
             "M4 8V6.5A2.5 2.5 0 0 1 6.5 4H8m3 0h2m3 0h1.5A2.5 2.5 0 0 1 20 6.5V8m0 3v2m0 3v1.5a2.5 2.5 0 0 "
             "1-2.5 2.5"
             "H16m-3 0h-2m-3 0H6.5A2.5 2.5 0 0 1 4 17.5V16m0-3v-2")}},
      {"exclusiveGateway", gatewayWith(m, "exclusiveGatewayMarker")},
      {"parallelGateway", gatewayWith(m, "parallelGatewayMarker")},
      {"inclusiveGateway", gatewayWith(m, "inclusiveGatewayMarker")},
      {"eventBasedGateway", gatewayWith(m, "eventBasedGatewayMarker")},
      {"complexGateway", gatewayWith(m, "complexGatewayMarker")},
      {"startEvent", eventCircle(false)},
      {"intermediateCatchEvent", eventCircle(true)},
      {"intermediateThrowEvent", throwEvent()},
      {"endEvent", {circle(R::Strong, 12, 12, 8)}},
      {"dataObjectReference", join({page(), {path(R::Stroke, "M9 12.5h6M9 16h6")}})},
      {"dataStoreReference",
       {path(R::Surface, "M5 6.5v11c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5v-11"),
        ellipse(R::Surface, 12, 6.5, 7, 2.5), path(R::Stroke, "M5 10.5c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5")}},
      {"textAnnotation", annotation()},
      {"sequenceFlow", {path(R::Stroke, "M3 12h13"), path(R::Fill, "M15 8l6 4-6 4z")}},
      {"messageFlow",
       {circle(R::Stroke, 4.5, 12, 2), path(R::Stroke, "M8 12h2.5m2.5 0h2.5m2.5 0h2.5"),
        path(R::Stroke, "M17.5 8.5 21 12l-3.5 3.5")}},
      {"association",
       {path(R::Stroke, "M3.5 12h.01M7 12h.01m3.5 0h.01M14 12h.01m3.5 0h.01"),
        path(R::Stroke, "M16.5 8l4 4-4 4")}},
  };
}

}  // namespace varno::icon_data
