#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// The namespace of the colour attributes shapes, edges and labels carry (background-color,
// border-color, color), and the prefix a document declares for it when it had none.
inline constexpr std::string_view kColorNamespace = "http://www.omg.org/spec/BPMN/non-normative/color/1.0";
inline constexpr std::string_view kColorPrefix = "color";

// The prefix the namespace table gives the colour namespace; empty when it declares none.
std::string colorPrefixOf(const std::vector<NamespaceDeclaration>& namespaces);

// The colour namespace's prefix in the model, declared (as "color", or "colorN" where that is
// taken) when the model has none yet.
std::string declareColorNamespace(DiagramModel& model);

// Fills the colours of elements and flows from their shapes and edges: fill from
// background-color, line from border-color, text from the label's color (else the shape's).
// Values are taken as written, whether or not the drawing can show them.
void readDiagramColors(DiagramModel& model);

// True for a colour the drawing can show: #rgb, #rgba, #rrggbb or #rrggbbaa, rgb()/rgba() of
// numbers, or a colour name made of letters.
bool isDrawableColor(std::string_view value);

}  // namespace varno
