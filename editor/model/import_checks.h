#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "editor/model/attribute_map.h"
#include "editor/model/namespaces.h"
#include "editor/model/xml_tree.h"

namespace varno {

// Messages of the refusals, in the order they are tested.
inline constexpr std::string_view kNoXmlMessage = "Tệp không chứa dữ liệu XML.";
inline constexpr std::string_view kDoctypeMessage = "Tệp có khai báo DOCTYPE không được hỗ trợ.";
inline constexpr std::string_view kInvalidXmlMessage = "XML không hợp lệ.";
inline constexpr std::string_view kNotBpmnMessage = "Tệp không phải tài liệu BPMN 2.0.";
inline constexpr std::string_view kDiLimitsMessage =
    "BPMN DI chứa tọa độ hoặc kích thước vượt giới hạn an toàn.";
// The reader's one refusal: a text that is empty.
inline constexpr std::string_view kMissingXmlMessage = "Varno BPMN requires a BPMN XML string.";

// Safety limits of diagram-interchange numbers.
inline constexpr double kDiCoordinateLimit = 1e7;
inline constexpr double kDiSizeLimit = 1e6;

// A document that cannot be imported; what() is the message the user sees.
class ImportError : public std::runtime_error {
 public:
  explicit ImportError(std::string_view message) : std::runtime_error(std::string(message)) {}
};

// Returns normally when the text is a well-formed BPMN 2.0 document whose diagram numbers are
// within the safety limits; otherwise throws ImportError with the message of the first refusal.
// Document type declarations are refused before any parsing, so no entity is ever expanded.
void checkBeforeImport(std::string_view text);

// The checks of checkBeforeImport split around one reading of the text by parseXmlTree with
// XmlNamespaces::checked: first those of the raw text (nothing but white space, a document type
// declaration), then those of what the parser read (well-formed, a BPMN definitions root,
// diagram numbers within their limits). Each throws ImportError with the first refusal's message.
void checkTextBeforeParsing(std::string_view text);
void checkParsedDocument(const XmlTree& tree);

// Returns normally unless the element is a Bounds or waypoint (by local name) whose x, y, width
// or height is present and outside its limit; then throws ImportError(kDiLimitsMessage).
void checkDiLimits(std::string_view localName, const AttributeMap& attributes);

}  // namespace varno
