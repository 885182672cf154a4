/*
 * Captures the content of a model as a snapshot, compares snapshots and builds a model from one
 * again. captureSnapshot passes each part of an optional base snapshot to the matching capture
 * function, which reuses the base's immutable pieces where the content is the same and stores new
 * ones elsewhere. Records are kept as encoded chunks and used ids as groups of hash buckets, both
 * held through shared pointers, so a piece lives as long as some snapshot needs it. Comparisons
 * use the same sharing: equal pointers settle a piece without looking inside.
 */
#include "editor/view/history_snapshot.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "editor/view/history_encoding.h"

namespace varno {

namespace {

// A chunk ends after a record whose id hash has these low bits clear (one id in 64 on
// average), or when it reaches kMaxChunkSize records.
constexpr std::uint64_t kBoundaryMask = 63;
// Limits the chunk size when no boundary id turns up. With evenly spread hashes, 512 records in a
// row without one happen about once in 3,200 times.
constexpr std::size_t kMaxChunkSize = 512;

// The standard promises equal hashes for equal ids only within one run of the program, which is
// enough for snapshots compared in memory.
std::uint64_t idHash(std::string_view id) { return std::hash<std::string_view>{}(id); }

// A hash of 128 ends a chunk, since its low six bits are clear; 130 does not, as 130 & 63 is 2.
bool endsChunk(std::string_view id) { return (idHash(id) & kBoundaryMask) == 0; }

}  // namespace

// Encodes the live records one by one and compares each with the base chunk that starts with the
// same id. After an inserted or changed record, the chunk around it is rebuilt up to the next
// boundary id; the chunk after that starts with a known id again and can be shared.
template <typename Record>
SharedRecordList<Record> SharedRecordList<Record>::capture(const std::deque<Record>& live,
                                                           const SharedRecordList* base) {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  SharedRecordList out;
  out.size_ = live.size();
  // Without a base this only gives the reference something to bind to: findBaseChunk then returns
  // kNone, so no chunk is ever looked up through it.
  const auto& baseChunks = base ? base->chunks_ : out.chunks_;

  // The base chunk that starts with a record of this id: usually the one after the last match.
  std::size_t expected = 0;
  // The keys are views into the base's chunks, so the base has to stay alive during the call. The
  // map is filled on the first miss only; a capture whose chunks follow the base in order never
  // builds it.
  std::unordered_map<std::string_view, std::size_t> byFirstId;
  const auto findBaseChunk = [&](std::string_view id) {
    if (!base) return kNone;
    if (expected < baseChunks.size() && baseChunks[expected]->firstId == id) return expected;
    if (byFirstId.empty()) {
      byFirstId.reserve(baseChunks.size());
      for (std::size_t c = 0; c < baseChunks.size(); ++c) byFirstId.try_emplace(baseChunks[c]->firstId, c);
    }
    const auto it = byFirstId.find(id);
    return it == byFirstId.end() ? kNone : it->second;
  };

  ByteBuffer bytes;       // the records of the chunk being built
  std::size_t count = 0;  // how many
  std::string firstId;
  std::size_t aligned = kNone;  // base chunk the current one may turn out equal to
  bool matching = false;        // the bytes so far equal that chunk's first bytes
  const auto closeChunk = [&](bool boundary) {
    // `matching` proves only that the bytes are a prefix of the base chunk, so the length has to
    // agree as well. The flag must too, because later captures read the boundary from it instead
    // of hashing the id.
    if (matching && bytes.size() == baseChunks[aligned]->bytes.size() &&
        baseChunks[aligned]->endsAtBoundary == boundary) {
      out.chunks_.push_back(baseChunks[aligned]);
    } else {
      // Copies the bytes, since the buffer is cleared and used again for the next chunk.
      out.chunks_.push_back(
          std::make_shared<const Chunk>(Chunk{std::string(bytes.view()), firstId, count, boundary}));
    }
    // Moves on even when the chunk was changed, because the next live chunk usually still starts
    // where the next base chunk does.
    if (aligned != kNone) expected = aligned + 1;
    bytes.clear();
    count = 0;
    aligned = kNone;
    matching = false;
  };

  // Records live apart from each other: ask for the next ones while encoding this one.
  for (std::size_t i = 0; i < live.size(); ++i) {
    const Record& record = live[i];
    // The two distances work together: a record's own bytes are requested two steps ahead, so that
    // one step later its pointers can be read to request the texts and lists behind them.
    if (i + 2 < live.size()) prefetchRecord(live[i + 2], true, false);
    if (i + 1 < live.size()) prefetchRecord(live[i + 1], false, true);
    if (count == 0) {
      firstId = record.id;
      aligned = findBaseChunk(record.id);
      matching = aligned != kNone;
    }
    // Only the bytes added by this record are compared; those before `start` already matched. Each
    // byte is thus compared at most once.
    const std::size_t start = bytes.size();
    encodeRecord(record, bytes);
    ++count;
    const std::size_t end = bytes.size();
    if (matching) {
      const std::string& baseBytes = baseChunks[aligned]->bytes;
      // The length test comes first so that memcmp stays inside the base chunk. Once a record
      // differs, `matching` stays false until the next chunk begins.
      matching = end <= baseBytes.size() &&
                 std::memcmp(bytes.data() + start, baseBytes.data() + start, end - start) == 0;
    }
    // A record equal to one of the base chunk has the same id, so it ends a chunk exactly
    // where that one did; only other records need their id hashed.
    const bool boundary =
        matching ? end == baseChunks[aligned]->bytes.size() && baseChunks[aligned]->endsAtBoundary
                 : endsChunk(record.id);
    if (boundary || count >= kMaxChunkSize) closeChunk(boundary);
  }
  // The rest after the last cut. Its last id is not a boundary, or the loop would have closed the
  // chunk already.
  if (count > 0) closeChunk(false);
  return out;
}

// Compares chunk addresses, not content: equal chunks that were built separately do not count as
// shared.
template <typename Record>
std::size_t SharedRecordList<Record>::sharedChunksWith(const SharedRecordList& other) const {
  const std::unordered_set<const Chunk*> theirs = [&] {
    std::unordered_set<const Chunk*> set;
    for (const auto& chunk : other.chunks_) set.insert(chunk.get());
    return set;
  }();
  std::size_t shared = 0;
  for (const auto& chunk : chunks_) shared += theirs.contains(chunk.get()) ? 1 : 0;
  return shared;
}

// A chunk shared by several lists counts in full for each, so adding up the sizes of several
// snapshots gives more than the memory they really use.
template <typename Record>
std::size_t SharedRecordList<Record>::byteSize() const {
  std::size_t bytes = 0;
  for (const auto& chunk : chunks_) bytes += chunk->bytes.size();
  return bytes;
}

// Chunks are cut between records, so each one is decoded from position 0. The stored count tells
// how many to read, as the bytes have no end mark.
template <typename Record>
void SharedRecordList<Record>::appendTo(std::deque<Record>& out) const {
  for (const auto& chunk : chunks_) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < chunk->count; ++k) decodeRecord(chunk->bytes, pos, out.emplace_back());
  }
}

