/*
 * Formats through snprintf, then groups the finished text, so rounding happens once.
 */
#include "screens/wallet/number_text.h"

#include <cstdio>

#include "eth/units.h"

namespace corvelle::screens {

std::string fixed(double value, int places) {
  // A double has at most 309 integer digits, so sign, point and 88 places still fit.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", places, value);
  return buf;
}

std::string grouped_fixed2(double value) {
  const std::string text = fixed(value, 2);
  const std::size_t first = (text[0] == '-') ? 1 : 0;
  std::size_t point = text.find('.');
  if (point == std::string::npos) point = text.size();
  std::string out = text.substr(0, first);
  for (std::size_t i = first; i < point; ++i) {
    // For 1234567.89 point is 7, so commas go before i = 1 and 4.
    if (i > first && (point - i) % 3 == 0) out += ',';
    out += text[i];
  }
  return out + text.substr(point);
}

std::string shortest(double value) { return eth::shortest_double_text(value); }

}  // namespace corvelle::screens
