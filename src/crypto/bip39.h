#pragma once
// BIP-39 recovery phrases: making a phrase (English word list), checking a typed one against every word list
// the library knows, and turning a phrase into the 64-byte seed that BIP-32 derives keys from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/secret.h"

namespace corvelle::crypto {

// The 2048 English words in their list order (sorted), compiled into the program.
extern const std::array<std::string_view, 2048> kBip39English;

// The nine word lists a typed phrase may come from, each in its list order and in Unicode NFKD form.
struct Bip39WordList {
  std::string_view name;  // "english", "japanese", ...
  const std::array<std::string_view, 2048>& words;
};
std::span<const Bip39WordList> bip39_word_lists();

// The Unicode NFKD form of UTF-8 text, as BIP-39 compares and hashes phrases (composed and decomposed accents
// become one spelling; the ideographic space becomes a plain space). Nothing when the text is not UTF-8.
// Working copies are wiped; the caller owns the result (see wipe).
std::optional<std::string> nfkd(std::string_view utf8);

using Seed = Secret<64>;

// A fresh phrase of `words` words (12, 15, 18, 21 or 24) from the operating system's random source;
// 12 words carry 128 bits of entropy. Throws std::invalid_argument for another word count.
std::string generate_mnemonic(std::size_t words = 12);

// The phrase for the given entropy (16, 20, 24, 28 or 32 bytes): the words in lower case, joined
// by single spaces. Throws std::invalid_argument for another length.
std::string mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

// True when the text is a valid phrase as typed, once in NFKD form: pieces split at every single space (so two
// spaces in a row, or a space at either end, give an empty piece and fail), every piece a word of one and the
// same word list spelt exactly as listed (no case folding), 12, 15, 18, 21 or 24 words, and a checksum that
// matches in that list.
bool is_valid_mnemonic(std::string_view phrase);

// PBKDF2-HMAC-SHA512 of the phrase's NFKD form with salt "mnemonic" + the passphrase's NFKD form, 2048 rounds.
// The phrase is not checked here; check it first with is_valid_mnemonic where that matters. Text that is not
// UTF-8 throws std::invalid_argument (whose text never repeats it).
Seed mnemonic_to_seed(std::string_view phrase, std::string_view passphrase = {});

}  // namespace corvelle::crypto
