#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "editor/model/diagram_model.h"

namespace varno {

// Which diagram plane draws each element and flow of a model, and which plane a view shows.
// The main plane is the first that draws a collaboration or process (the first plane when none
// does); a plane drawing a subprocess holds its inside, shown when the view is drilled into it,
// as is the plane of the process a call activity calls. Views of the model's records and planes:
// the model must outlive this and keep its planes.
class PlaneLookup {
 public:
  explicit PlaneLookup(const DiagramModel& model);

  // The id of the plane the main view shows; empty when the model keeps no planes.
  std::string_view mainPlane() const { return mainPlane_; }

  // The plane that draws the inside of the element (a subprocess's own plane, or the plane of the
  // process a call activity calls), never the main plane; nullptr when there is none.
  const DiagramPlane* contentPlane(const ElementRecord& element) const;

  // The id of the plane that draws the element: its own planeId; else, for an element inside a
  // subprocess, the plane of the subprocess's inside or else the subprocess's plane; else the
  // main plane.
  std::string_view planeOf(const ElementRecord& element) const;
  // The id of the plane that draws the flow: its own planeId, else its source's plane (else its
  // target's), else the main plane.
  std::string_view planeOf(const FlowRecord& flow) const;

  // True when the subprocess keeps its children out of the view its shape stands in: its shape
  // is marked isExpanded="false", or, when unmarked, its inside has a plane of its own.
  bool hidesChildren(const ElementRecord& subprocess) const;

  // The id of the plane a view drilled into `drilldownParent` shows (the top level when empty):
  // the element's content plane, else the element's own plane; the main plane at the top level.
  std::string_view planeInView(std::string_view drilldownParent) const;

 private:
  const DiagramPlane* planeDrawing(std::string_view elementId) const;
  bool isPlane(std::string_view id) const;

  const DiagramModel& model_;
  std::unordered_map<std::string_view, std::size_t> byElement_;  // bpmnElement -> first plane drawing it
  std::string_view mainPlane_;
};

}  // namespace varno
