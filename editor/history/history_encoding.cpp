#include "editor/history/history_encoding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace varno {

namespace {

// The byte form: a count or a small number (a length, a list size, a flag, an enumerator) as
// 7-bit groups, lowest first; a text as its length and its bytes; a number as its 8 bytes; a list
// as its size and its items; an optional value as the value. A record is written as the set of
// its fields that hold something (bit k for the k-th field of its list, in as many bytes as its
// list needs) followed by those fields only: most fields of most records are empty. A list of
// fragments is written parents first: each fragment, with the size of its children in place of
// the children, then its children in the same way.

// Longest form of a count.
constexpr std::size_t kCountBytes = 10;

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <typename T>
inline constexpr bool kIsVector = false;
template <typename T, typename A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;

double canonical(double d) {
  if (d == 0) return 0;  // negative zero as zero
  if (std::isnan(d)) return std::numeric_limits<double>::quiet_NaN();
  return d;
}

// True when a field holds nothing: false, zero, absent, empty, or a record of such fields.
template <typename T>
[[gnu::always_inline]] inline bool isEmpty(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return !value;
  } else if constexpr (std::is_enum_v<T>) {
    return value == T{};
  } else if constexpr (std::is_same_v<T, double>) {
    return value == 0;
  } else if constexpr (kIsOptional<T>) {
    return !value.has_value();
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    return visitFields(value, [](const auto&... fields) { return (isEmpty(fields) && ...); });
  }
}

// Empties a field the way isEmpty() sees it.
template <typename T>
void makeEmpty(T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    value = false;
  } else if constexpr (std::is_enum_v<T>) {
    value = T{};
  } else if constexpr (std::is_same_v<T, double>) {
    value = 0;
  } else if constexpr (kIsOptional<T>) {
    value.reset();
  } else if constexpr (std::is_same_v<T, AttributeMap>) {
    value = AttributeMap();
  } else if constexpr (requires { value.clear(); }) {
    value.clear();
  } else {
    visitFields(value, [](auto&... fields) { (makeEmpty(fields), ...); });
  }
}

// The fields of a list that hold something, as bits in list order.
template <typename... Fields>
[[gnu::always_inline]] inline std::uint64_t presence(const Fields&... fields) {
  static_assert(sizeof...(Fields) <= 64, "a record of more than 64 fields needs a wider set");
  std::uint64_t mask = 0;
  std::uint64_t bit = 1;
  ((mask |= isEmpty(fields) ? 0 : bit, bit <<= 1), ...);
  return mask;
}

// The bytes of a record's set of fields: one bit per field, lowest first.
constexpr std::size_t fieldSetBytes(std::size_t fields) { return (fields + 7) / 8; }

// How many fields the list of a record names.
template <typename Record>
constexpr std::size_t kFieldCount =
    decltype(visitFields(std::declval<const Record&>(), [](const auto&... fields) {
      return std::integral_constant<std::size_t, sizeof...(fields)>{};
    }))::value;

// ---- walks over values that are only read: measuring, writing, matching
//
// `Sink` receives every value as count(n), text(s) or number(d) and answers false to stop the
// walk (a mismatch); the walk answers whether it went to the end.
template <typename Sink>
class ValueWalk : public Sink {
 public:
  using Sink::Sink;

  // True for sinks that compare a record's set of fields after its fields. Asked here rather
  // than inside the lambda below, where clang 14 answers false for every sink.
  static constexpr bool kSetComparedLast = requires(Sink& sink) { sink.fieldSetLater(std::size_t{}); };

  // A record given by its field list (a function calling its argument with the fields).
  template <typename FieldList>
  [[gnu::always_inline]] bool record(FieldList&& list) {
    return list([this](const auto&... fields) {
      constexpr std::size_t kBytes = fieldSetBytes(sizeof...(fields));
      if constexpr (kSetComparedLast) {
        // Compares each field while learning which hold something, and the set last.
        const char* const set = this->fieldSetLater(kBytes);
        std::uint64_t present = 0;
        std::uint64_t bit = 1;
        const auto compare = [&](const auto& field) {
          const bool holds = !isEmpty(field);
          present |= holds ? bit : 0;
          bit <<= 1;
          return !holds || this->field(field);
        };
        return set && (compare(fields) && ...) && this->sameFieldSet(set, present, kBytes);
      } else {
        return this->fieldSet(presence(fields...), kBytes) && ((isEmpty(fields) || field(fields)) && ...);
      }
    });
  }

