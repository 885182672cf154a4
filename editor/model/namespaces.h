#pragma once

#include <string_view>

namespace varno {

// The namespaces every written document declares on its root, with their fixed prefixes.
inline constexpr std::string_view kBpmnModelNamespace = "http://www.omg.org/spec/BPMN/20100524/MODEL";
inline constexpr std::string_view kBpmnDiNamespace = "http://www.omg.org/spec/BPMN/20100524/DI";
inline constexpr std::string_view kDcNamespace = "http://www.omg.org/spec/DD/20100524/DC";
inline constexpr std::string_view kDiNamespace = "http://www.omg.org/spec/DD/20100524/DI";
// The namespace of the program's own extension attributes (prefix varno).
inline constexpr std::string_view kVarnoExtensionNamespace = "https://varno.dev/bpmn/extensions";

}  // namespace varno
