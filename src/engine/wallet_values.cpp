/*
 * Converts exact integer amounts into the decimal texts and doubles that screens show. The struct
 * members only choose an amount and its number of decimals and pass them to eth::format_units,
 * eth::units_to_double or format_fixed. format_fixed rounds in integer arithmetic, so no binary
 * fraction can shift a digit.
 */
#include "engine/wallet_values.h"

#include <stdexcept>

#include "eth/units.h"

namespace corvelle::engine {
namespace {

constexpr unsigned ether_decimals = 18;

}  // namespace

std::string format_fixed(const eth::uint256& units, unsigned decimals, unsigned places) {
  if (places > decimals) {
    // More places than the value has: exact, padded with zeros.
    std::string text = eth::format_units(units, decimals);
    // A whole amount may come without a point, so it is added before the zeros: (1500000, 6, 8)
    // starts as "1.5", has one place and gets seven zeros.
    const auto point = text.find('.');
    const std::size_t have = point == std::string::npos ? 0 : text.size() - point - 1;
    if (places > 0 && point == std::string::npos) text += '.';
    return text + std::string(places - have, '0');
  }
  // Splits the amount at the last kept digit: (1500000, 6, 4) has scale 100, kept 15000 and rest
  // 0.
  const eth::uint256 scale = boost::multiprecision::pow(eth::uint256(10), decimals - places);
  eth::uint256 kept = units / scale;
  const eth::uint256 rest = units % scale;
  // Compare 2·rest with scale without doubling (rest < scale, so scale - rest does not wrap).
  if (rest > scale - rest || (rest == scale - rest && rest != 0 && (kept & 1) != 0)) kept += 1;
  std::string digits = kept.str();
  if (places == 0) return digits;
  // Leaves at least one digit before the point: kept 2 at 6 places becomes "0000002", then
  // "0.000002".
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  digits.insert(digits.size() - places, ".");
  return digits;
}

std::string EtherBalance::text() const { return eth::format_units(wei, ether_decimals); }
std::string EtherBalance::fixed(unsigned places) const { return format_fixed(wei, ether_decimals, places); }
double EtherBalance::to_double() const { return eth::units_to_double(wei, ether_decimals); }

double TokenBalance::whole() const { return read ? eth::units_to_double(units, decimals) : 0.0; }

double FeeEstimate::fee_ether() const { return eth::units_to_double(fee_wei, ether_decimals); }
std::string FeeEstimate::fee_text() const { return eth::format_units(fee_wei, ether_decimals); }

}  // namespace corvelle::engine
