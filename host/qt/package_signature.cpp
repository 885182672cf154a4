/*
 * Parses minisign public keys and signature files and checks data against them with libsodium. The
 * verifier's constructor parses the signature and so fixes the mode: update() then either feeds a
 * running hash or collects the bytes, and finish() checks the data's signature first and the one
 * over the trusted comment second. A missing key or malformed signature is kept as an empty
 * optional, makes update() do nothing and is reported by finish(). Call finish() once, after the
 * last update(), because it uses up the hash or the collected bytes.
 */
#include "host/qt/package_signature.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace varno {
namespace {

// The trailing space belongs to the prefix, so a line without it is rejected.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The lines of `text` without their line ends ("\n" or "\r\n"); a final line end adds no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a line feed, end is npos and substr takes the rest of the text.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Standard base64 (with padding) decoding to exactly `expected` bytes.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, std::size_t expected) {
  // Three bytes for every four characters, plus three spare for a partial group: 56 characters get
  // 45 bytes, enough for the 42 of a public key.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given a non-null end pointer, libsodium reports where it stopped instead of failing on
  // leftover characters, so the comparison with the end of the text is what rejects them.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != expected) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// substr shortens the count to the text's length, so a text shorter than the prefix compares
// unequal and does not throw.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view keyFileText) {
  // sodium_init returns 1 when it has already run, so only a negative value is a failure and
  // repeated calls are fine.
  if (sodium_init() < 0) return std::nullopt;
  const auto lines = lines_of(keyFileText);
  if (lines.size() != 2 || !starts_with(lines[0], kUntrustedPrefix)) return std::nullopt;
  // Two algorithm letters, an 8-byte key id and a 32-byte Ed25519 key; the copies below start at
  // offsets 2 and 10 accordingly.
  const auto bytes = decode_base64(lines[1], 2 + 8 + 32);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  MinisignPublicKey key;
  std::memcpy(key.keyId.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

// Takes the whole two-line key file wrapped in one more layer of base64, unwraps it and leaves the
// checks on its content to parse_minisign_public_key.
std::optional<MinisignPublicKey> parse_minisign_public_key_setting(std::string_view base64) {
  if (base64.empty() || sodium_init() < 0) return std::nullopt;
  std::vector<char> text(base64.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), base64.data(), base64.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size()) {
    return std::nullopt;
  }
  // Uses the decoded length, because the buffer is larger than its content.
  return parse_minisign_public_key(std::string_view(text.data(), length));
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view signatureFileText) {
  if (sodium_init() < 0) return std::nullopt;
  const auto lines = lines_of(signatureFileText);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature; a file with more or fewer is refused.
  if (lines.size() != 4 || !starts_with(lines[0], kUntrustedPrefix) || !starts_with(lines[2], kTrustedPrefix)) {
    return std::nullopt;
  }
  const auto signature = decode_base64(lines[1], 2 + 8 + 64);
  const auto global = decode_base64(lines[3], 64);
  if (!signature || !global || (*signature)[0] != 'E') return std::nullopt;
  MinisignSignature parsed;
  // "ED" means the signature covers a hash of the file, "Ed" the file itself; other second letters
  // are refused.
  if ((*signature)[1] == 'D') {
    parsed.prehashed = true;
  } else if ((*signature)[1] != 'd') {
    return std::nullopt;
  }
  std::memcpy(parsed.keyId.data(), signature->data() + 2, 8);
  std::memcpy(parsed.signature.data(), signature->data() + 10, 64);
  // Kept without its prefix, since finish() rebuilds the signed bytes from the comment text alone.
  parsed.trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::memcpy(parsed.globalSignature.data(), global->data(), 64);
  return parsed;
}

const char* describe(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::Valid: return "valid";
    case SignatureCheck::BadKey: return "no usable public key";
    case SignatureCheck::BadSignatureFile: return "malformed signature file";
    case SignatureCheck::KeyMismatch: return "signed with another key";
    case SignatureCheck::BadSignature: return "the file does not match its signature";
    case SignatureCheck::BadTrustedComment: return "the trusted comment does not match its signature";
  }
  // Reached only by a value outside the enumerators listed above.
  return "unknown";
}

// Holds what one check needs between calls. A check uses either hash or data, depending on the
// signature's prehashed flag.
struct MinisignVerifier::State {
  std::optional<MinisignPublicKey> key;
  std::optional<MinisignSignature> signature;
  crypto_generichash_state hash{};  // "ED": the running BLAKE2b-512 hash
  std::vector<std::uint8_t> data;   // "Ed": the whole file
};

MinisignVerifier::MinisignVerifier(std::optional<MinisignPublicKey> key, std::string_view signatureFileText)
    : state_(std::make_unique<State>()) {
  state_->key = std::move(key);
  state_->signature = parse_minisign_signature(signatureFileText);
  // The hash is set up only for the mode that uses it, with no key and the full 64-byte output;
  // finish() must ask for the same length.
  if (state_->key && state_->signature && state_->signature->prehashed) {
    crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
}

MinisignVerifier::~MinisignVerifier() = default;

void MinisignVerifier::update(const void* data, std::size_t length) {
  // A zero length returns before the pointer is used, so data may be null then.
  if (!state_->key || !state_->signature || length == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (state_->signature->prehashed) {
    crypto_generichash_update(&state_->hash, bytes, length);
  } else {
    // This mode signs the file itself, so memory use grows with the file's size.
    state_->data.insert(state_->data.end(), bytes, bytes + length);
  }
}

SignatureCheck MinisignVerifier::finish() {
  if (!state_->key) return SignatureCheck::BadKey;
  if (!state_->signature) return SignatureCheck::BadSignatureFile;
  const MinisignPublicKey& key = *state_->key;
  const MinisignSignature& signature = *state_->signature;
  // The key id is only a label. Comparing it first lets a file signed by someone else's key be
  // told apart from a changed file.
  if (signature.keyId != key.keyId) return SignatureCheck::KeyMismatch;

  int verified = -1;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state_->hash, digest.data(), digest.size());
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature.signature.data(), state_->data.data(), state_->data.size(),
                                           key.key.data());
    // Frees no capacity but empties the buffer, so the collected bytes serve a single finish().
    state_->data.clear();
  }
  if (verified != 0) return SignatureCheck::BadSignature;

  // The global signature covers the 64 signature bytes followed by the trusted comment, so a
  // 20-byte comment makes 84 signed bytes. This ties the comment to this one signature: it cannot
  // be swapped for the comment of another file.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return SignatureCheck::BadTrustedComment;
  }
  return SignatureCheck::Valid;
}

// Runs the same three steps in one call for data that is already in memory.
SignatureCheck verify_minisign(std::string_view data, std::string_view signatureFileText,
                               const std::optional<MinisignPublicKey>& key) {
  MinisignVerifier verifier(key, signatureFileText);
  verifier.update(data.data(), data.size());
  return verifier.finish();
}

}  // namespace varno
