#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/model/diagram_model.h"

namespace varno {

// Options of reading a document.
struct ReadBpmnOptions {
  std::optional<std::string> id;  // the model's id; "VarnoBpmnDiagram" when absent
  std::string source;             // copied into meta.source
  // Runs the strict checks of checkBeforeImport in the same reading of the text: a refusal
  // throws its ImportError, in the same order and with the same message as checkBeforeImport.
  bool checked = false;
};

// Reads BPMN 2.0 XML into a new model exactly as the file describes it: elements grouped by
// type, diagram shapes and edges, lanes, subprocess membership, flows with their incoming and
// outgoing lists. Nothing is laid out or routed here. Tolerant: unknown elements are ignored,
// the first element (or flow) with an id wins, elements without an id get one, and a text
// that stops being well-formed gives the model of what was read before the error.
// Throws ImportError(kMissingXmlMessage) only when the text is empty (unless options.checked).
DiagramModel readBpmnDocument(std::string_view text, const ReadBpmnOptions& options = {});

}  // namespace varno