// Equal lists may be cut at different places, so the bytes are compared as two streams. With
// chunks of 100 and 50 bytes against one of 150, the first step compares 100 bytes and the second
// the last 50.
template <typename Record>
bool SharedRecordList<Record>::equals(const SharedRecordList& other) const {
  if (size_ != other.size_) return false;
  // Compare the two byte streams, skipping chunks both share.
  std::size_t i = 0, j = 0;  // chunk of each
  std::size_t a = 0, b = 0;  // offset inside it
  while (i < chunks_.size() && j < other.chunks_.size()) {
    // Skipping is right only when both streams stand at a chunk start; inside a chunk the same
    // pointer would stand for shifted content.
    if (a == 0 && b == 0 && chunks_[i] == other.chunks_[j]) {
      ++i;
      ++j;
      continue;
    }
    const std::string& x = chunks_[i]->bytes;
    const std::string& y = other.chunks_[j]->bytes;
    // At least 1, because each chunk holds a record and finished chunks are left at once, so the
    // loop always advances.
    const std::size_t n = std::min(x.size() - a, y.size() - b);
    if (std::memcmp(x.data() + a, y.data() + b, n) != 0) return false;
    a += n;
    b += n;
    if (a == x.size()) {
      ++i;
      a = 0;
    }
    if (b == y.size()) {
      ++j;
      b = 0;
    }
  }
  return i == chunks_.size() && j == other.chunks_.size();
}

