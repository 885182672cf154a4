#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/xml_writing.h"
#include "editor/model/diagram_model.h"
#include "editor/model/kept_content_writer.h"

namespace varno {

// What the semantic part of a document tells its diagram part.
struct DiagramPartInput {
  // Elements and flows in the order the semantic part wrote them (indexes into the model).
  const std::vector<std::size_t>& shapeOrder;
  const std::vector<std::size_t>& edgeOrder;
  // The element a diagram made anew draws: the collaboration when there are pools, else the
  // process.
  std::string_view computedMainElement;
  bool hasPool = false;
  // Names of elements kept in place, for kept fragments of the diagrams.
  const std::unordered_map<std::string_view, KeptName>& keptNames;
};

// Writes every diagram of the model (one of the writer's own when it read none) with the shapes
// and edges each plane draws, each shape and edge with the details the file gave it.
void writeDiagramPart(XmlLineWriter& xml, const DiagramModel& model, const DeclaredPrefixes& prefixes,
                      const DiagramPartInput& input);

}  // namespace varno
