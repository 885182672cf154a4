#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno {

// The records of a snapshot in model order, in their compact byte form (history_encoding.h).
// The bytes are cut into chunks whose ends depend only on record ids, so a snapshot taken after
// a small change shares every chunk away from the change with the snapshot it was taken
// against, and unchanged chunks are recognised by comparing bytes.
template <typename Record>
class SharedRecordList {
 public:
  struct Chunk {
    std::string bytes;  // the records, one after another
    std::string firstId;
    std::size_t count = 0;
    bool endsAtBoundary = false;  // the last record's id ends a chunk
  };

  // The live records, sharing every chunk of `base` that holds the same records.
  static SharedRecordList capture(const std::deque<Record>& live, const SharedRecordList* base);

  std::size_t size() const { return size_; }
  std::size_t chunkCount() const { return chunks_.size(); }
  // How many chunk objects both lists share.
  std::size_t sharedChunksWith(const SharedRecordList& other) const;
  // Bytes held by the chunks.
  std::size_t byteSize() const;
  // Appends a copy of every record, in order.
  void appendTo(std::deque<Record>& out) const;
  // True when both hold equal records in the same order.
  friend bool operator==(const SharedRecordList& a, const SharedRecordList& b) { return a.equals(b); }

 private:
  bool equals(const SharedRecordList& other) const;

  std::vector<std::shared_ptr<const Chunk>> chunks_;
  std::size_t size_ = 0;
};

// The set of used ids of a snapshot, split into groups by the hash buckets the ids occupy in
// the model's set, so that snapshots share every group whose members stay the same. Each group
// keeps the order in which the model's set lists its ids, so an unchanged group is recognised
// by one walk; sets listed in another order still compare by content.
class SharedIdSet {
 public:
  static constexpr std::size_t kGroupCount = 256;

  struct Group {
    std::vector<std::string> ids;
  };

  // The ids of `live`, reusing every group of `base` whose members are unchanged.
  static SharedIdSet capture(const IdSet& live, const SharedIdSet* base);

  std::size_t size() const { return size_; }
  // The ids as a set of the model, laid out as the captured set was.
  IdSet toSet() const;
  // How many group objects both sets share.
  std::size_t sharedGroupsWith(const SharedIdSet& other) const;
  friend bool operator==(const SharedIdSet& a, const SharedIdSet& b);

 private:
  std::array<std::shared_ptr<const Group>, kGroupCount> groups_;
  std::size_t bucketCount_ = 0;  // bucket count of the captured set
  std::size_t size_ = 0;
};

// The document content of a model at one moment: an undo or redo step. Everything but the
// scalar members is shared with the snapshot it was captured against, so keeping many steps of
// a large document costs little more than the parts that changed. The view (zoom, view box),
// the id indexes and the last rule decisions are not part of it.
struct HistorySnapshot {
  std::string id = "VarnoBpmnDiagram";
  std::shared_ptr<const std::string> xml;  // the text the model was read from
  std::string definitionsId = "Definitions_Varno";
  std::string targetNamespace = std::string(kDefaultTargetNamespace);
  // What the definitions element holds beyond the writer's own (DiagramModel::rootAttrs, ...).
  AttributeMap rootAttrs;
  std::shared_ptr<const XmlFragments> rootContent;  // none when there is no such content
  std::vector<NamespaceDeclaration> namespaces;
  SharedRecordList<ElementRecord> elements;
  SharedRecordList<FlowRecord> flows;
  std::string selectedId;
  std::vector<std::string> selectedIds;
  std::string drilldownParent;
  ModelMeta meta;
  SharedIdSet usedIds;

  // A fresh model holding this content, with rebuilt indexes and no DI tables or decisions.
  std::unique_ptr<DiagramModel> restore() const;
  // True exactly when both hold the same document content.
  friend bool operator==(const HistorySnapshot& a, const HistorySnapshot& b);
};

// The snapshot of the model's content, sharing with `base` whatever is unchanged since it.
HistorySnapshot captureSnapshot(const DiagramModel& model, const HistorySnapshot* base = nullptr);

}  // namespace varno
