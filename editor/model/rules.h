#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"
#include "editor/model/event_definitions.h"

namespace varno {

// Options of a connection check.
struct ConnectionOptions {
  std::string type;    // requested flow type; empty for none
  std::string flowId;  // the existing flow being judged again, left out of the counts; empty for none
};

// May a connection go from `sourceId` to `targetId`, and of which type.
ConnectionDecision validateConnection(const DiagramModel& model, std::string_view sourceId,
                                      std::string_view targetId, const ConnectionOptions& options = {});

// The last step of the connection rule for sequence flows (valid with
// "Sequence flow cardinality is valid." when nothing refuses).
ConnectionDecision validateSequenceFlowCardinality(const DiagramModel& model, const ElementRecord& source,
                                                   const ElementRecord& target, std::string_view excludedFlowId = {});

// The requested change of an element's type.
struct ChangeRequest {
  std::string type;  // empty: no type given
  std::optional<std::vector<EventDefinitionInput>> eventDefinitions;  // the definitions after the change
  ChangeRequest() = default;
  ChangeRequest(std::string t) : type(std::move(t)) {}
  ChangeRequest(const char* t) : type(t) {}
};

struct ChangeDecision {
  bool valid = false;
  std::string reason;
  std::optional<std::string> element;  // the element's id; absent when it does not exist
  std::string type;
  friend bool operator==(const ChangeDecision&, const ChangeDecision&) = default;
};

// May the element change to the requested type.
ChangeDecision validateChange(const DiagramModel& model, std::string_view elementId, const ChangeRequest& request);

// May a node of `nodeType` (empty means "task") be dropped onto the flow.
InsertDecision validateConnectionInsertion(const DiagramModel& model, std::string_view flowId,
                                           std::string_view nodeType);

struct ValidationCounts {
  std::size_t elements = 0;
  std::size_t flows = 0;
  std::size_t shapes = 0;
  std::size_t routedFlows = 0;
  friend bool operator==(const ValidationCounts&, const ValidationCounts&) = default;
};

struct ValidationReport {
  bool ok = true;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  ValidationCounts counts;
};

// Structural errors and rule warnings of a whole model.
ValidationReport validateModel(const DiagramModel& model);

// The pool of an element: the element itself for a pool, else the smallest pool containing its
// centre (borders included, ties to the earlier pool), else nothing.
const ElementRecord* poolOf(const DiagramModel& model, const ElementRecord& element);

}  // namespace varno
