/*
 * Builds JSON-RPC requests, posts them over HTTP and turns the replies into results or typed
 * exceptions. A single call runs through request(), post() and read_reply(); a batch takes the
 * same path with a list of requests and read_batch_reply(), which matches answers to calls by id.
 * The id counter and the note that the node refuses batches live in a Shared block that copies
 * made by until() hold in common, while each copy keeps its own deadline. The quantity helpers at
 * the end convert between uint256 and the hexadecimal text used in JSON-RPC.
 */
#include "eth/rpc_client.h"

#include <cctype>
#include <ios>

#include "net/reply_json.h"

namespace corvelle::eth {

using nlohmann::json;

// The base class is initialised before the members, so `message` is still whole when the what()
// text is built and is moved from only afterwards.
RpcError::RpcError(std::int64_t code, std::string message)
    : std::invalid_argument("node error " + std::to_string(code) + ": " + message),
      code_(code),
      message_(std::move(message)) {}

RpcHttpError::RpcHttpError(long status)
    : std::runtime_error("node answered with HTTP status " + std::to_string(status)), status_(status) {}

DeadlinePassed::DeadlinePassed() : net::TransportError("the node gave no answer in the time allowed") {}

RpcClient::RpcClient(const net::HttpClient& http, std::string url) : http_(http), url_(std::move(url)) {}

RpcClient RpcClient::until(Clock::time_point deadline) const {
  // The copy holds the same shared_ pointer, so ids stay unique across both clients and a batch
  // refusal seen by one counts for the other. It also refers to the same HttpClient, which must
  // outlive them both.
  RpcClient bound = *this;
  if (!deadline_ || deadline < *deadline_) bound.deadline_ = deadline;
  return bound;
}

json RpcClient::request(const std::string& method, const json& params) const {
  // The post-increment is atomic, so threads calling at once get different ids, starting at 1.
  // nlohmann::json reads a braced list of pairs that each start with a string as an object, not an
  // array.
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}, {"id", shared_->next_id++}};
}

net::HttpResponse RpcClient::post(const json& request) const {
  std::optional<std::chrono::milliseconds> time_left;
  if (deadline_) {
    const Clock::duration left = *deadline_ - Clock::now();
    if (left <= Clock::duration::zero()) throw DeadlinePassed();
    // Rounded up so that a remainder of 0.3 ms becomes 1 ms; truncation would turn it into a
    // time-out of zero.
    time_left = std::chrono::ceil<std::chrono::milliseconds>(left);
  }
  net::HttpResponse response;
  try {
    response = http_.post_json(url_, request.dump(), net::HttpClient::max_reply_bytes, time_left);
  } catch (const net::TimedOut&) {
    // Cut by the time left rather than by the client's own time-out: the deadline has come.
    if (time_left && *time_left <= http_.timeout()) throw DeadlinePassed();
    // Here the client's own time-out was the shorter one, or there is no deadline, so the caller
    // sees a plain time-out.
    throw;
  }
  if (response.status < 200 || response.status >= 300) throw RpcHttpError(response.status);
  return response;
}

namespace {

// The result of one reply object; its error as RpcError. Nodes add members of their own to error
// objects ("data", "stack"); only code and message count.
json take_result(json& reply, const std::string& method) {
  if (!reply.is_object()) throw RpcReplyError("node reply to " + method + " is not a JSON-RPC object");
  // An "error" member set to null counts as no error, and the reply goes on to its result.
  if (auto error = reply.find("error"); error != reply.end() && !error->is_null()) {
    // These defaults stay when the error is not an object or its members have other types:
    // {"error": "busy"} gives code 0 and "unknown error".
    std::int64_t code = 0;
    std::string message = "unknown error";
    if (error->is_object()) {
      if (auto c = error->find("code"); c != error->end() && c->is_number_integer()) code = c->get<std::int64_t>();
      if (auto m = error->find("message"); m != error->end() && m->is_string()) message = m->get<std::string>();
    }
    throw RpcError(code, message);
  }
  auto result = reply.find("result");
  // Only a missing member is a failure; a "result" of null is a valid answer and is returned as a
  // null value.
  if (result == reply.end()) throw RpcReplyError("node reply to " + method + " has no result");
  return std::move(*result);
}

// Statuses that object to the form of the request, for which single calls may still work. Others,
// such as 401, 429 or 503, would hit single calls as well, so batch() passes them on.
bool refuses_request(long status) {
  return status == 400 || status == 405 || status == 413 || status == 415 || status == 422 || status == 501;
}

}  // namespace

json read_reply(std::string_view body, const std::string& method) {
  json reply = net::parse_reply(body);
  if (reply.is_discarded()) throw RpcReplyError("node reply to " + method + " is not JSON or nested too deeply");
  return take_result(reply, method);
}

