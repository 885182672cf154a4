#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace varno {

// Hash and equality that let the id maps be searched with a string_view.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using IdSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The ids a document has used, kept so that an id is never handed out twice. Every change gives
// the set a revision number no other content ever had, and a copy keeps the number of its
// original: two sets with the same revision hold the same ids, which lets the history see at
// once that the set did not change since it last looked.
class UsedIds {
 public:
  using const_iterator = IdSet::const_iterator;

  UsedIds() = default;
  UsedIds(const UsedIds&) = default;
  UsedIds& operator=(const UsedIds&) = default;
  // A set moved from is left empty, under a revision of its own.
  UsedIds(UsedIds&& other) noexcept;
  UsedIds& operator=(UsedIds&& other) noexcept;
  explicit UsedIds(IdSet ids) : ids_(std::move(ids)) {}

  const IdSet& set() const { return ids_; }
  std::uint64_t revision() const { return revision_; }

  bool contains(std::string_view id) const { return ids_.find(id) != ids_.end(); }
  std::size_t count(std::string_view id) const { return contains(id) ? 1 : 0; }
  const_iterator find(std::string_view id) const { return ids_.find(id); }
  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }
  std::size_t size() const { return ids_.size(); }
  bool empty() const { return ids_.empty(); }
  std::size_t bucket_count() const { return ids_.bucket_count(); }

  // Adds the id; answers whether it was new.
  bool insert(std::string_view id);
  // Removes the id; answers whether it was there.
  bool erase(std::string_view id);
  void reserve(std::size_t count) { ids_.reserve(count); }
  // Changes the set through `change(IdSet&)`; the set takes a new revision.
  template <typename Change>
  void modify(Change&& change) {
    change(ids_);
    revision_ = nextRevision();
  }
  // Takes over the revision of a set this one now holds exactly the same ids as (the history,
  // after making it hold a captured set's ids).
  void sameIdsAs(std::uint64_t revision) { revision_ = revision; }

  friend bool operator==(const UsedIds& a, const UsedIds& b) { return a.ids_ == b.ids_; }

 private:
  static std::uint64_t nextRevision();

  IdSet ids_;
  std::uint64_t revision_ = nextRevision();
};

}  // namespace varno
