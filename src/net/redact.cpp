/*
 * Cuts a URL down by text search alone, without validating it.
 */
#include "net/redact.h"

namespace corvelle::net {

std::string redact_url(std::string_view url) {
  constexpr std::string_view kHidden = "<redacted>";
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(kHidden);
  auto rest = url.substr(scheme_end + 3);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  auto tail = rest.substr(authority.size());
  // Searching from the right drops an @ inside the password too: u:p@q@host leaves host.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string out(url.substr(0, scheme_end + 3));
  out += authority;
  // A lone slash hides nothing, so it is dropped without the marker.
  if (!tail.empty() && tail != "/") {
    out += '/';
    out += kHidden;
  }
  return out;
}

}  // namespace corvelle::net
