#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/model/new_document.h"

// Every text the application shell shows: the document controller's status line and questions,
// and the main window's labels, tooltips and dialogs. The window layer takes its texts from here.
namespace varno::shell_text {

// ---- Status line of the document controller
inline constexpr std::string_view kNewDocumentCreated = "Đã tạo tài liệu BPMN mới";
inline constexpr std::string_view kOpenCancelled = "Đã hủy mở tệp";
inline constexpr std::string_view kOpenedPrefix = "Đã mở ";
inline constexpr std::string_view kReadOnlySuffix = " (chỉ đọc; Lưu sẽ mở Lưu thành)";
inline constexpr std::string_view kOpenFailed = "Không thể mở tài liệu BPMN.";
inline constexpr std::string_view kSavedPrefix = "Đã lưu ";
inline constexpr std::string_view kSaveAsCancelled = "Đã hủy Lưu thành";
inline constexpr std::string_view kSaveFailed = "Không thể lưu tài liệu.";
inline constexpr std::string_view kExportedPrefix = "Đã xuất ";
inline constexpr std::string_view kSvgExportCancelled = "Đã hủy xuất SVG";
inline constexpr std::string_view kSvgExportFailed = "Không thể xuất SVG.";
inline constexpr std::string_view kPngExportCancelled = "Đã hủy xuất PNG";
inline constexpr std::string_view kPngExportFailed = "Không thể xuất PNG.";
inline constexpr std::string_view kRunnerBusy = "Đang hoàn tất thao tác hiện tại…";
inline constexpr std::string_view kOperationFailed =
    "Thao tác không hoàn tất. Tài liệu hiện tại vẫn được giữ.";
inline constexpr std::string_view kWaitBeforeQuit = "Hãy chờ thao tác hiện tại hoàn tất trước khi thoát.";
inline constexpr std::string_view kHandedOverFileFailed = "Không thể mở tệp được chuyển tới ứng dụng.";
inline constexpr std::string_view kStartupHandoverFailed =
    "Không thể mở một tệp BPMN được chuyển tới ứng dụng.";
inline constexpr std::string_view kLinkRefused = "Liên kết ngoài không nằm trong danh sách Varno cho phép.";
inline constexpr std::string_view kStartupFailed = "Varno BPMN không thể khởi tạo đầy đủ.";
inline constexpr std::string_view kReady = "Sẵn sàng";

// ---- Actions completing the unsaved-changes question "… trước khi {action}?"
inline constexpr std::string_view kActionNewDocument = "tạo tài liệu mới";
inline constexpr std::string_view kActionOpenOther = "mở tệp khác";
inline constexpr std::string_view kActionOpenChosen = "mở tệp được chọn";
inline constexpr std::string_view kActionQuit = "thoát ứng dụng";
inline constexpr std::string_view kActionRestartToUpdate = "khởi động lại để cập nhật";

// ---- Document
inline constexpr std::string_view kUntitledName = kUntitledDisplayName;  // "Chưa đặt tên.bpmn"
inline constexpr std::string_view kUnknownVersion = "không xác định";

// ---- Header
inline constexpr std::string_view kProductName = "Varno BPMN";
inline constexpr std::string_view kEditionLine = "Windows beta";
inline constexpr std::string_view kDirtyChip = "Chưa lưu";
inline constexpr std::string_view kReadOnlyChip = "Chỉ đọc";
inline constexpr std::string_view kCheckUpdateLabel = "Kiểm tra cập nhật";
inline constexpr std::string_view kCheckUpdateTooltip = "Kiểm tra cập nhật";
inline constexpr std::string_view kAboutLabel = "Giới thiệu";
inline constexpr std::string_view kAboutTooltip = "Giới thiệu Varno BPMN";

// ---- Command bar
inline constexpr std::string_view kCommandBarName = "Lệnh tài liệu";
inline constexpr std::string_view kFileGroup = "Tệp";
inline constexpr std::string_view kNewLabel = "Tạo mới";
inline constexpr std::string_view kNewTooltip = "Tạo mới (Ctrl+N)";
inline constexpr std::string_view kOpenLabel = "Mở tệp";
inline constexpr std::string_view kOpenTooltip = "Mở tệp (Ctrl+O)";
inline constexpr std::string_view kSaveLabel = "Lưu";
inline constexpr std::string_view kSaveTooltip = "Lưu (Ctrl+S)";
inline constexpr std::string_view kSaveAsLabel = "Lưu thành";
inline constexpr std::string_view kSaveAsTooltip = "Lưu thành tệp mới (Ctrl+Shift+S)";
inline constexpr std::string_view kExportGroup = "Xuất sơ đồ";
inline constexpr std::string_view kExportSvgLabel = "Xuất SVG";
inline constexpr std::string_view kExportSvgTooltip = "Xuất SVG";
inline constexpr std::string_view kExportPngLabel = "Xuất PNG";
inline constexpr std::string_view kExportPngTooltip = "Xuất PNG";

// ---- Editor area
inline constexpr std::string_view kWorkspaceName = "Không gian làm việc BPMN";
inline constexpr std::string_view kCanvasName = "Trình biên tập sơ đồ BPMN";

// ---- Update banner and update status
inline constexpr std::string_view kUpdateReadyTitle = "Bản cập nhật đã sẵn sàng";
inline constexpr std::string_view kUpdateReadyNotes = "Lưu công việc trước khi khởi động lại.";
inline constexpr std::string_view kRestartToUpdateLabel = "Khởi động lại để cập nhật";
inline constexpr std::string_view kDismissUpdateLabel = "Để sau";
inline constexpr std::string_view kUpdateNotChecked = "Cập nhật: chưa kiểm tra";
inline constexpr std::string_view kProgressZero = "0%";
inline constexpr std::string_view kUpdateInstallingDetail = "đang cài đặt";
inline constexpr std::string_view kUpdateInstallFailedDetail = "không thể cài đặt bản cập nhật";

// ---- Unsaved-changes dialog
inline constexpr std::string_view kDirtyDialogTitle = "Lưu thay đổi?";
inline constexpr std::string_view kDirtyDialogMessage = "Tài liệu có thay đổi chưa được lưu.";
inline constexpr std::string_view kDirtySaveLabel = "Lưu";
inline constexpr std::string_view kDirtyDiscardLabel = "Bỏ thay đổi";
inline constexpr std::string_view kDirtyCancelLabel = "Hủy";

// ---- About dialog
inline constexpr std::string_view kAboutTitle = "Varno BPMN";
inline constexpr std::string_view kVersionPrefix = "Phiên bản ";
inline constexpr std::string_view kInitialVersion = "0.1.0-beta.1";
inline constexpr std::string_view kAboutDescription =
    "Trình biên tập BPMN 2.0 độc lập. Ứng dụng không thực thi workflow.";
inline constexpr std::string_view kAboutSigningWarning =
    "Bản beta chưa có chữ ký Authenticode và Windows có thể cảnh báo nhà phát hành không xác định.";
inline constexpr std::string_view kAboutCloseLabel = "Đóng";

// "Đã mở {displayName}", with the read-only note when the document is read-only.
std::string openedStatus(std::string_view displayName, bool readOnly);
// "Đã lưu {displayName}".
std::string savedStatus(std::string_view displayName);
// "Đã xuất {displayName}".
std::string exportedStatus(std::string_view displayName);
// The unsaved-changes question for a document name and an action text.
std::string dirtyQuestion(std::string_view name, std::string_view action);
// "Phiên bản {version}".
std::string versionLine(std::string_view version);
// The update banner's title once `version` has been downloaded.
std::string updateReadyTitle(std::string_view version);
// "Missing required UI element: {id}".
std::string missingElementMessage(std::string_view id);

// ---- Recovery of work left by a program that ended without saving
inline constexpr std::string_view kRecoverLabel = "Khôi phục";
inline constexpr std::string_view kSkipRecoveryLabel = "Bỏ qua";
inline constexpr std::string_view kRecoveryBannerName = "Khôi phục tài liệu";
// Completes "… before {action}?" when a recovered document replaces an edited one.
inline constexpr std::string_view kActionRecover = "khôi phục tài liệu chưa lưu";
inline constexpr std::string_view kRecoveredPrefix = "Đã khôi phục ";
// "Tìm thấy thay đổi chưa lưu của “{name}” (lần sửa cuối lúc {time}) từ lần chạy trước." with
// the time as "HH:MM ngày DD/MM/YYYY" in local time.
std::string recoveryOfferText(std::string_view displayName, std::int64_t changedAtMs);
// "Đã khôi phục {displayName} (chưa lưu)".
std::string recoveredStatus(std::string_view displayName);

// ---- Opening a document that could not be saved again
// The editor's saved form of a document can be longer than the text it was read from; a document
// whose saved form would pass the save limit is not opened.
inline constexpr std::string_view kOpenWouldPassSaveLimit =
    "Không thể mở: khi lưu, tài liệu này sẽ vượt quá giới hạn 50 MB.";

}  // namespace varno::shell_text
