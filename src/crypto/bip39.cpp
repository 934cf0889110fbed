#include "crypto/bip39.h"

#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "crypto/random.h"

namespace corvelle::crypto {
namespace {

constexpr std::size_t kBitsPerWord = 11;

bool valid_word_count(std::size_t words) { return words >= 12 && words <= 24 && words % 3 == 0; }

// Bit `i` of the bytes, most significant bit first.
unsigned bit_at(std::span<const std::uint8_t> bytes, std::size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1u; }

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> out;
  CryptoPP::SHA256().CalculateDigest(out.data(), bytes.data(), bytes.size());
  return out;
}

// The list is sorted, so a binary search finds a word; the comparison is exact (byte for byte).
std::optional<unsigned> word_index(std::string_view word) {
  auto it = std::lower_bound(kBip39English.begin(), kBip39English.end(), word);
  if (it == kBip39English.end() || *it != word) return std::nullopt;
  return static_cast<unsigned>(it - kBip39English.begin());
}

}  // namespace

std::string mnemonic_from_entropy(std::span<const std::uint8_t> entropy) {
  const std::size_t entropy_bits = entropy.size() * 8;
  if (entropy_bits < 128 || entropy_bits > 256 || entropy_bits % 32 != 0)
    throw std::invalid_argument("phrase entropy must be 16, 20, 24, 28 or 32 bytes");
  // The checksum is the first entropy_bits/32 bits of the SHA-256 of the entropy, appended to it.
  const auto checksum = sha256(entropy);
  const std::size_t words = (entropy_bits + entropy_bits / 32) / kBitsPerWord;
  auto bit = [&](std::size_t i) { return i < entropy_bits ? bit_at(entropy, i) : bit_at(checksum, i - entropy_bits); };

  std::string phrase;
  phrase.reserve(words * 9);  // longest word 8 letters and a space: no reallocation leaves copies behind
  for (std::size_t w = 0; w < words; ++w) {
    unsigned index = 0;
    for (std::size_t b = 0; b < kBitsPerWord; ++b) index = index << 1 | bit(w * kBitsPerWord + b);
    if (w > 0) phrase.push_back(' ');
    phrase += kBip39English[index];
  }
  return phrase;
}

std::string generate_mnemonic(std::size_t words) {
  if (!valid_word_count(words)) throw std::invalid_argument("a phrase has 12, 15, 18, 21 or 24 words");
  Secret<32> entropy;
  auto used = entropy.span().first(words * 4 / 3);
  random_bytes(used);
  return mnemonic_from_entropy(used);
}

bool is_valid_mnemonic(std::string_view phrase) {
  std::vector<unsigned> indices;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(phrase.find(' ', start), phrase.size());
    auto index = word_index(phrase.substr(start, end - start));
    if (!index) return false;
    indices.push_back(*index);
    if (end == phrase.size()) break;
    start = end + 1;
  }
  if (!valid_word_count(indices.size())) return false;

  const std::size_t total_bits = indices.size() * kBitsPerWord;
  const std::size_t entropy_bits = total_bits * 32 / 33;
  Secret<33> bits;  // entropy followed by the checksum bits
  for (std::size_t i = 0; i < total_bits; ++i) {
    const unsigned bit = (indices[i / kBitsPerWord] >> (kBitsPerWord - 1 - i % kBitsPerWord)) & 1u;
    bits.data()[i / 8] |= static_cast<std::uint8_t>(bit << (7 - i % 8));
  }
  const auto entropy = std::span<const std::uint8_t>(bits.data(), entropy_bits / 8);
  const auto checksum = sha256(entropy);
  for (std::size_t i = entropy_bits; i < total_bits; ++i)
    if (bit_at(bits.span(), i) != bit_at(checksum, i - entropy_bits)) return false;
  return true;
}

Seed mnemonic_to_seed(std::string_view phrase, std::string_view passphrase) {
  std::string salt = "mnemonic";
  salt += passphrase;
  Seed seed;
  CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA512> kdf;
  kdf.DeriveKey(seed.data(), seed.size(), 0, reinterpret_cast<const CryptoPP::byte*>(phrase.data()), phrase.size(),
                reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(), 2048, 0.0);
  wipe(salt);
  return seed;
}

}  // namespace corvelle::crypto