std::vector<json> read_batch_reply(std::string_view body, const std::vector<json>& ids,
                                   const std::vector<std::string>& methods) {
  json replies = net::parse_reply(body);
  if (replies.is_discarded()) throw BatchRefused("node reply to a batch of calls is not JSON or nested too deeply");
  // A node that refuses batches answers with one error object.
  if (!replies.is_array()) throw BatchRefused("node reply to a batch of calls is not a list");
  std::vector<json> results;
  results.reserve(ids.size());
  // Each id is searched for through the whole list, so the results follow `ids` whatever order the
  // node chose. For ids 7 and 8 and replies 8 and 7, the first pass picks the second reply.
  // Entries that are not objects are skipped, and if an id occurs twice the last entry counts.
  for (size_t i = 0; i < ids.size(); ++i) {
    json* found = nullptr;
    bool refusal = false;  // an error that answers no call: the batch as a whole was refused
    for (json& r : replies) {
      if (!r.is_object()) continue;
      auto id = r.find("id");
      if (id != r.end() && *id == ids[i]) found = &r;
      if ((id == r.end() || id->is_null()) && r.contains("error")) refusal = true;
    }
    const std::string& method = i < methods.size() ? methods[i] : "a call";
    // Tested before the general case because batch() catches BatchRefused and falls back to single
    // calls, whereas a plain RpcReplyError goes to the caller.
    if (!found && refusal) throw BatchRefused("node refused a batch of calls");
    if (!found) throw RpcReplyError("node reply to a batch lacks the answer to " + method);
    // An error object for one call throws here, and the results gathered so far are dropped.
    results.push_back(take_result(*found, method));
  }
  return results;
}

json RpcClient::call(const std::string& method, json params) const {
  return read_reply(post(request(method, params)).body, method);
}

std::vector<json> RpcClient::batch(const std::vector<Call>& calls) const {
  if (!shared_->batches_refused.load()) {
    json requests = json::array();
    std::vector<json> ids;
    std::vector<std::string> methods;
    for (const Call& c : calls) {
      requests.push_back(request(c.method, c.params));
      // Taken from the request just built, so the ids compared later are exactly those sent.
      ids.push_back(requests.back()["id"]);
      methods.push_back(c.method);
    }
    try {
      return read_batch_reply(post(requests).body, ids, methods);
    } catch (const BatchRefused&) {
    } catch (const RpcHttpError& e) {
      // Some nodes and gateways refuse batches with a status that says "not this request"; a
      // server error, a rate limit or a refused key is a failure of the calls themselves.
      if (!refuses_request(e.status())) throw;
    }
    // Reached only after a refusal: success has returned, and other exceptions have left the
    // function with the flag unchanged.
    shared_->batches_refused.store(true);
  }
  std::vector<json> results;
  results.reserve(calls.size());
  // Each call gets a new id and its own request, and the first one to fail ends the loop with its
  // exception.
  for (const Call& c : calls) results.push_back(call(c.method, c.params));
  return results;
}

bool answers_client_version(std::string_view body) {
  const json reply = net::parse_reply(body);
  if (!reply.is_object()) return false;
  auto version = reply.find("jsonrpc");
  // The version must be the text "2.0"; a JSON number 2.0 does not match.
  if (version == reply.end() || *version != "2.0") return false;
  return !reply.contains("error");
}

bool RpcClient::is_connected() const {
  // A status outside 2xx makes post() throw, so it ends as false like a time-out or a refused
  // connection.
  try {
    return answers_client_version(post(request("web3_clientVersion", json::array())).body);
  } catch (const std::exception&) {
    return false;
  }
}

std::string to_quantity(const uint256& value) {
  // The flags leave out showbase, so str() adds no prefix of its own; zero becomes "0x0".
  return "0x" + value.str(0, std::ios_base::hex);
}

uint256 parse_quantity(const json& value) {
  if (!value.is_string()) throw RpcReplyError("node quantity is not a text");
  const std::string& text = value.get_ref<const std::string&>();
  // At least one digit after "0x", and at most 64, which is 256 bits at four bits a digit. With
  // that limit the shift below cannot overflow. Leading zeros are accepted.
  if (text.size() < 3 || text.size() > 66 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    throw RpcReplyError("node quantity is not a hexadecimal number");
  }
  uint256 result = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else throw RpcReplyError("node quantity is not a hexadecimal number");
    // For "0x1f" the result goes from 1 to 1 * 16 + 15 = 31.
    result = (result << 4) | digit;
  }
  return result;
}

}  // namespace corvelle::eth
