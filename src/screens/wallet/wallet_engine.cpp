#include "screens/wallet/wallet_engine.h"

#include "app/main_application.h"
#include "engine/engine.h"

namespace corvelle::screens {
namespace {

WalletEngine*& installed() {
  static WalletEngine* engine = nullptr;
  return engine;
}

// The program's engine behind the wallet screens' interface.
class EngineWallet : public WalletEngine {
 public:
  explicit EngineWallet(engine::Engine& e) : e_(e) {}

  engine::Balances get_all() override { return e_.get_all(); }
  engine::PriceList get_prices_before() override { return e_.get_prices_before(); }
  engine::Price get_price_eth_before() override { return e_.get_price_eth_before(); }
  std::string get_log_user_address() override { return e_.get_log_user_address(); }
  engine::PricesAndBalances get_prices1() override { return e_.get_prices1(); }
  engine::EtherBalance get_eth_balance_() override { return e_.get_eth_balance_(); }
  engine::EtherPriceAndBalance get_eth_price_and_balance() override { return e_.get_eth_price_and_balance(); }
  engine::Price get_current_ether_price() override { return e_.get_current_ether_price(); }
  engine::FeeEstimate estimate_transfer(const engine::TransferIntent& intent) override {
    return e_.estimate_transfer(intent);
  }
  engine::TransferResult transfer(const engine::TransferIntent& intent, const engine::FeeEstimate& quote) override {
    return e_.transfer(intent, quote);
  }
  void outcome_shown(const engine::TransferResult& result) override { e_.outcome_shown(result); }
  void record_shown() override { e_.record_shown(); }
  void outcome_unseen(const engine::TransferResult& result) override { e_.outcome_unseen(result); }
  std::uint64_t current_entry() override { return e_.current_entry(); }
  void end_entry() override { e_.end_wallet_entry(); }
  engine::TokenBalance get_balance_erc20(const std::string& contract) override {
    return e_.get_balance_erc20(contract);
  }
  engine::EtherBalance get_balance() override { return e_.get_balance(); }
  bool check_address(const std::string& text) override { return engine::Engine::check_address(text); }
  std::string to_checksum(const std::string& text) override { return engine::Engine::to_checksum(text); }

 private:
  engine::Engine& e_;
};

}  // namespace

void install_wallet_engine(WalletEngine* engine) { installed() = engine; }

std::shared_ptr<WalletEngine> wallet_engine_for(app::MainApplication& shell) {
  if (WalletEngine* e = installed()) return std::shared_ptr<WalletEngine>(e, [](WalletEngine*) {});
  return std::make_shared<EngineWallet>(shell.engine());
}

}  // namespace corvelle::screens
