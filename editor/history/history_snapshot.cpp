#include "editor/history/history_snapshot.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "editor/history/history_encoding.h"

namespace varno {

namespace {

// A chunk ends after a record whose id hash has these low bits clear (one id in 64 on
// average), or when it reaches kMaxChunkSize records.
constexpr std::uint64_t kBoundaryMask = 63;
constexpr std::size_t kMaxChunkSize = 512;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

bool endsChunk(std::string_view id) {
  const std::uint64_t hash = std::hash<std::string_view>{}(id);
  return (hash & kBoundaryMask) == 0;
}

const std::string& idOf(const std::string& id) { return id; }
template <typename Record>
const std::string& idOf(const Record& record) {
  return record.id;
}

// The id of the record (or the used id) whose bytes start at `pos`.
template <typename Item>
std::string_view idAt(std::string_view bytes, std::size_t pos) {
  if constexpr (std::is_same_v<Item, std::string>) {
    return encodedText(bytes, pos);
  } else {
    return encodedId<Item>(bytes, pos);
  }
}

// The base chunk that starts with a record of a given id: usually the one after the last one
// found, else looked up by the first ids of all.
template <typename Item, typename Chunk>
class BaseChunks {
 public:
  explicit BaseChunks(const std::vector<std::shared_ptr<const Chunk>>& chunks) : chunks_(chunks) {}
  std::size_t startingWith(std::string_view id) {
    if (expected_ < chunks_.size() && idAt<Item>(chunks_[expected_]->bytes, 0) == id) return expected_++;
    if (byFirstId_.empty() && !chunks_.empty()) {
      byFirstId_.reserve(chunks_.size());
      for (std::size_t c = 0; c < chunks_.size(); ++c)
        byFirstId_.try_emplace(idAt<Item>(chunks_[c]->bytes, 0), c);
    }
    const auto it = byFirstId_.find(id);
    if (it == byFirstId_.end()) return kNone;
    expected_ = it->second + 1;
    return it->second;
  }

 private:
  const std::vector<std::shared_ptr<const Chunk>>& chunks_;
  std::size_t expected_ = 0;
  std::unordered_map<std::string_view, std::size_t> byFirstId_;
};

}  // namespace

template <typename Item>
template <typename Range>
SharedRecordList<Item> SharedRecordList<Item>::capture(const Range& live, const SharedRecordList* base) {
  static const std::vector<std::shared_ptr<const Chunk>> kNoChunks;
  const auto& baseChunks = base ? base->chunks_ : kNoChunks;
  BaseChunks<Item, Chunk> find(baseChunks);
  SharedRecordList out;
  out.chunks_.reserve(baseChunks.size() + 1);
  ByteBuffer bytes;  // the chunk being built
  std::size_t count = 0;
  const auto build = [&](bool boundary) {
    out.chunks_.push_back(std::make_shared<const Chunk>(Chunk{std::string(bytes.view()), count, boundary}));
    bytes.clear();
    count = 0;
  };

  auto next = live.begin();
  const auto end = live.end();
  while (next != end) {
    if (count == 0) {
      // A new chunk: as long as its records equal those of the base chunk starting with the
      // same id, it is that chunk.
      if (const std::size_t aligned = find.startingWith(idOf(*next)); aligned != kNone) {
        const Chunk& baseChunk = *baseChunks[aligned];
        std::size_t matched = 0;
        count = matchEncodings(next, end, baseChunk.bytes, matched);
        // Equal records end a chunk exactly where the base chunk's ended; the base chunk may
        // also have ended with its list.
        if (matched == baseChunk.bytes.size() &&
            (baseChunk.endsAtBoundary || count >= kMaxChunkSize || next == end)) {
          out.chunks_.push_back(baseChunks[aligned]);
          count = 0;
          continue;
        }
        // Differs from here on, or goes on past the base chunk's end.
        bytes.append(std::string_view(baseChunk.bytes).substr(0, matched));
        if (next == end) break;
      }
    }
    const Item& item = *next++;
    encodeRecord(item, bytes);
    ++count;
    if (const bool boundary = endsChunk(idOf(item)); boundary || count >= kMaxChunkSize) build(boundary);
  }
  if (count > 0) build(false);
  out.size_ = 0;
  for (const auto& chunk : out.chunks_) out.size_ += chunk->count;
  return out;
}

template <typename Item>
std::size_t SharedRecordList<Item>::sharedChunksWith(const SharedRecordList& other) const {
  std::unordered_set<const Chunk*> theirs;
  for (const auto& chunk : other.chunks_) theirs.insert(chunk.get());
  std::size_t shared = 0;
  for (const auto& chunk : chunks_) shared += theirs.contains(chunk.get()) ? 1 : 0;
  return shared;
}

template <typename Item>
std::size_t SharedRecordList<Item>::byteSize() const {
  std::size_t bytes = 0;
  for (const auto& chunk : chunks_) bytes += chunk->bytes.size();
  return bytes;
}

template <typename Item>
void SharedRecordList<Item>::appendTo(std::deque<Item>& out) const {
  for (const auto& chunk : chunks_) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < chunk->count; ++k) decodeRecord(chunk->bytes, pos, out.emplace_back());
  }
}

