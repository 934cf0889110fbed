#pragma once
// Fixed-size secret bytes (seeds, private keys, chain codes) that are wiped when they go away, so
// key material does not linger in freed memory longer than the code that needs it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvelle::crypto {

// Overwrites the bytes in a way the compiler may not optimise away.
void wipe(std::span<std::uint8_t> bytes);
// Overwrites the characters of a text holding a secret, then empties it.
void wipe(std::string& text);
// Whether two secret texts are equal, in a time that depends on their length only, never on where they
// first differ (a password check must not tell a guesser how much of a guess was right). Texts of
// different lengths are unequal at once: a length is no secret worth the cost of hiding it.
bool secrets_equal(std::string_view a, std::string_view b);
// Overwrites the 256 KiB of stack beneath its caller. A worker thread (or a thread whose stack the C library
// keeps for the next thread) holds whatever the frames of its last jobs left there; jobs that decrypt the user
// store leave pieces of its plaintext, the wallets' keys among them, after every wiped text is gone. Workers
// call it after each job.
void wipe_stack();

template <std::size_t N>
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::span<const std::uint8_t, N> bytes) {
    for (std::size_t i = 0; i < N; ++i) bytes_[i] = bytes[i];
  }
  Secret(const Secret&) = default;
  Secret& operator=(const Secret&) = default;
  ~Secret() { wipe(bytes_); }

  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return N; }
  std::span<std::uint8_t, N> span() { return bytes_; }
  std::span<const std::uint8_t, N> span() const { return bytes_; }

 private:
  std::array<std::uint8_t, N> bytes_{};
};

using PrivateKey = Secret<32>;

}  // namespace corvelle::crypto