  template <typename T>
  [[gnu::always_inline]] bool field(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      return this->text(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      return this->count(value ? 1 : 0);
    } else if constexpr (std::is_enum_v<T>) {
      return this->count(static_cast<std::size_t>(value));
    } else if constexpr (std::is_same_v<T, double>) {
      return this->number(value);
    } else if constexpr (std::is_same_v<T, AttributeMap>) {
      if (!this->count(value.size())) return false;
      for (const auto& [key, text] : value)
        if (!this->text(key) || !this->text(text)) return false;
      return true;
    } else if constexpr (std::is_same_v<T, XmlFragments>) {
      return fragments(value);
    } else if constexpr (kIsOptional<T>) {
      return value ? field(*value) : false;  // an absent value is left out by its record
    } else if constexpr (kIsVector<T>) {
      if (!this->count(value.size())) return false;
      for (const auto& item : value)
        if (!field(item)) return false;
      return true;
    } else {
      return record([&value](auto&& visit) { return visitFields(value, visit); });
    }
  }

 private:
  // A list of fragments, parents before their children, with a stack of its own instead of
  // recursion; flat content needs no stack at all.
  bool fragments(const XmlFragments& list) {
    if (children_) {  // the children of the fragment being walked: their size now, themselves after it
      *children_ = &list;
      return this->count(list.size());
    }
    if (!this->count(list.size())) return false;
    const XmlFragments* children = nullptr;
    children_ = &children;
    std::vector<std::pair<const XmlFragment*, const XmlFragment*>> outer;  // where to go on after children
    const XmlFragment* next = list.data();
    const XmlFragment* end = next + list.size();
    bool ok = true;
    for (;;) {
      if (next == end) {
        if (outer.empty()) break;
        std::tie(next, end) = outer.back();
        outer.pop_back();
        continue;
      }
      const XmlFragment& fragment = *next++;
      children = nullptr;
      if (!field(fragment)) {
        ok = false;
        break;
      }
      if (children) {
        outer.emplace_back(next, end);
        next = children->data();
        end = next + children->size();
      }
    }
    children_ = nullptr;
    return ok;
  }

  const XmlFragments** children_ = nullptr;  // set while a list of fragments is walked
};

// An upper bound of the byte form's size, so that one check of the buffer covers a record and
// every field is then written through a plain cursor.
struct Measure {
  std::size_t size = 0;
  bool count(std::size_t) {
    size += kCountBytes;
    return true;
  }
  bool text(std::string_view s) {
    size += kCountBytes + s.size();
    return true;
  }
  bool number(double) {
    size += sizeof(double);
    return true;
  }
  bool fieldSet(std::uint64_t, std::size_t bytes) {
    size += bytes;
    return true;
  }
};

struct Write {
  explicit Write(char* start) : p(start) {}
  char* p;
  bool count(std::size_t n) {
    while (n >= 0x80) {
      *p++ = static_cast<char>((n & 0x7F) | 0x80);
      n >>= 7;
    }
    *p++ = static_cast<char>(n);
    return true;
  }
  bool text(std::string_view s) {
    count(s.size());
    if (s.size() <= 16) {
      for (char c : s) *p++ = c;
    } else {
      std::memcpy(p, s.data(), s.size());
      p += s.size();
    }
    return true;
  }
  bool number(double d) {
    d = canonical(d);
    std::memcpy(p, &d, sizeof d);
    p += sizeof d;
    return true;
  }
  bool fieldSet(std::uint64_t fields, std::size_t bytes) {
    for (std::size_t k = 0; k < bytes; ++k, fields >>= 8) *p++ = static_cast<char>(fields & 0xFF);
    return true;
  }
};

// Reads a count at `p`; nothing when the bytes end first.
std::optional<std::size_t> readCount(const char*& p, const char* end) {
  if (p < end && !(*p & 0x80)) return static_cast<unsigned char>(*p++);
  std::size_t n = 0;
  for (int shift = 0; p < end && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return n;
  }
  return std::nullopt;
}

template <typename Word>
[[gnu::always_inline]] inline Word load(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// True when the n bytes at a and b are equal; the short texts most records hold are compared
// without a call.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n) {
  using U64 = std::uint64_t;
  using U32 = std::uint32_t;
  if (n > 32) return std::memcmp(a, b, n) == 0;
  if (n > 16) {
    return load<U64>(a) == load<U64>(b) && load<U64>(a + 8) == load<U64>(b + 8) &&
           load<U64>(a + n - 16) == load<U64>(b + n - 16) && load<U64>(a + n - 8) == load<U64>(b + n - 8);
  }
  if (n >= 8) return load<U64>(a) == load<U64>(b) && load<U64>(a + n - 8) == load<U64>(b + n - 8);
  if (n >= 4) return load<U32>(a) == load<U32>(b) && load<U32>(a + n - 4) == load<U32>(b + n - 4);
  for (std::size_t k = 0; k < n; ++k)
    if (a[k] != b[k]) return false;
  return true;
}

