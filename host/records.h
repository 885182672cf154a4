#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varno {

// A document read from disk, as handed to the editor.
struct DocumentPayload {
  std::string xml;          // the whole file as read
  std::string path;         // canonical absolute path, without a verbatim prefix, as valid UTF-8
  std::string displayName;  // file-name part of `path`, or "varno-bpmn.bpmn"
  bool readOnly = false;    // the file cannot be written back
  std::string grantId;      // the grant made for this file
  friend bool operator==(const DocumentPayload&, const DocumentPayload&) = default;
};

// The file a save command wrote and the grant that writes it again.
struct SavedDocument {
  std::string path;
  std::string displayName;
  std::string grantId;
  friend bool operator==(const SavedDocument&, const SavedDocument&) = default;
};

// The file an export command wrote.
struct ExportedFile {
  std::string path;
  std::string displayName;
  friend bool operator==(const ExportedFile&, const ExportedFile&) = default;
};

// Documents and errors handed over before the editor was ready, oldest first.
struct ForwardedBatch {
  std::vector<DocumentPayload> documents;
  std::vector<std::string> errors;
  friend bool operator==(const ForwardedBatch&, const ForwardedBatch&) = default;
};

// The name shown for a document whose path has no file-name part.
inline constexpr const char* kFallbackDisplayName = "varno-bpmn.bpmn";

// JSON objects of the records, keys in their fixed order.
std::string to_json(const DocumentPayload& payload);
std::string to_json(const SavedDocument& saved);
std::string to_json(const ExportedFile& exported);
std::string to_json(const ForwardedBatch& batch);

// The JSON of an optional record: the object, or null.
template <class T>
std::string to_json(const std::optional<T>& record) {
  return record ? to_json(*record) : std::string("null");
}

}  // namespace varno
