#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// One diagram of the document the user can switch to.
struct DiagramChoice {
  std::string planeId;  // the id of its plane
  std::string label;    // what the window calls it
  bool shown = false;   // the view shows it now
  friend bool operator==(const DiagramChoice&, const DiagramChoice&) = default;
};

// The label of a diagram that has no name and draws nothing named: "Sơ đồ {position}", with its
// 1-based position among the document's diagrams.
std::string unnamedDiagramLabel(std::size_t position);

// Every diagram of the model that has a plane, in file order, each labelled with the diagram's
// name, else the name of what its plane draws (process, collaboration or subprocess), else
// unnamedDiagramLabel; the one the view shows (drilled into a subprocess: the plane of its
// inside, or of the diagram it stands on) is marked.
std::vector<DiagramChoice> diagramChoices(const DiagramModel& model);

}  // namespace varno