struct Match {
  Match(const char* start, const char* stop) : p(start), end(stop) {}
  const char* p;
  const char* end;
  [[gnu::always_inline]] bool count(std::size_t n) {
    if (n < 0x80 && p < end && static_cast<unsigned char>(*p) == n) {  // the usual one-byte count
      ++p;
      return true;
    }
    return readCount(p, end) == n;
  }
  [[gnu::always_inline]] bool text(std::string_view s) {
    const std::size_t n = s.size();
    if (n < 0x80) {  // the usual one-byte length
      if (static_cast<std::size_t>(end - p) <= n || static_cast<unsigned char>(*p) != n) return false;
      ++p;
    } else if (!count(n) || static_cast<std::size_t>(end - p) < n) {
      return false;
    }
    if (!sameBytes(p, s.data(), n)) return false;
    p += n;
    return true;
  }
  [[gnu::always_inline]] bool number(double d) {
    if (static_cast<std::size_t>(end - p) < sizeof d) return false;
    // Most numbers are written as they are; negative zero and NaN are not.
    if (load<std::uint64_t>(p) != std::bit_cast<std::uint64_t>(d) &&
        load<std::uint64_t>(p) != std::bit_cast<std::uint64_t>(canonical(d)))
      return false;
    p += sizeof d;
    return true;
  }
  // Steps over a record's set of fields, to be compared once the fields were: where it is, or
  // nothing when the bytes end first.
  [[gnu::always_inline]] const char* fieldSetLater(std::size_t bytes) {
    if (static_cast<std::size_t>(end - p) < bytes) return nullptr;
    const char* const set = p;
    p += bytes;
    return set;
  }
  [[gnu::always_inline]] static bool sameFieldSet(const char* set, std::uint64_t fields, std::size_t bytes) {
    for (std::size_t k = 0; k < bytes; ++k, fields >>= 8)
      if (static_cast<unsigned char>(set[k]) != (fields & 0xFF)) return false;
    return true;
  }
};

// Only matching compares the set of fields last.
static_assert(ValueWalk<Match>::kSetComparedLast && !ValueWalk<Write>::kSetComparedLast &&
              !ValueWalk<Measure>::kSetComparedLast);

// ---- reading

class Decode {
 public:
  Decode(std::string_view bytes, std::size_t pos)
      : p_(bytes.data() + std::min(pos, bytes.size())),
        end_(bytes.data() + bytes.size()),
        start_(bytes.data()) {}

  std::size_t pos() const { return static_cast<std::size_t>(p_ - start_); }

  // A record given by its field list, as ValueWalk::record wrote it.
  template <typename FieldList>
  void record(FieldList&& list) {
    list([this](auto&... fields) {
      const std::uint64_t mask = fieldSet(fieldSetBytes(sizeof...(fields)));
      std::uint64_t bit = 1;
      ((mask & bit ? field(fields) : makeEmpty(fields), bit <<= 1), ...);
    });
  }

  template <typename T>
  void field(T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      text(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      value = count() != 0;
    } else if constexpr (std::is_enum_v<T>) {
      value = static_cast<T>(count());
    } else if constexpr (std::is_same_v<T, double>) {
      value = 0;
      if (static_cast<std::size_t>(end_ - p_) < sizeof value) return;
      std::memcpy(&value, p_, sizeof value);
      p_ += sizeof value;
    } else if constexpr (std::is_same_v<T, AttributeMap>) {
      const std::size_t n = listSize();
      value = AttributeMap();
      value.reserve(n);
      std::string key, text;
      for (std::size_t k = 0; k < n; ++k) {
        this->text(key);
        this->text(text);
        value.set(key, std::move(text));
      }
    } else if constexpr (std::is_same_v<T, XmlFragments>) {
      fragments(value);
    } else if constexpr (kIsOptional<T>) {
      if (!value) value.emplace();
      field(*value);
    } else if constexpr (kIsVector<T>) {
      value.resize(listSize());
      for (auto& item : value) field(item);
    } else {
      record([&value](auto&& visit) { visitFields(value, visit); });
    }
  }

