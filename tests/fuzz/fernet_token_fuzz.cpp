// Arbitrary bytes as a Fernet token under a fixed key, as Base64 text and as a plaintext: a token is
// refused with InvalidToken and nothing else, decoding agrees with encoding, and every plaintext
// survives a round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crypto/fernet.h"

using corvelle::crypto::decode_base64_lenient;
using corvelle::crypto::encode_base64url;
using corvelle::crypto::Fernet;
using corvelle::crypto::InvalidKey;
using corvelle::crypto::InvalidToken;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fernet fernet("cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=");
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  try {
    fernet.decrypt(input);
  } catch (const InvalidToken&) {
  }

  if (auto raw = decode_base64_lenient(input)) {
    auto again = decode_base64_lenient(encode_base64url(*raw));
    if (!again || *again != *raw) std::abort();
  }

  try {
    Fernet other(input);
  } catch (const InvalidKey&) {
  }

  Fernet::Iv iv{};
  for (std::size_t i = 0; i < iv.size() && i < size; ++i) iv[i] = data[i];
  if (fernet.decrypt(fernet.encrypt_at(input, size, iv)) != input) std::abort();
  return 0;
}
