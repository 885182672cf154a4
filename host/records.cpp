/*
 * Builds the JSON text of the host's records by appending to one string, with no spaces and with
 * keys in the order written. Strings go through `append_json_string`, while braces, commas and
 * booleans are written by hand, so a new field needs its key and its value appended in step.
 */
#include "host/records.h"

#include "host/json_text.h"

namespace varno {
namespace {

// Writes the separating comma before the key, so the first key of an object must pass `first` as
// true or the object would begin with a comma.
void append_key(std::string& out, const char* key, bool first = false) {
  if (!first) out.push_back(',');
  append_json_string(out, key);
  out.push_back(':');
}

// Shared by the single-document and the batch form, so a document looks the same in both.
void append_payload(std::string& out, const DocumentPayload& payload) {
  out.push_back('{');
  append_key(out, "xml", true);
  append_json_string(out, payload.xml);
  append_key(out, "path");
  append_json_string(out, payload.path);
  append_key(out, "displayName");
  append_json_string(out, payload.displayName);
  append_key(out, "readOnly");
  out += payload.readOnly ? "true" : "false";
  append_key(out, "grantId");
  append_json_string(out, payload.grantId);
  out.push_back('}');
}

}  // namespace

std::string to_json(const DocumentPayload& payload) {
  std::string out;
  append_payload(out, payload);
  return out;
}

std::string to_json(const SavedDocument& saved) {
  std::string out = "{";
  append_key(out, "path", true);
  append_json_string(out, saved.path);
  append_key(out, "displayName");
  append_json_string(out, saved.displayName);
  append_key(out, "grantId");
  append_json_string(out, saved.grantId);
  out.push_back('}');
  return out;
}

std::string to_json(const ExportedFile& exported) {
  std::string out = "{";
  append_key(out, "path", true);
  append_json_string(out, exported.path);
  append_key(out, "displayName");
  append_json_string(out, exported.displayName);
  out.push_back('}');
  return out;
}

// Both arrays are present even when empty: an empty batch gives {"documents":[],"errors":[]}.
std::string to_json(const ForwardedBatch& batch) {
  std::string out = "{";
  append_key(out, "documents", true);
  out.push_back('[');
  for (std::size_t i = 0; i < batch.documents.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_payload(out, batch.documents[i]);
  }
  out.push_back(']');
  append_key(out, "errors");
  out.push_back('[');
  for (std::size_t i = 0; i < batch.errors.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_json_string(out, batch.errors[i]);
  }
  // Closes the errors array and then the outer object.
  out += "]}";
  return out;
}

}  // namespace varno
