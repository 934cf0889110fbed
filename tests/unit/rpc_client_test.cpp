/*
 * Drives RpcClient against loopback nodes that echo, reorder, drop or refuse calls, and checks
 * what reaches the caller. Single calls come first, with the exception type for each kind of
 * failure, then the connection probe, then batches and the fallback to one request per call. The
 * last two tests need no server: they hand text straight to the reply readers and the hex number
 * helpers.
 */
#include "eth/rpc_client.h"

#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "support/nested_json.h"

namespace corvelle::eth {
namespace {

using nlohmann::json;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

TEST(RpcClient, SendsJsonRpc2CallsAndReturnsTheResult) {
  LoopbackServer node([](const LoopbackRequest& r) {
    const json call = json::parse(r.body);
    // The node returns the call itself as the result, so the checks below can read what was sent
    // from what call() returns.
    return LoopbackReply{200, json{{"jsonrpc", "2.0"}, {"id", call["id"]}, {"result", call}}.dump()};
  });
  net::HttpClient http;
  RpcClient rpc(http, node.url() + "/v3/project");
  const json first = rpc.call("eth_getBalance", {"0xabc", "latest"});
  const json second = rpc.call("eth_gasPrice");
  EXPECT_EQ(first["jsonrpc"], "2.0");
  EXPECT_EQ(first["method"], "eth_getBalance");
  EXPECT_EQ(first["params"], json::array({"0xabc", "latest"}));
  // A call made without parameters still sends an empty list, not a missing member.
  EXPECT_EQ(second["params"], json::array());
  // Ids must differ between calls, since answers in a batch are matched to calls by id.
  EXPECT_NE(first["id"], second["id"]);
  EXPECT_EQ(node.requests().at(0).target, "/v3/project");
}

// The method name picks the failure. An error object becomes RpcError, a reply that is not JSON or
// has neither result nor error becomes RpcReplyError, a 401 status becomes RpcHttpError, and a
// connection that cannot be made becomes net::TransportError. Callers can thus tell a node that
// said no from one that never answered.
TEST(RpcClient, FailureKindsTellRefusalsFromUnreachableNodes) {
  LoopbackServer node([](const LoopbackRequest& r) {
    const std::string method = json::parse(r.body)["method"];
    if (method == "refuse") {
      // Nodes add members of their own to error objects.
      return LoopbackReply{200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"nonce too low",)"
                                R"("data":{"x":1},"stack":"Error: at ..."}})"};
    }
    if (method == "html") return LoopbackReply{200, "<html>busy</html>", "text/html"};
    if (method == "empty") return LoopbackReply{200, R"({"jsonrpc":"2.0","id":1})"};
    if (method == "http") return LoopbackReply{401, R"({"error":"invalid project id"})"};
    return LoopbackReply{200, R"({"jsonrpc":"2.0","id":1,"result":null})"};
  });
  net::HttpClient http;
  RpcClient rpc(http, node.url());
  // Caught by hand rather than with EXPECT_THROW, because the code and message have to be read
  // too.
  try {
    rpc.call("refuse");
    FAIL();
  } catch (const RpcError& e) {
    EXPECT_EQ(e.code(), -32000);
    EXPECT_EQ(e.message(), "nonce too low");
    // A refusal is an invalid-value failure, like an amount that is not a number.
    EXPECT_NE(dynamic_cast<const std::invalid_argument*>(&e), nullptr);
  }
  EXPECT_THROW(rpc.call("html"), RpcReplyError);
  EXPECT_THROW(rpc.call("empty"), RpcReplyError);
  EXPECT_THROW(rpc.call("http"), RpcHttpError);
  // A result that is present but null is a valid answer, unlike the "empty" reply, which has no
  // result member at all.
  EXPECT_TRUE(rpc.call("null").is_null());
  RpcClient nowhere(http, "http://127.0.0.1:1/v3/secret");
  EXPECT_THROW(nowhere.call("eth_chainId"), net::TransportError);
}

// The probe answers false for every failure in the table instead of throwing. The status counts as
// well as the body: the 401 case carries a body that would otherwise pass.
TEST(RpcClient, IsConnectedOnlyForAnErrorFreeJsonRpc2Reply) {
  const struct {
    const char* name;
    LoopbackReply reply;
    bool connected;
  } cases[] = {
      {"version", {200, R"({"jsonrpc":"2.0","id":1,"result":"HardhatNetwork/2.28.6"})"}, true},
      {"error reply", {200, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"no"}})"}, false},
      {"not json", {200, "<html>gateway</html>"}, false},
      {"truncated", {200, R"({"jsonrpc":"2.0","id":1,"res)"}, false},
      {"wrong version", {200, R"({"jsonrpc":"1.0","id":1,"result":"x"})"}, false},
      {"not an object", {200, R"([1,2])"}, false},
      {"unauthorised", {401, R"({"jsonrpc":"2.0","id":1,"result":"x"})"}, false},
      {"server error", {500, ""}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer node([&](const LoopbackRequest& r) {
      EXPECT_EQ(json::parse(r.body)["method"], "web3_clientVersion");
      return c.reply;
    });
    net::HttpClient http;
    EXPECT_EQ(RpcClient(http, node.url()).is_connected(), c.connected);
  }
  net::HttpClient http;
  // An unreachable node is also reported as false, with no TransportError reaching the caller.
  EXPECT_FALSE(RpcClient(http, "http://127.0.0.1:1").is_connected());
}

TEST(RpcClient, BatchAnswersInTheOrderOfTheCallsWhateverOrderTheyCome) {
  LoopbackServer node([](const LoopbackRequest& r) {
    const json calls = json::parse(r.body);
    // A call sent outside a batch gets an error, so the test cannot pass by falling back to single
    // calls.
    if (!calls.is_array()) return LoopbackReply{200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"no batches"}})"};
    json replies = json::array();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {  // reversed on purpose
      if ((*it)["method"] == "fail") {
        replies.push_back({{"jsonrpc", "2.0"}, {"id", (*it)["id"]}, {"error", {{"code", 3}, {"message", "reverted"}}}});
      } else if ((*it)["method"] != "lost") {
        replies.push_back({{"jsonrpc", "2.0"}, {"id", (*it)["id"]}, {"result", (*it)["method"]}});
      }
    }
    return LoopbackReply{200, replies.dump()};
  });
  net::HttpClient http;
  RpcClient rpc(http, node.url());
  EXPECT_EQ(rpc.batch({{"a"}, {"b"}, {"c"}}), (std::vector<json>{"a", "b", "c"}));
  // All three calls must have travelled in one request.
  EXPECT_EQ(node.requests().size(), 1u);
  try {
    // One failed call fails the whole batch: the result of "a" is not handed back.
    rpc.batch({{"a"}, {"fail"}});
    FAIL();
  } catch (const RpcError& e) {
    EXPECT_EQ(e.code(), 3);
  }
  // The node leaves "lost" out of its replies, so one call has no answer. That is a faulty reply,
  // not a shorter list of results.
  EXPECT_THROW(rpc.batch({{"a"}, {"lost"}}), RpcReplyError);

