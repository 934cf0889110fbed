/*
 * Converts between uint256 and big-endian bytes with Boost's bit export and import, eight bits at
 * a time.
 */
#include "eth/big_endian.h"

#include <iterator>
#include <stdexcept>

namespace corvelle::eth {

Bytes to_big_endian(const uint256& value) {
  Bytes out;
  // Zero skips the export and stays empty; 256 gives 01 00.
  if (value != 0) boost::multiprecision::export_bits(value, std::back_inserter(out), 8);
  return out;
}

uint256 from_big_endian(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > 32) throw std::invalid_argument("integer is longer than 32 bytes");
  uint256 value = 0;
  if (!bytes.empty()) boost::multiprecision::import_bits(value, bytes.begin(), bytes.end(), 8);
  return value;
}

}  // namespace corvelle::eth
