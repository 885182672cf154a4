#include "editor/model/used_ids.h"

#include <gtest/gtest.h>

#include <utility>

namespace varno {
namespace {

// Equal revisions must mean equal ids: the history trusts them to skip comparing the sets.
TEST(UsedIds, ARevisionStandsForOneContentOnly) {
  UsedIds ids;
  ids.insert("a");
  const std::uint64_t withA = ids.revision();
  EXPECT_FALSE(ids.insert("a"));  // nothing changed
  EXPECT_EQ(ids.revision(), withA);
  EXPECT_FALSE(ids.erase("b"));
  EXPECT_EQ(ids.revision(), withA);

  UsedIds copy = ids;
  EXPECT_EQ(copy.revision(), withA);
  copy.insert("b");
  const std::uint64_t withB = copy.revision();
  EXPECT_NE(withB, withA);
  copy.erase("b");  // the same ids again, but not known to be: a revision of its own
  EXPECT_NE(copy.revision(), withB);
  EXPECT_NE(copy.revision(), withA);
  const std::uint64_t beforeModify = copy.revision();
  copy.modify([](IdSet& set) { set.insert("c"); });
  EXPECT_TRUE(copy.contains("c"));
  EXPECT_NE(copy.revision(), beforeModify);

  UsedIds moved = std::move(ids);
  EXPECT_EQ(moved.revision(), withA);
  EXPECT_TRUE(ids.empty());  // NOLINT(bugprone-use-after-move): left empty on purpose
  EXPECT_NE(ids.revision(), withA);
  UsedIds assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.revision(), withA);
  EXPECT_NE(moved.revision(), withA);  // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace varno
