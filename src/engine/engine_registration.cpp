#include <stdexcept>
#include <utility>

#include "crypto/secret.h"
#include "engine/engine.h"
#include "engine/store_json.h"

namespace corvelle::engine {

void Engine::set_username(std::string new_username) { username = std::move(new_username); }
std::optional<std::string> Engine::get_username() const { return username; }
void Engine::set_password(crypto::SecretText new_password) { password = std::move(new_password); }
std::optional<crypto::SecretText> Engine::get_password() const { return password; }
std::optional<crypto::SecretText> Engine::get_mnemonic() const { return mnemonic; }
std::optional<std::string> Engine::get_address() const { return address; }

UserMap& Engine::set_new_user() {
  // A profile without a name, password or wallet would be written as such and could never be used.
  for (auto [part, present] : {std::pair{"user name", username.has_value()}, {"password", password.has_value()},
                               {"recovery phrase", mnemonic.has_value()}, {"private key", private_key.has_value()},
                               {"address", address.has_value()}}) {
    if (!present) throw std::runtime_error(std::string("the registration has no ") + part + " yet");
  }
  // Only this registration's profile: anything put here before is saved already or given up.
  new_user = UserMap();
  new_user.put(*username, {*password, *mnemonic, *private_key, *address});
  return new_user;
}

void Engine::set_pending_wallet(crypto::SecretText new_mnemonic, crypto::SecretText new_private_key,
                                std::string new_address) {
  mnemonic = std::move(new_mnemonic);
  private_key = std::move(new_private_key);
  address = std::move(new_address);
}

void Engine::clear_pending_wallet() {
  mnemonic.reset();
  private_key.reset();
  address.reset();
  new_user = UserMap();
}

void Engine::set_log_username(std::string user) {
  std::lock_guard guard(login_lock_);
  username_login = std::move(user);
}
void Engine::clear_log_username() {
  std::lock_guard guard(login_lock_);
  username_login.reset();
}

StoreJson Engine::signed_in_profile() const {
  std::optional<std::string> user;
  {
    std::lock_guard guard(login_lock_);
    user = username_login;
  }
  if (!user) throw std::runtime_error("nobody has signed in");
  return profile_of(*user);
}

StoreJson Engine::profile_of(const std::string& user) const {
  auto content = read_store();
  if (content) {
    auto it = content->profiles.find(crypto::SecretString(user.data(), user.size()));
    // An incomplete profile is nobody's wallet: it cannot sign in, and nothing reads from it.
    if (it != content->profiles.end() && to_user_record(*it)) return std::move(*it);
  }
  throw std::runtime_error("the user store holds no complete profile for the signed-in user");
}

crypto::SecretText Engine::signed_in_text(const char* member) const {
  return profile_text(signed_in_profile(), member);
}

crypto::SecretText Engine::get_log_user_password() const { return signed_in_text("password"); }
std::string Engine::get_log_user_address() const { return std::string(signed_in_text("address").view()); }
crypto::SecretText Engine::get_log_user_privatekey() const { return signed_in_text("private_key"); }
crypto::SecretText Engine::get_log_user_mnemonic() const { return signed_in_text("mnemonic"); }

nlohmann::ordered_json Engine::get_log_user_tokens() const {
  auto profile = signed_in_profile();
  if (profile.is_object()) {
    if (auto it = profile.find(crypto::SecretString("tokens")); it != profile.end()) {
      const auto text = it->dump();
      return nlohmann::ordered_json::parse(std::string_view(text.data(), text.size()));
    }
  }
  throw std::runtime_error("the signed-in user's profile has no \"tokens\"");
}

void Engine::set_log_user_new_password(const crypto::SecretText& new_password) {
  auto profile = signed_in_profile();
  UserMap changed;
  changed.put(*username_login, {new_password, profile_text(profile, "mnemonic"), profile_text(profile, "private_key"),
                                std::string(profile_text(profile, "address"))});
  save_user_data(changed);
}

}  // namespace corvelle::engine
