/*
 * Writes and strictly reads RLP. Encoding works from the inside out: elements are encoded first,
 * then encode_list joins them behind one prefix. Decoding runs a single Decoder over the input,
 * calling itself for list elements, and refuses any form the encoder would not write, so each item
 * has just one accepted encoding.
 */
#include "eth/rlp.h"

#include <stdexcept>

#include "eth/big_endian.h"

namespace corvelle::eth::rlp {
namespace {

constexpr std::uint8_t kString = 0x80;
constexpr std::uint8_t kList = 0xc0;
constexpr std::size_t kShortMax = 55;
constexpr int kMaxDepth = 32;

// The prefix of a payload of `length` bytes: one byte for up to 55, else 55 + the size of the
// length followed by the length itself.
Bytes header(std::uint8_t offset, std::size_t length) {
  if (length <= kShortMax) return {static_cast<std::uint8_t>(offset + length)};
  // A string of 1024 bytes has the length bytes 04 00, so its prefix is 0x80 + 55 + 2 = 0xb9 and
  // the header is b9 04 00.
  Bytes len = to_big_endian(length);
  Bytes out{static_cast<std::uint8_t>(offset + kShortMax + len.size())};
  out.insert(out.end(), len.begin(), len.end());
  return out;
}

[[noreturn]] void malformed(const char* what) { throw std::invalid_argument(std::string("malformed RLP: ") + what); }

// Reads front to back through pos_, which the nested calls share. It holds only a view, so the
// input must outlive it.
class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> in) : in_(in) {}

  Item item(int depth) {
    // Bounds the recursion, so deeply nested input ends in an exception instead of exhausting the
    // stack.
    if (depth > kMaxDepth) malformed("lists nested too deeply");
    if (pos_ >= in_.size()) malformed("input ends early");
    const std::uint8_t prefix = in_[pos_++];
    Item out;
    // A byte below 0x80 is its own encoding and has no payload to read.
    if (prefix < kString) {
      out.bytes = {prefix};
      return out;
    }
    out.is_list = prefix >= kList;
    const std::uint8_t offset = out.is_list ? kList : kString;
    const std::size_t length = payload_length(prefix - offset);
    // Compares with the bytes left, because pos_ + length could wrap around for a huge stated
    // length.
    if (length > in_.size() - pos_) malformed("input ends early");
    const std::size_t end = pos_ + length;
    if (out.is_list) {
      while (pos_ < end) out.items.push_back(item(depth + 1));
      // An element is checked against the whole input, not its list: in c2 83 61 62 63 the list
      // ends at 3 but its element at 5.
      if (pos_ != end) malformed("list element runs past the list");
    } else {
      out.bytes.assign(in_.begin() + pos_, in_.begin() + end);
      if (length == 1 && out.bytes[0] < kString) malformed("single byte below 0x80 with a prefix");
      pos_ = end;
    }
    return out;
  }

  bool at_end() const { return pos_ == in_.size(); }

 private:
  // Takes the prefix less its offset: up to 55 it is the length itself, above that it tells how
  // many length bytes follow. Those are consumed, leaving pos_ at the payload.
  std::size_t payload_length(std::size_t code) {
    if (code <= kShortMax) return code;
    const std::size_t size_bytes = code - kShortMax;
    // Keeps the loop below from reading past the input or shifting bits out of size_t.
    if (size_bytes > sizeof(std::size_t) || size_bytes > in_.size() - pos_) malformed("input ends early");
    if (in_[pos_] == 0) malformed("length with a leading zero");
    std::size_t length = 0;
    for (std::size_t i = 0; i < size_bytes; ++i) length = length << 8 | in_[pos_++];
    if (length <= kShortMax) malformed("long form for a short payload");
    return length;
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

}  // namespace

Bytes encode_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() == 1 && bytes[0] < kString) return {bytes[0]};
  Bytes out = header(kString, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

// Zero has no bytes and becomes 80, 5 stays 05, and 128 becomes 81 80.
Bytes encode_uint(const uint256& value) { return encode_bytes(to_big_endian(value)); }

Bytes encode_list(std::span<const Bytes> encoded_items) {
  std::size_t length = 0;
  // The prefix states the total size, so it must be known before any element is copied.
  for (const auto& item : encoded_items) length += item.size();
  Bytes out = header(kList, length);
  out.reserve(out.size() + length);
  for (const auto& item : encoded_items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

Item decode(std::span<const std::uint8_t> encoded) {
  Decoder decoder(encoded);
  Item out = decoder.item(0);
  if (!decoder.at_end()) malformed("bytes after the item");
  return out;
}

uint256 decode_uint(const Item& item) {
  if (item.is_list) malformed("expected an integer, found a list");
  // Zero is written as no bytes, so even a single 00 is refused.
  if (!item.bytes.empty() && item.bytes[0] == 0) malformed("integer with a leading zero byte");
  return from_big_endian(item.bytes);
}

}  // namespace corvelle::eth::rlp
