/*
 * Derives the wallet's key and address from a recovery phrase, and turns stored key text back into
 * key bytes. create_account sends its new phrase through account_from_mnemonic, so entering that
 * phrase later yields the same account. Working copies of the key are wiped before the functions
 * return.
 */
#include "eth/account.h"

#include <algorithm>
#include <stdexcept>

#include "crypto/bip32.h"
#include "crypto/bip39.h"
#include "crypto/secp256k1.h"
#include "crypto/secret.h"
#include "eth/address.h"
#include "eth/hex.h"

namespace corvelle::eth {

AccountKeys account_from_mnemonic(std::string_view phrase) {
  if (!crypto::is_valid_mnemonic(phrase)) throw std::invalid_argument("recovery phrase is not valid");
  // Seed, master and child keys wipe themselves when they go out of scope.
  const crypto::Seed seed = crypto::mnemonic_to_seed(phrase);
  const crypto::ExtendedKey key = crypto::derive_path(crypto::master_key(seed.span()), kAccountPath);
  AccountKeys out;
  // Built in place so that no freed temporary keeps a copy of the key text.
  std::string hex = to_hex(key.key.span());
  out.private_key.reserve(2 + hex.size());
  out.private_key = "0x";
  out.private_key += hex;
  crypto::wipe(hex);
  out.address = to_checksum(address_from_public_key(crypto::public_key(key.key.span())));
  return out;
}

crypto::PrivateKey private_key_from_text(std::string_view text) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  crypto::PrivateKey key;
  Bytes bytes;
  try {
    bytes = from_hex(text);
  } catch (const std::invalid_argument&) {
    // A decoding failure becomes an empty buffer, so bad hex, a wrong length and an invalid key
    // all end in the same exception below.
    bytes.clear();
  }
  // The length is tested first, so the validity check and the copy only ever see exactly
  // key.size() bytes.
  const bool ok = bytes.size() == key.size() && crypto::is_valid_private_key(bytes);
  if (ok) std::copy(bytes.begin(), bytes.end(), key.data());
  // Comes before the throw so that the decoded bytes are wiped for a rejected key too.
  crypto::wipe(bytes);
  if (!ok) throw std::invalid_argument("private key is not 32 bytes of hex forming a valid key");
  return key;
}

NewAccount create_account() {
  NewAccount out;
  out.mnemonic = crypto::generate_mnemonic(12);
  out.keys = account_from_mnemonic(out.mnemonic);
  return out;
}

}  // namespace corvelle::eth
