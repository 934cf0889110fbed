/*
 * Turns each HTTP request on the loopback server into a JSON-RPC reply: the body is parsed, its
 * calls go through the test's function, and the results or thrown errors are wrapped with the
 * call's own id. This runs on the server's connection threads, so the delay and the batch switch
 * are atomics that a test may change while requests are under way.
 */
#include "support/json_rpc_stand_in.h"

namespace corvelle::test {

using nlohmann::json;

JsonRpcStandIn::JsonRpcStandIn(Answer answer)
    : answer_(std::move(answer)), server_([this](const LoopbackRequest& r) { return reply(r); }) {}

LoopbackReply JsonRpcStandIn::reply(const LoopbackRequest& r) const {
  LoopbackReply out = answer(r);
  out.delay = delay_.load();
  return out;
}

LoopbackReply JsonRpcStandIn::answer(const LoopbackRequest& r) const {
  // With exceptions off, a malformed body becomes a discarded value, neither object nor array, and
  // falls through to the parse error at the end.
  const json body = json::parse(r.body, nullptr, false);
  if (body.is_array() && refuse_batches_) {
    return LoopbackReply{200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"batches not supported"}})"};
  }
  // One call's reply object as text.
  const auto one = [&](const json& call) {
    json out = {{"jsonrpc", "2.0"}, {"id", call.value("id", json())}};
    try {
      out["result"] = answer_(call.value("method", ""), call.value("params", json::array()));
    } catch (const JsonRpcErrorAnswer& e) {
      out["error"] = {{"code", e.code}, {"message", e.message}};
    } catch (const JsonRpcRawAnswer& raw) {
      std::string text = out.dump();
      text.pop_back();  // its closing brace
      return text + "," + raw.members + "}";
    }
    return out.dump();
  };
  try {
    if (body.is_object()) return LoopbackReply{200, one(body)};
    if (body.is_array() && !body.empty()) {
      std::string out = "[";
      for (const json& call : body) out += (out.size() > 1 ? "," : "") + one(call);
      return LoopbackReply{200, out + "]"};
    }
  } catch (const JsonRpcCut&) {
    // One cut call drops the whole batch, including the answers already made for the calls before
    // it.
    LoopbackReply cut;
    cut.action = LoopbackReply::Action::reset;
    return cut;
  }
  return LoopbackReply{200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"};
}

}  // namespace corvelle::test
