// Real transfers on the local chain through the engine: exact amounts, signed for chain 1, sent
// from the signed-in wallet, and every refusal before anything is sent.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/engine.h"
#include "eth/abi.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/rpc_client.h"
#include "support/devnet_client.h"
#include "support/loopback_server.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using test::Devnet;

// The node as the engine sees it, with every call it sends recorded on the way through.
class RecordingNode {
 public:
  explicit RecordingNode(const std::string& node_url)
      : upstream_url_(node_url), server_([this](const test::LoopbackRequest& r) {
          const net::HttpResponse reply = upstream_.post_json(upstream_url_, r.body);
          const json request = json::parse(r.body);
          const json answer = json::parse(reply.body, nullptr, false);
          std::lock_guard guard(mutex_);
          // A batch is recorded call by call, each with its own answer.
          for (const json& c : request.is_array() ? request : json::array({request})) {
            json call = c;
            call["reply"] = answer;
            if (answer.is_array()) {
              for (const json& a : answer) {
                if (a.is_object() && a.value("id", json()) == c["id"]) call["reply"] = a;
              }
            }
            calls_.push_back(std::move(call));
          }
          return test::LoopbackReply{static_cast<int>(reply.status), reply.body};
        }) {}

  std::string url() const { return server_.url() + "/v3/recorded"; }

  // Every call of `method`, oldest first, each with the node's "reply" added.
  std::vector<json> calls(const std::string& method) const {
    std::lock_guard guard(mutex_);
    std::vector<json> out;
    for (const json& c : calls_) {
      if (c["method"] == method) out.push_back(c);
    }
    return out;
  }

 private:
  std::string upstream_url_;
  net::HttpClient upstream_;
  mutable std::mutex mutex_;
  std::vector<json> calls_;
  test::LoopbackServer server_;
};

uint256 units(const json& text) { return uint256(text.get<std::string>()); }

class Transfers : public ::testing::Test {
 protected:
  Transfers() : node(session.settings.api_key) {
    Settings settings = session.settings;
    settings.api_key = node.url();
    wallet = std::make_unique<test::SignedInEngine>(settings, sender);
  }

  // The one raw transaction sent last, as ethers reads it.
  json last_sent() {
    const auto sent = node.calls("eth_sendRawTransaction");
    EXPECT_FALSE(sent.empty());
    return test::decode_with_ethers(sent.back()["params"][0]);
  }

  Devnet& devnet = Devnet::instance();
  Devnet::Session session = devnet.new_session();
  Devnet::Account sender = devnet.new_account();
  Devnet::Account receiver = devnet.new_account();
  RecordingNode node;
  std::unique_ptr<test::SignedInEngine> wallet;
  Engine& engine() { return **wallet; }
};

