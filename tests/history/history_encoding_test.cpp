#include "editor/history/history_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace varno {
namespace {

// ---- how many members a record has, counted by brace-initialising it with more and more values

struct AnyValue {
  template <typename T>
  operator T() const;
};

template <typename T, std::size_t... I>
constexpr bool initialisableWith(std::index_sequence<I...>) {
  return requires { T{(void(I), AnyValue{})...}; };
}

template <typename T, std::size_t N = 0>
constexpr std::size_t memberCount() {
  if constexpr (!initialisableWith<T>(std::make_index_sequence<N + 1>{})) {
    return N;
  } else {
    return memberCount<T, N + 1>();
  }
}

// The addresses of the fields a field list names.
template <typename Record>
std::vector<const void*> listedFields(const Record& record) {
  return visitFields(record, [](const auto&... fields) { return std::vector<const void*>{&fields...}; });
}

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <typename T>
inline constexpr bool kIsVector = false;
template <typename T>
inline constexpr bool kIsVector<std::vector<T>> = true;

// Gives every field a value of its own that is not its type's default: texts with letters
// beyond ASCII, two entries in every list and map, present optional values, fragments two levels
// deep.
class Fill {
 public:
  template <typename... Fields>
  void operator()(Fields&... fields) {
    (fill(fields), ...);
  }

  template <typename T>
  void fill(T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      value = next();
    } else if constexpr (std::is_same_v<T, bool>) {
      value = true;
    } else if constexpr (std::is_same_v<T, double>) {
      value = ++counter_ + 0.25;
    } else if constexpr (std::is_enum_v<T>) {
      value = static_cast<T>(1 + counter_++ % 10);
    } else if constexpr (std::is_same_v<T, AttributeMap>) {
      value.set(next(), next());
      value.set(next(), next());
    } else if constexpr (kIsOptional<T>) {
      fill(value.emplace());
    } else if constexpr (std::is_same_v<T, XmlFragments>) {
      if (depth_ == 2) return;
      ++depth_;
      value.resize(2);
      for (XmlFragment& fragment : value) fill(fragment);
      --depth_;
    } else if constexpr (kIsVector<T>) {
      value.resize(2);
      for (auto& item : value) fill(item);
    } else {
      visitFields(value, *this);
    }
  }

 private:
  std::string next() { return "giá trị " + std::to_string(++counter_); }
  int counter_ = 0;
  int depth_ = 0;
};

template <typename T>
T filled() {
  T value{};
  Fill().fill(value);
  return value;
}

// Changes the field at one place of a walk over every field, nested ones included: a text, a
// flag, a number, an enumerator, an attribute map; a list or an optional value as a whole (one
// item fewer or more, absent or present), then each of its items. The places are counted from 0; a walk with
// no place to change counts them all.
class ChangeAt {
 public:
  explicit ChangeAt(std::size_t place) : place_(place) {}
  std::size_t placesSeen() const { return seen_; }

  template <typename... Fields>
  void operator()(Fields&... fields) {
    (change(fields), ...);
  }

  template <typename T>
  void change(T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (here()) value += "·";
    } else if constexpr (std::is_same_v<T, bool>) {
      if (here()) value = !value;
    } else if constexpr (std::is_same_v<T, double>) {
      if (here()) value = -value - 1;
    } else if constexpr (std::is_enum_v<T>) {
      if (here()) value = static_cast<T>(static_cast<int>(value) + 1);
    } else if constexpr (std::is_same_v<T, AttributeMap>) {
      if (here()) value.set("extra", "");
    } else if constexpr (kIsOptional<T>) {
      if (here()) {
        value ? value.reset() : void(value.emplace());
        return;
      }
      if (value) change(*value);
    } else if constexpr (kIsVector<T>) {
      if (here()) {
        value.empty() ? void(value.emplace_back()) : value.pop_back();
        return;
      }
      for (auto& item : value) change(item);
    } else {
      visitFields(value, *this);
    }
  }

 private:
  bool here() { return seen_++ == place_; }
  std::size_t place_;
  std::size_t seen_ = 0;
};

template <typename T>
std::size_t changePlaces(const T& value) {
  T copy = value;
  ChangeAt count(std::numeric_limits<std::size_t>::max());
  count.change(copy);
  return count.placesSeen();
}

template <typename T>
std::string bytesOf(const T& value) {
  ByteBuffer out;
  encodeRecord(value, out);
  return std::string(out.view());
}

template <typename T>
T decoded(const std::string& bytes) {
  T value{};
  std::size_t pos = 0;
  decodeRecord(bytes, pos, value);
  EXPECT_EQ(pos, bytes.size());
  return value;
}

// ---- every member is listed

template <typename Record>
class FieldList : public ::testing::Test {};
using Records = ::testing::Types<Point, Bounds, DiShape, ElementColors, XmlFragment, EventDefinitionRecord,
                                 NamespaceDeclaration, ModelMeta, DiagramPlane, ElementRecord, FlowRecord>;
TYPED_TEST_SUITE(FieldList, Records);

TYPED_TEST(FieldList, NamesEveryMemberOnce) {
  const TypeParam record{};
  const std::vector<const void*> fields = listedFields(record);
  EXPECT_EQ(fields.size(), memberCount<TypeParam>());
  EXPECT_EQ(std::set<const void*>(fields.begin(), fields.end()).size(), fields.size());
}

