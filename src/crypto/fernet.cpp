#include "crypto/fernet.h"

#include <ctime>

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hmac.h>
#include <cryptopp/misc.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include "crypto/random.h"

namespace corvelle::crypto {
namespace {

constexpr std::uint8_t kVersion = 0x80;
constexpr std::size_t kStampSize = 8;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kTagSize = 32;
constexpr std::size_t kHeaderSize = 1 + kStampSize + kIvSize;
constexpr std::size_t kBlockSize = 16;
constexpr std::uint64_t kMaxClockSkew = 60;

const std::uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// The value of a Base64 digit in either alphabet, or -1.
int digit_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-' || c == '+') return 62;
  if (c == '_' || c == '/') return 63;
  return -1;
}

std::string tag_of(const CryptoPP::SecByteBlock& signing_key, std::string_view signed_part) {
  CryptoPP::HMAC<CryptoPP::SHA256> mac(signing_key, signing_key.size());
  mac.Update(bytes_of(signed_part), signed_part.size());
  std::string tag(kTagSize, '\0');
  mac.Final(reinterpret_cast<CryptoPP::byte*>(tag.data()));
  return tag;
}

}  // namespace

namespace {

// Mirrors binascii.a2b_base64 (non-strict): gathers the data digits of `text` into `digits` as canonical
// URL-safe Base64, stopping where a group's padding completes it; false for a text that does not end on a
// whole group. `digits` comes in empty and is grown at most once, to the text's length.
template <class Digits>
bool gather_digits(std::string_view text, Digits& digits) {
  digits.reserve(text.size());
  int group_pos = 0;  // digits seen in the current group of four
  int pads = 0;       // "=" seen since the last digit
  bool completed = false;
  for (unsigned char c : text) {
    if (c == '=') {
      if (group_pos >= 2 && group_pos + ++pads >= 4) {
        completed = true;
        break;
      }
      continue;
    }
    int v = digit_value(c);
    if (v < 0) continue;
    pads = 0;
    digits.push_back(v == 62 ? '-' : v == 63 ? '_' : static_cast<char>(c));
    group_pos = (group_pos + 1) % 4;
  }
  return completed || group_pos == 0;
}

// Decodes canonical digits into `out`, which is sized once for the longest possible answer and then cut to
// the decoded length: no growing leaves part of the bytes behind in a freed buffer.
template <class Bytes>
void decode_digits(std::string_view digits, Bytes& out) {
  out.resize(digits.size() / 4 * 3 + 3);
  auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(out.data()), out.size());
  CryptoPP::StringSource source(bytes_of(digits), digits.size(), true, new CryptoPP::Base64URLDecoder(sink));
  out.resize(static_cast<std::size_t>(sink->TotalPutLength()));
}

}  // namespace

std::optional<std::string> decode_base64_lenient(std::string_view text) {
  std::string digits;
  if (!gather_digits(text, digits)) return std::nullopt;
  std::string out;
  decode_digits(digits, out);
  return out;
}

std::string encode_base64url(std::string_view bytes) {
  std::string out;
  // Room for the whole text first: a key's text grows in no buffer that is freed along the way.
  out.reserve((bytes.size() + 2) / 3 * 4);
  CryptoPP::StringSource source(bytes_of(bytes), bytes.size(), true,
                                new CryptoPP::Base64URLEncoder(new CryptoPP::StringSink(out)));
  // Crypto++ leaves the URL-safe form unpadded; the Fernet format keeps the padding.
  out.append((4 - out.size() % 4) % 4, '=');
  return out;
}

std::string Fernet::generate_key() {
  CryptoPP::SecByteBlock key(32);
  random_bytes({key.data(), key.size()});
  return encode_base64url({reinterpret_cast<const char*>(key.data()), key.size()});
}

