#include "crypto/secret.h"

#include <cryptopp/misc.h>

namespace corvelle::crypto {

void wipe(std::span<std::uint8_t> bytes) { CryptoPP::SecureWipeBuffer(bytes.data(), bytes.size()); }

void wipe(std::string& text) {
  CryptoPP::SecureWipeBuffer(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  text.clear();
}

bool secrets_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(a.data()),
                                   reinterpret_cast<const CryptoPP::byte*>(b.data()), a.size());
}

}  // namespace corvelle::crypto

namespace corvelle::crypto {

[[gnu::noinline]] void wipe_stack() {
  unsigned char area[256 * 1024];
  // Inline stores, no call into the C library: the first call of a library function through the lazy binding
  // stub saves the vector registers on the stack beneath, and they may hold what the caller just copied.
  CryptoPP::SecureWipeBuffer(area, sizeof area);
  asm volatile("" : : "r"(area) : "memory");
}

}  // namespace corvelle::crypto
