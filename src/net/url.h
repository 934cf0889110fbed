#pragma once
// What the program accepts as a service address, and query values fit to put into one.
#include <string>
#include <string_view>

namespace corvelle::net {

// True for "localhost" (in any case, without a closing dot), any address of 127.0.0.0/8 and ::1 (as a URL writes it, "[::1]" or "::1").
bool is_loopback_host(std::string_view host);

// An address the program may send keys, raw transactions and balances to: https:// to any host,
// or plain http:// to a loopback host (the local development network). False for anything that
// is not an http(s) URL with a host written right after "scheme://". Needs libcurl: throws CurlUnavailable (net/curl_library.h)
// when it cannot be loaded, as query_value does.
bool transport_allowed(std::string_view url);

// `value` percent-encoded for a query: every byte but letters, digits and "-._~", so that a value
// holding "&" or "=" stays one value.
std::string query_value(std::string_view value);

}  // namespace corvelle::net
