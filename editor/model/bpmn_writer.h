#pragma once

#include <string>
#include <string_view>

#include "editor/model/diagram_model.h"
#include "editor/model/namespaces.h"
#include "base/xml_writing.h"

namespace varno {


// Fixed ids of the written document's frame.
inline constexpr std::string_view kWriterProcessId = "Process_Varno";
inline constexpr std::string_view kWriterCollaborationId = "Collaboration_Varno";
inline constexpr std::string_view kWriterLaneSetId = "LaneSet_Varno";
inline constexpr std::string_view kWriterDiagramId = "BPMNDiagram_Varno";
inline constexpr std::string_view kWriterPlaneId = "BPMNPlane_Varno";

// The .bpmn text (BPMN 2.0 XML with diagram interchange) of the model exactly as it stands;
// the same model always gives the same bytes. Every diagram the model read is written in its
// order with the shapes and edges of its plane (a lone one under the fixed ids above). Flows without waypoints get no edge: callers that
// save route them first (exportBpmn in editor/geometry/bpmn_export.h does both).
std::string writeBpmn(const DiagramModel& model);

}  // namespace varno
