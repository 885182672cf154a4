#include "shell/texts.h"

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
  return joined("“", name, "” có thay đổi chưa lưu. Bạn muốn lưu trước khi ") + joined(action, "?");
}

std::string versionLine(std::string_view version) { return joined(kVersionPrefix, version); }

std::string updateReadyTitle(std::string_view version) {
  return joined("Varno BPMN ", version, " đã tải xong");
}

std::string missingElementMessage(std::string_view id) { return joined("Missing required UI element: ", id); }

}  // namespace varno::shell_text
