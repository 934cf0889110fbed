#include "net/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>

#include "net/curl_library.h"

namespace corvelle::net {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

struct UrlFree {
  void operator()(CURLU* u) const { curl().url_cleanup(u); }
};
struct TextFree {
  void operator()(char* p) const { curl().free(p); }
};

// One part of a parsed URL, or empty text when the URL lacks it.
std::string url_part(CURLU* url, CURLUPart what) {
  char* raw = nullptr;
  if (curl().url_get(url, what, &raw, 0) != CURLUE_OK || !raw) return {};
  std::unique_ptr<char, TextFree> owned(raw);
  return raw;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string name = lower(host);
  // Only the bare name: "localhost." is a fully qualified name that resolvers may send to DNS.
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

bool transport_allowed(std::string_view url) {
  const CurlApi& library = curl();
  std::unique_ptr<CURLU, UrlFree> parsed(library.url());
  if (!parsed) throw std::bad_alloc();
  // Only the scheme's own URL form; no guessing of a missing scheme.
  if (library.url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  const std::string scheme = lower(url_part(parsed.get(), CURLUPART_SCHEME));
  const std::string host = url_part(parsed.get(), CURLUPART_HOST);
  if (host.empty()) return false;
  // libcurl mends "http:/host" and "http:///host"; the client splits the text as written, so the host must
  // follow "scheme://" at once.
  const std::string written = scheme + "://";
  if (url.size() <= written.size() || lower(url.substr(0, written.size())) != written ||
      url[written.size()] == '/') {
    return false;
  }
  if (scheme == "https") return true;
  return scheme == "http" && is_loopback_host(host);
}

std::string query_value(std::string_view value) {
  char* raw = curl().easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!raw) throw std::bad_alloc();
  std::unique_ptr<char, TextFree> owned(raw);
  return raw;
}

}  // namespace corvelle::net
