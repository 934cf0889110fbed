/*
 * Filters the bytes in one pass, so the output never outgrows the input.
 */
#include "net/printable.h"

namespace corvelle::net {

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += '?';
    } else if (c == 0xc2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xe0) == 0x80) {
      out += '?';
      // Skips the second byte too; otherwise C2 9B would leave a stray 9B after the mark.
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace corvelle::net