 private:
  std::size_t count() { return readCount(p_, end_).value_or(0); }
  std::uint64_t fieldSet(std::size_t bytes) {
    std::uint64_t fields = 0;
    for (std::size_t k = 0; k < bytes && p_ < end_; ++k)
      fields |= static_cast<std::uint64_t>(static_cast<unsigned char>(*p_++)) << (8 * k);
    return fields;
  }
  // A list's size: every item takes at least a byte.
  std::size_t listSize() { return std::min(count(), static_cast<std::size_t>(end_ - p_)); }
  void text(std::string& s) {
    const std::size_t n = listSize();
    s.assign(p_, n);
    p_ += n;
  }

  // Reads what ValueWalk::fragments wrote, filling one list of children at a time.
  void fragments(XmlFragments& list) {
    if (children_) {
      list.resize(listSize());
      *children_ = &list;
      return;
    }
    list.resize(listSize());
    XmlFragments* children = nullptr;
    children_ = &children;
    std::vector<std::pair<XmlFragment*, XmlFragment*>> outer;
    XmlFragment* next = list.data();
    XmlFragment* end = next + list.size();
    for (;;) {
      if (next == end) {
        if (outer.empty()) break;
        std::tie(next, end) = outer.back();
        outer.pop_back();
        continue;
      }
      // The fragment's place in its list stays put while its children are read.
      XmlFragment& fragment = *next++;
      children = nullptr;
      field(fragment);
      if (children && !children->empty()) {
        outer.emplace_back(next, end);
        next = children->data();
        end = next + children->size();
      }
    }
    children_ = nullptr;
  }

  const char* p_;
  const char* end_;
  const char* start_;
  XmlFragments** children_ = nullptr;  // set while a list of fragments is read
};

template <typename Walk>
void walkValue(const DiagramModel& model, Walk& walk) {
  walk.record([&model](auto&& visit) { return visitDocumentFields(model, visit); });
}
template <typename T, typename Walk>
void walkValue(const T& value, Walk& walk) {
  walk.field(value);
}

template <typename T>
void encode(const T& value, ByteBuffer& out) {
  ValueWalk<Measure> measure;
  walkValue(value, measure);
  char* const start = out.room(measure.size);
  ValueWalk<Write> write(start);
  walkValue(value, write);
  out.advance(static_cast<std::size_t>(write.p - start));
}

template <typename T>
[[gnu::flatten]] bool matches(const T& value, std::string_view bytes, std::size_t& pos) {
  if (pos > bytes.size()) return false;
  ValueWalk<Match> match(bytes.data() + pos, bytes.data() + bytes.size());
  if (!match.field(value)) return false;
  pos = static_cast<std::size_t>(match.p - bytes.data());
  return true;
}

template <typename T>
[[gnu::flatten]] void decode(std::string_view bytes, std::size_t& pos, T& value) {
  Decode in(bytes, pos);
  in.field(value);
  pos = in.pos();
}

}  // namespace

void encodeRecord(const ElementRecord& record, ByteBuffer& out) { encode(record, out); }
void encodeRecord(const FlowRecord& record, ByteBuffer& out) { encode(record, out); }
void encodeRecord(const std::string& id, ByteBuffer& out) { encode(id, out); }
void encodeRecord(const XmlFragments& fragments, ByteBuffer& out) { encode(fragments, out); }
void encodeDocumentFields(const DiagramModel& model, ByteBuffer& out) { encode(model, out); }

bool matchesEncoding(const ElementRecord& record, std::string_view bytes, std::size_t& pos) {
  return matches(record, bytes, pos);
}
bool matchesEncoding(const FlowRecord& record, std::string_view bytes, std::size_t& pos) {
  return matches(record, bytes, pos);
}
bool matchesEncoding(const std::string& id, std::string_view bytes, std::size_t& pos) {
  return matches(id, bytes, pos);
}
bool matchesEncoding(const XmlFragments& fragments, std::string_view bytes, std::size_t& pos) {
  return matches(fragments, bytes, pos);
}

void decodeRecord(std::string_view bytes, std::size_t& pos, ElementRecord& record) {
  decode(bytes, pos, record);
}
void decodeRecord(std::string_view bytes, std::size_t& pos, FlowRecord& record) {
  decode(bytes, pos, record);
}
void decodeRecord(std::string_view bytes, std::size_t& pos, std::string& id) { decode(bytes, pos, id); }
void decodeRecord(std::string_view bytes, std::size_t& pos, XmlFragments& fragments) {
  decode(bytes, pos, fragments);
}
void decodeDocumentFields(std::string_view bytes, std::size_t& pos, DiagramModel& model) {
  Decode in(bytes, pos);
  in.record([&model](auto&& visit) { visitDocumentFields(model, visit); });
  pos = in.pos();
}

