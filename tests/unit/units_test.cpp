/*
 * Checks the conversions between token amounts as decimal text, as 256-bit integers in the
 * smallest unit, and as doubles. Each test walks a table of inputs and exact results, with no
 * rounding tolerance. Text is parsed to an integer or refused by an exception, and formatted
 * integers are parsed back to prove that nothing was lost. Doubles are checked only as output,
 * both their value and their printed form.
 */
#include "eth/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace corvelle::eth;

const uint256 kMax = ~uint256(0);
const std::string kMaxText = "115792089237316195423570985008687907853269984665640564039457584007913129639935";

// Exact only up to n = 77: 10^78 no longer fits in 256 bits. The rows below need at most 10^24.
uint256 pow10(unsigned n) {
  uint256 v = 1;
  for (unsigned i = 0; i < n; ++i) v *= 10;
  return v;
}

TEST(Units, ParsesDecimalTextExactly) {
  const struct {
    std::string text;
    unsigned decimals;
    uint256 expected;
  } cases[] = {
      // Amounts a double would get wrong when multiplied out.
      {"8.2", 6, 8200000},
      {"0.29", 8, 29000000},
      {"1000000", 18, pow10(24)},
      {"0.1", 18, pow10(17)},
      {"8.2", 18, 82 * pow10(17)},
      {"0.000001", 6, 1},
      {"1", 0, 1},
      {".5", 1, 5},
      {"1.", 2, 100},
      {"007.50", 2, 750},
      {"0", 18, 0},
      {"0.000", 18, 0},
      {kMaxText, 0, kMax},
      {"115792089237316195423570985008687907853269984665640564039457.584007913129639935", 18, kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_units(c.text, c.decimals), c.expected) << c.text << " @" << c.decimals;
}

TEST(Units, RefusesTextThatIsNotAPlainAmount) {
  const struct {
    std::string text;
    unsigned decimals;
  } cases[] = {
      {"", 18},         {".", 18},       {"-1", 18},      {"+1", 18},        {"1e5", 18},
      {"1E5", 18},      {" 1", 18},      {"1 ", 18},      {"1,000", 18},     {"1.2.3", 18},
      {"1..2", 18},     {"0x10", 18},    {"١", 18},       {"nan", 18},       {"inf", 18},
      {"0.1234567", 6}, {"1.5", 0},      {"0.1", 0},      {kMaxText + "0", 0},
      {"115792089237316195423570985008687907853269984665640564039457584007913129639936", 0},  // 2^256
      {"1", 78},        // 10^78 is above 2^256 - 1
      {"1", 256},       // more decimals than any token has
  };
  // Excess digits are refused, not rounded: "0.1234567" has seven fraction digits where 6 decimals
  // can hold six, and "1.5" has no integer form at 0 decimals.
  for (const auto& c : cases) EXPECT_THROW(parse_units(c.text, c.decimals), std::invalid_argument) << "'" << c.text << "'";
}

TEST(Units, FormatsExactDecimals) {
  const struct {
    uint256 value;
    unsigned decimals;
    std::string expected;
  } cases[] = {
      {1500000, 6, "1.5"},
      {1, 6, "0.000001"},
      {12000000, 6, "12"},
      {0, 18, "0"},
      {0, 0, "0"},
      {pow10(24), 18, "1000000"},
      {1560000000000000, 18, "0.00156"},
      {123, 0, "123"},
      {kMax, 0, kMaxText},
      {kMax, 18, "115792089237316195423570985008687907853269984665640564039457.584007913129639935"},
      {1, 100, "0." + std::string(99, '0') + "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_units(c.value, c.decimals), c.expected);
    // The round trip also covers scales beyond 256 bits: 1 at 100 decimals must parse back
    // although 10^100 does not fit, whereas "1" at 78 decimals is refused because the result
    // itself would overflow.
    EXPECT_EQ(parse_units(c.expected, c.decimals), c.value) << c.expected;
  }
  EXPECT_THROW(format_units(1, 256), std::invalid_argument);
}

TEST(Units, ToDoubleIsTheNearestDouble) {
  // Dividing in double arithmetic gives the wrong last digit for the first two.
  EXPECT_EQ(units_to_double(uint256("76291375899727204793905"), 18), 76291.37589972721);
  EXPECT_EQ(units_to_double(uint256("637852052288665633782241"), 18), 637852.0522886657);
  EXPECT_EQ(units_to_double(uint256(52000) * 30000000000u, 18), 0.00156);
  EXPECT_EQ(units_to_double(1500000, 6), 1.5);
  EXPECT_EQ(units_to_double(0, 18), 0.0);
  EXPECT_EQ(units_to_double(kMax, 18), 1.157920892373162e+59);
  // 10^255 is far beyond a uint256 but within a double's range, so a tiny amount at this scale
  // must not become zero.
  EXPECT_EQ(units_to_double(1, 255), 1e-255);
}

TEST(Units, ShortestDoubleTextReadsLikePythonRepr) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {14.0, "14.0"},
      {43000.5, "43000.5"},
      {0.0001, "0.0001"},
      {0.00015, "0.00015"},
      {0.00001, "1e-05"},
      {0.000009, "9e-06"},
      {2e16, "2e+16"},
      {1.5e16, "1.5e+16"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {0.1, "0.1"},
      {1.0, "1.0"},
      {12.5, "12.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-1.5, "-1.5"},
      {-0.00001, "-1e-05"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  // Comparing text tells "-0.0" from "0.0" and lets nan be checked, which comparing doubles could
  // not. The rows pin where the notation switches: 0.0001 stays plain but 0.00001 becomes "1e-05",
  // and 9999999999999998.0 stays plain but 1.5e16 becomes "1.5e+16".
  for (const auto& c : cases) EXPECT_EQ(shortest_double_text(c.value), c.text);
}

}  // namespace
