#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// One stretch of a record list a restore replaced: the `oldCount` records from position `at`
// (counted in the list as it was before the restore) gave way to `newCount` others. Every record
// outside the stretches is the same as before, only shifted by what came and went before it.
struct RecordSplice {
  std::size_t at = 0;
  std::size_t oldCount = 0;
  std::size_t newCount = 0;
  friend bool operator==(const RecordSplice&, const RecordSplice&) = default;
};

// What a restore replaced in the element and flow lists, stretches in ascending order.
struct RestoredRecords {
  std::vector<RecordSplice> elements;
  std::vector<RecordSplice> flows;
};

// Records (or used ids) in their order, in their compact byte form (history_encoding.h). The
// bytes are cut into chunks whose ends depend only on record ids, so a list captured after a
// small change shares every chunk away from the change with the list it was captured against.
// Capturing compares each record with the bytes of the chunk it falls in, field by field, and
// writes bytes only for chunks that changed.
template <typename Item>
class SharedRecordList {
 public:
  struct Chunk {
    std::string bytes;  // the records, one after another
    std::size_t count = 0;
    bool endsAtBoundary = false;  // the last record's id ends a chunk
  };

  // The records of `live` (a deque of records, or a set of ids in the order it lists them),
  // sharing every chunk of `base` that holds the same records.
  template <typename Range>
  static SharedRecordList capture(const Range& live, const SharedRecordList* base);

  std::size_t size() const { return size_; }
  std::size_t chunkCount() const { return chunks_.size(); }
  // How many chunk objects both lists share.
  std::size_t sharedChunksWith(const SharedRecordList& other) const;
  // Bytes held by the chunks.
  std::size_t byteSize() const;
  // Appends a copy of every record, in order.
  void appendTo(std::deque<Item>& out) const;
  // Makes `live`, which holds exactly the records of `current` and is indexed by `index` (id ->
  // position of its first record), hold these records instead. Only the records of chunks the
  // two lists do not share are written, and only the index entries from the first of them on.
  // The stretches written are added to `splices` when given.
  void restoreOver(std::deque<Item>& live, IdIndex& index, const SharedRecordList& current,
                   std::vector<RecordSplice>* splices = nullptr) const;
  // True when both hold equal records in the same order.
  friend bool operator==(const SharedRecordList& a, const SharedRecordList& b) { return a.equals(b); }

 private:
  friend class SharedIdSet;

  bool equals(const SharedRecordList& other) const;
  // Replaces the `oldCount` records of `live` from `at` by the records of chunks first … last-1
  // (`newCount` of them).
  void writeRegion(std::deque<Item>& live, std::size_t at, std::size_t oldCount, std::size_t first,
                   std::size_t last, std::size_t newCount) const;
  // The chunks of this list that `other` does not hold.
  std::vector<const Chunk*> chunksNotIn(const SharedRecordList& other) const;

  std::vector<std::shared_ptr<const Chunk>> chunks_;
  std::size_t size_ = 0;
};

// The used ids of a snapshot in the order the model's set lists them, so that snapshots share
// every chunk of ids that stays the same; sets listing the same ids in another order still
// compare equal.
class SharedIdSet {
 public:
  // The ids of `live`, reusing every chunk of `base` that holds the same ids; all of `base` when
  // it was captured from the set as it still is.
  static SharedIdSet capture(const UsedIds& live, const SharedIdSet* base);

  std::size_t size() const { return ids_.size(); }
  std::size_t chunkCount() const { return ids_.chunkCount(); }
  // How many chunk objects both sets share.
  std::size_t sharedChunksWith(const SharedIdSet& other) const { return ids_.sharedChunksWith(other.ids_); }
  // The ids as a set of the model, listing them as the captured set did.
  UsedIds toSet() const;
  // Makes `live`, which holds exactly the ids of `current`, hold these ids.
  void restoreOver(UsedIds& live, const SharedIdSet& current) const;
  friend bool operator==(const SharedIdSet& a, const SharedIdSet& b) { return a.sameIds(b); }

 private:
  bool sameIds(const SharedIdSet& other) const;

  SharedRecordList<std::string> ids_;
  std::size_t bucketCount_ = 0;  // bucket count of the captured set
  std::uint64_t revision_ = 0;   // of the captured set (UsedIds::revision), 0 when none
};

// The document content of a model at one moment: an undo or redo step. Everything but the
// document fields (visitDocumentFields) is shared with the snapshot it was captured against, so
// keeping many steps of a large document costs little more than the parts that changed. The
// view (zoom, view box), the id indexes and the last rule decisions are not part of it.
struct HistorySnapshot {
  std::string document = defaultDocument();  // the document fields, encoded
  std::shared_ptr<const std::string> xml;    // the text the model was read from
  // The encoded root content (DiagramModel::rootContent), or none when there is none.
  std::shared_ptr<const std::string> rootContent;
  SharedRecordList<ElementRecord> elements;
  SharedRecordList<FlowRecord> flows;
  SharedIdSet usedIds;

  // A fresh model holding this content, with rebuilt indexes and no decisions.
  std::unique_ptr<DiagramModel> restore() const;
  // Makes `model`, which holds exactly the content of `current`, hold this content instead,
  // writing only what the two snapshots do not share, and forgets its decisions. The model then
  // equals what restore() makes. The element and flow stretches written go into `changed` when
  // given.
  void restoreOver(DiagramModel& model, const HistorySnapshot& current,
                   RestoredRecords* changed = nullptr) const;
  // True exactly when both hold the same document content.
  friend bool operator==(const HistorySnapshot& a, const HistorySnapshot& b);

  // The encoded document fields of a new model.
  static const std::string& defaultDocument();
};

// The snapshot of the model's content, sharing with `base` whatever is unchanged since it.
HistorySnapshot captureSnapshot(const DiagramModel& model, const HistorySnapshot* base = nullptr);

}  // namespace varno
