/*
 * Builds ERC-20 call data as a 4-byte selector followed by 32-byte argument words, and reads a
 * one-word reply back as an integer. The erc20_ functions encode their arguments with address_word
 * and uint_word and pass them to call in the order of the types in the signature.
 */
#include "eth/abi.h"

#include <algorithm>
#include <stdexcept>

#include "crypto/keccak.h"
#include "eth/big_endian.h"

namespace corvelle::eth {
namespace {

Bytes call(std::string_view signature, std::initializer_list<Word> arguments) {
  const Selector selector = function_selector(signature);
  Bytes out(selector.begin(), selector.end());
  for (const Word& word : arguments) out.insert(out.end(), word.begin(), word.end());
  return out;
}

}  // namespace

Selector function_selector(std::string_view signature) {
  // The text is hashed exactly as given, so a space or a parameter name in it would select another
  // function.
  const auto hash = crypto::keccak256(signature);
  Selector out;
  std::copy_n(hash.begin(), out.size(), out.begin());
  return out;
}

Word uint_word(const uint256& value) {
  const Bytes bytes = to_big_endian(value);
  Word out{};
  // Copied against the end so the front stays zero: 258 ends in 01 02, and zero, which has no
  // bytes, leaves the word all zero.
  std::copy(bytes.begin(), bytes.end(), out.end() - static_cast<std::ptrdiff_t>(bytes.size()));
  return out;
}

Word address_word(const Address& address) {
  Word out{};
  std::copy(address.begin(), address.end(), out.end() - static_cast<std::ptrdiff_t>(address.size()));
  return out;
}

Bytes erc20_decimals_call() { return call("decimals()", {}); }

Bytes erc20_balance_of_call(const Address& owner) { return call("balanceOf(address)", {address_word(owner)}); }

Bytes erc20_transfer_call(const Address& to, const uint256& amount) {
  return call("transfer(address,uint256)", {address_word(to), uint_word(amount)});
}

uint256 decode_uint_word(std::string_view reply) {
  if (!reply.starts_with("0x") || reply.size() != 2 + 64)
    throw std::invalid_argument("contract reply is not one 32-byte word");
  return from_big_endian(from_hex(reply));
}

}  // namespace corvelle::eth
