/*
 * Keeps two identities apart: a registration being filled in, and the user who has signed in. The
 * registration's parts are set beforehand, and set_new_user joins them into one profile once all
 * are present. Signing in stores a name and opens a numbered wallet entry, both under login_lock_.
 * The getters for the signed-in user's password, address, key and mnemonic then read the profile
 * from the store on each call, while a password change goes through change_store.
 */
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

// Throws on the first absent part, before new_user is touched, so a failed call leaves the earlier
// profile in place. The reference is to the member itself: the next successful call or
// clear_pending_wallet replaces what it shows.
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

// Name and password stay set, but set_new_user throws until set_pending_wallet supplies a wallet
// again.
void Engine::clear_pending_wallet() {
  mnemonic.reset();
  private_key.reset();
  address.reset();
  new_user = UserMap();
}

void Engine::set_log_username(std::string user) {
  std::lock_guard guard(login_lock_);
  entry_user_ = user;
  // Each sign-in gets a fresh number, even for the same user: once entry 1 has given way to entry
  // 2, entry_user(1) throws instead of naming the newer user.
  entry_ = ++entries_;
  username_login = std::move(user);
}
void Engine::clear_log_username() {
  std::lock_guard guard(login_lock_);
  username_login.reset();
  entry_ = 0;
}
// The name stays in username_login, so profile reads go on working while entry_user refuses the
// ended entry.
void Engine::end_wallet_entry() {
  std::lock_guard guard(login_lock_);
  entry_ = 0;
}
std::uint64_t Engine::current_entry() const {
  std::lock_guard guard(login_lock_);
  return entry_;
}
std::string Engine::entry_user(std::uint64_t entry) const {
  std::lock_guard guard(login_lock_);
  // Zero means no open entry, so it is refused even while entry_ is zero too.
  if (entry == 0 || entry != entry_) throw std::runtime_error("the wallet entry of this transfer has ended");
  return entry_user_;
}

namespace {

// The complete profile of `user` among `profiles`, or nullptr.
StoreJson* complete_profile(StoreJson& profiles, const std::string& user) {
  auto it = profiles.find(crypto::SecretString(user.data(), user.size()));
  // An incomplete profile is nobody's wallet: it cannot sign in, and nothing reads from it.
  return it != profiles.end() && to_user_record(*it) ? &*it : nullptr;
}

constexpr const char* kNoProfile = "the user store holds no complete profile for the signed-in user";

}  // namespace

std::string Engine::signed_in_user() const {
  std::lock_guard guard(login_lock_);
  if (!username_login) throw std::runtime_error("nobody has signed in");
  return *username_login;
}

StoreJson Engine::signed_in_profile() const { return profile_of(signed_in_user()); }

// A store without content and a user without a complete profile end in the same error.
StoreJson Engine::profile_of(const std::string& user) const {
  if (auto content = read_store()) {
    if (StoreJson* profile = complete_profile(content->profiles, user)) return std::move(*profile);
  }
  throw std::runtime_error(kNoProfile);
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
      // Goes through text because the store's JSON type differs from the returned one.
      const auto text = it->dump();
      return nlohmann::ordered_json::parse(std::string_view(text.data(), text.size()));
    }
  }
  throw std::runtime_error("the signed-in user's profile has no \"tokens\"");
}

StoreJson Engine::get_log_user_profile() const { return signed_in_profile(); }

void Engine::set_log_user_new_password(const crypto::SecretText& new_password, const std::optional<StoreJson>& as_read) {
  // Taken before change_store, so login_lock_ is already released while the store is being
  // changed.
  const std::string user = signed_in_user();
  change_store([&](StoreJson& profiles) {
    StoreJson* profile = complete_profile(profiles, user);
    if (!profile) throw std::runtime_error(kNoProfile);
    // Compares against the profile change_store hands over, so an edit made since `as_read` was
    // taken refuses the save; nullopt skips the check.
    if (as_read && *profile != *as_read)
      throw SaveRefused(SaveRefused::Reason::profile_changed,
                        "not saving " + user_data_file().string() +
                            ": the signed-in user's profile was changed meanwhile by another copy of the program");
    // Only the password: members this program does not know (another copy's "tokens", say) stay as they are.
    set_profile_text(*profile, "password", new_password.view());
  });
}

}  // namespace corvelle::engine
