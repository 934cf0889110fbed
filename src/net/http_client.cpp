#include "net/http_client.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "net/curl_library.h"
#include "net/url.h"

namespace corvelle::net {
namespace {

struct UrlParts {
  std::string origin;        // scheme://host[:port]
  std::string path_and_query; // everything after the origin, without a fragment
  bool https = false;
};

// Splits an address into the part that may be shown and the part that may carry secrets. The
// user info ("user:secret@") belongs to neither and is dropped.
bool split_url(std::string_view url, UrlParts& out) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
  const auto authority_begin = scheme_end + 3;
  auto authority_end = url.find_first_of("/?#", authority_begin);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  std::string_view authority = url.substr(authority_begin, authority_end - authority_begin);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return false;
  out.origin = std::string(url.substr(0, authority_begin)) + std::string(authority);
  std::string scheme(url.substr(0, scheme_end));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  out.https = scheme == "https";
  std::string_view rest = url.substr(authority_end);
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  out.path_and_query = std::string(rest);
  return true;
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
}

// libcurl's error texts name hosts and ports, not paths; this is the second line of defence in
// case some text quotes the address. Every piece of the path and query that could be a secret is
// taken out.
std::string scrub(std::string text, std::string_view url, const UrlParts& parts) {
  replace_all(text, url, parts.origin);
  replace_all(text, parts.path_and_query, "");
  std::string_view rest = parts.path_and_query;
  while (!rest.empty()) {
    const auto cut = rest.find_first_of("/?&=");
    std::string_view piece = rest.substr(0, cut);
    if (piece.size() >= 6) replace_all(text, piece, "***");
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return text;
}

// Where a transfer writes its reply body. libcurl calls append_body from C, so nothing may throw
// out of it: a body over the cap or a failed allocation ends the transfer with a short count
// (libcurl's write error), and `abort` says why.
struct BodySink {
  enum class Abort { none, too_large, no_memory };
  std::string body;
  std::size_t max_body;
  Abort abort = Abort::none;
};

size_t append_body(char* data, size_t size, size_t count, void* user) noexcept {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (n > sink->max_body - sink->body.size()) {
    sink->abort = BodySink::Abort::too_large;
    return 0;
  }
  try {
    sink->body.append(data, n);
  } catch (...) {
    sink->abort = BodySink::Abort::no_memory;
    return 0;
  }
  return n;
}

}  // namespace

// Idle easy handles, kept by the origin they last talked to. A handle keeps its connections open
// between requests, so a request that picks a handle of its own origin finds a live connection.
// libcurl's shared connection cache is not safe across threads; handing whole handles from thread
// to thread is.
struct HttpClient::Shared {
  const CurlApi& curl;
  std::mutex mutex;
  std::map<std::string, std::vector<CURL*>> idle;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  explicit Shared(const CurlApi& library) : curl(library) {
    share = curl.share_init();
    if (!share) throw TransportError("cannot create the HTTP client");
    curl.share_setopt(share, CURLSHOPT_USERDATA, this);
    curl.share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl.share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }

  ~Shared() {
    for (auto& [origin, handles] : idle) {
      for (CURL* h : handles) curl.easy_cleanup(h);
    }
    curl.share_cleanup(share);
  }

  // Called by libcurl (C): nothing may throw out of them. A kind of data beyond the table (a newer libcurl)
  // shares the table's last lock.
  std::mutex& lock_for(curl_lock_data data) noexcept {
    return locks[std::min(static_cast<size_t>(data), locks.size() - 1)];
  }
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) noexcept {
    static_cast<Shared*>(user)->lock_for(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) noexcept {
    static_cast<Shared*>(user)->lock_for(data).unlock();
  }

  CURL* checkout(const std::string& origin) {
    {
      std::lock_guard guard(mutex);
      auto it = idle.find(origin);
      if (it != idle.end() && !it->second.empty()) {
        CURL* h = it->second.back();
        it->second.pop_back();
        return h;
      }
    }
    CURL* h = curl.easy_init();
    if (!h) throw TransportError("cannot create an HTTP request to " + origin);
    return h;
  }

  void give_back(const std::string& origin, CURL* h) {
    std::lock_guard guard(mutex);
    idle[origin].push_back(h);
  }
};

HttpClient::HttpClient(std::chrono::milliseconds timeout) : timeout_ms_(timeout.count()) {}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const std::string& url, std::size_t max_body) const {
  return perform(url, nullptr, max_body, std::nullopt);
}

HttpResponse HttpClient::post_json(const std::string& url, const std::string& body, std::size_t max_body,
                                   std::optional<std::chrono::milliseconds> timeout) const {
  return perform(url, &body, max_body, timeout);
}

