#include "editor/view/history_encoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace varno {

// Adding a field to these records means writing and reading it below; these sizes (of the
// main tool chain) stop the build until that is done.
#if defined(__GLIBCXX__) && defined(__x86_64__) && !defined(_WIN32)
static_assert(sizeof(ElementRecord) == 840, "ElementRecord changed: update the history encoding");
static_assert(sizeof(FlowRecord) == 280, "FlowRecord changed: update the history encoding");
static_assert(sizeof(DiShape) == 128, "DiShape changed: update the history encoding");
static_assert(sizeof(EventDefinitionRecord) == 56, "EventDefinitionRecord changed: update the history encoding");
static_assert(sizeof(ElementColors) == 96, "ElementColors changed: update the history encoding");
#endif

namespace {

// ---- writing

// Longest form of a count.
constexpr std::size_t kCountBytes = 10;

char* putCountAt(char* p, std::size_t n) {
  while (n >= 0x80) {
    *p++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<char>(n);
  return p;
}

void putCount(ByteBuffer& out, std::size_t n) {
  char* p = out.room(kCountBytes);
  out.advance(static_cast<std::size_t>(putCountAt(p, n) - p));
}

void put(ByteBuffer& out, std::string_view s) {
  char* start = out.room(kCountBytes + s.size());
  char* p = putCountAt(start, s.size());
  if (s.size() <= 16) {
    for (char c : s) *p++ = c;
  } else {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  }
  out.advance(static_cast<std::size_t>(p - start));
}

void put(ByteBuffer& out, bool b) {
  *out.room(1) = b ? 1 : 0;
  out.advance(1);
}

void put(ByteBuffer& out, double d) {
  if (d == 0) d = 0;  // negative zero as zero
  if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(out.room(sizeof d), &d, sizeof d);
  out.advance(sizeof d);
}

void put(ByteBuffer& out, const Bounds& b) {
  put(out, b.x);
  put(out, b.y);
  put(out, b.width);
  put(out, b.height);
}

void put(ByteBuffer& out, const AttributeMap& attrs) {
  putCount(out, attrs.size());
  for (const auto& [key, value] : attrs) {
    put(out, std::string_view(key));
    put(out, std::string_view(value));
  }
}

void put(ByteBuffer& out, const std::vector<std::string>& list) {
  putCount(out, list.size());
  for (const std::string& s : list) put(out, std::string_view(s));
}

void put(ByteBuffer& out, const DiShape& di) {
  put(out, std::string_view(di.id));
  put(out, std::string_view(di.bpmnElement));
  put(out, di.attrs);
  put(out, di.isMarkerVisible);
  put(out, di.x);
  put(out, di.y);
  put(out, di.width);
  put(out, di.height);
}

template <typename T>
void put(ByteBuffer& out, const std::optional<T>& value) {
  put(out, value.has_value());
  if (value) put(out, *value);
}

void put(ByteBuffer& out, const std::optional<std::string>& value) {
  put(out, value.has_value());
  if (value) put(out, std::string_view(*value));
}

// ---- reading

class Reader {
 public:
  Reader(std::string_view bytes, std::size_t& pos) : bytes_(bytes), pos_(pos) {}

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
  void get(bool& b) { b = pos_ < bytes_.size() && bytes_[pos_++] != 0; }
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
    attrs = AttributeMap();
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
  template <typename T>
  void get(std::optional<T>& value) {
    bool present = false;
    get(present);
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

void encodeRecord(const ElementRecord& r, ByteBuffer& out) {
  put(out, std::string_view(r.id));
  put(out, std::string_view(r.type));
  *out.room(1) = static_cast<char>(r.category);
  out.advance(1);
  put(out, std::string_view(r.name));
  put(out, r.attrs);
  put(out, r.incoming);
  put(out, r.outgoing);
  put(out, r.laneRefs);
  putCount(out, r.eventDefinitions.size());
  for (const EventDefinitionRecord& definition : r.eventDefinitions) {
    put(out, std::string_view(definition.type));
    put(out, definition.attrs);
  }
  put(out, r.subprocessChildren);
  put(out, std::string_view(r.colors.fill));
  put(out, std::string_view(r.colors.stroke));
  put(out, std::string_view(r.colors.text));
  put(out, r.bounds);
  put(out, r.di);
  put(out, r.labelWidth);
  put(out, r.processRef);
  put(out, r.defaultFlowId);
  put(out, r.linkUrl);
  put(out, r.parentLaneId);
  put(out, r.childLaneRefs);
  put(out, r.parentPoolId);
  put(out, r.laneId);
  put(out, r.parentSubprocessId);
  put(out, r.isDeclaration);
}

void encodeRecord(const FlowRecord& r, ByteBuffer& out) {
  put(out, std::string_view(r.id));
  put(out, std::string_view(r.type));
  put(out, std::string_view(r.name));
  put(out, r.attrs);
  put(out, std::string_view(r.sourceRef));
  put(out, std::string_view(r.targetRef));
  putCount(out, r.waypoints.size());
  for (const Point& p : r.waypoints) {
    put(out, p.x);
    put(out, p.y);
  }
  put(out, r.labelBounds);
  put(out, std::string_view(r.parentActivityRef));
}

void decodeRecord(std::string_view bytes, std::size_t& pos, ElementRecord& r) {
  Reader in(bytes, pos);
  in.get(r.id);
  in.get(r.type);
  r.category = pos < bytes.size() ? static_cast<Category>(static_cast<unsigned char>(bytes[pos++])) : Category::Shape;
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
  for (std::size_t n = in.count(); n > 0 && pos < bytes.size(); --n) {
    Point& p = r.waypoints.emplace_back();
    in.get(p.x);
    in.get(p.y);
  }
  in.get(r.labelBounds);
  in.get(r.parentActivityRef);
}

}  // namespace varno
