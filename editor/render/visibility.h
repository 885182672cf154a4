#pragma once

#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// The stored view box of a new editor and of an empty diagram.
inline constexpr Bounds kInitialViewBox{0, 0, 1200, 800};

// The elements of a view drilled into `drilldownParent` (the top level when empty), declarations
// never included. At the top level: the elements of the diagram it shows (the main plane, or the
// plane the model's viewedPlane names), less those inside a collapsed subprocess. Drilled into an element
// whose inside has a plane of its own (a collapsed subprocess, a call activity calling a drawn process): that
// plane's elements, less those inside collapsed subprocesses below it. Drilled into another subprocess: its
// children and what its expanded child subprocesses hold. The drilled element alone when that leaves nothing.
std::vector<const ElementRecord*> visibleElements(const DiagramModel& model,
                                                  std::string_view drilldownParent);

// The flows of that view: at the top level those of its diagram whose ends are visible (an end
// naming no element does not hide a flow); drilled down, those whose ends are both visible.
std::vector<const FlowRecord*> visibleFlows(const DiagramModel& model, std::string_view drilldownParent);

// The smallest box around the bounds of every element of that view; (0, 0, 1200, 800) when
// the view holds no element.
Bounds contentBounds(const DiagramModel& model, std::string_view drilldownParent);

// The same three for the view the model is drilled into.
inline std::vector<const ElementRecord*> visibleElements(const DiagramModel& model) {
  return visibleElements(model, model.drilldownParent);
}
inline std::vector<const FlowRecord*> visibleFlows(const DiagramModel& model) {
  return visibleFlows(model, model.drilldownParent);
}
inline Bounds contentBounds(const DiagramModel& model) { return contentBounds(model, model.drilldownParent); }

}  // namespace varno
