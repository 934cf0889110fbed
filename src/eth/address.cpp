/*
 * Derives, checks and formats Ethereum addresses. Typed text passes check_address before it is
 * converted, so the helpers behind it can count on 40 hex digits. Both the check and the
 * formatting rest on checksum_digits, which works on lower-case digits without prefix.
 */
#include "eth/address.h"

#include <algorithm>
#include <stdexcept>

#include "crypto/keccak.h"
#include "eth/hex.h"

namespace corvelle::eth {
namespace {

constexpr std::size_t kDigits = 40;

// Drops only a lower-case "0x". With "0X" the X stays in the text and fails the length or digit
// test, although from_hex would take that prefix.
std::string_view without_prefix(std::string_view text) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  return text;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_lower_letter(char c) { return c >= 'a' && c <= 'f'; }
bool is_upper_letter(char c) { return c >= 'A' && c <= 'F'; }

// EIP-55 form of 40 lower-case digits, without prefix.
std::string checksum_digits(std::string_view lower) {
  // The hash covers the 40 characters of text, not the 20 address bytes, so upper-case input would
  // give a different checksum.
  const auto hash = crypto::keccak256(lower);
  std::string out(lower);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Digit i is paired with half-byte i of the hash: digit 5 uses the low half of byte 2. A
    // letter there turns upper case from 8 on, and stays lower case at 7; decimal digits never
    // change.
    const unsigned nibble = i % 2 == 0 ? hash[i / 2] >> 4 : hash[i / 2] & 0x0f;
    if (is_lower_letter(out[i]) && nibble >= 8) out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

std::string lower_digits(std::string_view digits) {
  std::string out(digits);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return is_upper_letter(c) ? c - 'A' + 'a' : c; });
  return out;
}

}  // namespace

Address address_from_public_key(const crypto::PublicKey& public_key) {
  const auto hash = crypto::keccak256(public_key);
  Address out;
  std::copy(hash.end() - out.size(), hash.end(), out.begin());
  return out;
}

bool check_address(std::string_view text) {
  const std::string_view digits = without_prefix(text);
  if (digits.size() != kDigits || !std::all_of(digits.begin(), digits.end(), is_hex_digit)) return false;
  const bool any_lower = std::any_of(digits.begin(), digits.end(), is_lower_letter);
  const bool any_upper = std::any_of(digits.begin(), digits.end(), is_upper_letter);
  // Text in a single case, or without letters, carries no checksum to compare and is accepted as
  // it is.
  if (!(any_lower && any_upper)) return true;
  return checksum_digits(lower_digits(digits)) == digits;
}

bool is_checksum(std::string_view text) {
  // check_address must come before to_checksum, which throws on text that is no address; this way
  // the answer is false instead.
  return text.starts_with("0x") && check_address(text) && to_checksum(text) == text;
}

std::string to_checksum(const Address& address) { return "0x" + checksum_digits(to_hex(address)); }

std::string to_checksum(std::string_view text) {
  if (!check_address(text)) throw std::invalid_argument("not an Ethereum address");
  return "0x" + checksum_digits(lower_digits(without_prefix(text)));
}

Address parse_address(std::string_view text) {
  if (!check_address(text)) throw std::invalid_argument("not an Ethereum address");
  // The check above guarantees 40 digits, hence exactly 20 bytes, so the copy fills the array and
  // cannot run past it.
  const Bytes bytes = from_hex(without_prefix(text));
  Address out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

}  // namespace corvelle::eth