// The member bodies are visible only here, so each record type in use needs its line, along with
// its own encodeRecord, decodeRecord and prefetchRecord.
template class SharedRecordList<ElementRecord>;
template class SharedRecordList<FlowRecord>;

namespace {

// The first bucket of group g when a set has `buckets` buckets.
std::size_t firstBucket(std::size_t g, std::size_t buckets) { return g * buckets / SharedIdSet::kGroupCount; }

// True when both hold the same ids, whatever their order.
bool sameMembers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  // Sorts views, which leaves the callers' lists untouched and copies no text.
  std::vector<std::string_view> x(a.begin(), a.end());
  std::vector<std::string_view> y(b.begin(), b.end());
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

}  // namespace

SharedIdSet SharedIdSet::capture(const IdSet& live, const SharedIdSet* base) {
  SharedIdSet out;
  out.size_ = live.size();
  out.bucketCount_ = live.bucket_count();
  // The bucket count decides which group an id falls into, so after the model's set has grown its
  // buckets no group is shared.
  const bool aligned = base && base->bucketCount_ == out.bucketCount_;
  std::vector<const std::string*> members;
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    members.clear();
    // With 1000 buckets, group 1 covers buckets 3 to 6. With fewer buckets than groups, many
    // ranges are empty; the last group ends at the bucket count, so no bucket is left out.
    const std::size_t last = firstBucket(g + 1, out.bucketCount_);
    for (std::size_t b = firstBucket(g, out.bucketCount_); b < last; ++b)
      for (auto it = live.begin(b); it != live.end(b); ++it) members.push_back(&*it);
    const std::shared_ptr<const Group>& previous = aligned ? base->groups_[g] : nullptr;
    if (previous && previous->ids.size() == members.size()) {
      bool same = true;
      // Compares in listed order, so the same ids in another order count as changed here and get a
      // new group.
      for (std::size_t k = 0; same && k < members.size(); ++k) same = previous->ids[k] == *members[k];
      if (same) {
        out.groups_[g] = previous;
        continue;
      }
    }
    // A group without ids stays a null pointer, which toSet and the comparison both allow for.
    if (members.empty()) continue;
    Group group;
    group.ids.reserve(members.size());
    for (const std::string* id : members) group.ids.push_back(*id);
    out.groups_[g] = std::make_shared<const Group>(std::move(group));
  }
  return out;
}

IdSet SharedIdSet::toSet() const {
  IdSet set;
  // Set before the inserts so that the ids fall into buckets as they did in the captured set.
  set.rehash(bucketCount_);
  // A set lists the ids of one bucket in the reverse order of their insertion; inserting each
  // group backwards gives the captured order back, so the next capture shares every group.
  for (const auto& group : groups_)
    if (group) set.insert(group->ids.rbegin(), group->ids.rend());
  return set;
}

std::size_t SharedIdSet::sharedGroupsWith(const SharedIdSet& other) const {
  std::size_t shared = 0;
  for (std::size_t g = 0; g < kGroupCount; ++g)
    if (groups_[g] && groups_[g] == other.groups_[g]) ++shared;
  return shared;
}

bool operator==(const SharedIdSet& a, const SharedIdSet& b) {
  if (a.size_ != b.size_) return false;
  static const std::vector<std::string> kNone;
  const auto ids = [](const std::shared_ptr<const SharedIdSet::Group>& g) -> const std::vector<std::string>& {
    return g ? g->ids : kNone;
  };
  // Equal bucket counts put an id into the same group on both sides. The comparison in order runs
  // first, and only lists that fail it are sorted.
  if (a.bucketCount_ == b.bucketCount_) {
    // Groups hold the same buckets: compare group by group.
    for (std::size_t g = 0; g < SharedIdSet::kGroupCount; ++g) {
      if (a.groups_[g] == b.groups_[g]) continue;
      const auto& x = ids(a.groups_[g]);
      const auto& y = ids(b.groups_[g]);
      if (x != y && !sameMembers(x, y)) return false;
    }
    return true;
  }
  // With different bucket counts the same id may sit in different groups, so all ids are gathered
  // and compared as a whole.
  std::vector<std::string> all;
  std::vector<std::string> other;
  for (std::size_t g = 0; g < SharedIdSet::kGroupCount; ++g) {
    all.insert(all.end(), ids(a.groups_[g]).begin(), ids(a.groups_[g]).end());
    other.insert(other.end(), ids(b.groups_[g]).begin(), ids(b.groups_[g]).end());
  }
  return sameMembers(all, other);
}

