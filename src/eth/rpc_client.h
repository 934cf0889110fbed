#pragma once
// JSON-RPC 2.0 calls to an Ethereum node over HTTP(S).
//
// Failure kinds, so that callers can tell a node that answered "no" from a node they could not
// reach:
//   RpcError        the node answered with an error object (std::invalid_argument, like any other
//                   value the node refuses);
//   RpcReplyError   the reply is not a JSON-RPC answer (not JSON, nested deeper than any answer, no result);
//   BatchRefused    (an RpcReplyError) a batch got no list of answers: the node takes no batches;
//   RpcHttpError    the HTTP reply had an error status;
//   net::TransportError  no reply at all (refused, reset, time-out, TLS);
//   DeadlinePassed  (a net::TransportError) the caller's deadline (RpcClient::until) came first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "eth/uint256.h"
#include "net/http_client.h"

namespace corvelle::eth {

class RpcError : public std::invalid_argument {
 public:
  RpcError(std::int64_t code, std::string message);
  std::int64_t code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  std::int64_t code_;
  std::string message_;
};

class RpcReplyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class BatchRefused : public RpcReplyError {
 public:
  using RpcReplyError::RpcReplyError;
};

class RpcHttpError : public std::runtime_error {
 public:
  explicit RpcHttpError(long status);
  long status() const { return status_; }

 private:
  long status_;
};

// No reply by the deadline of a deadline-bound client: the request was cut when it came, or never
// started because it had passed.
class DeadlinePassed : public net::TransportError {
 public:
  DeadlinePassed();
};

class RpcClient {
 public:
  using Clock = std::chrono::steady_clock;

  // `url` is the node's whole address; it may carry a project identifier, which never appears in
  // an error text.
  RpcClient(const net::HttpClient& http, std::string url);

  // The same node through the same transport, sharing what this client learnt (a node that takes
  // no batches), whose every request ends by `deadline`: its time-out is the smaller of the HTTP
  // client's and the time left, and none starts once the deadline has passed. Both throw
  // DeadlinePassed. A deadline of this client's own that comes sooner stays.
  RpcClient until(Clock::time_point deadline) const;
  std::optional<Clock::time_point> deadline() const { return deadline_; }

  // Sends one call and returns its "result". Safe to call from several threads at once.
  nlohmann::json call(const std::string& method, nlohmann::json params = nlohmann::json::array()) const;

  // Sends several calls in one request (a JSON-RPC batch) and returns their results in the order
  // of `calls`. Fails like call() when any of them fails. A node that refuses batches (an error
  // object or anything else but a list of answers, or a status such as 400 or 405 that refuses the
  // request itself) gets the calls one by one, then and for the rest of this client's life.
  struct Call {
    std::string method;
    nlohmann::json params = nlohmann::json::array();
  };
  std::vector<nlohmann::json> batch(const std::vector<Call>& calls) const;
  bool takes_batches() const { return !shared_->batches_refused.load(); }

  // The connectivity test: true only when the node answers a client-version request with a
  // JSON-RPC 2.0 reply that carries no error. Every failure, whatever its kind, is false.
  bool is_connected() const;

  const net::HttpClient& http() const { return http_; }

 private:
  net::HttpResponse post(const nlohmann::json& request) const;
  nlohmann::json request(const std::string& method, const nlohmann::json& params) const;

  // What every view of one client shares (until()).
  struct Shared {
    std::atomic<std::uint64_t> next_id{1};
    std::atomic<bool> batches_refused{false};
  };

  const net::HttpClient& http_;
  std::string url_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::optional<Clock::time_point> deadline_;
};

// The readers of node replies, apart from the transport so that they can be tested and fuzzed on
// their own. Both throw RpcError for an error object and RpcReplyError for anything else that is
// not the answer asked for; nothing else.
//
// The "result" of the reply to one call of `method`.
nlohmann::json read_reply(std::string_view body, const std::string& method);
// The results of the reply to a batch, in the order of `ids` (the calls' ids; `methods` name them
// in messages). Replies may come in any order. Throws BatchRefused when the body is not a list of
// answers: not JSON (or nested deeper than any answer), one object, or a list holding only an error that answers
// no call.
std::vector<nlohmann::json> read_batch_reply(std::string_view body, const std::vector<nlohmann::json>& ids,
                                             const std::vector<std::string>& methods);
// True for a JSON-RPC 2.0 reply object without an error (the connectivity test); false for
// anything else, never a failure.
bool answers_client_version(std::string_view body);

// Quantities as JSON-RPC writes them: "0x" and hexadecimal digits without leading zeros.
std::string to_quantity(const uint256& value);
// Reads a quantity; throws RpcReplyError when the value is not a "0x" hexadecimal text that fits.
uint256 parse_quantity(const nlohmann::json& value);

}  // namespace corvelle::eth
