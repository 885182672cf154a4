#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "editor/model/diagram_model.h"

namespace varno {

// Which diagram plane draws each element and flow of a model, and which plane a view shows.
// The main plane is the plane of the collaboration; without one, the plane of the first process
// that no call activity calls; else the plane that draws the most records. A plane drawing a
// subprocess holds its inside, shown when the view is drilled into it, as is the plane of the
// process a call activity calls. The top level shows the main plane unless the user chose another
// diagram (the model's viewedPlane). Views of the model's records and planes: the model must
// outlive this and keep its planes.
class PlaneLookup {
 public:
  explicit PlaneLookup(const DiagramModel& model);

  // The id of the plane the main view shows; empty when the model keeps no planes.
  std::string_view mainPlane() const { return mainPlane_; }

  // The plane with this id, or nullptr (never one without an id).
  const DiagramPlane* plane(std::string_view planeId) const;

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
  // the element's content plane, else the element's own plane. At the top level: the model's
  // viewedPlane when it names a plane, else the main plane.
  std::string_view planeInView(std::string_view drilldownParent) const;

  // The subprocess whose inside the plane draws (the element it draws, when that is a
  // subprocess whose content plane it is); nullptr for the plane of a process or collaboration.
  const ElementRecord* subprocessInside(const DiagramPlane& plane) const;

  // The plane the element stands on at the top level of a view: its plane, or, for an element
  // on the inside of a subprocess, the top-level plane of that subprocess.
  std::string_view topLevelPlaneOf(const ElementRecord& element) const;

 private:
  const DiagramPlane* planeDrawing(std::string_view elementId) const;
  bool isPlane(std::string_view id) const { return byId_.contains(id); }
  std::string_view chooseMainPlane() const;

  const DiagramModel& model_;
  std::unordered_map<std::string_view, std::size_t> byElement_;  // bpmnElement -> first plane drawing it
  std::unordered_map<std::string_view, std::size_t> byId_;       // plane id -> its first plane
  std::string_view mainPlane_;
  std::string_view topLevelPlane_;
};

// Puts an element just made outside any subprocess on the diagram the top level shows (or, for
// a lane or an element in a pool, on its pool's or lane's diagram): when that is not the main
// diagram, the element names it as its plane and, when it draws a process (or, for a pool, a
// collaboration), stands in what it draws. Nothing for other elements.
void placeOnShownDiagram(const DiagramModel& model, ElementRecord& element);

}  // namespace varno
