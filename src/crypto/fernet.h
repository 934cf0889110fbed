#pragma once
// Fernet tokens: version byte 0x80, 64-bit big-endian time stamp, 16-byte IV, AES-128-CBC ciphertext
// with PKCS#7 padding and an HMAC-SHA256 tag over all of that, written in URL-safe Base64 with "=".
// The user store is one such token, and other copies of the wallet (written against Python's
// `cryptography` package) read and write the same files, so tokens and keys are decoded exactly as that
// package decodes them (see decode_base64_lenient).
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <cryptopp/secblock.h>

#include "crypto/secret_text.h"

namespace corvelle::crypto {

// A token that is not valid under the key: bad Base64, wrong version byte, too short, wrong tag, bad
// ciphertext length or padding, or (when an age limit is given) too old or from the future.
class InvalidToken : public std::runtime_error {
 public:
  InvalidToken() : std::runtime_error("the token is not a valid Fernet token for this key") {}
};

// Key text that does not decode to exactly 32 bytes.
class InvalidKey : public std::runtime_error {
 public:
  InvalidKey() : std::runtime_error("a Fernet key must be 32 bytes in URL-safe Base64") {}
};

// Decodes Base64 the way Python's base64.urlsafe_b64decode does (binascii's non-strict mode): both the
// URL-safe and the standard alphabet count, every other byte (line ends, spaces) is skipped, decoding
// stops at the padding that completes a group, and a final group of one character or a group without
// its padding is an error (returns nothing). Both the key file and the user store go through this, so
// a file the other copies of the wallet open is opened here too, and nothing else is.
std::optional<std::string> decode_base64_lenient(std::string_view text);

// URL-safe Base64 with "=" padding.
std::string encode_base64url(std::string_view bytes);

class Fernet {
 public:
  using Iv = std::array<std::uint8_t, 16>;

  // 32 bytes from the operating system's secure random source as 44 characters of URL-safe Base64.
  static std::string generate_key();

  // Throws InvalidKey unless `key` decodes to exactly 32 bytes.
  explicit Fernet(std::string_view key);

  // A token over `plaintext` stamped with the current time and a fresh random IV.
  std::string encrypt(std::string_view plaintext) const;
  // The same with a given time stamp (Unix seconds) and IV, for known-answer checks.
  std::string encrypt_at(std::string_view plaintext, std::uint64_t unix_time, const Iv& iv) const;

  // The plaintext of a valid token, whatever its age; throws InvalidToken otherwise.
  SecretText decrypt(std::string_view token) const;
  // The same, also refusing a token older than `ttl_seconds` at `now` or stamped more than 60 s
  // after `now`.
  SecretText decrypt(std::string_view token, std::uint64_t ttl_seconds, std::uint64_t now) const;

 private:
  struct Age {
    std::uint64_t ttl_seconds;
    std::uint64_t now;
  };
  SecretText decrypt_checked(std::string_view token, std::optional<Age> age) const;

  CryptoPP::SecByteBlock signing_key_;
  CryptoPP::SecByteBlock encryption_key_;
};

}  // namespace corvelle::crypto
