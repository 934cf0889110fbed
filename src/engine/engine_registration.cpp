#include <stdexcept>
#include <utility>

#include "crypto/secret.h"
#include "engine/engine.h"
#include "engine/store_json.h"

namespace corvelle::engine {

void Engine::set_username(std::string new_username) { username = std::move(new_username); }
std::optional<std::string> Engine::get_username() const { return username; }
void Engine::set_password(std::string new_password) { password = std::move(new_password); }
std::optional<std::string> Engine::get_password() const { return password; }
std::optional<std::string> Engine::get_mnemonic() const { return mnemonic; }
std::optional<std::string> Engine::get_address() const { return address; }

UserMap& Engine::set_new_user() {
  // A profile without a name, password or wallet would be written as such and could never be used.
  for (auto [part, value] : {std::pair{"user name", &username}, {"password", &password},
                             {"recovery phrase", &mnemonic}, {"private key", &private_key},
                             {"address", &address}}) {
    if (!*value) throw std::runtime_error(std::string("the registration has no ") + part + " yet");
  }
  new_user.put(*username, {*password, *mnemonic, *private_key, *address});
  return new_user;
}

namespace {

// Replaced secrets are overwritten before their memory is given back.
void forget(std::optional<std::string>& secret) {
  if (secret) crypto::wipe(*secret);
  secret.reset();
}

}  // namespace

void Engine::set_pending_wallet(std::string new_mnemonic, std::string new_private_key, std::string new_address) {
  forget(mnemonic);
  forget(private_key);
  mnemonic = std::move(new_mnemonic);
  private_key = std::move(new_private_key);
  address = std::move(new_address);
}

void Engine::clear_pending_wallet() {
  forget(mnemonic);
  forget(private_key);
  address.reset();
}

void Engine::set_log_username(std::string user) {
  std::lock_guard guard(login_lock_);
  username_login = std::move(user);
}
void Engine::clear_log_username() {
  std::lock_guard guard(login_lock_);
  username_login.reset();
}

nlohmann::ordered_json Engine::signed_in_profile() const {
  std::optional<std::string> user;
  {
    std::lock_guard guard(login_lock_);
    user = username_login;
  }
  if (!user) throw std::runtime_error("nobody has signed in");
  return profile_of(*user);
}

nlohmann::ordered_json Engine::profile_of(const std::string& user) const {
  auto content = read_store();
  if (content) {
    auto it = content->profiles.find(user);
    if (it != content->profiles.end()) return std::move(*it);
  }
  throw std::runtime_error("the user store holds no profile for the signed-in user");
}

std::string Engine::signed_in_text(const char* member) const {
  return profile_text(signed_in_profile(), member);
}

std::string Engine::get_log_user_password() const { return signed_in_text("password"); }
std::string Engine::get_log_user_address() const { return signed_in_text("address"); }
std::string Engine::get_log_user_privatekey() const { return signed_in_text("private_key"); }
std::string Engine::get_log_user_mnemonic() const { return signed_in_text("mnemonic"); }

nlohmann::ordered_json Engine::get_log_user_tokens() const {
  auto profile = signed_in_profile();
  if (profile.is_object()) {
    if (auto it = profile.find("tokens"); it != profile.end()) return std::move(*it);
  }
  throw std::runtime_error("the signed-in user's profile has no \"tokens\"");
}

void Engine::set_log_user_new_password(const std::string& new_password) {
  auto profile = signed_in_profile();
  UserRecord record{new_password, profile_text(profile, "mnemonic"), profile_text(profile, "private_key"),
                    profile_text(profile, "address")};
  // Save a changed copy first: the run's profiles change only once the file holds them.
  UserMap changed = new_user;
  changed.put(*username_login, record);
  save_user_data(changed);
  new_user.put(*username_login, std::move(record));
}

}  // namespace corvelle::engine
