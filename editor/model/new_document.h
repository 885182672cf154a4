#pragma once

#include <string>
#include <string_view>

namespace varno {

// The display name of a document that has never been saved ("untitled").
inline constexpr std::string_view kUntitledDisplayName = "Chưa đặt tên.bpmn";

// A random version-4 UUID in lower-case hexadecimal, groups joined by "-" (8-4-4-4-12).
std::string randomUuidV4();

// The text of a new, empty document: one process and an empty diagram, with fresh random ids
// ("Definitions_…", "Process_…", "BPMNDiagram_…", "BPMNPlane_…").
std::string newDocumentXml();

// The file-name stem offered when saving or exporting a document with this display name
// (folder and .bpmn/.xml extension removed, characters unsafe in file names replaced by "-",
// at most 100 characters, "varno-bpmn" when nothing is left).
std::string suggestedFileStem(std::string_view displayName = kUntitledDisplayName);

}  // namespace varno
