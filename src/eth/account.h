#pragma once
// The wallet's Ethereum account: the first Ether address (m/44'/60'/0'/0/0, empty passphrase)
// of a BIP-39 recovery phrase (new ones English, restored ones from any of the nine word lists).
#include <string>
#include <string_view>

#include "crypto/secret.h"

namespace corvelle::eth {

inline constexpr std::string_view kAccountPath = "m/44'/60'/0'/0/0";

// Key and address of one phrase. The caller owns the secrets from here on (see crypto::wipe).
struct AccountKeys {
  std::string private_key;  // "0x" and 64 lower-case hex digits
  std::string address;      // "0x" and 40 hex digits in EIP-55 form
};

// A new wallet: its phrase (12 words in lower case, single spaces) and what it derives.
struct NewAccount {
  std::string mnemonic;
  AccountKeys keys;
};

// The account of a phrase typed by the user. The phrase must pass crypto::is_valid_mnemonic as it
// is (nothing is trimmed or lower-cased); otherwise std::invalid_argument, whose text never
// repeats the phrase.
AccountKeys account_from_mnemonic(std::string_view phrase);

// The 32 key bytes of a stored key text ("0x" and 64 hex digits; the prefix may be left out),
// for signing. Throws std::invalid_argument, never repeating the text, when it is not a valid
// secp256k1 private key.
crypto::PrivateKey private_key_from_text(std::string_view text);

// A fresh 12-word phrase from the operating system's random source, with its key and address.
NewAccount create_account();

}  // namespace corvelle::eth
