#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno {

// A semantic version: MAJOR.MINOR.PATCH, an optional pre-release ("-beta.1") and optional build
// metadata ("+build.5").
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;  // the dot-separated pre-release identifiers
  std::vector<std::string> build;       // the dot-separated build identifiers

  // Release precedence: the numbers first; a pre-release comes before its release; pre-release
  // identifiers compare one by one (numeric ones as numbers and before alphanumeric ones, others
  // in ASCII order; a shorter list first when all shared ones are equal). Build metadata does not
  // count, so two versions differing only in it are equivalent.
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
  friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }
};

// The version `text` names, strictly as semantic versions are written (no "v" prefix, no
// surrounding spaces, no leading zeros in numbers); none otherwise.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// The version as text, in the form it was parsed from.
std::string to_string(const SemanticVersion& version);

}  // namespace varno