Fernet::Fernet(std::string_view key) {
  // The key's digits and its 32 bytes live in wiped storage only; the halves are kept apart from here on.
  SecretString digits;
  CryptoPP::SecByteBlock raw;
  if (!gather_digits(key, digits)) throw InvalidKey();
  decode_digits(digits, raw);
  if (raw.size() != 32) throw InvalidKey();
  signing_key_.Assign(raw.data(), 16);
  encryption_key_.Assign(raw.data() + 16, 16);
  // Decoding leaves the key's bytes in the stack frames it used (measured: two whole copies beneath this one).
  wipe_stack();
}

std::string Fernet::encrypt(std::string_view plaintext) const {
  Iv iv;
  random_bytes(iv);
  return encrypt_at(plaintext, static_cast<std::uint64_t>(std::time(nullptr)), iv);
}

std::string Fernet::encrypt_at(std::string_view plaintext, std::uint64_t unix_time, const Iv& iv) const {
  std::string data;
  data.push_back(static_cast<char>(kVersion));
  for (int shift = 56; shift >= 0; shift -= 8) data.push_back(static_cast<char>((unix_time >> shift) & 0xff));
  data.append(reinterpret_cast<const char*>(iv.data()), iv.size());

  CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher(encryption_key_, encryption_key_.size(), iv.data());
  CryptoPP::StringSource source(bytes_of(plaintext), plaintext.size(), true,
                                new CryptoPP::StreamTransformationFilter(
                                    cipher, new CryptoPP::StringSink(data),
                                    CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
  data += tag_of(signing_key_, data);
  return encode_base64url(data);
}

SecretText Fernet::decrypt(std::string_view token) const { return decrypt_checked(token, std::nullopt); }

SecretText Fernet::decrypt(std::string_view token, std::uint64_t ttl_seconds, std::uint64_t now) const {
  return decrypt_checked(token, Age{ttl_seconds, now});
}

SecretText Fernet::decrypt_checked(std::string_view token, std::optional<Age> age) const {
  auto decoded = decode_base64_lenient(token);
  if (!decoded || decoded->size() < kHeaderSize + kTagSize ||
      static_cast<std::uint8_t>((*decoded)[0]) != kVersion)
    throw InvalidToken();
  std::string_view data = *decoded;

  if (age) {
    std::uint64_t stamp = 0;
    for (std::size_t i = 1; i <= kStampSize; ++i) stamp = (stamp << 8) | static_cast<std::uint8_t>(data[i]);
    // Written so that no sum can wrap around.
    if (age->now > stamp && age->now - stamp > age->ttl_seconds) throw InvalidToken();
    if (stamp > age->now && stamp - age->now > kMaxClockSkew) throw InvalidToken();
  }

  auto signed_part = data.substr(0, data.size() - kTagSize);
  auto expected = tag_of(signing_key_, signed_part);
  if (!CryptoPP::VerifyBufsEqual(bytes_of(expected), bytes_of(data.substr(signed_part.size())), kTagSize))
    throw InvalidToken();

  auto ciphertext = signed_part.substr(kHeaderSize);
  if (ciphertext.empty() || ciphertext.size() % kBlockSize != 0) throw InvalidToken();
  // The plaintext goes straight into its final, wiped buffer: it is never longer than the ciphertext,
  // so the buffer is sized once and never moved.
  SecretText plaintext;
  SecretString& out = plaintext.buffer();
  out.resize(ciphertext.size());
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher(encryption_key_, encryption_key_.size(),
                                                          bytes_of(data.substr(1 + kStampSize, kIvSize)));
    auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(out.data()), out.size());
    CryptoPP::StringSource source(bytes_of(ciphertext), ciphertext.size(), false,
                                  new CryptoPP::StreamTransformationFilter(
                                      cipher, sink, CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING));
    source.PumpAll();
    out.resize(static_cast<std::size_t>(sink->TotalPutLength()));
  } catch (const CryptoPP::Exception&) {
    throw InvalidToken();
  }
  return plaintext;
}

}  // namespace corvelle::crypto
