#include "screens/wallet/wallet_engine.h"

#include <stdexcept>

#include "app/main_application.h"

namespace corvelle::screens {
namespace {

WalletEngine*& installed() {
  static WalletEngine* engine = nullptr;
  return engine;
}

}  // namespace

void install_wallet_engine(WalletEngine* engine) { installed() = engine; }

std::shared_ptr<WalletEngine> wallet_engine_for(app::MainApplication& shell) {
  if (WalletEngine* e = installed()) return std::shared_ptr<WalletEngine>(e, [](WalletEngine*) {});
  (void)shell;
  throw std::logic_error("the wallet screens have no engine yet");
}

}  // namespace corvelle::screens
