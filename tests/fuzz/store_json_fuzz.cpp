// Arbitrary bytes as the decrypted user store: the reader either refuses them with a plain error or
// gives profiles that, once written, are pure ASCII, read back the same and write back identically.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/store_json.h"

using namespace corvelle::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  StoreContent content;
  try {
    content = parse_store(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  try {
    to_user_map(content.profiles);
  } catch (const std::runtime_error&) {
  }
  corvelle::crypto::SecretText written;
  try {
    written = store_text(content.profiles);
  } catch (const std::runtime_error&) {
    return 0;
  }
  for (unsigned char c : written.view())
    if (c < 0x20 || c > 0x7e) std::abort();
  auto again = parse_store(written.view());
  if (again.shape != StoreShape::expected || again.profiles != content.profiles) std::abort();
  if (store_text(again.profiles) != written) std::abort();
  return 0;
}
