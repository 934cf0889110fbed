/*
 * Converts bytes to hex text and back, two digits per byte with the high half first.
 */
#include "eth/hex.h"

#include <stdexcept>

namespace corvelle::eth {
namespace {

// The value of one digit in either case, or -1 for any other character, which from_hex turns into
// an exception.
int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

std::string to_hex_prefixed(std::span<const std::uint8_t> bytes) { return "0x" + to_hex(bytes); }

Bytes from_hex(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  // Counted after the prefix is gone, so "0x" alone gives no bytes and "0x5" is refused rather
  // than padded.
  if (text.size() % 2 != 0) throw std::invalid_argument("hex text has an odd number of digits");
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = nibble(text[2 * i]);
    int lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) throw std::invalid_argument("hex text holds a character that is not a hex digit");
    // Both halves are 0 to 15 here, so the result fits a byte: "f0" gives 15 * 16 + 0 = 240.
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

}  // namespace corvelle::eth
