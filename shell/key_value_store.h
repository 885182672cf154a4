#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// What reading one key gave: the stored text, nothing (the key is not stored), or a store that
// could not be read at all.
struct KeyValueRead {
  std::optional<std::string> value;
  bool unreadable = false;
};

// A small persistent store of texts by key that survives restarts (the window layer keeps it in
// the user's settings). Neither call throws.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // The text stored under `key`; no value when the key is missing; `unreadable` when the store
  // cannot be read.
  virtual KeyValueRead read(std::string_view key) const = 0;
  // Stores `value` under `key`; false when it could not be stored.
  virtual bool write(std::string_view key, std::string_view value) = 0;
};

}  // namespace varno
