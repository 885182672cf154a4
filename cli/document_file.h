#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varno::cli {

// Largest document the program opens, in bytes (10 MiB).
inline constexpr std::size_t kMaxDocumentBytes = 10'485'760;

inline constexpr std::string_view kFileMissingMessage = "Tệp BPMN không tồn tại.";
inline constexpr std::string_view kCannotReadMessage = "Không thể đọc tệp BPMN.";
inline constexpr std::string_view kNotAFileMessage = "Đường dẫn được chọn không phải là tệp.";
inline constexpr std::string_view kCannotReadInfoMessage = "Không thể đọc thông tin tệp BPMN.";
inline constexpr std::string_view kTooLargeMessage = "Tệp BPMN vượt quá giới hạn 10 MB.";
inline constexpr std::string_view kCannotOpenMessage = "Không thể mở tệp BPMN.";
inline constexpr std::string_view kNotUtf8Message = "Tệp BPMN phải dùng mã hóa UTF-8.";
inline constexpr std::string_view kNulMessage = "Tệp BPMN chứa dữ liệu không hợp lệ.";

// The text of a document file, or the message of the first read rule it breaks.
struct DocumentFile {
  std::optional<std::string> text;
  std::string message;  // set when text is absent
};

// True when the bytes are strict UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut-off sequence. A byte-order mark is valid.
bool isStrictUtf8(std::string_view bytes);

// The message for document bytes that are too long, not strict UTF-8 or hold a NUL, checked in
// that order; nothing when the bytes are acceptable.
std::optional<std::string_view> documentTextProblem(std::string_view bytes);

// Reads a document file under the desktop program's read rules (the file must exist and be a
// regular file of at most 10 MiB, strict UTF-8 without NUL), with the same messages in the same
// order. The Windows path-form rules and the read-only probe do not apply here.
DocumentFile readDocumentFile(const std::string& path);

}  // namespace varno::cli
