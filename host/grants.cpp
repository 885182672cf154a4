/*
 * Issues ids that stand for file paths and resolves them again through the table in the store. A
 * false result from with() becomes a failure, while an id that is not in the table is a success
 * holding no path.
 */
#include "host/grants.h"

#include "host/file_system.h"
#include "host/host_messages.h"

namespace varno {

std::string make_grant_id(std::uint64_t process_id, std::uint64_t number) {
  return "document-" + std::to_string(process_id) + "-" + std::to_string(number);
}

Result<std::string> create_grant(DocumentStore& store, std::string_view path) {
  // fetch_add returns the old count, so a counter at 0 yields number 1. The number is used up even
  // when the insert below fails.
  const std::uint64_t number = store.next_grant.fetch_add(1) + 1;
  std::string id = make_grant_id(current_process_id(), number);
  const bool stored =
      store.grants.with([&](auto& grants) { grants.insert_or_assign(id, std::string(path)); });
  if (!stored) return fail(std::string(host_text::kCannotCreateGrant));
  return id;
}

Result<std::optional<std::string>> find_grant(DocumentStore& store, std::string_view grant_id) {
  std::optional<std::string> path;
  const bool read = store.grants.with([&](auto& grants) {
    const auto it = grants.find(std::string(grant_id));
    if (it != grants.end()) path = it->second;
  });
  if (!read) return fail(std::string(host_text::kCannotReadGrant));
  return path;
}

}  // namespace varno
