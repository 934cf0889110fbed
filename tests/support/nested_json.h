#pragma once
// JSON a hostile service can send: lists nested so deep that a tree of them, copied or compared by recursion (as
// nlohmann::json does), overflows any thread's stack, in a few hundred kilobytes, well under any reply cap.
#include <cstddef>
#include <string>

namespace corvelle::test {

inline constexpr std::size_t kHostileDepth = 300000;

// `depth` empty lists inside one another.
inline std::string nested_lists(std::size_t depth = kHostileDepth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace corvelle::test
