#pragma once
// The wallet engine: one object holds the engine state between screens and offers the operations the
// screens call, under their names. Operations live in files by concern (engine_store.cpp,
// engine_registration.cpp, ...).
//
// Threads: everything runs on the event-loop thread except the const readers of the signed-in user's
// profile (and the fetches built on them), which worker threads call concurrently while the event-loop
// thread waits. Those readers touch no mutable state: each one reads and decrypts the user data file
// afresh with its own handles and cipher objects.
//
// Secrets: no error text carries a password, key, phrase or setting value.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/fernet.h"
#include "engine/decimals_cache.h"
#include "engine/history.h"
#include "engine/price.h"
#include "engine/price_service.h"
#include "engine/settings.h"
#include "engine/token_lists.h"
#include "engine/user_record.h"
#include "engine/wallet_values.h"
#include "eth/rpc_client.h"
#include "eth/transaction.h"
#include "net/http_client.h"

namespace corvelle::net {
class FetchPool;
}

namespace corvelle::engine {

// The key file and the user data file, side by side in the engine's data folder.
inline constexpr std::string_view key_file_path = "encryption_key.key";
inline constexpr std::string_view user_data_path = "user_data.json";

// The only chain the engine serves; the test network's id is kept for reference only.
inline constexpr int mainnet = 1;
inline constexpr int testnet = 11155111;

struct StoreContent;

class Engine {
 public:
  // The engine set-up: keeps the settings, gives every engine variable its initial value and, last,
  // loads the user store's key (load_encryption_key), writing a new key file when there is none.
  // `data_dir` is where the key file and the user data file lie; the program passes its working
  // directory. Throws when the key cannot be loaded; nothing is sent over the network.
  explicit Engine(Settings settings, std::filesystem::path data_dir = ".");

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const Settings& settings() const { return settings_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // ---- Key file and user store (engine_store.cpp) ----------------------------------------------
  //
  // Both files keep the format other copies of the wallet read: the key file holds the 44 characters
  // of one Fernet key, the data file one Fernet token over the store's JSON text, neither with a line
  // end. Writes are atomic and leave the files readable by their owner only.

  // Writes a new key file. Refuses (throws, writes nothing) when a key file or a user data file
  // already exists: a new key could not open the existing store.
  void generate_key();
  // Makes the key file first when nothing carries its name (and no user data file exists), then
  // reads it and keeps the key. Throws when the key file is not a regular file or not a Fernet key.
  void load_encryption_key();
  // `data` encrypted under the key, stamped with the current time and a fresh IV.
  std::string encrypt_data(std::string_view data) const;
  // The plaintext of a token made under the key, whatever its age; throws crypto::InvalidToken.
  std::string decrypt_data(std::string_view encrypted_data) const;
  // The stored profiles by user name, in file order. No data file gives an empty map, and so does a
  // plaintext that is not JSON or has no "registered_user". Throws when the file cannot be read, the
  // key does not open it, the text is not UTF-8, the JSON is not an object, or a profile lacks one of
  // its texts.
  UserMap load_user_data() const;
  // Adds or replaces the given profiles in the store and writes it back whole (a replaced profile
  // keeps its place; every other profile stays as it was). Refuses, leaving the file as it was, when
  // the current store cannot be read or holds anything a rewrite would lose.
  void save_user_data(const UserMap& registered_userw);
  // Removes the user data file if there is one.
  void delete_user_data_file();

  // ---- Registration and signed-in user (engine_registration.cpp) -------------------------------
  //
  // The pending registration (`username` .. `address`) is assembled by the onboarding screens;
  // `new_user` gathers every profile created or changed in this run and is what each save hands to
  // the store; `username_login` names the user of the last wallet entry and is never cleared.

  void set_username(std::string new_username);
  std::optional<std::string> get_username() const;
  void set_password(std::string new_password);
  std::optional<std::string> get_password() const;
  std::optional<std::string> get_mnemonic() const;
  std::optional<std::string> get_address() const;
  // Puts the pending registration's profile into `new_user` (replacing one of the same name) and
  // returns `new_user` itself. Writes nothing. Throws when a part of the registration is missing.
  UserMap& set_new_user();
  // Makes a wallet the pending registration's: phrase, private key ("0x" and 64 lower-case hex
  // digits) and EIP-55 address change together. The account operations land their wallet here.
  void set_pending_wallet(std::string new_mnemonic, std::string new_private_key, std::string new_address);
  // Forgets the pending wallet (phrase, key, address) once its profile is saved, so that a later
  // registration in the same run cannot store the same wallet under another name.
  void clear_pending_wallet();

  void set_log_username(std::string user);
  // Takes the signed-in user name back when a wallet entry could not build the signed-in screens.
  void clear_log_username();
  // The signed-in user's stored values, each read afresh from the user data file. Throw when nobody
  // has signed in, the store holds no such profile, or the store cannot be read. Safe to call from
  // several threads at once.
  std::string get_log_user_password() const;
  std::string get_log_user_address() const;
  std::string get_log_user_privatekey() const;
  std::string get_log_user_mnemonic() const;
  nlohmann::ordered_json get_log_user_tokens() const;
  // Saves the signed-in user's profile with a new password. `new_user` changes only once the file
  // is written; a failed read or save leaves both the file and `new_user` as they were.
  void set_log_user_new_password(const std::string& new_password);

  // ---- Ethereum account (engine_account.cpp) ---------------------------------------------------

  // Makes a new wallet from a fresh 12-word phrase (OS random source) and makes it the pending
  // registration's wallet. Nothing is written or sent.
  void create_eth();
  // Restores the wallet of a typed phrase (m/44'/60'/0'/0/0, empty passphrase). On success the
  // phrase, key and address become the pending wallet together and the answer is true; a phrase
  // that is not a valid BIP-39 phrase of one of the nine word lists as typed (compared in NFKD form, see
  // crypto::is_valid_mnemonic) answers false and changes nothing. The pending phrase is the text as given.
  bool get_account_eth(const std::string& words);
  // The words of a phrase, split at every run of Unicode white space (ends ignored).
  static std::vector<std::string> split_mnemonic(std::string_view mnemonic);
  // True for 40 hex digits with or without "0x", in one case or in exact EIP-55 mixed case.
  static bool check_address(std::string_view address);
  // True only for "0x" and 40 hex digits in exact EIP-55 form.
  static bool is_checksum(std::string_view address);
  // The EIP-55 form of an address that check_address accepts; throws std::invalid_argument otherwise.
  static std::string to_checksum(std::string_view address);

  // ---- Online operations (node, price service, block explorer) --------------------------------
  //
  // Node calls go through `w3`, which many worker threads use at once. Amounts are exact decimal
  // texts in whole units ("8.2"); they are refused (std::invalid_argument) when empty, zero, not
  // plain digits with one point, or with more decimals than the asset has. A recipient that passes
  // check_address is used in its EIP-55 form; any other recipient is refused.

  // engine_account_online.cpp
  // True only when the node answers the client-version request with an error-free JSON-RPC 2.0
  // reply; every failure is false.
  bool is_connected() const;
  // The signed-in user's Ether balance at the latest block. Every failure reaches the caller.
  EtherBalance get_balance() const;

  // engine_transfers.cpp
  // Every failure reaches the caller.
  FeeEstimate send_eth_etimated_gas(const std::string& to, const std::string& amount) const;
  // Signs locally (legacy, EIP-155, chain 1) with the nonce of the pending block, so that a second
  // transfer sent before the first is mined gets the next nonce; returns the node's hash.
  std::string send_eth(const std::string& to, const std::string& amount, std::uint64_t gas) const;
  // A contract's decimals, asked once per engine and kept: they never change.
  unsigned get_decimals(const std::string& address_token) const;
  // Not an address, or no signed-in address: the failure reaches the caller. A failed read of the
  // balance or the decimals: a balance that was not read (shown as 0).
  TokenBalance get_balance_erc20(const std::string& address_token) const;
  // A refused amount or recipient and a refused gas estimate give a failed estimate (ok false);
  // a bad contract address, no signed-in address, and failures of the decimals or the gas price
  // reach the caller.
  FeeEstimate send_erc20_estimated_gas(const std::string& to, const std::string& amount,
                                       const std::string& address_token) const;
  std::string send_erc20(const std::string& to, const std::string& amount, const std::string& address_token,
                         std::uint64_t gas) const;

  // engine_prices.cpp
  // Neither fails: a service that cannot be reached, or an unreadable reply, gives "N/A".
  Price get_token_price(const std::string& contract_address) const;
  Price get_current_ether_price() const;

  // engine_history.cpp
  // Append the signed-in address's Ether transactions / one contract's token transfers to
  // `history`, newest first. Safe to run several at once. A failure to read the signed-in address
  // reaches the caller; request failures add no rows.
  void get_history_eth();
  void get_history_erc20(const std::string& contract_address);
  // The display rows of `history`, fetched first when it holds none; newest first. `history` is
  // empty afterwards, also when the signed-in address cannot be read (that failure reaches the
  // caller).
  std::vector<HistoryRow> get_history();

  // engine_fetches.cpp: each runs its requests in a fetch pool and returns when every task ended.
  PricesAndBalances get_prices1();
  EtherBalance get_eth_balance_();
  EtherPriceAndBalance get_eth_price_and_balance();
  // Fetches the token prices, then the Ether price, and keeps both for get_prices_before and
  // get_price_eth_before.
  void get_prices();
  const PriceList& get_prices_before() const { return prices_tokens; }
  Price get_price_eth_before() const { return eth_price; }
  Balances get_balances_tokens_eth();
  // The balances; leaves the history rows in `history` for the next get_history.
  Balances get_all();

  // The HTTP client behind every request (time-out, connection count).
  net::HttpClient& http_client() { return http_; }
  const net::HttpClient& http_client() const { return http_; }

 private:
  // Online helpers: signing and sending a transfer, and the history fetch tasks.
  std::string sign_and_send(eth::LegacyTransaction tx, const std::string& from) const;
  void append_history(RawHistoryRow row);
  void fetch_history_into(net::FetchPool& pool);

  std::filesystem::path key_file() const { return data_dir_ / key_file_path; }
  std::filesystem::path user_data_file() const { return data_dir_ / user_data_path; }
  const crypto::Fernet& key() const;
  // The decrypted store, or nothing when there is no data file.
  std::optional<StoreContent> read_store() const;
  // The signed-in user's profile as stored, and one of its texts.
  nlohmann::ordered_json signed_in_profile() const;
  std::string signed_in_text(const char* member) const;

  Settings settings_;
  std::filesystem::path data_dir_;
  std::optional<crypto::Fernet> fernet;

  // Pending registration.
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> mnemonic;
  std::optional<std::string> private_key;
  std::optional<std::string> address;

  UserMap new_user;
  std::optional<std::string> username_login;

  // ---- Online state ----------------------------------------------------------------------------
  // Declared after the settings they are built from.
  net::HttpClient http_;
  eth::RpcClient w3{http_, settings_.api_key};
  PriceService price_service_{http_, settings_.price_api_url, settings_.api_key_price};
  Explorer explorer_{http_, settings_.explorer_api_url, settings_.api_key_h, std::cout};

  std::vector<RawHistoryRow> history;
  std::mutex history_lock_;  // worker tasks append whole rows under it
  PriceList prices_tokens;
  Price eth_price = Price::none();

  mutable DecimalsCache decimals_;
};

}  // namespace corvelle::engine
