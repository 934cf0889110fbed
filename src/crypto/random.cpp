#include "crypto/random.h"

#include <cryptopp/osrng.h>

namespace corvelle::crypto {

void random_bytes(std::span<std::uint8_t> out) {
  // A non-blocking read of the OS source (getrandom / /dev/urandom); one call per request keeps
  // this safe to use from several threads at once.
  CryptoPP::OS_GenerateRandomBlock(false, out.data(), out.size());
}

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  random_bytes(out);
  return out;
}

}  // namespace corvelle::crypto
