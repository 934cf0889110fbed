// Arbitrary bytes as the explorer's reply to both lists: the reader never fails, a failure text
// never comes with rows, every row carries the label asked for (and no function name in a token
// list), and the display rows made of them never outnumber them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/history.h"

using namespace corvelle::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const bool ether : {true, false}) {
    const std::string label = ether ? "ETH" : "USDT";
    const ExplorerReply reply = read_explorer_reply(200, body, label, ether);
    if (reply.failure && !reply.rows.empty()) std::abort();
    for (const RawHistoryRow& row : reply.rows) {
      if (row.label != label || (!ether && !row.function_name.empty())) std::abort();
    }
    if (format_history(reply.rows, "0x9858effd232b4033e47d90003d41ec34ecaeda94").size() > reply.rows.size()) {
      std::abort();
    }
  }
  const ExplorerReply refused = read_explorer_reply(404, body, "ETH", true);
  if (refused.failure || !refused.rows.empty()) std::abort();
  return 0;
}
