#pragma once

#include <string_view>
#include <vector>

#include "editor/model/bpmn_reader.h"
#include "editor/model/diagram_model.h"

namespace varno {

// Reads BPMN 2.0 XML into a new model ready for the editor: elements without a diagram shape
// get grid positions, lanes are linked to their pools, parents and nodes, every pool's lane
// stack is closed up, and flows without waypoints are routed. Throws
// ImportError(kMissingXmlMessage) only when the text is empty; see checkBeforeImport for the
// strict checks run before an import.
DiagramModel readBpmn(std::string_view text, const ReadBpmnOptions& options = {});

// Gives grid positions and default sizes to the flow nodes, data and annotations that have no
// diagram shape: columns by sequence-flow distance from the start events, 190 apart from
// x 160, rows 120 apart from y 130. Answers the model.
DiagramModel& layoutMissingShapes(DiagramModel& model);

// Places the pools the file does not draw: around the lanes of their process when the file
// draws those, else around their process's other shapes, else one below another under
// everything drawn, so that no two of them lie on top of each other. The pools placed one below
// another go into `stacked`, top first, when given. Answers the model.
DiagramModel& placePoolsWithoutShape(DiagramModel& model, std::vector<std::string>* stacked = nullptr);

// Links lanes after reading: each child lane is listed by its parent lane, each top-level lane
// gets the pool standing for its process (else the smallest pool holding it) as parentPoolId, and each node listed by lanes gets the
// smallest of them as laneId. Answers the model.
DiagramModel& linkLanes(DiagramModel& model);

}  // namespace varno