std::string_view encodedText(std::string_view bytes, std::size_t pos) {
  if (pos > bytes.size()) return {};
  const char* p = bytes.data() + pos;
  const char* end = bytes.data() + bytes.size();
  const std::size_t n = std::min(readCount(p, end).value_or(0), static_cast<std::size_t>(end - p));
  return {p, n};
}

template <typename Record>
std::string_view encodedId(std::string_view bytes, std::size_t pos) {
  constexpr std::size_t fieldSet = fieldSetBytes(kFieldCount<Record>);
  if (pos >= bytes.size() || bytes.size() - pos < fieldSet) return {};
  if (!(bytes[pos] & 1)) return {};  // an empty id is left out
  return encodedText(bytes, pos + fieldSet);
}

template std::string_view encodedId<ElementRecord>(std::string_view bytes, std::size_t pos);
template std::string_view encodedId<FlowRecord>(std::string_view bytes, std::size_t pos);

namespace {

// Asks the processor to start loading a record that will be read soon: its own bytes
// (`inlinePart`) or the separately stored texts and lists it points to (`heapParts`).
void prefetchBytes(const void* start, std::size_t size) {
  const char* p = static_cast<const char*>(start);
  for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(p + offset);
}

void prefetchText(const std::string& s) {
  if (s.size() > 15) __builtin_prefetch(s.data());
}

template <typename T>
void prefetchList(const std::vector<T>& list) {
  if (!list.empty()) __builtin_prefetch(list.data());
}

void prefetchRecord(const ElementRecord& r, bool inlinePart, bool heapParts) {
  if (inlinePart) prefetchBytes(&r, sizeof r);
  if (!heapParts) return;
  prefetchText(r.name);
  prefetchList(r.attrs.entries());
  prefetchList(r.incoming);
  prefetchList(r.outgoing);
  if (r.di) prefetchList(r.di->attrs.entries());
  prefetchList(r.extraContent);
}

void prefetchRecord(const FlowRecord& r, bool inlinePart, bool heapParts) {
  if (inlinePart) prefetchBytes(&r, sizeof r);
  if (!heapParts) return;
  prefetchText(r.name);
  prefetchList(r.attrs.entries());
  prefetchList(r.waypoints);
  prefetchList(r.extraContent);
}

}  // namespace

template <typename Iterator>
[[gnu::flatten]] std::size_t matchEncodings(Iterator& next, Iterator end, std::string_view bytes,
                                            std::size_t& pos) {
  // Records live apart from each other: ask for the next ones while this one is compared. Used
  // ids come from a linked list, where nothing can be asked for ahead.
  constexpr bool kRecords = std::random_access_iterator<Iterator>;
  constexpr std::ptrdiff_t kFar = 4;  // records ahead whose own bytes are asked for
  if (pos > bytes.size()) return 0;
  ValueWalk<Match> match(bytes.data() + pos, bytes.data() + bytes.size());
  std::size_t equal = 0;
  Iterator far = next;   // whose own bytes are asked for
  Iterator near = next;  // whose texts and lists are asked for
  if constexpr (kRecords) {
    far += std::min(kFar, end - next);
    if (near != end) ++near;
  }
  while (next != end && match.p < match.end) {
    if constexpr (kRecords) {
      if (far != end) prefetchRecord(*far++, true, false);
      if (near != end) prefetchRecord(*near++, false, true);
    }
    const char* const start = match.p;
    if (!match.field(*next)) {
      match.p = start;
      break;
    }
    ++next;
    ++equal;
  }
  pos = static_cast<std::size_t>(match.p - bytes.data());
  return equal;
}

template std::size_t matchEncodings(std::deque<ElementRecord>::const_iterator&,
                                    std::deque<ElementRecord>::const_iterator, std::string_view,
                                    std::size_t&);
template std::size_t matchEncodings(std::deque<FlowRecord>::const_iterator&,
                                    std::deque<FlowRecord>::const_iterator, std::string_view, std::size_t&);
template std::size_t matchEncodings(IdSet::const_iterator&, IdSet::const_iterator, std::string_view,
                                    std::size_t&);

}  // namespace varno
