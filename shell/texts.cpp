/*
 * Puts the shell's variable texts together from fixed pieces and the caller's names, versions and
 * times. The functions keep no state and return new strings, so the views passed in need to live
 * only for the call.
 */
#include "shell/texts.h"

#include <cstdio>
#include <ctime>

namespace varno::shell_text {

namespace {

std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size());
  out.append(a).append(b).append(c);
  return out;
}

}  // namespace

std::string openedStatus(std::string_view displayName, bool readOnly) {
  return joined(kOpenedPrefix, displayName, readOnly ? kReadOnlySuffix : std::string_view{});
}

std::string savedStatus(std::string_view displayName) { return joined(kSavedPrefix, displayName); }

std::string exportedStatus(std::string_view displayName) { return joined(kExportedPrefix, displayName); }

std::string dirtyQuestion(std::string_view name, std::string_view action) {
  // For "a.bpmn" and kActionQuit this gives “a.bpmn” có thay đổi chưa lưu. Bạn muốn lưu trước khi
  // thoát ứng dụng?
  return joined("“", name, "” có thay đổi chưa lưu. Bạn muốn lưu trước khi ") + joined(action, "?");
}

std::string versionLine(std::string_view version) { return joined(kVersionPrefix, version); }

std::string updateReadyTitle(std::string_view version) {
  return joined("Varno BPMN ", version, " đã tải xong");
}

std::string missingElementMessage(std::string_view id) { return joined("Missing required UI element: ", id); }

std::string recoveryOfferText(std::string_view displayName, std::int64_t changedAtMs) {
  // Integer division drops the part of a second: 1999 ms becomes 1 s.
  const std::time_t seconds = static_cast<std::time_t>(changedAtMs / 1000);
  std::tm local{};
#ifdef _WIN32
  // The two platform calls take their arguments in opposite order and report success differently:
  // 0 here, a non-null pointer from localtime_r.
  const bool known = localtime_s(&local, &seconds) == 0;
#else
  const bool known = localtime_r(&seconds, &local) != nullptr;
#endif
  // "?" stays as the time when the conversion fails. Months count from 0 and years from 1900, so
  // tm_mon 11 and tm_year 124 print as 12/2024.
  char when[40] = "?";
  if (known)
    std::snprintf(when, sizeof when, "%02d:%02d ngày %02d/%02d/%04d", local.tm_hour, local.tm_min, local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900);
  return joined("Tìm thấy thay đổi chưa lưu của “", displayName, "” (lần sửa cuối lúc ") +
         joined(when, ") từ lần chạy trước.");
}

std::string recoveredStatus(std::string_view displayName) {
  return joined(kRecoveredPrefix, displayName, " (chưa lưu)");
}

}  // namespace varno::shell_text