template <typename Item>
void SharedRecordList<Item>::writeRegion(std::deque<Item>& live, std::size_t at, std::size_t oldCount,
                                         std::size_t first, std::size_t last, std::size_t newCount) const {
  const std::size_t kept = std::min(oldCount, newCount);
  if (newCount > oldCount) {
    live.insert(live.begin() + static_cast<std::ptrdiff_t>(at + kept), newCount - kept, Item{});
  } else if (newCount < oldCount) {
    live.erase(live.begin() + static_cast<std::ptrdiff_t>(at + kept),
               live.begin() + static_cast<std::ptrdiff_t>(at + oldCount));
  }
  std::size_t q = at;
  for (std::size_t c = first; c < last; ++c) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < chunks_[c]->count; ++k) decodeRecord(chunks_[c]->bytes, pos, live[q++]);
  }
}

template <typename Item>
void SharedRecordList<Item>::restoreOver(std::deque<Item>& live, IdIndex& index,
                                         const SharedRecordList& current,
                                         std::vector<RecordSplice>* splices) const {
  // Where the two lists differ: runs of current's chunks replaced by runs of these, between
  // chunks both hold.
  struct Region {
    std::size_t at;           // first position in `live`
    std::size_t oldCount;     // records of current's run
    std::size_t first, last;  // the run of these chunks
    std::size_t newCount;
  };
  std::vector<Region> regions;
  std::unordered_map<const Chunk*, std::size_t> inCurrent;  // chunk -> its first place in current
  const auto placeInCurrent = [&](const Chunk* chunk) {
    if (inCurrent.empty())
      for (std::size_t c = 0; c < current.chunks_.size(); ++c)
        inCurrent.try_emplace(current.chunks_[c].get(), c);
    const auto it = inCurrent.find(chunk);
    return it == inCurrent.end() ? kNone : it->second;
  };
  std::size_t i = 0, j = 0, at = 0;
  while (i < current.chunks_.size() || j < chunks_.size()) {
    if (i < current.chunks_.size() && j < chunks_.size() && current.chunks_[i] == chunks_[j]) {
      at += chunks_[j]->count;
      ++i;
      ++j;
      continue;
    }
    // The next of these chunks that current holds further on, and where.
    std::size_t nextJ = j, nextI = current.chunks_.size();
    for (; nextJ < chunks_.size(); ++nextJ) {
      if (const std::size_t c = placeInCurrent(chunks_[nextJ].get()); c != kNone && c >= i) {
        nextI = c;
        break;
      }
    }
    Region region{at, 0, j, nextJ, 0};
    for (; i < nextI; ++i) region.oldCount += current.chunks_[i]->count;
    for (std::size_t c = j; c < nextJ; ++c) region.newCount += chunks_[c]->count;
    regions.push_back(region);
    at += region.oldCount;
    j = nextJ;
  }
  if (regions.empty()) return;
  if (splices)
    for (const Region& r : regions) splices->push_back({r.at, r.oldCount, r.newCount});

  // Every record has an id of its own (the usual case): the replaced records' entries go, the
  // new records' come, and the records between and after the regions move by what came and went
  // before them.
  if (index.size() == live.size()) {
    std::vector<std::string> goneIds;
    for (const Region& r : regions)
      for (std::size_t q = r.at; q < r.at + r.oldCount; ++q) goneIds.push_back(idOf(live[q]));
    for (auto r = regions.rbegin(); r != regions.rend(); ++r)
      writeRegion(live, r->at, r->oldCount, r->first, r->last, r->newCount);
    for (const std::string& id : goneIds) index.erase(id);
    bool unique = true;
    std::ptrdiff_t delta = 0;
    for (std::size_t k = 0; k < regions.size(); ++k) {
      const Region& r = regions[k];
      const std::size_t newAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.at) + delta);
      for (std::size_t q = newAt; q < newAt + r.newCount; ++q)
        unique = index.try_emplace(idOf(live[q]), q).second && unique;
      delta += static_cast<std::ptrdiff_t>(r.newCount) - static_cast<std::ptrdiff_t>(r.oldCount);
      if (delta == 0) continue;
      const std::size_t gapEnd =
          k + 1 < regions.size() ? regions[k + 1].at : live.size() - static_cast<std::size_t>(delta);
      for (std::size_t q = r.at + r.oldCount; q < gapEnd; ++q) {
        const std::size_t now = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(q) + delta);
        if (const auto it = index.find(idOf(live[now])); it != index.end()) it->second = now;
      }
    }
    if (unique && index.size() == live.size()) return;
    // An id came twice: the first record of each id wins.
    index.clear();
    for (std::size_t q = 0; q < live.size(); ++q) index.try_emplace(idOf(live[q]), q);
    return;
  }

  // Index entries from the first changed position on are marked stale, then set again from
  // the new records, the first record of an id winning; entries of ids that are gone are
  // removed at the end.
  static constexpr std::size_t kStale = std::numeric_limits<std::size_t>::max();
  const std::size_t from = regions.front().at;
  const bool shifts =
      std::any_of(regions.begin(), regions.end(), [](const Region& r) { return r.oldCount != r.newCount; });
  const std::size_t oldEnd = shifts ? live.size() : regions.back().at + regions.back().oldCount;
  for (std::size_t q = from; q < oldEnd; ++q)
    if (const auto it = index.find(idOf(live[q])); it != index.end() && it->second >= from)
      it->second = kStale;
  std::vector<std::string> replacedIds;
  for (const Region& r : regions)
    for (std::size_t q = r.at; q < r.at + r.oldCount; ++q) replacedIds.push_back(idOf(live[q]));

  // From the last region to the first, so that the positions of the earlier ones hold.
  for (auto r = regions.rbegin(); r != regions.rend(); ++r)
    writeRegion(live, r->at, r->oldCount, r->first, r->last, r->newCount);

  const std::size_t newEnd = shifts ? live.size() : oldEnd;
  const auto reindex = [&](std::size_t q) {
    const auto [it, added] = index.try_emplace(idOf(live[q]), q);
    if (!added) it->second = std::min(it->second, q);
  };
  for (std::size_t q = from; q < newEnd; ++q) reindex(q);
  // A replaced id may live on further back, where nothing moved.
  const bool anyStale = std::any_of(replacedIds.begin(), replacedIds.end(), [&](const std::string& id) {
    const auto it = index.find(id);
    return it != index.end() && it->second == kStale;
  });
  if (!anyStale) return;
  for (std::size_t q = newEnd; q < live.size(); ++q)
    if (const auto it = index.find(idOf(live[q])); it != index.end() && it->second == kStale) it->second = q;
  for (const std::string& id : replacedIds)
    if (const auto it = index.find(id); it != index.end() && it->second == kStale) index.erase(it);
}

