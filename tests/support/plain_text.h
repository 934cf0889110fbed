#pragma once
// Secret texts as plain strings, for tests that type, compare or search them.
#include <string>
#include <vector>

#include "crypto/secret_text.h"

namespace corvelle::test {

inline std::string plain(const crypto::SecretText& text) { return std::string(text.view()); }

inline std::vector<std::string> plain(const std::vector<crypto::SecretText>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(plain(t));
  return out;
}

}  // namespace corvelle::test