  // Every request gets the same error, so sending the call alone cannot succeed either, and the
  // node's error must reach the caller.
  LoopbackServer single([](const LoopbackRequest&) {
    return LoopbackReply{200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"no batches"}})"};
  });
  EXPECT_THROW(RpcClient(http, single.url()).batch({{"a"}}), RpcError);
}

// Nodes refuse batches in several ways; each gets the calls one by one, and a refusal is remembered.
TEST(RpcClient, ANodeThatRefusesBatchesGetsTheCallsOneByOne) {
  const struct {
    const char* name;
    LoopbackReply refusal;
  } cases[] = {
      {"error object", {200, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"no batches"}})"}},
      {"list with an error for no call", {200, R"([{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"x"}}])"}},
      {"error status", {400, R"({"error":"batch requests are not supported"})"}},
      {"html page", {405, "<html>Method not allowed</html>", "text/html"}},
      {"some other object", {200, R"({"jsonrpc":"2.0","id":1,"result":"0x1"})"}},
      {"not JSON", {200, "batches? no"}},
      {"nested too deeply", {200, "[" + test::nested_lists() + "]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer node([&](const LoopbackRequest& r) {
      const json call = json::parse(r.body);
      // Only lists are refused; the same node answers a lone call with its method name.
      if (call.is_array()) return c.refusal;
      return LoopbackReply{200, json{{"jsonrpc", "2.0"}, {"id", call["id"]}, {"result", call["method"]}}.dump()};
    });
    net::HttpClient http;
    // A new client for each case, because the refusal is remembered in the client and would hide
    // the next case's batch.
    RpcClient rpc(http, node.url());
    EXPECT_TRUE(rpc.takes_batches());
    EXPECT_EQ(rpc.batch({{"a"}, {"b"}}), (std::vector<json>{"a", "b"}));
    EXPECT_FALSE(rpc.takes_batches());
    EXPECT_EQ(node.requests().size(), 3u);  // the refused batch, then one request per call
    // The 3 requests so far plus one for each of these 2 calls make 5; trying a batch again would
    // make 6.
    EXPECT_EQ(rpc.batch({{"c"}, {"d"}}), (std::vector<json>{"c", "d"}));
    EXPECT_EQ(node.requests().size(), 5u);  // no second try of a batch
  }
}

