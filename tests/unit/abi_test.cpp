/*
 * Checks the bytes of ERC-20 call data and the reading of one-word replies against fixed hex
 * texts. A call is a four-byte selector followed by its arguments, each a 32-byte big-endian word,
 * so the expected texts are built from those pieces.
 */
#include "eth/abi.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace corvelle::eth;

TEST(Abi, Erc20SelectorsAndCallData) {
  EXPECT_EQ(to_hex(function_selector("transfer(address,uint256)")), "a9059cbb");
  EXPECT_EQ(to_hex(function_selector("balanceOf(address)")), "70a08231");
  EXPECT_EQ(to_hex(function_selector("decimals()")), "313ce567");

  const Address holder = parse_address("0x58A57ed9d8d624cBD12e2C467D34787555bB1b25");
  const std::string padded = "00000000000000000000000058a57ed9d8d624cbd12e2c467d34787555bb1b25";
  EXPECT_EQ(to_hex(erc20_decimals_call()), "313ce567");
  // The 20 address bytes are padded on the left with 12 zero bytes to fill a word.
  EXPECT_EQ(to_hex(erc20_balance_of_call(holder)), "70a08231" + padded);
  // The call data of the signed token transfer in legacy_tx.json: 8.2 units of a 6-decimal token.
  EXPECT_EQ(to_hex(erc20_transfer_call(holder, 8200000)),
            "a9059cbb" + padded + "00000000000000000000000000000000000000000000000000000000007d1f40");
}

TEST(Abi, UintWords) {
  EXPECT_EQ(to_hex(uint_word(0)), std::string(64, '0'));
  EXPECT_EQ(to_hex(uint_word(~uint256(0))), std::string(64, 'f'));
  EXPECT_EQ(to_hex(uint_word(0x0102)), std::string(60, '0') + "0102");
}

TEST(Abi, DecodesOneWordRepliesOnly) {
  EXPECT_EQ(decode_uint_word("0x" + std::string(62, '0') + "12"), 18);
  EXPECT_EQ(decode_uint_word("0x" + std::string(64, 'f')), ~uint256(0));
  EXPECT_EQ(decode_uint_word("0x" + std::string(64, '0')), 0);
  // In order: no digits, an empty text, one digit short, one byte too long, no 0x prefix, and a
  // last character that is not hex.
  for (const std::string& bad : {std::string("0x"), std::string(""), "0x" + std::string(63, '0'),
                                 "0x" + std::string(66, '0'), std::string(64, '0'), "0x" + std::string(63, '0') + "g"}) {
    EXPECT_THROW(decode_uint_word(bad), std::invalid_argument) << "'" << bad << "'";
  }
}

}  // namespace
