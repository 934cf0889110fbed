// Arbitrary bytes as RLP and as a raw signed transaction: the decoders refuse with
// std::invalid_argument and nothing else; whatever decodes encodes back to exactly the input (the
// decoder takes canonical forms only); an integer item reads back to the same bytes; a decoded
// transaction's v carries its chain id.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "eth/rlp.h"
#include "eth/transaction.h"

using namespace corvelle::eth;

namespace {

Bytes encode(const rlp::Item& item) {
  if (!item.is_list) return rlp::encode_bytes(item.bytes);
  std::vector<Bytes> parts;
  for (const rlp::Item& i : item.items) parts.push_back(encode(i));
  return rlp::encode_list(parts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  try {
    const rlp::Item item = rlp::decode(input);
    if (encode(item) != Bytes(input.begin(), input.end())) std::abort();
    const std::vector<rlp::Item> fields = item.is_list ? item.items : std::vector<rlp::Item>{item};
    for (const rlp::Item& field : fields) {
      try {
        if (rlp::encode_uint(rlp::decode_uint(field)) != encode(field)) std::abort();
      } catch (const std::invalid_argument&) {
      }
    }
  } catch (const std::invalid_argument&) {
  }

  try {
    const DecodedTransaction tx = decode_signed_transaction(input);
    const uint256 base = uint256(tx.transaction.chain_id) * 2 + 35;
    if (tx.v != base && tx.v != base + 1) std::abort();
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
