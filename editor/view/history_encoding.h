#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "editor/model/diagram_model.h"

namespace varno {

// A growing byte buffer written through a cursor.
class ByteBuffer {
 public:
  std::size_t size() const { return size_; }
  const char* data() const { return storage_.data(); }
  std::string_view view() const { return {storage_.data(), size_}; }
  void clear() { size_ = 0; }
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

// The compact byte form of records kept by undo snapshots, appended to `out`. Every field is
// written, so decoding gives back an equal record; equal records (operator==) are written as
// equal bytes, so comparing bytes compares content. Negative zero is written as zero and every
// NaN alike.
void encodeRecord(const ElementRecord& record, ByteBuffer& out);
void encodeRecord(const FlowRecord& record, ByteBuffer& out);

// Asks the processor to start loading a record that will be encoded soon: its own bytes
// (`inlinePart`) or the separately stored texts and lists it points to (`heapParts`).
void prefetchRecord(const ElementRecord& record, bool inlinePart, bool heapParts);
void prefetchRecord(const FlowRecord& record, bool inlinePart, bool heapParts);

// Reads one record written by encodeRecord at `pos` and moves `pos` past it.
void decodeRecord(std::string_view bytes, std::size_t& pos, ElementRecord& record);
void decodeRecord(std::string_view bytes, std::size_t& pos, FlowRecord& record);

}  // namespace varno
