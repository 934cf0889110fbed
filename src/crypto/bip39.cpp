#include "crypto/bip39.h"

#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "crypto/random.h"

namespace corvelle::crypto {

extern const std::array<std::string_view, 2048> kBip39ChineseSimplified, kBip39ChineseTraditional, kBip39Czech,
    kBip39French, kBip39Italian, kBip39Japanese, kBip39Korean, kBip39Spanish;

namespace {

const Bip39WordList kWordLists[] = {
    {"english", kBip39English},   {"chinese_simplified", kBip39ChineseSimplified},
    {"chinese_traditional", kBip39ChineseTraditional},
    {"czech", kBip39Czech},       {"french", kBip39French},
    {"italian", kBip39Italian},   {"japanese", kBip39Japanese},
    {"korean", kBip39Korean},     {"spanish", kBip39Spanish},
};
constexpr std::size_t kListCount = std::size(kWordLists);

constexpr std::size_t kBitsPerWord = 11;

bool valid_word_count(std::size_t words) { return words >= 12 && words <= 24 && words % 3 == 0; }

// Bit `i` of the bytes, most significant bit first.
unsigned bit_at(std::span<const std::uint8_t> bytes, std::size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1u; }

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> out;
  CryptoPP::SHA256().CalculateDigest(out.data(), bytes.data(), bytes.size());
  return out;
}

// Only the English list is sorted; each list gets an index in byte order once, for binary search.
using SortedIndex = std::array<std::uint16_t, 2048>;
const SortedIndex& sorted_index(std::size_t list) {
  static const std::array<SortedIndex, kListCount> indexes = [] {
    std::array<SortedIndex, kListCount> all;
    for (std::size_t l = 0; l < kListCount; ++l) {
      for (std::uint16_t i = 0; i < 2048; ++i) all[l][i] = i;
      const auto& words = kWordLists[l].words;
      std::sort(all[l].begin(), all[l].end(), [&](std::uint16_t a, std::uint16_t b) { return words[a] < words[b]; });
    }
    return all;
  }();
  return indexes[list];
}

// The word's place in the list; the comparison is exact (byte for byte).
std::optional<unsigned> word_index(std::size_t list, std::string_view word) {
  const auto& words = kWordLists[list].words;
  const SortedIndex& order = sorted_index(list);
  auto it = std::lower_bound(order.begin(), order.end(), word,
                             [&](std::uint16_t i, std::string_view w) { return words[i] < w; });
  if (it == order.end() || words[*it] != word) return std::nullopt;
  return *it;
}

// Whether the words' 11-bit indices end with the checksum of the entropy they carry.
bool checksum_holds(const std::vector<unsigned>& indices) {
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

// A UTF-16 buffer that is wiped when it goes away.
struct Utf16 {
  std::vector<UChar> chars;
  ~Utf16() { wipe(std::span(reinterpret_cast<std::uint8_t*>(chars.data()), chars.size() * sizeof(UChar))); }
};

// A text holding a secret that is wiped when it goes away.
struct WipedText {
  std::string text;
  ~WipedText() { wipe(text); }
};

std::string nfkd_or_throw(std::string_view text) {
  auto normal = nfkd(text);
  if (!normal) throw std::invalid_argument("phrase or passphrase is not UTF-8 text");
  return std::move(*normal);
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

std::span<const Bip39WordList> bip39_word_lists() { return kWordLists; }

std::optional<std::string> nfkd(std::string_view utf8) {
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::nullopt;
  const auto length = static_cast<int32_t>(utf8.size());
  UErrorCode status = U_ZERO_ERROR;
  Utf16 in, out;
  // At most one UTF-16 unit per UTF-8 byte.
  in.chars.resize(utf8.size() + 1);
  int32_t in_length = 0;
  u_strFromUTF8(in.chars.data(), static_cast<int32_t>(in.chars.size()), &in_length, utf8.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;
  const UNormalizer2* nfkd_form = unorm2_getNFKDInstance(&status);
  if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation is not available");
  // Decomposition rarely grows a text more than a few times (a Hangul syllable gives three letters); ask again
  // with the size ICU reports if it does.
  int32_t out_length = 0;
  for (std::size_t capacity = static_cast<std::size_t>(in_length) * 4 + 16;;) {
    out.chars.assign(capacity, 0);
    status = U_ZERO_ERROR;
    out_length = unorm2_normalize(nfkd_form, in.chars.data(), in_length, out.chars.data(),
                                  static_cast<int32_t>(out.chars.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) break;
    capacity = static_cast<std::size_t>(out_length) + 1;
  }
  if (U_FAILURE(status)) return std::nullopt;
  std::string result(static_cast<std::size_t>(out_length) * 3 + 1, '\0');
  int32_t result_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &result_length, out.chars.data(), out_length,
              &status);
  if (U_FAILURE(status)) {
    wipe(result);
    return std::nullopt;
  }
  result.resize(static_cast<std::size_t>(result_length));
  return result;
}

bool is_valid_mnemonic(std::string_view typed) {
  auto normal = nfkd(typed);
  if (!normal) return false;
  const WipedText text{std::move(*normal)};
  const std::string_view phrase = text.text;
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(phrase.find(' ', start), phrase.size());
    pieces.push_back(phrase.substr(start, end - start));
    if (end == phrase.size()) break;
    start = end + 1;
  }
  if (!valid_word_count(pieces.size())) return false;
  // A word may stand in more than one list (the two Chinese lists share many): the phrase is valid when every
  // word comes from one list and the checksum holds there.
  for (std::size_t list = 0; list < kListCount; ++list) {
    std::vector<unsigned> indices;
    for (std::string_view piece : pieces) {
      auto index = word_index(list, piece);
      if (!index) break;
      indices.push_back(*index);
    }
    const bool whole = indices.size() == pieces.size() && checksum_holds(indices);
    std::fill(indices.begin(), indices.end(), 0u);
    if (whole) return true;
  }
  return false;
}

Seed mnemonic_to_seed(std::string_view typed, std::string_view passphrase) {
  const WipedText phrase_text{nfkd_or_throw(typed)};
  const WipedText passphrase_text{nfkd_or_throw(passphrase)};
  const std::string_view phrase = phrase_text.text;
  std::string salt = "mnemonic";
  salt += passphrase_text.text;
  Seed seed;
  CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA512> kdf;
  kdf.DeriveKey(seed.data(), seed.size(), 0, reinterpret_cast<const CryptoPP::byte*>(phrase.data()), phrase.size(),
                reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(), 2048, 0.0);
  wipe(salt);
  return seed;
}

}  // namespace corvelle::crypto
