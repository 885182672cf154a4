/*
 * Parses, orders and prints semantic versions. Parsing cuts build metadata and then the
 * pre-release off the end, and what remains must be exactly three numbers; any bad piece rejects
 * the whole text. Comparison relies on the parser's ban on leading zeros in numeric pre-release
 * identifiers, so versions built by hand must keep to it too.
 */
#include "host/semver.h"

#include <algorithm>
#include <limits>

namespace varno {
namespace {

// False for empty text, which is how `parse_number` refuses an empty part.
bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A number without leading zeros that fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently. With 1844674407370955161
    // read so far, a next digit of 5 gives exactly the 64-bit maximum and passes; for 6 the bound
    // drops to 1844674407370955160 and the number is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2", and empty text gives one empty part. Callers
// rely on this to reject stray dots. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Dot-separated identifiers, each non-empty and of [0-9A-Za-z-]; numeric ones of a pre-release
// must not have leading zeros.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool preRelease) {
  std::vector<std::string> identifiers;
  for (std::string_view part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return std::nullopt;
    // Pre-release "01" is refused but "0" is fine; in build metadata "01" is allowed too.
    if (preRelease && is_digits(part) && part.size() > 1 && part.front() == '0') return std::nullopt;
    identifiers.emplace_back(part);
  }
  return identifiers;
}

// Numeric identifiers by value (they have no leading zeros, so the longer one is larger; equal
// lengths compare as text), below alphanumeric ones, which compare in ASCII order.
std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool aNumeric = is_digits(a);
  const bool bNumeric = is_digits(b);
  if (aNumeric && bNumeric) {
    // "9" sorts before "10" because it is shorter. Nothing is converted to an integer, so
    // identifiers beyond 64 bits compare correctly.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (aNumeric != bNumeric) return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above any of its pre-releases.
  if (a.preRelease.empty() || b.preRelease.empty()) {
    // True orders above false, so the side with no pre-release is greater; two releases come out
    // equal.
    return a.preRelease.empty() <=> b.preRelease.empty();
  }
  const std::size_t shared = std::min(a.preRelease.size(), b.preRelease.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto order = compare_identifiers(a.preRelease[i], b.preRelease[i]); order != 0) return order;
  }
  // With all shared identifiers equal the longer list wins: "1.0.0-alpha" is below
  // "1.0.0-alpha.1".
  return a.preRelease.size() <=> b.preRelease.size();
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // Build metadata must go first because it may contain "-": in "1.0.0+a-b" the dash would
  // otherwise start a pre-release. A second "+" fails the identifier check.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  // Splits at the first dash only; later ones belong to identifiers, so "1.0.0-x-y" has the single
  // identifier "x-y". A trailing dash leaves an empty identifier and is refused.
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto preRelease = parse_identifiers(text.substr(dash + 1), true);
    if (!preRelease) return std::nullopt;
    version.preRelease = std::move(*preRelease);
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = parse_number(core[0]);
  const auto minor = parse_number(core[1]);
  const auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  // The first identifier brings the section's sign and the others a dot, so an empty list adds
  // nothing: {"beta", "1"} becomes "-beta.1".
  for (std::size_t i = 0; i < version.preRelease.size(); ++i) text += (i == 0 ? "-" : ".") + version.preRelease[i];
  for (std::size_t i = 0; i < version.build.size(); ++i) text += (i == 0 ? "+" : ".") + version.build[i];
  return text;
}

}  // namespace varno
