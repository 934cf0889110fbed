#pragma once
// The wallet engine: one object holds the engine state between screens and offers the operations the
// screens call, under their names. Operations live in files by concern (engine_store.cpp,
// engine_registration.cpp, ...).
//
// Threads: everything runs on the event-loop thread except the const readers of the signed-in user's
// profile and the fetches built on them (the wallet entry's reads, the refreshes, get_history), and the const
// transfer operations (estimates, transfer), which run on worker threads while the window goes on. Those
// readers touch no mutable state but the history rows and the signed-in user name, each under its own lock:
// each one reads and decrypts the user data file afresh with its own handles and cipher objects. The start-up
// price fetch runs on a thread the engine owns; the prices it keeps are read and written under their own lock.
// The screens' saves (save_new_user, set_log_user_new_password) run on workers too, since they may wait for
// another copy of the program: they read the store afresh under its file lock and change no engine state.
//
// Secrets: no error text carries a password, key, phrase or setting value.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/fernet.h"
#include "crypto/secret_text.h"
#include "engine/decimals_cache.h"
#include "engine/history.h"
#include "engine/price.h"
#include "engine/price_service.h"
#include "engine/save_refused.h"
#include "engine/settings.h"
#include "engine/store_json.h"
#include "engine/token_lists.h"
#include "engine/transfer_intent.h"
#include "engine/transfer_journal.h"
#include "engine/user_record.h"
#include "engine/wallet_values.h"
#include "engine/wallet_entry.h"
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
// The journal of signed transfers, beside them (its lock file adds ".lock").
inline constexpr std::string_view transfer_journal_path = "transfer_journal.json";
// Beside them: the lock every save holds from its read of the store to its rename (engine/store_lock.h).
inline constexpr std::string_view store_lock_path = "user_data.json.lock";
// How long a save waits for another copy of the program to finish its own before giving up.
inline constexpr std::chrono::milliseconds store_lock_wait{5000};

// How long one press of Send (Engine::transfer) may take, whatever the node answers.
struct PressLimits {
  // The whole press: its reads, the search for who used a nonce, the broadcast and the reads after it. A node in
  // good health answers a press in a second or two; 20 s leaves room for a slow one that takes no batches (each
  // call of a batch then goes alone), yet a node answering every request just under the HTTP client's 10 s
  // time-out holds the form, and the journal every press of the wallet needs, for two of its requests rather
  // than a minute.
  std::chrono::milliseconds budget{20000};
  // What must be left when the transfer is signed: the bytes are journaled and hold their nonce from then on, so
  // they are signed only with time for the node to take them (5 s, a few times what a loaded node takes to answer
  // a raw transaction). With less left, nothing is signed and the press says try again.
  std::chrono::milliseconds broadcast_reserve{5000};
};

// The only chain the engine serves; the test network's id is kept for reference only.
inline constexpr int mainnet = 1;
inline constexpr int testnet = 11155111;

