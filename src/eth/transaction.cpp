/*
 * Encodes, signs and reads back legacy Ethereum transactions. Signing and decoding both rely on
 * signing_hash(): the signer signs that hash, and the decoder rebuilds the transaction and hashes
 * it again to recover the sender's public key. The encodings share their first six fields and
 * differ in the last three, which hold chain id, 0, 0 for the hash and v, r, s in the raw bytes.
 */
#include "eth/transaction.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "eth/big_endian.h"
#include "eth/rlp.h"

namespace corvelle::eth {
namespace {

// The six fields every form of a legacy transaction starts with.
std::vector<Bytes> encoded_fields(const LegacyTransaction& tx) {
  // A contract creation has no recipient and is written as an empty byte string; the field itself
  // must stay, since the decoder goes by position.
  const Bytes to = tx.to ? Bytes(tx.to->begin(), tx.to->end()) : Bytes{};
  return {rlp::encode_uint(tx.nonce), rlp::encode_uint(tx.gas_price), rlp::encode_uint(tx.gas),
          rlp::encode_bytes(to),      rlp::encode_uint(tx.value),     rlp::encode_bytes(tx.data)};
}

// EIP-155: v = chain id * 2 + 35 + recovery id.
uint256 eip155_base(std::uint64_t chain_id) { return uint256(chain_id) * 2 + 35; }

// Restores the fixed 32-byte form of r or s by copying the bytes to the end of a zeroed array: a
// 31-byte value gets one zero byte in front.
crypto::Hash256 to_word(const rlp::Item& item) {
  crypto::Hash256 out{};
  const Bytes bytes = to_big_endian(rlp::decode_uint(item));
  std::copy(bytes.begin(), bytes.end(), out.end() - static_cast<std::ptrdiff_t>(bytes.size()));
  return out;
}

}  // namespace

crypto::Hash256 signing_hash(const LegacyTransaction& tx) {
  std::vector<Bytes> fields = encoded_fields(tx);
  fields.push_back(rlp::encode_uint(tx.chain_id));
  fields.push_back(rlp::encode_uint(0));
  fields.push_back(rlp::encode_uint(0));
  return crypto::keccak256(rlp::encode_list(fields));
}

SignedTransaction sign_transaction(const LegacyTransaction& tx, std::span<const std::uint8_t, 32> private_key) {
  const crypto::RecoverableSignature sig = crypto::sign_hash(signing_hash(tx), private_key);
  std::vector<Bytes> fields = encoded_fields(tx);
  // On chain 1 the base is 37, so recovery ids 0 and 1 give v = 37 and 38.
  fields.push_back(rlp::encode_uint(eip155_base(tx.chain_id) + sig.recovery_id));
  // r and s are integers in RLP: their leading zero bytes go.
  fields.push_back(rlp::encode_uint(from_big_endian(sig.r)));
  fields.push_back(rlp::encode_uint(from_big_endian(sig.s)));
  SignedTransaction out;
  out.raw = rlp::encode_list(fields);
  out.hash = crypto::keccak256(out.raw);
  return out;
}

DecodedTransaction decode_signed_transaction(std::span<const std::uint8_t> raw) {
  const rlp::Item list = rlp::decode(raw);
  if (!list.is_list || list.items.size() != 9) throw std::invalid_argument("not a signed legacy transaction");
  const auto& f = list.items;
  // These two fields are read through `bytes` directly further down, without decode_uint, so their
  // kind is checked here.
  if (f[3].is_list || f[5].is_list) throw std::invalid_argument("transaction field has the wrong type");

  DecodedTransaction out;
  LegacyTransaction& tx = out.transaction;
  tx.nonce = rlp::decode_uint(f[0]);
  tx.gas_price = rlp::decode_uint(f[1]);
  tx.gas = rlp::decode_uint(f[2]);
  // Exactly 20 bytes make an address; an empty field leaves `to` unset, which means contract
  // creation.
  if (f[3].bytes.size() == 20) {
    tx.to.emplace();
    std::copy(f[3].bytes.begin(), f[3].bytes.end(), tx.to->begin());
  } else if (!f[3].bytes.empty()) {
    throw std::invalid_argument("transaction recipient is not 20 bytes");
  }
  tx.value = rlp::decode_uint(f[4]);
  tx.data = f[5].bytes;
  out.v = rlp::decode_uint(f[6]);
  out.r = to_word(f[7]);
  out.s = to_word(f[8]);

  // 37 is the v of chain 1 with recovery id 0. Smaller values include the 27 and 28 of signatures
  // made without EIP-155, and the check also keeps the subtraction below from going negative.
  if (out.v < 37) throw std::invalid_argument("transaction signature carries no chain id");
  // Undoes eip155_base(): v = 38 leaves 3, which is chain id 1 and recovery id 1.
  const uint256 chain_and_parity = out.v - 35;
  const uint256 chain_id = chain_and_parity / 2;
  if (chain_id > std::numeric_limits<std::uint64_t>::max()) throw std::invalid_argument("chain id is too large");
  tx.chain_id = chain_id.convert_to<std::uint64_t>();

  crypto::RecoverableSignature sig{out.r, out.s, static_cast<int>(chain_and_parity % 2)};
  // Must come last, since signing_hash() needs each field and the chain id already in `tx` to
  // arrive at the hash that was signed.
  out.sender = address_from_public_key(crypto::recover_public_key(signing_hash(tx), sig));
  return out;
}

}  // namespace corvelle::eth