TEST_F(Transfers, EtherMovesExactlyTheTypedAmount) {
  const json before = devnet.balances(receiver.address);
  // Typed in lower case: the engine uses the checksummed form.
  std::string typed = receiver.address;
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  const FeeEstimate fee = engine().send_eth_etimated_gas(typed, "0.1");
  ASSERT_TRUE(fee.ok);
  EXPECT_GE(fee.gas, 21000u);
  const std::string hash = engine().send_eth(typed, "0.1", fee);
  EXPECT_EQ(hash.size(), 66u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdefx"), std::string::npos);

  const json after = devnet.balances(receiver.address);
  EXPECT_EQ(units(after["eth_wei"]) - units(before["eth_wei"]), uint256("100000000000000000"));

  const json tx = last_sent();
  EXPECT_EQ(tx["chainId"], "1");
  EXPECT_TRUE(tx["v"] == "37" || tx["v"] == "38") << tx;
  EXPECT_EQ(tx["type"], "0");  // legacy, gas price
  EXPECT_EQ(tx["from"], sender.address);
  EXPECT_EQ(tx["to"], receiver.address);
  EXPECT_EQ(tx["value"], "100000000000000000");
  EXPECT_EQ(tx["gasLimit"], std::to_string(fee.gas));
  EXPECT_EQ(tx["gasPrice"], fee.gas_price.str()) << "the quoted gas price, never one read later";
  EXPECT_EQ(tx["data"], "0x");
}

TEST_F(Transfers, TokensMoveExactlyTheTypedAmountInBaseUnits) {
  const struct {
    const char* id;
    const char* amount;
    const char* base_units;
  } cases[] = {
      {"USDT", "8.2", "8200000"},  // a token whose transfer returns nothing
      {"USDC", "0.000001", "1"},
      {"LINK", "1.000000000000000001", "1000000000000000001"},
      {"WBTC", "0.29", "29000000"},
      {"SHIB", "10", "10000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string contract = devnet.env(std::string("TOKEN_") + c.id);
    const json before = devnet.balances(receiver.address);
    const json sender_before = devnet.balances(sender.address);

    const FeeEstimate fee = engine().send_erc20_estimated_gas(receiver.address, c.amount, contract);
    ASSERT_TRUE(fee.ok);
    EXPECT_GT(fee.gas, 21000u);
    engine().send_erc20(receiver.address, c.amount, contract, fee);

    const json after = devnet.balances(receiver.address);
    const json sender_after = devnet.balances(sender.address);
    EXPECT_EQ(units(after["tokens"][c.id]) - units(before["tokens"][c.id]), uint256(c.base_units));
    EXPECT_EQ(units(sender_before["tokens"][c.id]) - units(sender_after["tokens"][c.id]), uint256(c.base_units));

    const json tx = last_sent();
    EXPECT_EQ(tx["chainId"], "1");
    EXPECT_TRUE(tx["v"] == "37" || tx["v"] == "38") << tx;
    EXPECT_EQ(tx["from"], sender.address);
    EXPECT_EQ(tx["to"], eth::to_checksum(contract));
    EXPECT_EQ(tx["value"], "0");
    EXPECT_EQ(tx["data"], eth::to_hex_prefixed(eth::erc20_transfer_call(eth::parse_address(receiver.address),
                                                                         uint256(c.base_units))));
  }
}

TEST_F(Transfers, TwoInARowBothLandWithConsecutiveNonces) {
  const std::string usdt = devnet.env("TOKEN_USDT");
  const json before = devnet.balances(receiver.address);
  const FeeEstimate eth_fee = engine().send_eth_etimated_gas(receiver.address, "1");
  const FeeEstimate token_fee = engine().send_erc20_estimated_gas(receiver.address, "2.5", usdt);
  engine().send_eth(receiver.address, "1", eth_fee);
  engine().send_erc20(receiver.address, "2.5", usdt, token_fee);
  const json after = devnet.balances(receiver.address);
  EXPECT_EQ(units(after["eth_wei"]) - units(before["eth_wei"]), uint256("1000000000000000000"));
  EXPECT_EQ(units(after["tokens"]["USDT"]) - units(before["tokens"]["USDT"]), uint256(2500000));

  const auto sent = node.calls("eth_sendRawTransaction");
  ASSERT_EQ(sent.size(), 2u);
  const json first = test::decode_with_ethers(sent[0]["params"][0]);
  const json second = test::decode_with_ethers(sent[1]["params"][0]);
  EXPECT_EQ(std::stoi(second["nonce"].get<std::string>()), std::stoi(first["nonce"].get<std::string>()) + 1);
  // The nonce counts transactions still waiting to be mined (beside it, settling the first transfer reads the
  // mined count).
  int pending_reads = 0;
  for (const json& call : node.calls("eth_getTransactionCount")) pending_reads += call["params"][1] == "pending";
  EXPECT_EQ(pending_reads, 2);
}

TEST_F(Transfers, RefusedFormsSendNothing) {
  const std::string usdt = devnet.env("TOKEN_USDT");
  const struct {
    const char* name;
    std::string to;
    const char* amount;
  } refused[] = {
      {"zero", receiver.address, "0"},
      {"zero with decimals", receiver.address, "0.000"},
      {"empty", receiver.address, ""},
      {"too many decimals for the token", receiver.address, "1.0000001"},
      {"sign", receiver.address, "-1"},
      {"exponent", receiver.address, "1e3"},
      {"recipient too short", receiver.address.substr(0, 41), "1"},
      {"recipient with a wrong checksum", "0x" + receiver.address.substr(2, 39) +
                                              (receiver.address.back() == 'a' ? "A" : "a"), "1"},
      {"the zero address", "0x" + std::string(40, '0'), "1"},
  };
  const FeeEstimate eth_quote = engine().send_eth_etimated_gas(receiver.address, "1");
  const FeeEstimate token_quote = engine().send_erc20_estimated_gas(receiver.address, "1", usdt);
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    const FeeEstimate fee = engine().send_erc20_estimated_gas(r.to, r.amount, usdt);
    EXPECT_FALSE(fee.ok);
    EXPECT_EQ(fee.gas, 0u);
    EXPECT_EQ(fee.fee_wei, 0);
    EXPECT_THROW(engine().send_erc20(r.to, r.amount, usdt, token_quote), std::invalid_argument);
    if (std::string(r.name) != "too many decimals for the token") {
      EXPECT_THROW(engine().send_eth_etimated_gas(r.to, r.amount), std::invalid_argument);
      EXPECT_THROW(engine().send_eth(r.to, r.amount, eth_quote), std::invalid_argument);
    }
  }
  // A token sent to its own contract is lost: refused like any invalid recipient (Ether may go there).
  EXPECT_FALSE(engine().send_erc20_estimated_gas(usdt, "1", usdt).ok);
  EXPECT_THROW(engine().send_erc20(usdt, "1", usdt, token_quote), std::invalid_argument);
  // Ether takes 18 decimals, not 19.
  EXPECT_THROW(engine().send_eth(receiver.address, "0.0000000000000000001", eth_quote), std::invalid_argument);
  // More than the wallet holds: the node refuses the estimate.
  EXPECT_FALSE(engine().send_erc20_estimated_gas(receiver.address, "1000000", usdt).ok);
  // A contract text that is not an address is the caller's fault, not a failed estimate.
  EXPECT_THROW(engine().send_erc20_estimated_gas(receiver.address, "1", "0x1234"), std::invalid_argument);
  EXPECT_TRUE(node.calls("eth_sendRawTransaction").empty());
  // A quote whose gas limit or gas price is out of bounds signs nothing.
  FeeEstimate absurd = eth_quote;
  absurd.gas = kMaxTransferGas + 1;
  EXPECT_THROW(engine().send_eth(receiver.address, "1", absurd), std::invalid_argument);
  absurd = eth_quote;
  absurd.gas_price = kMaxGasPrice + 1;
  EXPECT_THROW(engine().send_eth(receiver.address, "1", absurd), std::invalid_argument);
  EXPECT_TRUE(node.calls("eth_sendRawTransaction").empty());
  // The node's own refusal reaches the caller with its reason, and the transfer is settled as not sent.
  const TransferResult by_node = engine().transfer({receiver.address, "1000000", "", engine().current_entry(), ""}, eth_quote);
  EXPECT_EQ(by_node.status, TransferResult::Status::not_sent);
  EXPECT_EQ(by_node.reason, "insufficient funds");
}

TEST_F(Transfers, FeesAreGasTimesTheGasPriceExactly) {
  const FeeEstimate eth_fee = engine().send_eth_etimated_gas(receiver.address, "0.5");
  const FeeEstimate token_fee = engine().send_erc20_estimated_gas(receiver.address, "3", devnet.env("TOKEN_USDC"));
  const auto prices = node.calls("eth_gasPrice");
  ASSERT_EQ(prices.size(), 2u);
  const FeeEstimate* fees[] = {&eth_fee, &token_fee};
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(fees[i]->ok);
    EXPECT_EQ(fees[i]->gas_price, eth::parse_quantity(prices[i]["reply"]["result"]));
    EXPECT_EQ(fees[i]->fee_wei, fees[i]->gas_price * fees[i]->gas);
  }
}

}  // namespace
}  // namespace corvelle::engine
