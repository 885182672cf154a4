/*
 * Turns element and flow records into compact bytes and back, so that undo snapshots can store
 * them and compare them as plain memory. encodeRecord adds up the most a record can take, reserves
 * that once, writes the fields through a moving cursor and then commits only the bytes really
 * used. decodeRecord reads the fields back through a Reader that shares the caller's position, so
 * records can follow one another without separators. The bytes carry no field names or version, so
 * writer and reader must handle the fields in the same order. The prefetch functions are only
 * hints to the processor and change no data.
 */
#include "editor/view/history_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace varno {

// Adding a field to these records means writing and reading it below; these sizes (of the
// main tool chain) stop the build until that is done.
#if defined(__GLIBCXX__) && defined(__x86_64__) && !defined(_WIN32)
static_assert(sizeof(ElementRecord) == 976, "ElementRecord changed: update the history encoding");
static_assert(sizeof(FlowRecord) == 368, "FlowRecord changed: update the history encoding");
static_assert(sizeof(DiShape) == 128, "DiShape changed: update the history encoding");
static_assert(sizeof(EventDefinitionRecord) == 80,
              "EventDefinitionRecord changed: update the history encoding");
static_assert(sizeof(ElementColors) == 96, "ElementColors changed: update the history encoding");
static_assert(sizeof(XmlFragment) == 144, "XmlFragment changed: update the history encoding");
#endif

