#pragma once
// What the wallet screens ask of the engine, in one narrow interface. The program hands the screens the real
// engine; tests install a scripted one to put exact prices, balances, failures and fee
// estimates in front of the screens and to record every transfer the screens submit.
//
// Amounts travel as the exact decimal text the user typed (already checked by the form): the engine turns it
// into base units with the asset's own decimals, so no amount ever passes through a double.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/transfer_intent.h"
#include "engine/wallet_values.h"

namespace corvelle::app {
class MainApplication;
}
namespace corvelle::engine {
class Engine;
}

namespace corvelle::screens {

class WalletEngine {
 public:
  virtual ~WalletEngine() = default;

  // Dashboard.
  virtual engine::Balances get_all() = 0;
  virtual engine::PriceList get_prices_before() = 0;
  virtual engine::Price get_price_eth_before() = 0;
  virtual std::string get_log_user_address() = 0;
  virtual engine::PricesAndBalances get_prices1() = 0;

  // Ether transfer form.
  virtual engine::EtherBalance get_eth_balance_() = 0;
  virtual engine::EtherPriceAndBalance get_eth_price_and_balance() = 0;

  // Token transfer form.
  virtual engine::TokenBalance get_balance_erc20(const std::string& contract) = 0;
  virtual engine::EtherBalance get_balance() = 0;

  // Both transfer forms. These three run on background workers (tk/background.h), several at once: they must
  // not touch Tcl. The estimate is the Ether or the token estimate of the intent; the transfer is one press of
  // Send (engine::Engine::transfer).
  virtual engine::Price get_current_ether_price() = 0;
  virtual engine::FeeEstimate estimate_transfer(const engine::TransferIntent& intent) = 0;
  virtual engine::TransferResult transfer(const engine::TransferIntent& intent, const engine::FeeEstimate& quote) = 0;
  // A form showed the outcome of a press and the user has seen it (engine::Engine::outcome_shown): on the event
  // loop, never waits. Then record_shown, on a worker, writes it into the journal.
  virtual void outcome_shown(const engine::TransferResult& result) = 0;
  virtual void record_shown() = 0;
  // A form showed the outcome of a press and it was taken away before the user could see it
  // (engine::Engine::outcome_unseen): the next press tells it. On the event loop, never waits.
  virtual void outcome_unseen(const engine::TransferResult& result) = 0;

  // The open wallet entry (a form belongs to the one it was built in), and the log-out that ends it.
  virtual std::uint64_t current_entry() = 0;
  virtual void end_entry() = 0;

  // Local address test, and the EIP-55 form of an address that passes it.
  virtual bool check_address(const std::string& text) = 0;
  virtual std::string to_checksum(const std::string& text) = 0;
};

// The engine the wallet screens of this shell use: the one a test installed, else the shell's own engine.
std::shared_ptr<WalletEngine> wallet_engine_for(app::MainApplication& shell);

// Tests: every wallet screen built while `engine` is installed talks to it (nullptr: the shell's engine again).
// The caller keeps it alive for as long as those screens live.
void install_wallet_engine(WalletEngine* engine);

}  // namespace corvelle::screens
