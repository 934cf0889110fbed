#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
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

bool Engine::get_account_eth(std::string_view words) {
  eth::AccountKeys keys;
  try {
    keys = eth::account_from_mnemonic(words);
  } catch (const std::exception&) {
    // The pending wallet stays whole: a refused phrase must not be saved beside another wallet's
    // key and address.
    return false;
  }
  set_pending_wallet(crypto::SecretText(words), keys.private_key, std::move(keys.address));
  crypto::wipe(keys.private_key);
  return true;
}

std::vector<crypto::SecretText> Engine::split_mnemonic(std::string_view mnemonic) {
  // Every Unicode white space character separates words (the ideographic space of a Japanese phrase, a no-break
  // space, a line break as well as the plain space); bytes that are not UTF-8 count as part of a word.
  std::vector<crypto::SecretText> words;
  const auto* text = reinterpret_cast<const std::uint8_t*>(mnemonic.data());
  const auto length = static_cast<int32_t>(mnemonic.size());
  int32_t i = 0, start = -1;
  while (i < length) {
    const int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(text, i, length, c);
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && start >= 0) {
      words.emplace_back(mnemonic.substr(start, at - start));
      start = -1;
    } else if (!space && start < 0) {
      start = at;
    }
  }
  if (start >= 0) words.emplace_back(mnemonic.substr(start));
  return words;
}

bool Engine::check_address(std::string_view address) { return eth::check_address(address); }
bool Engine::is_checksum(std::string_view address) { return eth::is_checksum(address); }
std::string Engine::to_checksum(std::string_view address) { return eth::to_checksum(address); }

}  // namespace corvelle::engine