namespace {

// ---- writing
//
// A record is measured first (an upper bound of its bytes), so that one check of the buffer
// covers it and every field is then written through a plain cursor.

// Longest form of a count.
constexpr std::size_t kCountBytes = 10;

std::size_t bound(const std::string& s) { return kCountBytes + s.size(); }
std::size_t bound(const AttributeMap& attrs) {
  std::size_t n = kCountBytes;
  for (const auto& [key, value] : attrs) n += bound(key) + bound(value);
  return n;
}
std::size_t bound(const std::vector<std::string>& list) {
  std::size_t n = kCountBytes;
  for (const std::string& s : list) n += bound(s);
  return n;
}
// One byte for the presence flag, then the text's own bound when there is one.
std::size_t bound(const std::optional<std::string>& value) { return 1 + (value ? bound(*value) : 0); }

// Calls visit(fragment) for every fragment of `list` and of their children, parents before their
// children, in document order. Kept content may nest as deep as the file did, so the walk keeps
// its own stack instead of recursing; flat content needs no stack at all.
template <typename Visit>
void forEachFragment(const XmlFragments& list, Visit&& visit) {
  std::vector<std::pair<const XmlFragment*, const XmlFragment*>> outer;  // where to go on after children
  const XmlFragment* next = list.data();
  const XmlFragment* end = next + list.size();
  for (;;) {
    if (next == end) {
      if (outer.empty()) return;
      std::tie(next, end) = outer.back();
      outer.pop_back();
      continue;
    }
    // The cursor moves on before any children are entered, so the position saved below is already
    // the next sibling. For a list a, c where a holds b, the visits run a, b, c.
    const XmlFragment& fragment = *next++;
    visit(fragment);
    if (!fragment.children.empty()) {
      outer.emplace_back(next, end);
      next = fragment.children.data();
      end = next + fragment.children.size();
    }
  }
}

std::size_t bound(const XmlFragments& list) {
  std::size_t n = kCountBytes;
  forEachFragment(list, [&n](const XmlFragment& f) {
    // The last kCountBytes is room for the number of children; their own fields are added when the
    // walk reaches them.
    n += bound(f.name) + bound(f.attrs) + bound(f.text) + bound(f.tail) + kCountBytes;
  });
  return n;
}

// Writes seven bits per byte, lowest first, with the high bit set while more bytes follow: 300
// becomes 0xAC 0x02, and a count below 128 takes one byte. A 64-bit count needs at most ten bytes,
// which is what kCountBytes allows for.
void putCount(char*& p, std::size_t n) {
  while (n >= 0x80) {
    *p++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<char>(n);
}

void put(char*& p, std::string_view s) {
  putCount(p, s.size());
  // Both branches write the same bytes; the split by length can only affect speed.
  if (s.size() <= 16) {
    for (char c : s) *p++ = c;
  } else {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  }
}

void put(char*& p, bool b) { *p++ = b ? 1 : 0; }

void put(char*& p, double d) {
  if (d == 0) d = 0;  // negative zero as zero
  // NaNs can differ in sign and payload bits, so one fixed pattern is written. Otherwise two
  // records could differ as bytes only because of how a NaN arose.
  if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
  // The bytes go out in the machine's own order. memcpy is needed because the cursor can stand at
  // any alignment.
  std::memcpy(p, &d, sizeof d);
  p += sizeof d;
}

void put(char*& p, const Bounds& b) {
  put(p, b.x);
  put(p, b.y);
  put(p, b.width);
  put(p, b.height);
}

void put(char*& p, const AttributeMap& attrs) {
  putCount(p, attrs.size());
  for (const auto& [key, value] : attrs) {
    put(p, std::string_view(key));
    put(p, std::string_view(value));
  }
}

void put(char*& p, const std::vector<std::string>& list) {
  putCount(p, list.size());
  for (const std::string& s : list) put(p, std::string_view(s));
}

void put(char*& p, const DiShape& di) {
  put(p, std::string_view(di.id));
  put(p, std::string_view(di.bpmnElement));
  put(p, di.attrs);
  put(p, di.isMarkerVisible);
  put(p, di.x);
  put(p, di.y);
  put(p, di.width);
  put(p, di.height);
}

// A list of fragments: its count, then each fragment as its name, attributes, text, tail and
// its own list of children.
void put(char*& p, const XmlFragments& list) {
  putCount(p, list.size());
  // The child count comes last because the walk visits the children straight after their parent. A
  // single fragment a holding b is written as 1, a's fields, 1, b's fields, 0.
  forEachFragment(list, [&p](const XmlFragment& f) {
    put(p, std::string_view(f.name));
    put(p, f.attrs);
    put(p, std::string_view(f.text));
    put(p, std::string_view(f.tail));
    putCount(p, f.children.size());
  });
}

// A flag byte, then the value through the overload for its type; an absent value takes just the
// flag.
template <typename T>
void put(char*& p, const std::optional<T>& value) {
  put(p, value.has_value());
  if (value) put(p, *value);
}

void put(char*& p, const std::optional<std::string>& value) {
  put(p, value.has_value());
  // The view is spelled out because a plain std::string converts equally well to string_view and
  // to optional<std::string>, which would make the call ambiguous. The same goes for the texts in
  // encodeRecord.
  if (value) put(p, std::string_view(*value));
}

// ---- reading

class Reader {
 public:
  // Keeps a reference to the caller's position, so each read moves it and decodeRecord can mix
  // direct reads with these. The bytes are not copied and have to outlive the Reader.
  Reader(std::string_view bytes, std::size_t& pos) : bytes_(bytes), pos_(pos) {}

  // Reverses putCount: 0xAC 0x02 gives 44 + (2 << 7) = 300. It stops after ten bytes or at the end
  // of the data and returns the bits gathered so far, so exhausted data counts as 0.
  std::size_t count() {
    std::size_t n = 0;
    for (int shift = 0; pos_ < bytes_.size() && shift < 64; shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
      n |= static_cast<std::size_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) break;
    }
    return n;
  }
  void get(std::string& s) {
    const std::size_t n = std::min(count(), bytes_.size() - pos_);
    s.assign(bytes_.substr(pos_, n));
    pos_ += n;
  }
  // At the end of the data the flag reads as false and the position stays where it is.
  void get(bool& b) { b = pos_ < bytes_.size() && bytes_[pos_++] != 0; }
  // With too few bytes left for a double, the result is 0 and the position does not move.
  void get(double& d) {
    d = 0;
    if (bytes_.size() - pos_ < sizeof d) return;
    std::memcpy(&d, bytes_.data() + pos_, sizeof d);
    pos_ += sizeof d;
  }
  void get(Bounds& b) {
    get(b.x);
    get(b.y);
    get(b.width);
    get(b.height);
  }
  void get(AttributeMap& attrs) {
    // Starts from an empty map so that no entry of a reused record survives.
    attrs = AttributeMap();
    // The loop also ends when the data runs out, so a count larger than the data can back up does
    // not add entry after empty entry.
    for (std::size_t n = count(); n > 0 && pos_ < bytes_.size(); --n) {
      std::string key, value;
      get(key);
      get(value);
      attrs.set(key, std::move(value));
    }
  }
  void get(std::vector<std::string>& list) {
    list.clear();
    for (std::size_t n = count(); n > 0 && pos_ < bytes_.size(); --n) get(list.emplace_back());
  }
  // Reads what put(XmlFragments) wrote, filling one list of children at a time.
  void get(XmlFragments& list) {
    // One list being filled. `outer` holds the unfinished lists above it in place of recursion, so
    // deep nesting uses heap memory and not the call stack.
    struct Level {
      XmlFragments* list;
      std::size_t left;  // fragments still to read into it
    };
    std::vector<Level> outer;
    list.clear();
    Level level{&list, count()};
    for (;;) {
      if (level.left == 0 || pos_ >= bytes_.size()) {
        if (outer.empty()) return;
        level = outer.back();
        outer.pop_back();
        continue;
      }
      // Done once per list, before its first fragment. The cap keeps a wrong count from reserving
      // a huge block, and it never cuts a correct one short, since a fragment takes at least five
      // bytes: four empty fields and a child count.
      if (level.list->empty()) level.list->reserve(std::min(level.left, bytes_.size() - pos_));
      // Counted before the level may be pushed, so a parent taken up again knows just the siblings
      // still to come.
      --level.left;
      XmlFragment& fragment = level.list->emplace_back();
      get(fragment.name);
      get(fragment.attrs);
      get(fragment.text);
      get(fragment.tail);
      // The fragment's place in its list stays put while its children are read.
      if (const std::size_t children = count(); children > 0) {
        outer.push_back(level);
        level = Level{&fragment.children, children};
      }
    }
  }
  template <typename T>
  void get(std::optional<T>& value) {
    bool present = false;
    get(present);
    // Clears any earlier value first, so an absent one ends up empty; a present one is created in
    // place and then filled.
    value.reset();
    if (present) get(value.emplace());
  }
  void get(DiShape& di) {
    get(di.id);
    get(di.bpmnElement);
    get(di.attrs);
    get(di.isMarkerVisible);
    get(di.x);
    get(di.y);
    get(di.width);
    get(di.height);
  }

 private:
  std::string_view bytes_;
  std::size_t& pos_;
};

}  // namespace

