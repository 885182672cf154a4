/*
 * Defines the Vietnamese failure texts as compile-time constants, grouped by the kind of work that
 * fails. The views point at string literals, which live for the whole run, so a view may be kept
 * or passed on freely; code that needs an owned string copies it, as refuse() in the handover code
 * does. The literals hold non-ASCII letters, so the build has to keep them in UTF-8 for the JSON
 * writer to pass them through unchanged.
 */
#pragma once

#include <string_view>

// Every text the host hands to the editor when a command fails or a file cannot be opened.
namespace varno::host_text {

// Reading a document file.
inline constexpr std::string_view kPathNotAllowed = "Đường dẫn tệp không được phép.";
inline constexpr std::string_view kExtensionNotSupported = "Phần mở rộng tệp không được hỗ trợ.";
inline constexpr std::string_view kFileMissing = "Tệp BPMN không tồn tại.";
// Speaks of opening a path; kCannotSaveToNetworkOrDevice is the wording for saving.
inline constexpr std::string_view kNetworkOrDevicePath = "Đường dẫn mạng hoặc thiết bị không được phép.";
inline constexpr std::string_view kCannotReadFile = "Không thể đọc tệp BPMN.";
inline constexpr std::string_view kNotAFile = "Đường dẫn được chọn không phải là tệp.";
inline constexpr std::string_view kCannotReadFileInfo = "Không thể đọc thông tin tệp BPMN.";
// The figure is part of the text, and kDocumentTooLarge repeats it, so a change of the limit means
// editing both.
inline constexpr std::string_view kFileTooLarge = "Tệp BPMN vượt quá giới hạn 50 MB.";
inline constexpr std::string_view kCannotOpenFile = "Không thể mở tệp BPMN.";
inline constexpr std::string_view kNotUtf8 = "Tệp BPMN phải dùng mã hóa UTF-8.";
inline constexpr std::string_view kInvalidData = "Tệp BPMN chứa dữ liệu không hợp lệ.";

// Grants and the document store.
inline constexpr std::string_view kCannotCreateGrant = "Không thể tạo quyền truy cập tài liệu.";
// find_grant answers this only when the table cannot be accessed; an unknown id gives an empty
// result instead.
inline constexpr std::string_view kCannotReadGrant = "Không thể đọc quyền truy cập tài liệu.";
inline constexpr std::string_view kGrantInvalid = "Quyền truy cập tài liệu không còn hợp lệ.";
// take_initial_document reads the startup error first, so this text takes precedence over
// kCannotReadStartupDocument.
inline constexpr std::string_view kCannotReadStartupState = "Không thể đọc trạng thái mở tệp.";
inline constexpr std::string_view kCannotReadStartupDocument = "Không thể đọc tài liệu khởi động.";
// Answered by mark_frontend_ready in place of the whole batch, documents and errors alike.
inline constexpr std::string_view kCannotActivateQueue = "Không thể kích hoạt hàng đợi tệp được chuyển tới.";
inline constexpr std::string_view kCannotReadDocumentQueue = "Không thể đọc hàng đợi tệp được chuyển tới.";
// Can occur only before the editor is ready, since forward_document does not look at the queue
// length after that.
inline constexpr std::string_view kDocumentQueueFull = "Hàng đợi mở tệp lúc khởi động đã đầy.";
inline constexpr std::string_view kCannotReadErrorQueue = "Không thể đọc hàng đợi lỗi mở tệp.";
// The two queues are counted separately: a full error queue does not stop documents from being
// queued, nor the reverse.
inline constexpr std::string_view kErrorQueueFull = "Hàng đợi lỗi mở tệp lúc khởi động đã đầy.";
inline constexpr std::string_view kHandedOverFileFailed = "Không thể mở tệp BPMN được chọn.";

// Dialogs and handed-over data.
inline constexpr std::string_view kChosenOpenPathInvalid = "Đường dẫn tệp được chọn không hợp lệ.";
// Open, save and export have separate wordings, so the message itself tells which chosen path was
// refused.
inline constexpr std::string_view kChosenSavePathInvalid = "Đường dẫn lưu được chọn không hợp lệ.";
inline constexpr std::string_view kChosenExportPathInvalid = "Đường dẫn xuất được chọn không hợp lệ.";
inline constexpr std::string_view kDocumentEmpty = "Tài liệu BPMN đang trống.";
inline constexpr std::string_view kDocumentTooLarge = "Tài liệu BPMN vượt quá giới hạn 50 MB.";
// One text covers both invalid and oversized data, here and for PNG, whereas an empty and an
// oversized document have a text each.
inline constexpr std::string_view kSvgInvalid = "Dữ liệu SVG không hợp lệ hoặc quá lớn.";
inline constexpr std::string_view kPngInvalid = "Dữ liệu PNG không hợp lệ hoặc quá lớn.";

// Save targets.
inline constexpr std::string_view kSavePathNotAllowed = "Đường dẫn lưu không được phép.";
inline constexpr std::string_view kSavePathInvalid = "Đường dẫn lưu không hợp lệ.";
inline constexpr std::string_view kCannotCheckTarget = "Không thể kiểm tra tệp đích.";
inline constexpr std::string_view kCannotOverwriteLink = "Không thể ghi đè qua liên kết tệp.";
inline constexpr std::string_view kFileNameInvalid = "Tên tệp không hợp lệ.";
inline constexpr std::string_view kSaveFolderInvalid = "Thư mục lưu không hợp lệ.";
inline constexpr std::string_view kSaveFolderUnreachable =
    "Thư mục lưu không tồn tại hoặc không truy cập được.";
inline constexpr std::string_view kCannotSaveToNetworkOrDevice =
    "Không thể lưu vào đường dẫn mạng hoặc thiết bị.";

// Writing a file atomically.
inline constexpr std::string_view kTargetFolderInvalid = "Thư mục đích không hợp lệ.";
// Differs from kFileNameInvalid only by the word for "target", which tells the two apart in a
// user's report.
inline constexpr std::string_view kTargetNameInvalid = "Tên tệp đích không hợp lệ.";
inline constexpr std::string_view kCannotCreateTemporary = "Không thể tạo tệp tạm trong thư mục đích.";
inline constexpr std::string_view kNoUniqueTemporaryName = "Không thể tạo tên tệp tạm duy nhất.";
inline constexpr std::string_view kCannotWriteTemporary = "Không thể ghi đầy đủ dữ liệu vào tệp tạm.";
inline constexpr std::string_view kCannotFlushTemporary = "Không thể đồng bộ dữ liệu tệp tạm.";
inline constexpr std::string_view kCannotReadTargetPermissions = "Không thể đọc quyền tệp đích.";
inline constexpr std::string_view kCannotApplyTargetPermissions = "Không thể áp dụng quyền tệp đích.";
inline constexpr std::string_view kCannotReplaceTarget = "Không thể thay thế tệp đích một cách nguyên tử.";

}  // namespace varno::host_text
