/*
 * Every key and chain code here comes from splitting one HMAC-SHA512 output in half: first over
 * the seed, then once per path step over data keyed with the parent's chain code. The path text is
 * parsed completely before the first child is derived, so malformed text throws without any key
 * work. A step that gives an invalid key throws too, and no other index is tried.
 */
#include "crypto/bip32.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "crypto/secp256k1.h"

namespace corvelle::crypto {
namespace {

using Mac = Secret<64>;

Mac hmac_sha512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Mac out;
  CryptoPP::HMAC<CryptoPP::SHA512> mac(key.data(), key.size());
  mac.CalculateDigest(out.data(), data.data(), data.size());
  return out;
}

// The left half of the MAC becomes the key material, the right half the chain code.
ExtendedKey split(const Mac& mac) {
  ExtendedKey out;
  std::copy_n(mac.data(), 32, out.key.data());
  std::copy_n(mac.data() + 32, 32, out.chain_code.data());
  return out;
}

}  // namespace

ExtendedKey master_key(std::span<const std::uint8_t> seed) {
  if (seed.size() < 16 || seed.size() > 64) throw std::invalid_argument("a BIP-32 seed has 16 to 64 bytes");
  static constexpr std::string_view kKey = "Bitcoin seed";
  ExtendedKey master = split(hmac_sha512(std::span(reinterpret_cast<const std::uint8_t*>(kKey.data()), kKey.size()), seed));
  if (!is_valid_private_key(master.key.span())) throw std::runtime_error("seed gives an invalid master key");
  return master;
}

ExtendedKey derive_child(const ExtendedKey& parent, std::uint32_t index) {
  // Hardened: 0x00 || parent key || index; normal: compressed parent public key || index.
  Secret<37> data;
  if (index >= kHardened) {
    // Copying to offset 1 leaves byte 0 as the 0x00 prefix, which relies on the buffer starting
    // out zeroed. Both branches fill bytes 0 to 32.
    std::copy_n(parent.key.data(), 32, data.data() + 1);
  } else {
    const auto pub = compressed_public_key(parent.key.span());
    std::copy(pub.begin(), pub.end(), data.data());
  }
  // Big-endian index in bytes 33 to 36: 44' is 0x8000002C and gives 80 00 00 2C.
  for (int i = 0; i < 4; ++i) data.data()[33 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));

  ExtendedKey child = split(hmac_sha512(parent.chain_code.span(), data.span()));
  // The child key is (left half + parent key) mod n; a left half >= n or a zero sum is invalid.
  Secret<32> tweak = child.key;
  // The addition works in place, so the left half is saved as the tweak before the parent key
  // overwrites it.
  child.key = parent.key;
  if (!add_to_private_key(child.key.span(), tweak.span()))
    throw std::runtime_error("BIP-32 child key at this index is invalid");
  return child;
}

std::vector<std::uint32_t> parse_path(std::string_view path) {
  auto refuse = [] { return std::invalid_argument("derivation path must look like m/44'/60'/0'/0/0"); };
  if (path.empty() || path[0] != 'm') throw refuse();
  path.remove_prefix(1);
  std::vector<std::uint32_t> indices;
  while (!path.empty()) {
    if (path[0] != '/') throw refuse();
    path.remove_prefix(1);
    // On the last step find returns npos, which min cuts to the remaining length.
    const std::size_t end = std::min(path.find('/'), path.size());
    std::string_view step = path.substr(0, end);
    path.remove_prefix(end);
    bool hardened = !step.empty() && step.back() == '\'';
    if (hardened) step.remove_suffix(1);
    std::uint32_t n = 0;
    const char* last = step.data() + step.size();
    auto [ptr, ec] = std::from_chars(step.data(), last, n);
    // An empty step, as in "m/" or "m//0", fails in from_chars; "4x" stops before the end. Keeping
    // n below 2^31 leaves the top bit free for the hardened mark.
    if (ec != std::errc() || ptr != last || n >= kHardened) throw refuse();
    indices.push_back(hardened ? n | kHardened : n);
  }
  return indices;
}

ExtendedKey derive_path(const ExtendedKey& master, std::string_view path) {
  ExtendedKey key = master;
  for (std::uint32_t index : parse_path(path)) key = derive_child(key, index);
  return key;
}

}  // namespace corvelle::crypto
