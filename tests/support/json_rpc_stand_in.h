#pragma once
// A JSON-RPC node on loopback for unit tests: every call, alone or in a batch, is answered by one function of the
// test (its method and params in, its result out). The function throws JsonRpcErrorAnswer for an error object in
// place of that call's result, JsonRpcRawAnswer for members written as the test gives them, or JsonRpcCut to reset
// the connection instead of answering the request. A slow node and one that takes no batches are options.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/loopback_server.h"

namespace corvelle::test {

struct JsonRpcErrorAnswer {
  std::int64_t code = -32000;
  std::string message;
};
// The reply object's members after its id, as JSON text (`"result":...`): a result nlohmann::json could not write
// (it copies and writes by recursion, so a value nested some hundred thousand levels would overflow the stack).
struct JsonRpcRawAnswer {
  std::string members;
};
struct JsonRpcCut {};

class JsonRpcStandIn {
 public:
  using Answer = std::function<nlohmann::json(const std::string& method, const nlohmann::json& params)>;

  // `answer` runs on the server's threads, one request at a time per connection.
  explicit JsonRpcStandIn(Answer answer);

  std::string url() const { return server_.url(); }
  // HTTP requests taken so far (a batch is one).
  std::size_t requests() const { return server_.requests().size(); }

  // Every reply from now on comes `delay` after its request (sooner only when the client gives up).
  void set_delay(std::chrono::milliseconds delay) { delay_ = delay; }
  // From now on a batch is answered with one error object, as a node that takes no batches answers it.
  void refuse_batches() { refuse_batches_ = true; }

 private:
  LoopbackReply reply(const LoopbackRequest& r) const;
  LoopbackReply answer(const LoopbackRequest& r) const;

  Answer answer_;
  std::atomic<std::chrono::milliseconds> delay_{std::chrono::milliseconds(0)};
  std::atomic<bool> refuse_batches_{false};
  LoopbackServer server_;  // last: it goes first, while the answer is whole
};

}  // namespace corvelle::test
