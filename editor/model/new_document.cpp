/*
 * Supplies what a blank diagram needs: its XML text, with fresh random ids, and a file name
 * suggestion made from a display name. The ids are built on random UUIDs drawn from a generator
 * kept per thread, so concurrent calls need no lock. The file name is worked out separately, from
 * the given text alone.
 */
#include "editor/model/new_document.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "base/utf8.h"
#include "editor/model/diagram_model.h"

namespace varno {

namespace {

std::mt19937_64& uuidEngine() {
  thread_local std::mt19937_64 engine = [] {
    std::random_device device;
    // Seeding happens once in each thread, on its first call; later ids just continue the
    // sequence.
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return engine;
}

// A fresh id: the prefix, "_" and a random UUID with its "-" turned into "_".
std::string freshId(std::string_view prefix) {
  std::string uuid = randomUuidV4();
  std::replace(uuid.begin(), uuid.end(), '-', '_');
  // The prefix also makes the id a valid XML name, which may not begin with a digit as a UUID can.
  return std::string(prefix) + "_" + uuid;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // Must come before the subtraction below, which would wrap around for a text shorter than the
  // suffix.
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

// The text without the white space a JavaScript trim removes at either end.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    // Decodes whole characters, because white space such as the no-break space takes more than one
    // byte.
    const Utf8Char c = decode_utf8_at(s, 0);
    if (!is_trimmable_white_space(c.code_point)) break;
    s.remove_prefix(c.length);
  }
  while (!s.empty()) {
    const Utf8Char c = decode_last_utf8(s);
    if (!is_trimmable_white_space(c.code_point)) break;
    s.remove_suffix(c.length);
  }
  return s;
}

}  // namespace

std::string randomUuidV4() {
  std::array<std::uint8_t, 16> bytes{};
  auto& engine = uuidEngine();
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    std::uint64_t word = engine();
    for (std::size_t k = 0; k < 8; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  // Keeps the low four bits and sets the high ones: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string newDocumentXml() {
  const std::string definitionsId = freshId("Definitions");
  const std::string processId = freshId("Process");
  const std::string diagramId = freshId("BPMNDiagram");
  const std::string planeId = freshId("BPMNPlane");
  std::string xml;
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<bpmn:definitions xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n";
  xml += "  xmlns:bpmn=\"http://www.omg.org/spec/BPMN/20100524/MODEL\"\n";
  xml += "  xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\"\n";
  xml += "  xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\"\n";
  xml += "  xmlns:di=\"http://www.omg.org/spec/DD/20100524/DI\"\n";
  xml += "  id=\"" + definitionsId + "\"\n";
  xml += "  targetNamespace=\"" + std::string(kDefaultTargetNamespace) + "\">\n";
  xml += "  <bpmn:process id=\"" + processId + "\" isExecutable=\"false\" />\n";
  xml += "  <bpmndi:BPMNDiagram id=\"" + diagramId + "\">\n";
  // bpmnElement must repeat the process id above, which ties the plane to that process.
  xml += "    <bpmndi:BPMNPlane id=\"" + planeId + "\" bpmnElement=\"" + processId + "\" />\n";
  xml += "  </bpmndi:BPMNDiagram>\n";
  xml += "</bpmn:definitions>";
  return xml;
}

std::string suggestedFileStem(std::string_view displayName) {
  std::string_view name = displayName;
  if (const std::size_t slash = name.find_last_of("\\/"); slash != std::string_view::npos)
    name = name.substr(slash + 1);
  if (name.empty()) name = kUntitledDisplayName;
  // Only one ending is removed: a.bpmn.xml becomes a.bpmn.
  if (endsWithIgnoringCase(name, ".bpmn")) {
    name.remove_suffix(5);
  } else if (endsWithIgnoringCase(name, ".xml")) {
    name.remove_suffix(4);
  }
  std::string stem(name);
  for (char& c : stem) {
    // Where char is signed, bytes of non-ASCII characters are negative and would pass the test
    // below as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '-';
  }
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  std::string result(first_utf16_units(trimSpace(stem), 100));
  // A name such as "..." or ".bpmn" has nothing left by now and gets the fallback.
  return result.empty() ? std::string("varno-bpmn") : result;
}

}  // namespace varno