std::unique_ptr<DiagramModel> HistorySnapshot::restore() const {
  auto model = std::make_unique<DiagramModel>();
  model->id = id;
  // Shared parts are copied into the model, so later edits cannot reach the snapshot.
  model->xml = xml ? *xml : std::string();
  model->definitionsId = definitionsId;
  model->targetNamespace = targetNamespace;
  model->rootAttrs = rootAttrs;
  if (rootContent) model->rootContent = *rootContent;
  model->namespaces = namespaces;
  elements.appendTo(model->elements);
  flows.appendTo(model->flows);
  // Runs once both record lists are complete. The used ids are assigned after it, so the model
  // ends up with exactly the captured set.
  model->reindex();
  model->usedIds = usedIds.toSet();
  model->selectedId = selectedId;
  model->selectedIds = selectedIds;
  model->drilldownParent = drilldownParent;
  model->meta = meta;
  return model;
}

bool operator==(const HistorySnapshot& a, const HistorySnapshot& b) {
  // The pointer test spares a comparison of the whole text when it is shared; a missing text
  // equals an empty one.
  const auto sameXml = [&] {
    if (a.xml == b.xml) return true;
    const std::string_view x = a.xml ? std::string_view(*a.xml) : std::string_view();
    const std::string_view y = b.xml ? std::string_view(*b.xml) : std::string_view();
    return x == y;
  };
  const auto sameRootContent = [&] {
    if (a.rootContent == b.rootContent) return true;
    static const XmlFragments kNone;
    return (a.rootContent ? *a.rootContent : kNone) == (b.rootContent ? *b.rootContent : kNone);
  };
  // The cheap members and the sizes come first, so most differing snapshots are told apart before
  // any record bytes are compared.
  return a.id == b.id && a.definitionsId == b.definitionsId && a.targetNamespace == b.targetNamespace &&
         a.rootAttrs == b.rootAttrs && a.namespaces == b.namespaces && a.selectedId == b.selectedId &&
         a.selectedIds == b.selectedIds && a.drilldownParent == b.drilldownParent && a.meta == b.meta &&
         a.elements.size() == b.elements.size() && a.flows.size() == b.flows.size() &&
         a.usedIds.size() == b.usedIds.size() && sameXml() && sameRootContent() && a.elements == b.elements &&
         a.flows == b.flows && a.usedIds == b.usedIds;
}

HistorySnapshot captureSnapshot(const DiagramModel& model, const HistorySnapshot* base) {
  HistorySnapshot snapshot;
  snapshot.id = model.id;
  // Compares the content, because the model holds its own copy; after that, equal text exists once
  // for both snapshots.
  if (base && base->xml && *base->xml == model.xml) {
    snapshot.xml = base->xml;
  } else {
    snapshot.xml = std::make_shared<const std::string>(model.xml);
  }
  snapshot.definitionsId = model.definitionsId;
  snapshot.targetNamespace = model.targetNamespace;
  snapshot.rootAttrs = model.rootAttrs;
  // Empty content is stored as a null pointer, with no list allocated for it.
  if (model.rootContent.empty()) {
    snapshot.rootContent = nullptr;
  } else if (base && base->rootContent && *base->rootContent == model.rootContent) {
    snapshot.rootContent = base->rootContent;
  } else {
    snapshot.rootContent = std::make_shared<const XmlFragments>(model.rootContent);
  }
  snapshot.namespaces = model.namespaces;
  snapshot.elements =
      SharedRecordList<ElementRecord>::capture(model.elements, base ? &base->elements : nullptr);
  snapshot.flows = SharedRecordList<FlowRecord>::capture(model.flows, base ? &base->flows : nullptr);
  snapshot.selectedId = model.selectedId;
  snapshot.selectedIds = model.selectedIds;
  snapshot.drilldownParent = model.drilldownParent;
  snapshot.meta = model.meta;
  snapshot.usedIds = SharedIdSet::capture(model.usedIds, base ? &base->usedIds : nullptr);
  return snapshot;
}

}  // namespace varno