// The single numbers in the sum stand for fixed-size fields: 1 for the category or a flag, 32 for
// four doubles, 9 for a flag and a double. A new field needs its share here, a put below and a get
// at the same place in decodeRecord; if the sum is too small, the writes run past the room asked
// for.
void encodeRecord(const ElementRecord& r, ByteBuffer& out) {
  std::size_t size = bound(r.id) + bound(r.type) + 1 + bound(r.name) + bound(r.attrs) + bound(r.incoming) +
                     bound(r.outgoing) + bound(r.laneRefs) + kCountBytes + bound(r.subprocessChildren) +
                     bound(r.colors.fill) + bound(r.colors.stroke) + bound(r.colors.text) + 32 + 1 + 9 +
                     bound(r.processRef) + bound(r.defaultFlowId) + bound(r.linkUrl) + bound(r.parentLaneId) +
                     bound(r.childLaneRefs) + bound(r.parentPoolId) + bound(r.laneId) +
                     bound(r.parentSubprocessId) + 1 + bound(r.extraContent) + 1 + 32 + bound(r.containerId) +
                     bound(r.laneSetId) + 1;
  for (const EventDefinitionRecord& definition : r.eventDefinitions)
    size += bound(definition.type) + bound(definition.attrs) + bound(definition.content);
  if (r.di) size += bound(r.di->id) + bound(r.di->bpmnElement) + bound(r.di->attrs) + 1 + 32;

  // The pointer holds only until the next call of room(), which may move the storage. All bounds
  // are therefore added up before this point.
  char* const start = out.room(size);
  char* p = start;
  put(p, std::string_view(r.id));
  put(p, std::string_view(r.type));
  *p++ = static_cast<char>(r.category);
  put(p, std::string_view(r.name));
  put(p, r.attrs);
  put(p, r.incoming);
  put(p, r.outgoing);
  put(p, r.laneRefs);
  putCount(p, r.eventDefinitions.size());
  for (const EventDefinitionRecord& definition : r.eventDefinitions) {
    put(p, std::string_view(definition.type));
    put(p, definition.attrs);
    put(p, definition.content);
  }
  put(p, r.subprocessChildren);
  put(p, std::string_view(r.colors.fill));
  put(p, std::string_view(r.colors.stroke));
  put(p, std::string_view(r.colors.text));
  put(p, r.bounds);
  put(p, r.di);
  put(p, r.labelWidth);
  put(p, r.processRef);
  put(p, r.defaultFlowId);
  put(p, r.linkUrl);
  put(p, r.parentLaneId);
  put(p, r.childLaneRefs);
  put(p, r.parentPoolId);
  put(p, r.laneId);
  put(p, r.parentSubprocessId);
  put(p, r.isDeclaration);
  put(p, r.extraContent);
  put(p, r.labelOffset);
  put(p, std::string_view(r.containerId));
  put(p, std::string_view(r.laneSetId));
  put(p, r.definedInContent);
  // Commits the bytes written, not the bound, so the next record starts directly after this one.
  out.advance(static_cast<std::size_t>(p - start));
}

