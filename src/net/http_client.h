#pragma once
// A small blocking HTTP client for the node, the price service and the explorer.
//
// One client serves every thread of the program at once. Requests share one connection cache, so
// a connection that a finished request left open is picked up by the next request to the same
// host from any thread: a burst of N parallel requests opens at most N connections and later
// bursts reuse them.
//
// Request addresses may carry API keys (query values) or a project identifier (path). Nothing this
// client throws or reports ever contains more of an address than its scheme, host and port.
//
// Every request is bounded: the time-out covers the whole transfer (a reply that trickles in
// slowly cannot stretch it), a reply body larger than its cap ends the request, and plain http://
// goes to loopback hosts only (keys and raw transactions never travel in clear).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvelle::net {

struct HttpResponse {
  long status = 0;
  std::string body;
};

// The request never produced an HTTP reply: no connection, a refused or reset connection, a TLS
// failure, no complete answer within the time-out, a body over the cap, an address the client
// refuses (plain http:// to a host that is not loopback), or no usable libcurl (net/curl_library.h).
// An HTTP error status is not a transport error: it comes back as an HttpResponse.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The transport error of a request whose time-out ended it before its reply was whole.
class TimedOut : public TransportError {
 public:
  using TransportError::TransportError;
};

class HttpClient {
 public:
  static constexpr std::chrono::milliseconds default_timeout{10000};
  // The largest reply body a request takes by default: every node, price and explorer reply the
  // program reads is far smaller, and parallel requests each hold theirs in memory at once.
  static constexpr std::size_t max_reply_bytes = 4 * 1024 * 1024;

  explicit HttpClient(std::chrono::milliseconds timeout = default_timeout);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Both throw TransportError when no whole HTTP reply arrives within the time-out (TimedOut), or its
  // body is longer than `max_body` bytes. `timeout` bounds one request more tightly than the
  // client's own (a caller's deadline); it never lengthens it.
  HttpResponse get(const std::string& url, std::size_t max_body = max_reply_bytes) const;
  HttpResponse post_json(const std::string& url, const std::string& body, std::size_t max_body = max_reply_bytes,
                         std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

  // Bounds the whole request: connecting, sending and reading the reply.
  std::chrono::milliseconds timeout() const { return std::chrono::milliseconds(timeout_ms_.load()); }
  void set_timeout(std::chrono::milliseconds timeout) { timeout_ms_.store(timeout.count()); }

  // New TCP connections opened by this client since it was made (reused ones do not count).
  long connections_opened() const { return connections_opened_.load(); }

 private:
  struct Shared;
  Shared& shared() const;
  HttpResponse perform(const std::string& url, const std::string* post_body, std::size_t max_body,
                       std::optional<std::chrono::milliseconds> timeout) const;

  mutable std::once_flag shared_once_;
  mutable std::unique_ptr<Shared> shared_;
  std::atomic<long long> timeout_ms_;
  mutable std::atomic<long> connections_opened_{0};
};

}  // namespace corvelle::net
