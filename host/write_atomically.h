#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_system.h"
#include "host/result.h"

namespace varno {

// The temporary file written beside `file_name`: "." + name + ".varno-{process id}-{n}.tmp".
std::string temporary_file_name(std::string_view file_name, std::uint64_t process_id, std::uint64_t n);

// Replaces `target` with `bytes` as a whole: writes a temporary file beside it, flushes it, gives
// it the old target's attributes and moves it onto the target. Answers nothing, or the message of
// the failed step; after a failure the target is as it was and no temporary file is left.
Result<void> write_atomically(std::string_view target, std::string_view bytes,
                              const FileSystem& fs = platform_file_system());

}  // namespace varno