// Works like the element version. Each waypoint takes 16 bytes for its two doubles, so three of
// them add 48 to the sum, and the 33 covers the optional label bounds: a flag and four doubles.
void encodeRecord(const FlowRecord& r, ByteBuffer& out) {
  const std::size_t size = bound(r.id) + bound(r.type) + bound(r.name) + bound(r.attrs) + bound(r.sourceRef) +
                           bound(r.targetRef) + kCountBytes + 16 * r.waypoints.size() + 33 +
                           bound(r.parentActivityRef) + bound(r.ownerEndRef) + bound(r.containerId) +
                           bound(r.extraContent);
  char* const start = out.room(size);
  char* p = start;
  put(p, std::string_view(r.id));
  put(p, std::string_view(r.type));
  put(p, std::string_view(r.name));
  put(p, r.attrs);
  put(p, std::string_view(r.sourceRef));
  put(p, std::string_view(r.targetRef));
  putCount(p, r.waypoints.size());
  for (const Point& point : r.waypoints) {
    put(p, point.x);
    put(p, point.y);
  }
  put(p, r.labelBounds);
  put(p, std::string_view(r.parentActivityRef));
  put(p, std::string_view(r.ownerEndRef));
  put(p, std::string_view(r.containerId));
  put(p, r.extraContent);
  out.advance(static_cast<std::size_t>(p - start));
}

namespace {

// Asks for one address in every 64 bytes, the usual cache line size: a record of 976 bytes takes
// 16 requests, one of 368 bytes takes 6.
void prefetchBytes(const void* start, std::size_t size) {
  const char* p = static_cast<const char*>(start);
  for (std::size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(p + offset);
}

// In libstdc++ a text of up to 15 characters lies inside the string object and comes with the
// record itself; only longer ones have separate storage to load.
void prefetchText(const std::string& s) {
  if (s.size() > 15) __builtin_prefetch(s.data());
}

// Asks only for the start of the list's storage; an empty list may have none.
template <typename T>
void prefetchList(const std::vector<T>& list) {
  if (!list.empty()) __builtin_prefetch(list.data());
}

}  // namespace

// Finding the heap parts means reading the record's own bytes, so that step pays off only once an
// earlier call with inlinePart has had time to load them.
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

// Takes the fields in exactly the order encodeRecord wrote them. Each read replaces the old value,
// so `r` may be a used record.
void decodeRecord(std::string_view bytes, std::size_t& pos, ElementRecord& r) {
  Reader in(bytes, pos);
  in.get(r.id);
  in.get(r.type);
  // Read directly at the shared position, which `in` then continues from. Going through unsigned
  // char keeps values above 127 from turning negative, and data that ends here gives
  // Category::Shape.
  r.category =
      pos < bytes.size() ? static_cast<Category>(static_cast<unsigned char>(bytes[pos++])) : Category::Shape;
  in.get(r.name);
  in.get(r.attrs);
  in.get(r.incoming);
  in.get(r.outgoing);
  in.get(r.laneRefs);
  r.eventDefinitions.clear();
  for (std::size_t n = in.count(); n > 0 && pos < bytes.size(); --n) {
    EventDefinitionRecord& definition = r.eventDefinitions.emplace_back();
    in.get(definition.type);
    in.get(definition.attrs);
    in.get(definition.content);
  }
  in.get(r.subprocessChildren);
  in.get(r.colors.fill);
  in.get(r.colors.stroke);
  in.get(r.colors.text);
  in.get(r.bounds);
  in.get(r.di);
  in.get(r.labelWidth);
  in.get(r.processRef);
  in.get(r.defaultFlowId);
  in.get(r.linkUrl);
  in.get(r.parentLaneId);
  in.get(r.childLaneRefs);
  in.get(r.parentPoolId);
  in.get(r.laneId);
  in.get(r.parentSubprocessId);
  in.get(r.isDeclaration);
  in.get(r.extraContent);
  in.get(r.labelOffset);
  in.get(r.containerId);
  in.get(r.laneSetId);
  in.get(r.definedInContent);
}

void decodeRecord(std::string_view bytes, std::size_t& pos, FlowRecord& r) {
  Reader in(bytes, pos);
  in.get(r.id);
  in.get(r.type);
  in.get(r.name);
  in.get(r.attrs);
  in.get(r.sourceRef);
  in.get(r.targetRef);
  r.waypoints.clear();
  // Stops at the announced count or at the end of the data, whichever comes first.
  for (std::size_t n = in.count(); n > 0 && pos < bytes.size(); --n) {
    Point& p = r.waypoints.emplace_back();
    in.get(p.x);
    in.get(p.y);
  }
  in.get(r.labelBounds);
  in.get(r.parentActivityRef);
  in.get(r.ownerEndRef);
  in.get(r.containerId);
  in.get(r.extraContent);
}

}  // namespace varno
