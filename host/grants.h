#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/document_store.h"
#include "host/result.h"

namespace varno {

// The grant id "document-{process id}-{number}".
std::string make_grant_id(std::uint64_t process_id, std::uint64_t number);

// Records a new grant for `path` (the only authority to write a file back) and answers its id,
// or "Không thể tạo quyền truy cập tài liệu." when the grant table is broken.
Result<std::string> create_grant(DocumentStore& store, std::string_view path);

// The path a grant stands for: none for an unknown id, a message when the grant table is broken.
Result<std::optional<std::string>> find_grant(DocumentStore& store, std::string_view grant_id);

}  // namespace varno
