// Arbitrary bytes as the price service's replies: the readers never fail, and a price is either
// one of the markers or a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/price_service.h"

using namespace corvelle::engine;

namespace {

void check(const Price& p) {
  if (p.is_number() && !std::isfinite(p.value)) std::abort();
  if (!p.is_number() && p.value != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the status, so that both a 200 and other statuses are read.
  const long status = data[0] % 2 ? 200 : 100 + data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const Price token = read_token_price(status, body, "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
  check(token);
  if (status != 200 && token != Price::not_available()) std::abort();
  check(read_ether_price(body));
  return 0;
}