class Engine {
 public:
  // The engine set-up: keeps the settings, gives every engine variable its initial value and, last,
  // loads the user store's key (load_encryption_key), writing a new key file when there is none.
  // `data_dir` is where the key file and the user data file lie; the program passes its working
  // directory. Throws when the key cannot be loaded; nothing is sent over the network.
  explicit Engine(Settings settings, std::filesystem::path data_dir = ".");
  // Waits for the start-up price fetch, if one runs: it uses the engine's client.
  ~Engine();

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const Settings& settings() const { return settings_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // ---- Key file and user store (engine_store.cpp) ----------------------------------------------
  //
  // Both files keep the format other copies of the wallet read: the key file holds the 44 characters
  // of one Fernet key, the data file one Fernet token over the store's JSON text, neither with a line
  // end. Writes are atomic and leave the files readable by their owner only. Neither file is read
  // through a link or when another user owns it; a key file that others may read is made 0600 (with a
  // line on standard error).
  //
  // Saves: each holds the store's lock (store_lock_path) from its read of the store to its rename, and
  // writes nothing (SaveRefused) when another copy holds it for longer than the lock wait, or when the
  // key file no longer holds the key in use. Saves may run on worker threads, one another's and the
  // readers' included.

  // Writes a new key file. Refuses (throws, writes nothing) when a key file or a user data file
  // already exists: a new key could not open the existing store.
  void generate_key();
  // Makes the key file first when nothing carries its name (and no user data file exists), then
  // reads it and keeps the key. Throws when the key file is not a regular file or not a Fernet key.
  void load_encryption_key();
  // `data` encrypted under the key, stamped with the current time and a fresh IV.
  std::string encrypt_data(std::string_view data) const;
  // The plaintext of a token made under the key, whatever its age; throws crypto::InvalidToken.
  crypto::SecretText decrypt_data(std::string_view encrypted_data) const;
  // The stored profiles by user name, in file order. No data file gives an empty map, and so does a
  // plaintext that is not JSON or has no "registered_user". A profile that lacks one of its texts is
  // only named in the map (UserMap::incomplete): it cannot sign in, and its name stays taken. Throws
  // when the file cannot be read, the key does not open it, the text is not UTF-8, or the JSON is not
  // an object.
  UserMap load_user_data() const;
  // Adds or replaces the given profiles in the store as it is on disk now and writes it back whole
  // (a replaced profile keeps its place; every other profile, incomplete ones included, stays exactly
  // as it was). Refuses, leaving the file as it was, when the current store cannot be read or holds
  // anything a rewrite would lose.
  void save_user_data(const UserMap& registered_userw);
  // The same for a registration (or restore), which may take only names that have no profile: when one
  // of the names has a profile in the store as it is now, nothing is written (SaveRefused name_taken).
  void save_new_user(const UserMap& registration);
  // How long a save waits for the lock (store_lock_wait unless set); set it before saves start.
  void set_store_lock_wait(std::chrono::milliseconds wait);
  // Removes the user data file if there is one.
  void delete_user_data_file();

  // ---- Registration and signed-in user (engine_registration.cpp) -------------------------------
  //
  // The pending registration (`username` .. `address`) is assembled by the onboarding screens;
  // `new_user` holds the profile of the registration being saved, and only that one: a save writes
  // the profile its action made over the store as it is on disk, so profiles another copy of the
  // program changed meanwhile are never put back. `username_login` names the user of the last wallet
  // entry and is never cleared.

  void set_username(std::string new_username);
  std::optional<std::string> get_username() const;
  void set_password(crypto::SecretText new_password);
  std::optional<crypto::SecretText> get_password() const;
  std::optional<crypto::SecretText> get_mnemonic() const;
  std::optional<std::string> get_address() const;
  // Makes `new_user` hold the pending registration's profile and nothing else, and returns it.
  // Writes nothing. Throws when a part of the registration is missing.
  UserMap& set_new_user();
  // Makes a wallet the pending registration's: phrase, private key ("0x" and 64 lower-case hex
  // digits) and EIP-55 address change together. The account operations land their wallet here.
  void set_pending_wallet(crypto::SecretText new_mnemonic, crypto::SecretText new_private_key,
                          std::string new_address);
  // Forgets the pending wallet (phrase, key, address) and `new_user` once its profile is saved, so
  // that a later registration in the same run cannot store the same wallet under another name.
  void clear_pending_wallet();

  // Signs `user` in and opens a new wallet entry for them (current_entry).
  void set_log_username(std::string user);
  // Takes the signed-in user name back when a wallet entry could not build the signed-in screens; the entry
  // ends.
  void clear_log_username();
  // Log-out: the wallet entry ends (the user name stays, as the screens expect). Nothing is signed for it after
  // this, whatever its screens still hold.
  void end_wallet_entry();
  // The open wallet entry's number, or 0 when none is open. Each sign-in opens a new one.
  std::uint64_t current_entry() const;
  // The signed-in user's stored values, each read afresh from the user data file. Throw when nobody
  // has signed in, the store holds no such profile, or the store cannot be read. Safe to call from
  // several threads at once.
  crypto::SecretText get_log_user_password() const;
  std::string get_log_user_address() const;
  crypto::SecretText get_log_user_privatekey() const;
  crypto::SecretText get_log_user_mnemonic() const;
  nlohmann::ordered_json get_log_user_tokens() const;
  // The signed-in user's profile as stored now (the password change judges the old password by it).
  StoreJson get_log_user_profile() const;
  // Saves the signed-in user's profile, as it is on disk now, with a new password; no other member of it and
  // no other profile is changed. A failed read or save leaves the file as it was. Given `as_read`, the profile
  // the change was judged against, a stored profile that differs from it now is left as it is (SaveRefused
  // profile_changed): another copy changed it meanwhile. Safe to call from a worker thread.
  void set_log_user_new_password(const crypto::SecretText& new_password,
                                 const std::optional<StoreJson>& as_read = std::nullopt);

  // ---- Ethereum account (engine_account.cpp) ---------------------------------------------------

  // Makes a new wallet from a fresh 12-word phrase (OS random source) and makes it the pending
  // registration's wallet. Nothing is written or sent.
  void create_eth();
  // Restores the wallet of a typed phrase (m/44'/60'/0'/0/0, empty passphrase). On success the
  // phrase, key and address become the pending wallet together and the answer is true; a phrase
  // that is not a valid BIP-39 phrase of one of the nine word lists as typed (compared in NFKD form, see
  // crypto::is_valid_mnemonic) answers false and changes nothing. The pending phrase is the text as given.
  bool get_account_eth(std::string_view words);
  // The words of a phrase, split at every run of Unicode white space (ends ignored).
  static std::vector<crypto::SecretText> split_mnemonic(std::string_view mnemonic);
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
  // The id of the chain the node serves (eth_chainId). Every failure reaches the caller.
  eth::uint256 chain_id() const;
  // The signed-in user's Ether balance at the latest block. Every failure reaches the caller.
  EtherBalance get_balance() const;

  // engine_transfers.cpp
  //
  // Estimates answer the gas units and the gas price they were made at (refusing a gas limit above the
  // latest block's and a gas price above kMaxGasPrice). A transfer signs exactly the quote's gas limit and
  // gas price and never more: when the node's gas price has risen above the quote's, nothing is signed.
  // Every failure of the Ether estimate reaches the caller.
  FeeEstimate send_eth_etimated_gas(const std::string& to, const std::string& amount) const;
  // A contract's decimals, asked once per engine and kept: they never change.
  unsigned get_decimals(const std::string& address_token) const;
  // Not an address, or no signed-in address: the failure reaches the caller. A failed read of the
  // balance or the decimals: a balance that was not read (shown as 0).
  TokenBalance get_balance_erc20(const std::string& address_token) const;
  // A refused amount or recipient and a refused (or absurd) gas estimate give a failed estimate (ok
  // false); a bad contract address, no signed-in address, and failures of the decimals or the gas price
  // reach the caller.
  FeeEstimate send_erc20_estimated_gas(const std::string& to, const std::string& amount,
                                       const std::string& address_token) const;
  // The estimate of an intent: the Ether or the token estimate.
  FeeEstimate estimate_transfer(const TransferIntent& intent) const;

  // One press of Send for `intent` with the fee `quote` shown (engine_send.cpp). Runs on a worker; never on the
  // event loop. Under the journal's hold for the sender, in one request round: the sender's journal is settled
  // (what became of the transfers signed before, read mined count, hashes, mined count), the gas price and the
  // pending count are read. A node that cannot show a transaction proves nothing about it: where a nonce was used
  // while the node knows none of its entry's hashes, the block that used it tells by whom; a sent transfer the
  // node cannot show while its nonce is free is broadcast again, its own bytes. Whatever the user has not been
  // told ends the press, which then signs nothing: an earlier transfer found on the node (sent, or the earlier,
  // different transfer went, or went in place of the one reported), one the user was told went whose nonce another
  // transaction used ("never went"), one whose nonce was used by a transaction the node cannot show ("may have
  // been sent"); so does a node whose answers contradict each other (`node_behind`). Else the transfer is signed
  // (legacy, EIP-155, chain 1) at the nonce of an earlier transfer whose outcome is unknown, replacing it (the
  // same transfer's own first), or at the next nonce the node can take, written to the journal, checked against
  // the entry once more, and sent.
  // Refused (throws, signs nothing): an entry that has ended or is not the current one, another sender than the
  // entry's, a refused amount or recipient, a quote out of bounds, decimals that differ from the token table's,
  // a node that cannot be asked, a journal that cannot be written. A journal that cannot be read just now is
  // `journal_unreadable`.
  // Every request of a press ends within PressLimits::budget from its start. Where that comes before anything was
  // signed (or leaves less than the broadcast's reserve to sign with), nothing is signed and the press is
  // `timed_out`; after the bytes were journaled, the press ends as a lost reply does (`unknown`), for the next
  // press to settle.
  TransferResult transfer(const TransferIntent& intent, const FeeEstimate& quote) const;
  // Tests: other bounds for every press from now on (set before presses start).
  void set_press_limits(PressLimits limits);
  // A screen showed the user the outcome of a press (TransferResult::shown) long enough to be seen: the journal
  // learns what the user was told, so that it is not told again, while an outcome nobody saw (a log-out or a
  // closed window while the node answered, or within a moment of the answer) is told at the next press for that
  // wallet before anything new is signed. Called on the event loop: it only notes the outcome in memory, where
  // the next press finds it; record_shown, on a worker, writes what was noted into the journal so that it
  // outlives the program.
  void outcome_shown(const TransferResult& result) const;
  void record_shown(std::chrono::milliseconds wait = std::chrono::seconds(60)) const;
  // A screen showed the outcome of a press but it was taken away before the user could see it (a link, a tab or
  // the next press within a moment): it is no longer on its way to the user, so the next press of that wallet
  // tells it, also in the same wallet entry. Called on the event loop; never waits.
  void outcome_unseen(const TransferResult& result) const;
  // Shorthands for a single press in the open wallet entry, whose caller sees the outcome: the node's hash, or
  // the failure (any other outcome is a std::runtime_error saying which).
  std::string send_eth(const std::string& to, const std::string& amount, const FeeEstimate& quote) const;
  std::string send_erc20(const std::string& to, const std::string& amount, const std::string& address_token,
                         const FeeEstimate& quote) const;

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
  // get_price_eth_before (together, once both are in).
  void get_prices();
  // The run's start-up price fetch: get_prices on a thread of the engine's own, so that the window need not
  // wait for the price service. Started once per engine; a later call starts nothing and answers the same
  // fetch. The future is ready once the fetch has ended (a failure of the fetch itself stays in it).
  std::shared_future<void> start_prices();
  // Returns once the start-up fetch has ended, at once when none was started. Safe from any thread; a wallet
  // entry waits here on its worker, before the signed-in screens are built.
  void wait_for_prices() const;
  // The kept prices: nothing (an empty list, no price) until a fetch has kept some. While the start-up fetch
  // runs they first wait for it to end (wait_for_prices), so no reader sees the prices of a run half-fetched.
  PriceList get_prices_before() const;
  Price get_price_eth_before() const;
  Balances get_balances_tokens_eth();
  // The balances; leaves the history rows in `history` for the next get_history.
  Balances get_all();

  // engine_entry.cpp: everything the signed-in screens of `user` show at a wallet entry, asked in one wave:
  // the connectivity test (when `test_connection`), the node's chain id, the Ether balance, the eight token
  // balances and the three history requests all at once, whatever the processor count. Nothing fails: each
  // answer keeps its own failure. Returns only once the start-up price fetch has ended too (wait_for_prices).
  // Leaves `history` and the signed-in user name alone. Safe to call from a worker thread.
  WalletEntryReads read_wallet_entry(const std::string& user, bool test_connection) const;

  // The HTTP client behind every request (time-out, connection count).
  net::HttpClient& http_client() { return http_; }
  const net::HttpClient& http_client() const { return http_; }

 private:
  // Online helpers: the transfer's steps, and the history fetch tasks.
  FeeEstimate quote(std::uint64_t gas) const;
  // The transfer to sign, but for its nonce and fee; a token's decimals are asked of `node` when not known yet.
  eth::LegacyTransaction unsigned_transfer(const TransferIntent& intent, const eth::RpcClient& node) const;
  unsigned decimals_of(const std::string& address_token, const eth::RpcClient& node) const;
  // The user of the open entry `entry`; throws when it has ended or another one is open.
  std::string entry_user(std::uint64_t entry) const;
  void check_entry(std::uint64_t entry) const { (void)entry_user(entry); }
  void append_history(RawHistoryRow row);
  void fetch_history_into(net::FetchPool& pool);

  std::filesystem::path key_file() const { return data_dir_ / key_file_path; }
  std::filesystem::path user_data_file() const { return data_dir_ / user_data_path; }
  std::filesystem::path store_lock_file() const { return data_dir_ / store_lock_path; }
  // Under the store's lock: reads the store, lets `change` edit its profiles (or refuse by throwing),
  // checks the key file and writes the result.
  void change_store(const std::function<void(StoreJson& profiles)>& change);
  // Throws SaveRefused (key_replaced) unless the key file as it is now opens `token` to `plaintext`.
  void check_key_file_opens(std::string_view token, std::string_view plaintext) const;
  const crypto::Fernet& key() const;
  // The decrypted store, or nothing when there is no data file.
  std::optional<StoreContent> read_store() const;
  // The signed-in user's name (throws when nobody has signed in), profile as stored, and one of its texts.
  std::string signed_in_user() const;
  StoreJson signed_in_profile() const;
  crypto::SecretText signed_in_text(const char* member) const;
  // A stored user's complete profile, whoever is signed in.
  StoreJson profile_of(const std::string& user) const;
  // Reads for a given owner address (EIP-55): what get_balance and get_balance_erc20 read for the signed-in one.
  EtherBalance balance_of(const std::string& owner) const;
  TokenBalance token_balance_of(const std::string& address_token, const std::string& owner) const;

  Settings settings_;
  std::filesystem::path data_dir_;
  std::optional<crypto::Fernet> fernet;
  std::atomic<std::chrono::milliseconds> store_lock_wait_{store_lock_wait};

  // Pending registration.
  std::optional<std::string> username;
  std::optional<crypto::SecretText> password;
  std::optional<crypto::SecretText> mnemonic;
  std::optional<crypto::SecretText> private_key;
  std::optional<std::string> address;

  UserMap new_user;
  std::optional<std::string> username_login;
  // The open wallet entry (0: none) and its user; entries are numbered from 1 in the order of sign-ins.
  std::uint64_t entry_ = 0;
  std::uint64_t entries_ = 0;
  std::string entry_user_;
  // Workers read the signed-in user name (refreshes run off the event loop) while a sign-in may set it.
  mutable std::mutex login_lock_;

  // ---- Online state ----------------------------------------------------------------------------
  // Declared after the settings they are built from.
  net::HttpClient http_;
  eth::RpcClient w3{http_, settings_.api_key};
  PriceService price_service_{http_, settings_.price_api_url, settings_.api_key_price};
  Explorer explorer_{http_, settings_.explorer_api_url, settings_.api_key_h, std::cout};

  std::vector<RawHistoryRow> history;
  std::mutex history_lock_;  // worker tasks append whole rows under it
  // The kept prices, written by get_prices (also on the start-up fetch's thread) and read by any thread.
  mutable std::mutex prices_lock_;
  PriceList prices_tokens;
  Price eth_price = Price::none();
  std::shared_future<void> start_up_prices_;  // under prices_lock_; valid once start_prices ran

  mutable DecimalsCache decimals_;
  // Every signed transfer until it is settled; made once the key is loaded.
  std::optional<TransferJournal> journal_;
  // Outcomes shown on screens and not yet written into the journal (outcome_shown), and outcomes on their way to
  // the form of the wallet entry that pressed (transfer), there until the user has seen them or they were taken
  // away unseen (outcome_unseen).
  mutable std::mutex shown_lock_;
  mutable std::vector<ShownOutcome> shown_;
  mutable std::vector<std::pair<std::uint64_t, ShownOutcome>> delivering_;
  std::vector<ShownOutcome> being_shown(const std::string& from) const;
  // Takes `outcome` off its way to a form (once; under shown_lock_).
  void delivered(const ShownOutcome& outcome) const;
  // The hash of the node's block 0, read once per wallet entry: journal entries belong to the chain they were
  // signed for.
  std::string chain_of(std::uint64_t entry, const eth::RpcClient& node) const;
  mutable std::mutex chain_lock_;
  mutable std::uint64_t chain_entry_ = 0;
  mutable std::string chain_;
  // One press, every request of it through `node` (bound to the press's deadline).
  TransferResult press_send(const TransferIntent& intent, const FeeEstimate& quote, const eth::RpcClient& node) const;
  std::atomic<std::chrono::milliseconds> press_budget_{PressLimits{}.budget};
  std::atomic<std::chrono::milliseconds> broadcast_reserve_{PressLimits{}.broadcast_reserve};
  // What screens showed of `from`'s transfers and the journal does not hold yet; forget_marks lets go of marks
  // once the journal holds them (a press or a write that fails before keeps them for the next).
  std::vector<ShownOutcome> shown_marks(const std::string& from) const;
  void forget_marks(const std::vector<ShownOutcome>& written) const;
};

}  // namespace corvelle::engine