// Made by the first request: libcurl may still be loading while clients are made.
HttpClient::Shared& HttpClient::shared() const {
  std::call_once(shared_once_, [this] { shared_ = std::make_unique<Shared>(curl()); });
  return *shared_;
}

HttpResponse HttpClient::perform(const std::string& url, const std::string* post_body, std::size_t max_body,
                                 std::optional<std::chrono::milliseconds> timeout) const {
  UrlParts parts;
  if (!split_url(url, parts)) throw TransportError("HTTP request to an address that is not a URL");
  Shared* shared_state = nullptr;
  try {
    shared_state = &shared();
  } catch (const CurlUnavailable& e) {
    throw TransportError("HTTP request to " + parts.origin + " failed: " + e.what());
  }
  const CurlApi& curl = shared_state->curl;
  if (!transport_allowed(url)) {
    throw TransportError("HTTP request to " + parts.origin +
                         " failed: the address must use https (plain http only to loopback hosts)");
  }

  // Only a handle whose transfer completed goes back to the idle list; after any failure (an
  // aborted body, a time-out, an exception on the way) it is cleaned up, so that no later request
  // inherits a half-done transfer.
  struct Lease {
    Shared& shared;
    const std::string& origin;
    CURL* h;
    bool reusable = false;
    ~Lease() {
      if (reusable) {
        try {
          shared.give_back(origin, h);
          return;
        } catch (...) {
        }
      }
      shared.curl.easy_cleanup(h);
    }
  } lease{*shared_state, parts.origin, shared_state->checkout(parts.origin)};
  CURL* const h = lease.h;

  curl.easy_reset(h);
  HttpResponse response;
  BodySink sink{{}, max_body};
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  headers = curl.slist_append(headers, "Accept: application/json");
  headers = curl.slist_append(headers, "Expect:");
  if (post_body) headers = curl.slist_append(headers, "Content-Type: application/json");
  struct FreeHeaders {
    const CurlApi& curl;
    curl_slist* list;
    ~FreeHeaders() { curl.slist_free_all(list); }
  } free_headers{curl, headers};

  long long bound_ms = timeout_ms_.load();
  // At least 1 ms: libcurl reads 0 as no time-out at all.
  if (timeout) bound_ms = std::max<long long>(1, std::min<long long>(timeout->count(), bound_ms));
  const long timeout_ms = static_cast<long>(bound_ms);
  curl.easy_setopt(h, CURLOPT_URL, url.c_str());
  curl.easy_setopt(h, CURLOPT_SHARE, shared_state->share);
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs from worker threads without SIGALRM
  // One deadline for the whole transfer, from name lookup to the last byte of the body.
  curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect is a reply, never a second request
  // A declared length over the cap ends the request before the body comes; append_body holds the
  // cap for bodies without a length.
  curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body));
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  if (!parts.https) {
    // Plain http goes to this machine only. A proxy named by the environment (http_proxy, ALL_PROXY) would
    // carry the node's key and raw transactions off it in clear and could answer in the node's name. https
    // keeps the environment's proxy: it sees only the host it tunnels to.
    curl.easy_setopt(h, CURLOPT_PROXY, "");
    curl.easy_setopt(h, CURLOPT_NOPROXY, "*");
  }
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl.easy_setopt(h, CURLOPT_USERAGENT, "Corvelle");
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (post_body) {
    curl.easy_setopt(h, CURLOPT_POST, 1L);
    curl.easy_setopt(h, CURLOPT_POSTFIELDS, post_body->data());
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post_body->size()));
  }

  const CURLcode code = curl.easy_perform(h);
  long new_connections = 0;
  if (curl.easy_getinfo(h, CURLINFO_NUM_CONNECTS, &new_connections) == CURLE_OK) {
    connections_opened_.fetch_add(new_connections);
  }
  // The handle's error buffer lives on this stack frame; detach it before the handle goes idle.
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);

  if (code != CURLE_OK) {
    std::string detail = error_text[0] ? std::string(error_text) : std::string(curl.easy_strerror(code));
    if (sink.abort == BodySink::Abort::too_large || code == CURLE_FILESIZE_EXCEEDED) {
      detail = "reply body larger than " + std::to_string(max_body) + " bytes";
    } else if (sink.abort == BodySink::Abort::no_memory) {
      detail = "no memory for the reply body";
    }
    const std::string what = "HTTP request to " + parts.origin + " failed: " + scrub(detail, url, parts);
    if (code == CURLE_OPERATION_TIMEDOUT) throw TimedOut(what);
    throw TransportError(what);
  }
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  lease.reusable = true;
  return response;
}

}  // namespace corvelle::net