// A refusal is an answer that rejects the batch as such, like status 400 or 405 or an error for no
// call. Status 500 and errors under the calls' own ids are failures of the calls: they are thrown,
// the calls are not sent again, and batches stay in use.
TEST(RpcClient, ABatchThatFailsOneOfItsCallsIsNoRefusal) {
  LoopbackServer busy([](const LoopbackRequest&) { return LoopbackReply{500, "x"}; });
  net::HttpClient busy_http;
  RpcClient busy_rpc(busy_http, busy.url());
  EXPECT_THROW(busy_rpc.batch({{"a"}, {"b"}}), RpcHttpError);  // a server error fails the calls
  EXPECT_TRUE(busy_rpc.takes_batches());
  EXPECT_EQ(busy.requests().size(), 1u);

  LoopbackServer node([](const LoopbackRequest& r) {
    json replies = json::array();
    for (const json& call : json::parse(r.body)) {
      // Each error carries the id of its call, which shows that the node did read the batch.
      replies.push_back({{"jsonrpc", "2.0"}, {"id", call["id"]}, {"error", {{"code", 3}, {"message", "reverted"}}}});
    }
    return LoopbackReply{200, replies.dump()};
  });
  net::HttpClient http;
  RpcClient rpc(http, node.url());
  EXPECT_THROW(rpc.batch({{"a"}, {"b"}}), RpcError);
  EXPECT_TRUE(rpc.takes_batches());
  EXPECT_EQ(node.requests().size(), 1u);
}

// A reply nested deeper than any answer is refused wherever one that is not JSON is, whatever holds the nesting:
// never read as a result or an error, nor as a connected node.
TEST(RpcClient, RepliesNestedTooDeeplyAreRefusedAsNotJson) {
  const std::string deep = test::nested_lists();
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"the result", R"({"jsonrpc":"2.0","id":1,"result":)" + deep + "}"},
      {"an error's data", R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"x","data":)" + deep + "}}"},
      {"a member beside the result", R"({"jsonrpc":"2.0","id":1,"result":"0x1","x":)" + deep + "}"},
      {"the whole reply", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(read_reply(c.reply, "eth_chainId"), RpcReplyError);
    // Within a batch the nesting makes the whole list unreadable, so it counts as a refused batch
    // and not as one bad answer.
    EXPECT_THROW(read_batch_reply("[" + c.reply + "]", {1}, {"eth_chainId"}), BatchRefused);
    EXPECT_FALSE(answers_client_version(c.reply));
  }
}

// Numbers are written without leading zeros: 2^255 is an 8 and 63 zeros. Reading takes upper-case
// digits and up to 64 f's, the largest uint256. Refused are "0x" with no digits, a missing prefix,
// a JSON number or null, and 2^256, which is a 1 and 64 zeros.
TEST(Quantity, ReadsAndWritesNodeHexNumbers) {
  EXPECT_EQ(to_quantity(0), "0x0");
  EXPECT_EQ(to_quantity(uint256(0x5209)), "0x5209");
  EXPECT_EQ(to_quantity(uint256(1) << 255), "0x8" + std::string(63, '0'));
  EXPECT_EQ(parse_quantity("0x0"), 0);
  EXPECT_EQ(parse_quantity("0xDE0B6B3A7640000"), uint256("1000000000000000000"));
  EXPECT_EQ(parse_quantity("0x" + std::string(64, 'f')), ~uint256(0));
  for (const json& bad : {json("0x"), json("12"), json("0xg1"), json(17), json(nullptr),
                         json("0x1" + std::string(64, '0'))}) {
    EXPECT_THROW(parse_quantity(bad), RpcReplyError) << bad.dump();
  }
}

}  // namespace
}  // namespace corvelle::eth
