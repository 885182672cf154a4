#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Minisign signatures of update packages, checked with libsodium (plain C++: no Qt here).
//
// A minisign public key file has two lines: "untrusted comment: …" and the base64 of "Ed", the
// 8-byte key id and the 32-byte Ed25519 key. A signature file has four: "untrusted comment: …",
// the base64 of the algorithm ("Ed": the file itself is signed; "ED": its BLAKE2b-512 hash is),
// the key id and the 64-byte signature, then "trusted comment: <text>" and the base64 of the
// 64-byte global signature over the signature bytes followed by <text>.

namespace varno {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// The key of a minisign public key file's text; none when it is not one.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view keyFileText);
// The key of the build setting: the base64 of the key file's text. Empty or malformed: none.
std::optional<MinisignPublicKey> parse_minisign_public_key_setting(std::string_view base64);
// The signature file's parts; none when the text is not a minisign signature file.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view signatureFileText);

enum class SignatureCheck {
  Valid,
  BadKey,             // the public key is missing or malformed
  BadSignatureFile,   // the signature file is malformed
  KeyMismatch,        // signed with another key (the key ids differ)
  BadSignature,       // the file does not match its signature
  BadTrustedComment,  // the trusted comment does not match the global signature
};

// A readable word for logs.
const char* describe(SignatureCheck check);

// Checks one file against its signature, fed in pieces as it is read.
class MinisignVerifier {
 public:
  MinisignVerifier(std::optional<MinisignPublicKey> key, std::string_view signatureFileText);
  ~MinisignVerifier();
  MinisignVerifier(const MinisignVerifier&) = delete;
  MinisignVerifier& operator=(const MinisignVerifier&) = delete;

  // The next piece of the file.
  void update(const void* data, std::size_t length);
  // The verdict once the whole file was fed. Call once.
  SignatureCheck finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The verdict for a whole file held in memory.
SignatureCheck verify_minisign(std::string_view data, std::string_view signatureFileText,
                               const std::optional<MinisignPublicKey>& key);

}  // namespace varno
