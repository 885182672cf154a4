#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varno {

// XML attributes by qualified name, in the order they were first set.
class AttributeMap {
 public:
  using Entry = std::pair<std::string, std::string>;

  AttributeMap() = default;
  AttributeMap(std::initializer_list<Entry> entries) {
    for (const auto& [k, v] : entries) set(k, v);
  }

  // The value of `name`, or nothing when it is absent.
  const std::string* find(std::string_view name) const {
    for (const auto& e : entries_)
      if (e.first == name) return &e.second;
    return nullptr;
  }
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // True when `name` is present and reads exactly `value`.
  bool is(std::string_view name, std::string_view value) const {
    const std::string* v = find(name);
    return v && *v == value;
  }
  // The value of `name`, or an empty string when it is absent.
  std::string get(std::string_view name) const {
    const std::string* v = find(name);
    return v ? *v : std::string();
  }
  // Sets `name`; a new name goes to the end, an existing one keeps its place.
  void set(std::string_view name, std::string value) {
    for (auto& e : entries_) {
      if (e.first == name) {
        e.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::string(name), std::move(value));
  }
  // Removes `name`; answers whether it was present.
  bool erase(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == name) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  // Sets every entry of `other` over these ones.
  void merge(const AttributeMap& other) {
    for (const auto& [k, v] : other.entries_) set(k, v);
  }

  // Makes room for `count` entries in all; the entries do not change.
  void reserve(std::size_t count) { entries_.reserve(count); }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  friend bool operator==(const AttributeMap&, const AttributeMap&) = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace varno
