#pragma once
// Lower case of ASCII letters only, whatever the locale: hex texts (hashes, addresses) and node messages are
// compared this way.
#include <string>
#include <string_view>

namespace corvelle::engine {

inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace corvelle::engine
