#include "crypto/secret.h"

#include <string.h>

#include <cryptopp/misc.h>

namespace corvelle::crypto {

void wipe(std::span<std::uint8_t> bytes) { CryptoPP::SecureWipeBuffer(bytes.data(), bytes.size()); }

void wipe(std::string& text) {
  CryptoPP::SecureWipeBuffer(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  text.clear();
}

}  // namespace corvelle::crypto

namespace corvelle::crypto {

[[gnu::noinline]] void wipe_stack() {
  unsigned char area[256 * 1024];
  explicit_bzero(area, sizeof area);
  asm volatile("" : : "r"(area) : "memory");
}

}  // namespace corvelle::crypto
