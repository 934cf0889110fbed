#pragma once
// BIP-39 recovery phrases with the English word list: making a phrase, checking a typed one, and
// turning a phrase into the 64-byte seed that BIP-32 derives keys from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crypto/secret.h"

namespace corvelle::crypto {

// The 2048 English words in their list order (sorted), compiled into the program.
extern const std::array<std::string_view, 2048> kBip39English;

using Seed = Secret<64>;

// A fresh phrase of `words` words (12, 15, 18, 21 or 24) from the operating system's random source;
// 12 words carry 128 bits of entropy. Throws std::invalid_argument for another word count.
std::string generate_mnemonic(std::size_t words = 12);

// The phrase for the given entropy (16, 20, 24, 28 or 32 bytes): the words in lower case, joined
// by single spaces. Throws std::invalid_argument for another length.
std::string mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

// True when the text is a valid English phrase exactly as typed: pieces split at every single
// space (so two spaces in a row, or a space at either end, give an empty piece and fail), each
// piece a list word spelt exactly as listed (no case folding), 12, 15, 18, 21 or 24 words, and a
// matching checksum.
bool is_valid_mnemonic(std::string_view phrase);

// PBKDF2-HMAC-SHA512 of the phrase with salt "mnemonic" + passphrase, 2048 rounds. English phrases
// are ASCII, so their bytes are already in the normalised form the standard asks for. The phrase
// is not checked here; check it first with is_valid_mnemonic where that matters.
Seed mnemonic_to_seed(std::string_view phrase, std::string_view passphrase = {});

}  // namespace corvelle::crypto