TEST(DocumentFieldList, AndTheSnapshotsSharedPartsCoverEveryMemberOfTheModel) {
  const DiagramModel model;
  std::vector<const void*> members =
      visitDocumentFields(model, [](const auto&... fields) { return std::vector<const void*>{&fields...}; });
  // Kept as shared parts of a snapshot.
  members.insert(members.end(),
                 {&model.xml, &model.rootContent, &model.elements, &model.flows, &model.usedIds});
  // Not document content: rebuilt or forgotten on restore.
  members.insert(members.end(), {&model.elementsById, &model.flowsById, &model.lastConnectionDecision,
                                 &model.lastInsertDecision, &model.lastLaneSplitError});
  EXPECT_EQ(members.size(), memberCount<DiagramModel>());
  EXPECT_EQ(std::set<const void*>(members.begin(), members.end()).size(), members.size());
}

// ---- every field is kept, and every change shows in the bytes

template <typename Value>
class RecordEncoding : public ::testing::Test {};
using Encoded = ::testing::Types<ElementRecord, FlowRecord, XmlFragments>;
TYPED_TEST_SUITE(RecordEncoding, Encoded);

TYPED_TEST(RecordEncoding, KeepsEveryFieldFilled) {
  const TypeParam full = filled<TypeParam>();
  const std::string bytes = bytesOf(full);
  EXPECT_EQ(decoded<TypeParam>(bytes), full);
  std::size_t pos = 0;
  EXPECT_TRUE(matchesEncoding(full, bytes, pos));
  EXPECT_EQ(pos, bytes.size());
  // Decoding over a record that held something else leaves nothing of it behind.
  TypeParam reused = filled<TypeParam>();
  ChangeAt(0).change(reused);
  pos = 0;
  decodeRecord(bytes, pos, reused);
  EXPECT_EQ(reused, full);
}

TYPED_TEST(RecordEncoding, KeepsEveryFieldEmpty) {
  const TypeParam empty{};
  const std::string bytes = bytesOf(empty);
  EXPECT_EQ(decoded<TypeParam>(bytes), empty);
  TypeParam reused = filled<TypeParam>();
  std::size_t pos = 0;
  decodeRecord(bytes, pos, reused);
  EXPECT_EQ(reused, empty);
}

TYPED_TEST(RecordEncoding, AChangeOfAnyOneFieldChangesTheBytes) {
  const TypeParam full = filled<TypeParam>();
  const std::string bytes = bytesOf(full);
  const std::size_t places = changePlaces(full);
  ASSERT_GT(places, 10u);
  for (std::size_t place = 0; place < places; ++place) {
    SCOPED_TRACE("field place " + std::to_string(place));
    TypeParam changed = full;
    ChangeAt(place).change(changed);
    ASSERT_NE(changed, full);
    const std::string changedBytes = bytesOf(changed);
    EXPECT_NE(changedBytes, bytes);
    std::size_t pos = 0;
    EXPECT_FALSE(matchesEncoding(changed, bytes, pos));
    EXPECT_EQ(decoded<TypeParam>(changedBytes), changed);
  }
}

TEST(HistoryEncoding, ARecordsBytesStartWithItsId) {
  const ElementRecord element = filled<ElementRecord>();
  const FlowRecord flow = filled<FlowRecord>();
  EXPECT_EQ(encodedId<ElementRecord>(bytesOf(element), 0), element.id);
  EXPECT_EQ(encodedId<FlowRecord>(bytesOf(flow), 0), flow.id);
  EXPECT_EQ(encodedId<ElementRecord>(bytesOf(ElementRecord{}), 0), "");
  const std::string id = "Task_Ω";
  EXPECT_EQ(encodedText(bytesOf(id), 0), id);
  EXPECT_EQ(decoded<std::string>(bytesOf(id)), id);
}

TEST(HistoryEncoding, EqualRecordsGiveEqualBytes) {
  ElementRecord a = filled<ElementRecord>();
  ElementRecord b = a;
  a.bounds.x = 0.0;
  b.bounds.x = -0.0;
  b.name.reserve(500);  // the same text in a larger buffer
  b.attrs.reserve(40);
  ASSERT_EQ(a, b);
  EXPECT_EQ(bytesOf(a), bytesOf(b));
  // Every NaN is written alike, so snapshots holding one compare equal.
  a.labelWidth = std::numeric_limits<double>::quiet_NaN();
  b.labelWidth = -std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(bytesOf(a), bytesOf(b));
  EXPECT_TRUE(std::isnan(*decoded<ElementRecord>(bytesOf(b)).labelWidth));
}

// The document fields of a model as comparable values.
auto documentFields(const DiagramModel& model) {
  return visitDocumentFields(model, [](const auto&... fields) { return std::tie(fields...); });
}

std::string documentBytes(const DiagramModel& model) {
  ByteBuffer out;
  encodeDocumentFields(model, out);
  return std::string(out.view());
}

TEST(HistoryEncoding, KeepsTheDocumentFieldsOfAModelAndSeesEveryChange) {
  DiagramModel full;
  visitDocumentFields(full, Fill());
  const std::string bytes = documentBytes(full);
  DiagramModel restored;
  std::size_t pos = 0;
  decodeDocumentFields(bytes, pos, restored);
  EXPECT_EQ(pos, bytes.size());
  EXPECT_TRUE(documentFields(restored) == documentFields(full));

  ChangeAt count(std::numeric_limits<std::size_t>::max());
  DiagramModel scratch = full;
  visitDocumentFields(scratch, count);
  ASSERT_GT(count.placesSeen(), 10u);
  for (std::size_t place = 0; place < count.placesSeen(); ++place) {
    SCOPED_TRACE("field place " + std::to_string(place));
    DiagramModel changed = full;
    visitDocumentFields(changed, ChangeAt(place));
    EXPECT_NE(documentBytes(changed), bytes);
    DiagramModel back;
    pos = 0;
    decodeDocumentFields(documentBytes(changed), pos, back);
    EXPECT_TRUE(documentFields(back) == documentFields(changed));
  }
}

}  // namespace
}  // namespace varno
