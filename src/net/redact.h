#pragma once
// URLs fit for messages: the node's URL carries its project identifier in the path and the services'
// URLs carry API keys in the query, so only the scheme, host and port survive.
#include <string>
#include <string_view>

namespace corvelle::net {

// "https://mainnet.example.io/v3/<id>?k=v" -> "https://mainnet.example.io/<redacted>". User
// information before the host is dropped as well; a text without "://" is redacted whole.
std::string redact_url(std::string_view url);

}  // namespace corvelle::net
