#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "editor/model/diagram_model.h"

namespace varno {

// ---- the fields undo keeps, one list per record type
//
// visitFields(record, visit) calls visit(field, field, ...) once, with every field of the record
// in the order the history encoding writes them, and answers what visit answers; the record may
// be const or not. The size bound, the encoder, the decoder and the comparison of a record with
// its encoding all walk these lists, so a new field is added here and nowhere else. A field that
// is a record has a list of its own; the children of a kept XML fragment are walked without
// recursion by every walk, however deep the file nested them. Element and flow records list
// their id first: snapshots find a run of records by the id its bytes start with.

template <typename Record, typename T>
concept RecordOf = std::same_as<std::remove_const_t<Record>, T>;

template <RecordOf<Point> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.x, r.y);
}

template <RecordOf<Bounds> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.x, r.y, r.width, r.height);
}

template <RecordOf<DiLabel> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.attrs, r.leadingContent, r.content, r.boundsAttrs);
}

template <RecordOf<DiShape> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.id, r.bpmnElement, r.attrs, r.isMarkerVisible, r.x, r.y, r.width, r.height, r.leadingContent, r.content, r.boundsAttrs, r.label);
}

template <RecordOf<DiEdge> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.id, r.attrs, r.leadingContent, r.content, r.waypointAttrs, r.label);
}

template <RecordOf<ElementColors> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.fill, r.stroke, r.text);
}

template <RecordOf<XmlFragment> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.name, r.attrs, r.text, r.tail, r.children);
}

template <RecordOf<EventDefinitionRecord> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.type, r.attrs, r.content);
}

template <RecordOf<NamespaceDeclaration> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.prefix, r.uri);
}

template <RecordOf<DiagramPlane> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.diagramId, r.diagramAttrs, r.id, r.bpmnElement, r.attrs, r.diagramContent, r.content);
}

template <RecordOf<ModelMeta> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.createdBy, r.version, r.source);
}

template <RecordOf<ElementRecord> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.id, r.type, r.category, r.name, r.attrs, r.incoming, r.outgoing, r.laneRefs,
               r.eventDefinitions, r.subprocessChildren, r.colors, r.bounds, r.di, r.labelWidth, r.processRef,
               r.defaultFlowId, r.linkUrl, r.parentLaneId, r.childLaneRefs, r.parentPoolId, r.laneId,
               r.parentSubprocessId, r.isDeclaration, r.extraContent, r.labelOffset, r.containerId,
               r.laneSetId, r.definedInContent, r.planeId, r.laneSetRef, r.laneSubprocessId, r.nestedLaneRefs,
               r.madeForPool);
}

template <RecordOf<FlowRecord> R, typename Visit>
decltype(auto) visitFields(R& r, Visit&& visit) {
  return visit(r.id, r.type, r.name, r.attrs, r.sourceRef, r.targetRef, r.waypoints, r.labelBounds,
               r.parentActivityRef, r.ownerEndRef, r.containerId, r.extraContent, r.planeId, r.di, r.colors,
               r.endsAsRead);
}

// The document content of a model that a snapshot keeps in its own bytes. The rest of the
// content is kept in shared parts of the snapshot: `xml`, `rootContent`, the `elements` and
// `flows` records and `usedIds`. The id indexes are rebuilt on restore and the last rule
// decisions are not document content.
template <RecordOf<DiagramModel> M, typename Visit>
decltype(auto) visitDocumentFields(M& m, Visit&& visit) {
  return visit(m.id, m.definitionsId, m.targetNamespace, m.rootAttrs, m.namespaces, m.selectedId,
               m.selectedIds, m.drilldownParent, m.viewedPlane, m.meta, m.planes);
}

// ---- the byte form

// A growing byte buffer written through a cursor.
class ByteBuffer {
 public:
  std::size_t size() const { return size_; }
  const char* data() const { return storage_.data(); }
  std::string_view view() const { return {storage_.data(), size_}; }
  void clear() { size_ = 0; }
  // Appends bytes as they are.
  void append(std::string_view bytes) {
    bytes.copy(room(bytes.size()), bytes.size());
    advance(bytes.size());
  }
  // Where to write `n` more bytes; advance() commits what was written.
  char* room(std::size_t n) {
    if (storage_.size() - size_ < n) storage_.resize(std::max(storage_.size() * 2, size_ + n + 4096));
    return storage_.data() + size_;
  }
  void advance(std::size_t n) { size_ += n; }

 private:
  std::string storage_;
  std::size_t size_ = 0;
};

// The compact byte form of what undo snapshots keep, appended to `out`: a record, a used id, a
// list of kept fragments, or the document fields of a model (visitDocumentFields). Every field
// of the lists is kept (an empty one as a bit), so decoding gives back an equal value; equal
// values (operator==) are written as equal bytes, so comparing bytes compares content. Negative
// zero is written as zero and every NaN alike.
void encodeRecord(const ElementRecord& record, ByteBuffer& out);
void encodeRecord(const FlowRecord& record, ByteBuffer& out);
void encodeRecord(const std::string& id, ByteBuffer& out);
void encodeRecord(const XmlFragments& fragments, ByteBuffer& out);
void encodeDocumentFields(const DiagramModel& model, ByteBuffer& out);

// True when the value's byte form is what `bytes` holds at `pos`; then `pos` moves past it.
// Compares field by field, without writing the byte form.
bool matchesEncoding(const ElementRecord& record, std::string_view bytes, std::size_t& pos);
bool matchesEncoding(const FlowRecord& record, std::string_view bytes, std::size_t& pos);
bool matchesEncoding(const std::string& id, std::string_view bytes, std::size_t& pos);
bool matchesEncoding(const XmlFragments& fragments, std::string_view bytes, std::size_t& pos);

// Matches the records (or used ids) from `next` on with the ones `bytes` holds from `pos` on,
// one after another while they are equal, and moves `next` and `pos` past the equal ones.
// Answers how many were equal. Defined for iterators of DiagramModel::elements, ::flows and
// ::usedIds.
template <typename Iterator>
std::size_t matchEncodings(Iterator& next, Iterator end, std::string_view bytes, std::size_t& pos);

// Reads one value written by encodeRecord at `pos` into `record`, overwriting every field, and
// moves `pos` past it.
void decodeRecord(std::string_view bytes, std::size_t& pos, ElementRecord& record);
void decodeRecord(std::string_view bytes, std::size_t& pos, FlowRecord& record);
void decodeRecord(std::string_view bytes, std::size_t& pos, std::string& id);
void decodeRecord(std::string_view bytes, std::size_t& pos, XmlFragments& fragments);
void decodeDocumentFields(std::string_view bytes, std::size_t& pos, DiagramModel& model);

// The id of the record (an ElementRecord or a FlowRecord) whose bytes start at `pos`: every
// record's first field is its id.
template <typename Record>
std::string_view encodedId(std::string_view bytes, std::size_t pos);
// The text (a used id) whose bytes start at `pos`.
std::string_view encodedText(std::string_view bytes, std::size_t pos);

}  // namespace varno
