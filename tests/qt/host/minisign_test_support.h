/*
 * Generates a random Ed25519 key pair and renders it, and signatures made with it, in minisign's
 * text formats. The setting form wraps the whole key file in a second layer of base64. Signing
 * uses the same key id and secret key, so the result matches the pair's own public key file. Start
 * from generate(): a default-made pair holds only zeros.
 */
#pragma once

// Minisign keys and signatures made at test time with libsodium.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varno::test {

inline std::string base64(const void* data, std::size_t length) {
  // libsodium's encoded length counts the terminating zero, which the encoder also writes.
  std::string text(sodium_base64_encoded_len(length, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), static_cast<const unsigned char*>(data), length,
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

struct MinisignKeyPair {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secretKey{};

  static MinisignKeyPair generate() {
    // A repeated call returns 1, not an error, so each generate() may call it again.
    if (sodium_init() < 0) abort();
    MinisignKeyPair pair;
    randombytes_buf(pair.keyId.data(), pair.keyId.size());
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
  }

  // The two lines of the public key file.
  std::string publicKeyFile() const {
    // 2 letters, 8 id bytes and 32 key bytes make 42 bytes, or 56 base64 characters.
    std::vector<std::uint8_t> bytes{'E', 'd'};
    bytes.insert(bytes.end(), keyId.begin(), keyId.end());
    bytes.insert(bytes.end(), publicKey.begin(), publicKey.end());
    return "untrusted comment: minisign public key test\n" + base64(bytes.data(), bytes.size()) + "\n";
  }
  // The build setting: base64 of the key file's text.
  std::string publicKeySetting() const {
    const std::string file = publicKeyFile();
    return base64(file.data(), file.size());
  }

  // The four lines of the signature file of `data`; "ED" hashes it first.
  std::string sign(std::string_view data, bool prehashed = true,
                   const std::string& trustedComment = "timestamp:1765879200\tfile:package") const {
    std::array<std::uint8_t, 64> signature{};
    if (prehashed) {
      // The signature then covers this 64-byte BLAKE2b digest, not the data itself.
      std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
      crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      crypto_sign_detached(signature.data(), nullptr, digest.data(), digest.size(), secretKey.data());
    } else {
      crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size(), secretKey.data());
    }
    // The second letter tells the verifier which form was signed. The line holds 2 + 8 + 64 = 74
    // bytes.
    std::vector<std::uint8_t> line{'E', prehashed ? std::uint8_t('D') : std::uint8_t('d')};
    line.insert(line.end(), keyId.begin(), keyId.end());
    line.insert(line.end(), signature.begin(), signature.end());

    // The global signature covers the 64 signature bytes and then the comment's text, without its
    // "trusted comment: " prefix or line end. This ties the comment to this one signature. It is
    // made over the bytes directly in both forms.
    std::vector<std::uint8_t> global(signature.begin(), signature.end());
    global.insert(global.end(), trustedComment.begin(), trustedComment.end());
    std::array<std::uint8_t, 64> globalSignature{};
    crypto_sign_detached(globalSignature.data(), nullptr, global.data(), global.size(), secretKey.data());

    return "untrusted comment: signature from minisign secret key\n" + base64(line.data(), line.size()) +
           "\ntrusted comment: " + trustedComment + "\n" + base64(globalSignature.data(), globalSignature.size()) +
           "\n";
  }
};

}  // namespace varno::test
