// Arbitrary bytes as a node's reply: to one call, to a batch of three calls and to the connectivity
// test. The readers answer or refuse with their own failure kinds and nothing else; a batch answer
// holds one result per call; a result read as a quantity or an eth_call word is refused cleanly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "eth/abi.h"
#include "eth/rpc_client.h"

using namespace corvelle::eth;
using nlohmann::json;

namespace {

// What a caller does with a result: read a number or a call's word, refused with
// std::invalid_argument (RpcReplyError is one) when it is not one.
void use(const json& result) {
  try {
    parse_quantity(result);
  } catch (const RpcReplyError&) {
  }
  if (result.is_string()) {
    try {
      decode_uint_word(result.get_ref<const std::string&>());
    } catch (const std::invalid_argument&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  try {
    use(read_reply(body, "eth_call"));
  } catch (const RpcError&) {
  } catch (const RpcReplyError&) {
  }

  const std::vector<json> ids = {1, "2", json::array({3})};
  try {
    const std::vector<json> results = read_batch_reply(body, ids, {"eth_call", "eth_call"});
    if (results.size() != ids.size()) std::abort();
    for (const json& r : results) use(r);
  } catch (const RpcError&) {
  } catch (const RpcReplyError&) {  // BatchRefused included
  }

  answers_client_version(body);
  return 0;
}
