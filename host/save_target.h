#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/file_system.h"
#include "host/result.h"

namespace varno {

// The name offered in a save dialog: `name` cut to 120 characters, control characters and
// < > : " / \ | ? * made "-", trimmed of white space and of trailing dots and spaces; `fallback`
// when nothing is left.
std::string sanitize_file_name(std::string_view name, std::string_view fallback);

// The file a save or export writes for the `path` the user chose: `default_extension` added
// when the path has none, then checked (absolute drive path, allowed extension, no "..", not a
// link, an existing folder on a local disk). Answers the canonical folder joined with the file
// name, or the first failed check's message.
Result<std::string> validate_save_target(std::string_view path, std::string_view default_extension,
                                         std::initializer_list<std::string_view> allowed_extensions,
                                         const FileSystem& fs = platform_file_system());

}  // namespace varno