template <typename Item>
bool SharedRecordList<Item>::equals(const SharedRecordList& other) const {
  if (size_ != other.size_) return false;
  // Compare the two byte streams, skipping chunks both share.
  std::size_t i = 0, j = 0;  // chunk of each
  std::size_t a = 0, b = 0;  // offset inside it
  while (i < chunks_.size() && j < other.chunks_.size()) {
    if (a == 0 && b == 0 && chunks_[i] == other.chunks_[j]) {
      ++i;
      ++j;
      continue;
    }
    const std::string& x = chunks_[i]->bytes;
    const std::string& y = other.chunks_[j]->bytes;
    const std::size_t n = std::min(x.size() - a, y.size() - b);
    if (x.compare(a, n, y, b, n) != 0) return false;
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

template <typename Item>
std::vector<const typename SharedRecordList<Item>::Chunk*> SharedRecordList<Item>::chunksNotIn(
    const SharedRecordList& other) const {
  std::unordered_set<const Chunk*> theirs;
  for (const auto& chunk : other.chunks_) theirs.insert(chunk.get());
  std::vector<const Chunk*> mine;
  for (const auto& chunk : chunks_)
    if (!theirs.contains(chunk.get())) mine.push_back(chunk.get());
  return mine;
}

template class SharedRecordList<ElementRecord>;
template class SharedRecordList<FlowRecord>;
template class SharedRecordList<std::string>;
template SharedRecordList<ElementRecord> SharedRecordList<ElementRecord>::capture(
    const std::deque<ElementRecord>&, const SharedRecordList*);
template SharedRecordList<FlowRecord> SharedRecordList<FlowRecord>::capture(const std::deque<FlowRecord>&,
                                                                            const SharedRecordList*);
template SharedRecordList<std::string> SharedRecordList<std::string>::capture(const IdSet&,
                                                                              const SharedRecordList*);

namespace {

// Calls visit(id) for every id held by the chunks.
template <typename Chunk, typename Visit>
void forEachId(const std::vector<const Chunk*>& chunks, Visit&& visit) {
  for (const Chunk* chunk : chunks) {
    const std::string_view bytes = chunk->bytes;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < chunk->count; ++k) {
      const std::string_view id = encodedText(bytes, pos);
      pos = static_cast<std::size_t>(id.data() + id.size() - bytes.data());
      visit(id);
    }
  }
}

}  // namespace

SharedIdSet SharedIdSet::capture(const UsedIds& live, const SharedIdSet* base) {
  if (base && base->revision_ != 0 && base->revision_ == live.revision()) return *base;
  SharedIdSet out;
  out.ids_ = SharedRecordList<std::string>::capture(live.set(), base ? &base->ids_ : nullptr);
  out.bucketCount_ = live.bucket_count();
  out.revision_ = live.revision();
  return out;
}

UsedIds SharedIdSet::toSet() const {
  std::vector<std::string_view> ids;
  ids.reserve(size());
  std::vector<const SharedRecordList<std::string>::Chunk*> chunks;
  for (const auto& chunk : ids_.chunks_) chunks.push_back(chunk.get());
  forEachId(chunks, [&](std::string_view id) { ids.push_back(id); });
  IdSet set;
  set.rehash(bucketCount_);
  // A set lists a new id first in its bucket, and a bucket new to it first of all: inserting the
  // ids backwards gives the captured order back, so the next capture shares every chunk.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) set.emplace(*it);
  UsedIds out(std::move(set));
  if (revision_ != 0) out.sameIdsAs(revision_);
  return out;
}

void SharedIdSet::restoreOver(UsedIds& live, const SharedIdSet& current) const {
  if (revision_ != 0 && revision_ == live.revision()) return;  // it holds these ids already
  // Both sets hold the ids of the chunks they share; the others change hands.
  live.modify([&](IdSet& set) {
    forEachId(current.ids_.chunksNotIn(ids_), [&](std::string_view id) {
      if (const auto it = set.find(id); it != set.end()) set.erase(it);
    });
    std::vector<std::string_view> added;
    forEachId(ids_.chunksNotIn(current.ids_), [&](std::string_view id) { added.push_back(id); });
    for (auto it = added.rbegin(); it != added.rend(); ++it) set.emplace(*it);
  });
  if (revision_ != 0) live.sameIdsAs(revision_);
}

bool SharedIdSet::sameIds(const SharedIdSet& other) const {
  if (size() != other.size()) return false;
  if (ids_ == other.ids_) return true;
  // The same ids listed in another order: the chunks only one of them holds hold the same ids.
  std::vector<std::string_view> x, y;
  forEachId(ids_.chunksNotIn(other.ids_), [&](std::string_view id) { x.push_back(id); });
  forEachId(other.ids_.chunksNotIn(ids_), [&](std::string_view id) { y.push_back(id); });
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

// ---- snapshots

const std::string& HistorySnapshot::defaultDocument() {
  static const std::string bytes = [] {
    ByteBuffer out;
    encodeDocumentFields(DiagramModel(), out);
    return std::string(out.view());
  }();
  return bytes;
}

std::unique_ptr<DiagramModel> HistorySnapshot::restore() const {
  auto model = std::make_unique<DiagramModel>();
  std::size_t pos = 0;
  decodeDocumentFields(document, pos, *model);
  model->xml = SourceText(xml);
  if (rootContent) {
    pos = 0;
    decodeRecord(*rootContent, pos, model->rootContent);
  }
  elements.appendTo(model->elements);
  flows.appendTo(model->flows);
  model->reindex();
  model->usedIds = usedIds.toSet();
  return model;
}

void HistorySnapshot::restoreOver(DiagramModel& model, const HistorySnapshot& current,
                                  RestoredRecords* changed) const {
  std::size_t pos = 0;
  decodeDocumentFields(document, pos, model);
  if (xml != current.xml) model.xml = SourceText(xml);
  if (rootContent != current.rootContent) {
    model.rootContent.clear();
    pos = 0;
    if (rootContent) decodeRecord(*rootContent, pos, model.rootContent);
  }
  elements.restoreOver(model.elements, model.elementsById, current.elements,
                       changed ? &changed->elements : nullptr);
  flows.restoreOver(model.flows, model.flowsById, current.flows, changed ? &changed->flows : nullptr);
  usedIds.restoreOver(model.usedIds, current.usedIds);
  model.lastConnectionDecision.reset();
  model.lastInsertDecision.reset();
  model.lastLaneSplitError.reset();
}

bool operator==(const HistorySnapshot& a, const HistorySnapshot& b) {
  const auto same = [](const std::shared_ptr<const std::string>& x,
                       const std::shared_ptr<const std::string>& y) {
    if (x == y) return true;
    return (x ? std::string_view(*x) : std::string_view()) == (y ? std::string_view(*y) : std::string_view());
  };
  return a.document == b.document && a.elements.size() == b.elements.size() &&
         a.flows.size() == b.flows.size() && a.usedIds.size() == b.usedIds.size() && same(a.xml, b.xml) &&
         same(a.rootContent, b.rootContent) && a.elements == b.elements && a.flows == b.flows &&
         a.usedIds == b.usedIds;
}

HistorySnapshot captureSnapshot(const DiagramModel& model, const HistorySnapshot* base) {
  HistorySnapshot snapshot;
  ByteBuffer document;
  encodeDocumentFields(model, document);
  snapshot.document.assign(document.view());
  // The model's own string is shared; one of the same text made apart is replaced by the base's.
  if (base && base->xml && model.xml.shared() != base->xml && *base->xml == model.xml.view()) {
    snapshot.xml = base->xml;
  } else {
    snapshot.xml = model.xml.shared();
  }
  if (!model.rootContent.empty()) {
    std::size_t pos = 0;
    if (base && base->rootContent && matchesEncoding(model.rootContent, *base->rootContent, pos) &&
        pos == base->rootContent->size()) {
      snapshot.rootContent = base->rootContent;
    } else {
      ByteBuffer bytes;
      encodeRecord(model.rootContent, bytes);
      snapshot.rootContent = std::make_shared<const std::string>(bytes.view());
    }
  }
  snapshot.elements =
      SharedRecordList<ElementRecord>::capture(model.elements, base ? &base->elements : nullptr);
  snapshot.flows = SharedRecordList<FlowRecord>::capture(model.flows, base ? &base->flows : nullptr);
  snapshot.usedIds = SharedIdSet::capture(model.usedIds, base ? &base->usedIds : nullptr);
  return snapshot;
}

}  // namespace varno
