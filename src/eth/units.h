#pragma once
// Exact conversion between decimal amount texts and integer base units (wei, token units), and the
// two places where an amount is turned into a double for display.
#include <string>
#include <string_view>

#include "eth/uint256.h"

namespace corvelle::eth {

// Decimals an amount may have: an ERC-20 token reports them as a uint8.
inline constexpr unsigned kMaxDecimals = 255;

// The amount `text` in base units: `text` times 10^decimals, exactly.
// Accepted: ASCII digits with at most one ".", and at least one digit on one side of it: "12",
// "1.5", ".5" and "1." (the last two read as 0.5 and 1). Leading zeros are fine. Refused with
// std::invalid_argument: an empty text, a lone ".", any other character (sign, exponent, space,
// group separator), more fractional digits than `decimals`, a result above 2^256 - 1, and
// decimals above kMaxDecimals. Zero is returned as 0; whether it is allowed is the caller's call.
uint256 parse_units(std::string_view text, unsigned decimals);

// The exact decimal text of `value` / 10^decimals: no leading zeros beyond a single "0" before the
// point, no trailing zeros after it, and no point for a whole number ("12", "1.5", "0.000001",
// "0"). Throws std::invalid_argument for decimals above kMaxDecimals.
std::string format_units(const uint256& value, unsigned decimals);

// The double nearest to the exact value / 10^decimals (correctly rounded, ties to even).
double units_to_double(const uint256& value, unsigned decimals);

// The shortest decimal text that reads back as the same double, written as Python's repr writes
// a float: fixed point with at least one digit after the point while the decimal exponent is from
// -4 to 15 ("14.0", "43000.5", "0.0001"), otherwise exponent form with a point only when there are
// several significant digits and at least two exponent digits ("1e-05", "2e+16", "1.5e+16");
// "nan", "inf", "-inf" for the special values.
std::string shortest_double_text(double value);

}  // namespace corvelle::eth
