/*
 * Keeps the user store, a single encrypted file of profiles, and the key file that opens it.
 * load_encryption_key has to run first, because encrypting and decrypting throw until it has
 * filled `fernet`. A read goes from file to token to decrypted text to parsed profiles, and an
 * absent store counts as empty, not as an error. Both saves go through change_store, which holds a
 * lock while it reads the store again, lets a callback edit the profiles, encrypts them and tests
 * the token against the key file on disk before replacing the store.
 */
#include <cryptopp/misc.h>

#include <stdexcept>

#include "engine/atomic_file.h"
#include "engine/engine.h"
#include "engine/save_refused.h"
#include "engine/store_json.h"
#include "engine/store_lock.h"

namespace corvelle::engine {
namespace {

namespace fs = std::filesystem;

// Anything at all carries the name, a dangling link included. A name that cannot be looked at counts
// as present, so that doubt never leads to a new key.
bool present(const fs::path& p) {
  // With an error code the call does not throw: a failed look yields file_type::none, which
  // differs from not_found and so gives true.
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

void wipe(std::string& s) {
  // Must come before clear(), which sets the size to 0 and would leave nothing to overwrite while
  // the old bytes stay in the buffer.
  CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(s.data()), s.size());
  s.clear();
}

constexpr std::string_view kKeyFile = "the key file";
constexpr std::string_view kStore = "the user store";

}  // namespace

const crypto::Fernet& Engine::key() const {
  if (!fernet) throw std::runtime_error("the user store's key is not loaded");
  return *fernet;
}

void Engine::generate_key() {
  if (present(user_data_file()))
    throw std::runtime_error("not writing a new key file: " + user_data_file().string() +
                             " exists and a new key could never open it");
  std::string text = crypto::Fernet::generate_key();
  try {
    // The caller looked for a key file a moment earlier; one that has appeared since must not be
    // replaced, as a store may already depend on it.
    write_file_atomic(key_file(), text, Overwrite::refused);
  } catch (...) {
    wipe(text);
    throw;
  }
  wipe(text);
}

void Engine::load_encryption_key() {
  const auto path = key_file();
  if (!present(path)) {
    if (present(user_data_file()))
      throw std::runtime_error("the key file " + path.string() + " is missing but " + user_data_file().string() +
                               " exists; a new key could never open it, so none is made (restore the key file)");
    generate_key();
  }
  // A key just generated is also read back from disk, so the key in use is the one the file really
  // holds.
  auto text = read_own_file(path, kKeyFile, Exposure::made_private);
  if (!text) throw std::runtime_error("the key file " + path.string() + " went away while it was being read");
  try {
    // emplace drops any earlier key before it builds the new one, so after a failure key() throws
    // instead of handing out the old key.
    fernet.emplace(text->view());
  } catch (const crypto::InvalidKey&) {
    throw std::runtime_error("the key file " + path.string() +
                             " does not hold a Fernet key (32 bytes in URL-safe Base64)");
  }
}

void Engine::check_key_file_opens(std::string_view token, std::string_view plaintext) const {
  const auto path = key_file();
  auto refuse = [&](const std::string& why) {
    return SaveRefused(SaveRefused::Reason::key_replaced,
                       "not saving " + user_data_file().string() + ": " + why +
                           ", so the store written could not be opened; it is left as it was");
  };
  // The same rules as at start-up: a key file that is now a link, or another user's, is not trusted either.
  std::optional<crypto::SecretText> text;
  try {
    text = read_own_file(path, kKeyFile, Exposure::made_private);
  } catch (const std::runtime_error& e) {
    // Read failures become SaveRefused too, so callers meet one type whether the key file is gone,
    // unreadable or different.
    throw refuse(e.what());
  }
  if (!text) throw refuse("the key file " + path.string() + " is gone");
  // Whatever the key file holds now must open what is about to be written, to the same text.
  try {
    // A malformed key, a token it cannot open and a differing text all fall through to the same
    // refusal below.
    if (crypto::Fernet(text->view()).decrypt(token) == plaintext) return;
  } catch (const crypto::InvalidKey&) {
  } catch (const crypto::InvalidToken&) {
  }
  throw refuse("the key file " + path.string() + " no longer holds the key in use");
}

std::string Engine::encrypt_data(std::string_view data) const { return key().encrypt(data); }

crypto::SecretText Engine::decrypt_data(std::string_view encrypted_data) const {
  return key().decrypt(encrypted_data);
}

std::optional<StoreContent> Engine::read_store() const {
  const auto path = user_data_file();
  auto token = read_own_file(path, kStore, Exposure::left);
  if (!token) return std::nullopt;
  crypto::SecretText text;
  try {
    text = decrypt_data(token->view());
  } catch (const crypto::InvalidToken&) {
    throw std::runtime_error(path.string() + " cannot be opened with the key in " + key_file().string() +
                             " (it was made with another key, or it is damaged)");
  }
  try {
    return parse_store(text.view());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

UserMap Engine::load_user_data() const {
  // Stays outside the try: read_store already names the path in its parse errors, and catching
  // them here would prefix it twice.
  auto content = read_store();
  if (!content) return {};
  try {
    return to_user_map(content->profiles);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(user_data_file().string() + ": " + e.what());
  }
}

void Engine::change_store(const std::function<void(StoreJson& profiles)>& change) {
  // Held from the read to the rename: another copy's save either ends before this read or starts after this
  // rename, so neither writes a store made from what the other replaces.
  StoreLock lock(store_lock_file(), store_lock_wait_.load());
  auto content = read_store();
  auto profiles = StoreJson::object();
  auto refuse = [&](const std::string& why) {
    return std::runtime_error("not saving " + user_data_file().string() + ": " + why + "; it is left as it was");
  };
  if (content) {
    if (const char* why = unsafe_to_replace(content->shape))
      throw refuse(std::string("the store there cannot be rewritten without loss (") + why + ")");
    profiles = std::move(content->profiles);
  }
  // Runs outside any try, so a SaveRefused from the callback reaches the caller unchanged, with
  // nothing written yet.
  change(profiles);
  crypto::SecretText text;
  try {
    text = store_text(profiles);
  } catch (const std::runtime_error& e) {
    throw refuse(e.what());
  }
  const std::string token = encrypt_data(text.view());
  check_key_file_opens(token, text.view());
  write_file_atomic(user_data_file(), token);
}

void Engine::save_user_data(const UserMap& registered_userw) {
  change_store([&](StoreJson& profiles) { merge_profiles(profiles, registered_userw); });
}

void Engine::save_new_user(const UserMap& registration) {
  change_store([&](StoreJson& profiles) {
    for (const auto& [name, record] : registration) {
      // Checked against the profiles just read under the lock. With "a" free and "b" taken, the
      // throw comes before the merge, so neither is stored.
      if (profiles.contains(crypto::SecretString(name.data(), name.size())))
        throw SaveRefused(SaveRefused::Reason::name_taken, "not saving " + user_data_file().string() +
                                                               ": a profile of that user name was stored meanwhile");
    }
    merge_profiles(profiles, registration);
  });
}

// Read once at the start of each change_store, so a save already waiting keeps the earlier limit.
void Engine::set_store_lock_wait(std::chrono::milliseconds wait) { store_lock_wait_ = wait; }

// A store that is already absent is no error. The key file stays, so the next store is encrypted
// with the same key.
void Engine::delete_user_data_file() { fs::remove(user_data_file()); }

}  // namespace corvelle::engine
