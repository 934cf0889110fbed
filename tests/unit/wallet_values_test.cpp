/*
 * Checks how wei and token amounts become text and doubles, using tables of hand-worked rows plus
 * a few single cases. Each row builds a value, converts it and compares the result exactly,
 * doubles included, so an error in the last bit fails. Fees and ether balances scale by 18
 * decimals, while token balances carry their own count.
 */
#include "engine/wallet_values.h"

#include <gtest/gtest.h>

namespace corvelle::engine {
namespace {

using eth::uint256;

const uint256 gwei = 1000000000;

TEST(FeeEstimate, ExactAndDoubleForms) {
  const struct {
    std::uint64_t gas;
    uint256 gas_price;
    // Shortest exact form, with trailing zeros dropped: 52000 gas at 30 gwei is 1560000000000000
    // wei, hence "0.00156".
    const char* text;
    double ether;
  } cases[] = {
      {52000, 30 * gwei, "0.00156", 0.00156},  // the literal is the double nearest 0.00156
      {21000, 1, "0.000000000000021", 2.1e-14},
      {21001, 875000000, "0.000018375875", 1.8375875e-05},
      {60000, 0, "0", 0.0},
      {30000000, uint256("1000000000000000000000"), "30000000000", 3e10},
  };
  for (const auto& c : cases) {
    const FeeEstimate fee{true, c.gas_price * c.gas, c.gas};
    EXPECT_EQ(fee.fee_text(), c.text);
    EXPECT_EQ(fee.fee_ether(), c.ether) << c.text;
  }
  // A failed estimate is recognisable and is no fee.
  const FeeEstimate failed{};
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.gas, 0u);
  EXPECT_EQ(failed.fee_wei, 0);
}

TEST(FormatFixed, RoundsTheExactValueHalfToEven) {
  const struct {
    uint256 units;
    // The value is units / 10^decimals, and places is how many digits follow the point.
    // 999999500000000000 is 0.9999995, a tie whose even neighbour carries into "1.000000".
    unsigned decimals, places;
    const char* text;
  } cases[] = {
      {uint256("500000000000"), 18, 6, "0.000000"},   // 0.0000005: half, to even 0
      {uint256("1500000000000"), 18, 6, "0.000002"},  // 0.0000015: half, to even 2
      {uint256("2500000000000"), 18, 6, "0.000002"},
      {uint256("2500000000001"), 18, 6, "0.000003"},
      {uint256("999999500000000000"), 18, 6, "1.000000"},
      {uint256("123456789"), 18, 6, "0.000000"},
      {0, 18, 6, "0.000000"},
      {1500000, 6, 4, "1.5000"},
      {1500000, 6, 0, "2"},
      {12345, 2, 4, "123.4500"},  // more places than decimals: padded
      {7, 0, 2, "7.00"},
      {uint256("115792089237316195423570985008687907853269984665640564039457584007913129639935"), 18, 2,
       "115792089237316195423570985008687907853269984665640564039457.58"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_fixed(c.units, c.decimals, c.places), c.text) << c.units;
}

TEST(Balances, EtherAndTokenForms) {
  EXPECT_EQ(EtherBalance{0}.text(), "0");
  EXPECT_EQ(EtherBalance{uint256("250000000000000000")}.text(), "0.25");
  EXPECT_EQ(EtherBalance{uint256("1500000000000")}.fixed(6), "0.000002");
  EXPECT_EQ(EtherBalance{uint256("100000000000000000")}.to_double(), 0.1);

  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // 1500000 / 10^6 gives 1.5.
  EXPECT_EQ((TokenBalance{true, 1500000, 6}.whole()), 1.5);
  EXPECT_EQ((TokenBalance{true, uint256("8200000"), 6}.whole()), 8.2);
  EXPECT_EQ((TokenBalance{false, 0, 0}.whole()), 0.0);
}

}  // namespace
}  // namespace corvelle::engine
