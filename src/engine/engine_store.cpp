#include <cryptopp/misc.h>

#include <stdexcept>

#include "engine/atomic_file.h"
#include "engine/engine.h"
#include "engine/store_json.h"

namespace corvelle::engine {
namespace {

namespace fs = std::filesystem;

// Anything at all carries the name, a dangling link included. A name that cannot be looked at counts
// as present, so that doubt never leads to a new key.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

void wipe(std::string& s) {
  CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(s.data()), s.size());
  s.clear();
}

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
  } else if (!fs::is_regular_file(path)) {
    throw std::runtime_error("the key file " + path.string() + " is not a regular file");
  }
  std::string text = read_file(path);
  try {
    fernet.emplace(text);
  } catch (const crypto::InvalidKey&) {
    wipe(text);
    throw std::runtime_error("the key file " + path.string() +
                             " does not hold a Fernet key (32 bytes in URL-safe Base64)");
  }
  wipe(text);
}

std::string Engine::encrypt_data(std::string_view data) const { return key().encrypt(data); }

crypto::SecretText Engine::decrypt_data(std::string_view encrypted_data) const {
  return key().decrypt(encrypted_data);
}

std::optional<StoreContent> Engine::read_store() const {
  const auto path = user_data_file();
  auto token = read_file_if_exists(path);
  if (!token) return std::nullopt;
  crypto::SecretText text;
  try {
    text = decrypt_data(*token);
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
  auto content = read_store();
  if (!content) return {};
  try {
    return to_user_map(content->profiles);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(user_data_file().string() + ": " + e.what());
  }
}

void Engine::save_user_data(const UserMap& registered_userw) {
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
  merge_profiles(profiles, registered_userw);
  crypto::SecretText text;
  try {
    text = store_text(profiles);
  } catch (const std::runtime_error& e) {
    throw refuse(e.what());
  }
  write_file_atomic(user_data_file(), encrypt_data(text.view()));
}

void Engine::delete_user_data_file() { fs::remove(user_data_file()); }

}  // namespace corvelle::engine
