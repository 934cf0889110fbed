#include <utility>

#include "crypto/secret.h"
#include "engine/engine.h"
#include "eth/account.h"
#include "eth/address.h"

namespace corvelle::engine {

void Engine::create_eth() {
  auto account = eth::create_account();
  set_pending_wallet(account.mnemonic, account.keys.private_key, std::move(account.keys.address));
  crypto::wipe(account.mnemonic);
  crypto::wipe(account.keys.private_key);
}

bool Engine::get_account_eth(const std::string& words) {
  eth::AccountKeys keys;
  try {
    keys = eth::account_from_mnemonic(words);
  } catch (const std::exception&) {
    // The pending wallet stays whole: a refused phrase must not be saved beside another wallet's
    // key and address.
    return false;
  }
  set_pending_wallet(words, keys.private_key, std::move(keys.address));
  crypto::wipe(keys.private_key);
  return true;
}

std::vector<crypto::SecretText> Engine::split_mnemonic(std::string_view mnemonic) {
  std::vector<crypto::SecretText> words;
  std::size_t i = 0;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (i < mnemonic.size()) {
    while (i < mnemonic.size() && is_space(mnemonic[i])) ++i;
    std::size_t start = i;
    while (i < mnemonic.size() && !is_space(mnemonic[i])) ++i;
    if (i > start) words.emplace_back(mnemonic.substr(start, i - start));
  }
  return words;
}

bool Engine::check_address(std::string_view address) { return eth::check_address(address); }
bool Engine::is_checksum(std::string_view address) { return eth::is_checksum(address); }
std::string Engine::to_checksum(std::string_view address) { return eth::to_checksum(address); }

}  // namespace corvelle::engine
