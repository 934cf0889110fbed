/*
 * Converts amounts between decimal text and integer base units, and doubles to text. parse_units()
 * and format_units() work on digits and 256-bit integers alone, so no rounding enters. Only
 * units_to_double() rounds, and it goes through the exact text of format_units() to do so once.
 * shortest_double_text() stands apart and rearranges the digits that std::to_chars produces.
 */
#include "eth/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace corvelle::eth {
namespace {

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void check_decimals(unsigned decimals) {
  if (decimals > kMaxDecimals) throw std::invalid_argument("an amount has at most 255 decimals");
}

}  // namespace

uint256 parse_units(std::string_view text, unsigned decimals) {
  check_decimals(decimals);
  // Splits at the first point, so a second one ends up in `fraction` and fails the digit check.
  // Without a point, substr takes the whole text.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) throw std::invalid_argument("amount is empty");
  if (!all_digits(whole) || !all_digits(fraction))
    throw std::invalid_argument("amount may hold only digits and one decimal point");
  // Extra digits are refused even when they are zeros: "1.50" with one decimal fails.
  if (fraction.size() > decimals) throw std::invalid_argument("amount has more decimals than the asset allows");

  // The base units are the digits of both parts with the fraction padded to `decimals` digits.
  uint256 value = 0;
  try {
    auto append = [&value](char digit) { value = value * 10 + static_cast<unsigned>(digit - '0'); };
    std::for_each(whole.begin(), whole.end(), append);
    std::for_each(fraction.begin(), fraction.end(), append);
    // "1.5" with 6 decimals has reached 15 here, and five more zeros make it 1500000. Zero stays 0
    // however many are appended.
    for (std::size_t i = fraction.size(); i < decimals; ++i) append('0');
  } catch (const std::overflow_error&) {
    // The checked uint256 throws on overflow instead of wrapping; callers get the same exception
    // type as for other bad amounts.
    throw std::invalid_argument("amount is too large");
  }
  return value;
}

std::string format_units(const uint256& value, unsigned decimals) {
  check_decimals(decimals);
  std::string digits = value.str();
  if (decimals == 0) return digits;
  // Pads so that at least one digit stays before the point: value 1 with 6 decimals becomes
  // "0000001", which splits into "0" and "000001".
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string out = digits.substr(0, digits.size() - decimals);
  std::string fraction = digits.substr(digits.size() - decimals);
  // When the fraction is all zeros, find_last_not_of returns npos; adding 1 wraps to 0, so the
  // whole fraction is erased and no point is written.
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

double units_to_double(const uint256& value, unsigned decimals) {
  // from_chars rounds the exact decimal text correctly; the value lies far inside the range of
  // a double (at most about 1.2e77, at least 1e-255 when not zero).
  const std::string text = format_units(value, decimals);
  double out = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The second test makes sure the text was read to its end, not just a leading part of it.
  if (ec != std::errc() || ptr != text.data() + text.size())
    throw std::runtime_error("could not convert an amount to a floating-point number");
  return out;
}

std::string shortest_double_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  // Shortest round-trip digits in exponent form, e.g. "-1.5e+16", "1e-05", "0e+00".
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = sci.find('e');
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so "+" is skipped and "-" is kept.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
  if (exponent < -4 || exponent > 15) return std::string(sci);

  std::string sign;
  std::string digits;  // significant digits without the point
  for (char c : sci.substr(0, e)) {
    if (c == '-') sign = "-";
    else if (c != '.') digits.push_back(c);
  }
  std::string out;
  if (exponent < 0) {
    // 0.0001 arrives as "1e-04": three zeros go between "0." and the digit.
    out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    // 43000.5 arrives as "4.30005e+04", so five of the digits 430005 stand before the point. With
    // fewer digits than that, zeros fill up: "2e+03" becomes "2000.0".
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() < whole) digits.append(whole - digits.size(), '0');
    const std::string fraction = digits.substr(whole);
    out = digits.substr(0, whole) + "." + (fraction.empty() ? "0" : fraction);
  }
  // The sign is kept apart from the digits, so negative zero comes out as "-0.0".
  return sign + out;
}

}  // namespace corvelle::eth
