// A press of Send: settle the sender's journal, then sign, journal and send at most one transaction.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "engine/ascii_lower.h"
#include "engine/engine.h"
#include "engine/nonce_search.h"
#include "engine/transfer_settling.h"
#include "eth/account.h"
#include "eth/address.h"
#include "eth/hex.h"
#include "eth/rpc_client.h"
#include "eth/transaction.h"

namespace corvelle::engine {
namespace {

using eth::uint256;
using nlohmann::json;
using Status = TransferResult::Status;

// A block as a node showed it: its number and its hash in lower case.
struct BlockId {
  uint256 number;
  std::string hash;
};
std::optional<BlockId> block_id(const json& block) {
  if (!block.is_object() || !block.contains("hash") || !block["hash"].is_string() || !block.contains("number")) {
    return std::nullopt;
  }
  BlockId id{0, ascii_lower(block["hash"].get<std::string>())};
  const bool hex = id.hash.size() == 66 && id.hash.starts_with("0x") &&
                   std::all_of(id.hash.begin() + 2, id.hash.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!hex) return std::nullopt;
  try {
    id.number = eth::parse_quantity(block["number"]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return id;
}

SenderReading read_node(const eth::RpcClient& w3, const std::string& from, const std::vector<JournalEntry>& entries,
                        bool send_reads) {
  std::vector<eth::RpcClient::Call> calls;
  if (!entries.empty()) {
    calls.push_back({"eth_getTransactionCount", {from, "latest"}});
    for (const JournalEntry& e : entries) {
      for (const JournalAttempt& a : e.attempts) calls.push_back({"eth_getTransactionByHash", {a.hash}});
    }
    calls.push_back({"eth_getTransactionCount", {from, "latest"}});
  }
  if (send_reads) {
    calls.push_back({"eth_gasPrice"});
    calls.push_back({"eth_getTransactionCount", {from, "pending"}});
    calls.push_back({"eth_getBlockByNumber", {"latest", false}});
  }
  const std::vector<json> replies = w3.batch(calls);
  SenderReading r;
  std::size_t at = 0;
  if (!entries.empty()) {
    r.mined_before = eth::parse_quantity(replies[at++]);
    for (const JournalEntry& e : entries) {
      r.lookups.emplace_back(replies.begin() + static_cast<std::ptrdiff_t>(at),
                             replies.begin() + static_cast<std::ptrdiff_t>(at + e.attempts.size()));
      at += e.attempts.size();
    }
    r.mined_after = eth::parse_quantity(replies[at++]);
  }
  if (send_reads) {
    r.gas_price = eth::parse_quantity(replies[at++]);
    r.pending = eth::parse_quantity(replies[at++]);
    if (const std::optional<BlockId> head = block_id(replies[at++])) {
      r.head = head->number;
      r.head_hash = head->hash;
    }
  }
  return r;
}

// A chain changed under an entry: the block its press saw is replaced at its height (a reorg, a chain started
// afresh from the same block 0). A head below it proves nothing: a node that lags shows that too. An entry of a
// journal that recorded neither its chain nor what its press saw counts as changed under: such journals sent an
// old chain's bytes on to a chain started afresh, where the gaps below them are never filled otherwise.
bool changed_under(const eth::RpcClient& w3, const JournalEntry& e) {
  if (e.chain.empty() && e.seen_hash.empty()) return true;
  if (e.seen_hash.empty()) return false;
  try {
    const std::optional<BlockId> now = block_id(w3.call("eth_getBlockByNumber", {eth::to_quantity(e.seen_block), false}));
    return now && now->hash != e.seen_hash;
  } catch (const std::exception&) {
    return false;
  }
}

// The node's answer to a raw transaction: taken (its hash, or these very bytes known already), or what its
// refusal says. `failure`, `message`: what it answered instead.
struct SendAnswer {
  Refusal refusal = Refusal::unclear;
  std::exception_ptr failure;
  std::string message;
};
SendAnswer broadcast(const eth::RpcClient& w3, const std::string& raw) {
  SendAnswer a;
  try {
    if (!w3.call("eth_sendRawTransaction", {raw}).is_string()) {
      throw eth::RpcReplyError("node answered a transfer without a transaction hash");
    }
    a.refusal = Refusal::known;
  } catch (const eth::RpcError& e) {
    a.failure = std::current_exception();
    a.message = e.message();
    a.refusal = classify_refusal(a.message);
  } catch (const std::exception&) {
    a.failure = std::current_exception();
  }
  return a;
}

TransferResult result(Status status) {
  TransferResult r;
  r.status = status;
  return r;
}

// What is left of a press's time: its client's deadline.
std::chrono::steady_clock::duration time_left(const eth::RpcClient& node) {
  if (!node.deadline()) return std::chrono::steady_clock::duration::max();
  return *node.deadline() - std::chrono::steady_clock::now();
}

TransferResult unknown(std::exception_ptr failure) {
  TransferResult r = result(Status::unknown);
  r.failure = std::move(failure);
  return r;
}

JournalEntry* find_entry(std::vector<JournalEntry>& entries, const uint256& nonce) {
  for (JournalEntry& e : entries) {
    if (e.nonce == nonce) return &e;
  }
  return nullptr;
}

// Takes an attempt that never left, or that the node refused, back out of the journal's entries; the entry of its
// nonce goes with it when nothing else was signed for it. The entry left, or nullptr.
JournalEntry* take_back(std::vector<JournalEntry>& entries, const uint256& nonce, const JournalAttempt& attempt) {
  JournalEntry* e = find_entry(entries, nonce);
  std::erase(e->attempts, attempt);
  if (!e->attempts.empty()) return e;
  std::erase_if(entries, [&](const JournalEntry& x) { return x.nonce == nonce; });
  return nullptr;
}

// Puts the sender's entries back after the node acknowledged a transfer. The money went whatever the disk
// says now: a journal that cannot be written (a full disk) still holds the transfer as one of unknown outcome,
// which the next press finds on the node.
void put_after_sending(TransferJournal::Hold& hold, const std::string& from, std::vector<JournalEntry> entries) {
  try {
    hold.put(from, std::move(entries));
  } catch (const std::exception&) {
  }
}

// Settles `entries` with `reading`, first finding who used the nonces whose entries the node knows no hash of.
SenderSettled settle(const eth::RpcClient& w3, const std::string& from, const std::vector<JournalEntry>& entries,
                     SenderReading& reading, const TransferIntent& pressed, const std::vector<ShownOutcome>& showing) {
  SenderSettled s = settle_sender(entries, reading, pressed, showing);
  if (s.search.empty()) return s;
  for (const uint256& nonce : s.search) {
    std::vector<std::string> ours;
    for (const JournalEntry& e : entries) {
      if (e.nonce != nonce) continue;
      for (const JournalAttempt& a : e.attempts) ours.push_back(a.hash);
    }
    reading.nonce_users[nonce] = find_nonce_user(w3, from, nonce, ours);
  }
  return settle_sender(entries, reading, pressed, showing);
}

// What a node's refusal of bytes the journal holds means for the press that sent them; `earlier`: the transfer
// whose bytes went again, when they were not the pressed one's new bytes.
TransferResult refused(const SendAnswer& a, const TransferIntent* earlier = nullptr) {
  // Its reads showed the nonce free (taken), or the nonces below it used (a gap): they contradict its refusal.
  if (a.refusal == Refusal::nonce_taken || a.refusal == Refusal::gap) return result(Status::node_behind);
  if (a.refusal == Refusal::final) {
    TransferResult r = result(Status::not_sent);
    r.reason = refusal_reason(a.message);
    r.failure = a.failure;
    if (earlier) r.earlier = *earlier;
    return r;
  }
  return unknown(a.failure);
}

// Entries of the chain the wallet talks to (`chain`, the hash of its block 0; "" when the node could not show it):
// those signed for it, and those of journals that did not say.
bool of_chain(const JournalEntry& e, const std::string& chain) {
  return chain.empty() || e.chain.empty() || e.chain == chain;
}

}  // namespace

void Engine::set_press_limits(PressLimits limits) {
  press_budget_.store(limits.budget);
  broadcast_reserve_.store(limits.broadcast_reserve);
}

TransferResult Engine::transfer(const TransferIntent& pressed, const FeeEstimate& quote) const {
  // One deadline over the whole press: every request it makes ends by then, whatever the node answers.
  const eth::RpcClient node = w3.until(std::chrono::steady_clock::now() + press_budget_.load());
  TransferResult r;
  try {
    r = press_send(pressed, quote, node);
  } catch (const eth::DeadlinePassed&) {
    // Only the reads before signing end a press this way: the broadcast and the reads after it take every
    // failure as a lost reply.
    r = result(Status::timed_out);
  }
  if (r.shown) {
    // On its way to the form that pressed: the user sees it unless the entry ends first.
    std::lock_guard lock(shown_lock_);
    delivering_.emplace_back(pressed.entry, *r.shown);
  }
  return r;
}

std::string Engine::chain_of(std::uint64_t entry, const eth::RpcClient& node) const {
  {
    std::lock_guard lock(chain_lock_);
    if (chain_entry_ == entry && !chain_.empty()) return chain_;
  }
  std::optional<BlockId> first;
  try {
    first = block_id(node.call("eth_getBlockByNumber", {"0x0", false}));
  } catch (const eth::RpcError&) {
  } catch (const eth::RpcReplyError&) {
  }
  // A node that cannot show its block 0 gets every entry, as journals that did not know their chain had.
  if (!first) return "";
  std::lock_guard lock(chain_lock_);
  chain_entry_ = entry;
  chain_ = first->hash;
  return chain_;
}

std::vector<ShownOutcome> Engine::being_shown(const std::string& from) const {
  const std::uint64_t open = current_entry();
  std::lock_guard lock(shown_lock_);
  // An answer for an entry that has ended is never shown: its form dropped it.
  std::erase_if(delivering_, [open](const auto& d) { return d.first != open; });
  std::vector<ShownOutcome> mine;
  for (const auto& [entry, shown] : delivering_) {
    if (shown.from == from) mine.push_back(shown);
  }
  return mine;
}

TransferResult Engine::press_send(const TransferIntent& pressed, const FeeEstimate& quote,
                                  const eth::RpcClient& node) const {
  if (!quote.ok) throw std::invalid_argument("no fee estimate to send with");
  if (quote.gas < kMinTransferGas || quote.gas > kMaxTransferGas) {
    throw std::invalid_argument("the estimate's gas limit is out of bounds");
  }
  if (quote.gas_price > kMaxGasPrice) throw std::invalid_argument("the estimate's gas price is out of bounds");
  // The sender is the user of the entry in which Send was pressed, never whoever is signed in by now.
  const std::string user = entry_user(pressed.entry);
  const std::string from = eth::to_checksum(std::string(profile_text(profile_of(user), "address")));
  if (!pressed.from.empty() && !(eth::check_address(pressed.from) && eth::to_checksum(pressed.from) == from)) {
    throw std::invalid_argument("the transfer's sender is not the wallet entry's");
  }
  TransferIntent intent = pressed;
  intent.from = from;
  eth::LegacyTransaction tx = unsigned_transfer(intent, node);  // refuses the amount, the recipient, lying decimals
  intent.to = eth::to_checksum(intent.to);

  // Read before the hold: a node's block 0 names the chain whose entries this press settles.
  const std::string chain = chain_of(pressed.entry, node);
  std::optional<TransferJournal::Hold> held_journal;
  try {
    held_journal.emplace(journal_->hold());
  } catch (const JournalUnreadable&) {
    return result(Status::journal_unreadable);
  }
  TransferJournal::Hold& hold = *held_journal;
  std::vector<JournalEntry> entries = hold.entries_of(from);
  // What screens showed since the journal was last written: an outcome the user saw is not told again. The marks
  // are let go only once the journal holds them.
  const std::vector<ShownOutcome> marks = shown_marks(from);
  const bool marked = apply_shown(entries, marks);
  // Entries signed for another chain (the local network started afresh) stay in the journal as they are: their
  // bytes are never sent to this chain, and its nonces owe them nothing.
  const auto others = std::stable_partition(entries.begin(), entries.end(),
                                            [&chain](const JournalEntry& e) { return of_chain(e, chain); });
  const std::vector<JournalEntry> elsewhere(std::make_move_iterator(others), std::make_move_iterator(entries.end()));
  entries.erase(others, entries.end());
  const auto all = [&elsewhere](std::vector<JournalEntry> mine) {
    mine.insert(mine.end(), elsewhere.begin(), elsewhere.end());
    return mine;
  };
  const std::vector<ShownOutcome> showing = being_shown(from);
  SenderReading reading = read_node(node, from, entries, true);
  SenderSettled settled = settle(node, from, entries, reading, intent, showing);
  if (settled.undecided) {
    // A transaction was mined between the reads: once more, and the first count then tells.
    reading = read_node(node, from, entries, true);
    settled = settle(node, from, entries, reading, intent, showing);
  }
  // Sent transfers that the node cannot show go to it again, their own bytes, oldest first: what the user was
  // told went still can, and nothing is signed in their place. Bytes that wait for lower nonces of a chain that
  // changed under them (a reorg), or for a nonce another wallet of the key left free, stop nothing: the new
  // transfer takes the node's next nonce, and they go after it.
  std::optional<TransferResult> resend_failed;
  std::vector<std::string> waiting;
  if (!settled.verdict && !settled.undecided && !settled.behind && !settled.resend.empty()) {
    for (const Resend& r : settled.resend) {
      const JournalEntry& e = entries[r.entry];
      const JournalAttempt& a = e.attempts[r.attempt];
      const SendAnswer answer = broadcast(node, a.raw);
      if (answer.refusal == Refusal::known) {
        reading.lookups[r.entry][r.attempt] = json{{"blockNumber", nullptr}};  // pending again
        continue;
      }
      if (answer.refusal == Refusal::gap && (gap_of_another_wallet(settled, reading, e) ||
                                             (e.nonce > settled.frontier && changed_under(node, e)))) {
        // On their way as soon as the nonces below are used: told as such to a user who was never told of them.
        reading.lookups[r.entry][r.attempt] = json{{"blockNumber", nullptr}};
        waiting.push_back(a.raw);
        continue;
      }
      resend_failed = refused(answer, &a.intent);
      break;
    }
    // What went again and the user was never told of is told now, and nothing else is signed.
    if (!resend_failed) settled = settle_sender(entries, reading, intent, showing);
  }
  // Reads the deadline cut short (a search that ran out, a look-up or a broadcast without an answer) prove nothing:
  // nothing of them is written or told, and the press says try again.
  if (time_left(node) <= std::chrono::steady_clock::duration::zero()) return result(Status::timed_out);
  entries = settled.entries;
  if (settled.changed || marked) hold.put(from, all(entries));
  forget_marks(marks);
  if (settled.behind) return result(Status::node_behind);
  if (settled.verdict) return *settled.verdict;
  if (resend_failed) return *resend_failed;
  if (settled.undecided) {
    return unknown(std::make_exception_ptr(std::runtime_error("the node's counts kept moving while read")));
  }
  // An earlier signing of this very transfer may still go where this press cannot replace it: until its nonce is
  // settled, signing it anew could pay twice.
  if (settled.own_unsettled) return result(Status::node_behind);

  // The fee shown is the most this transfer may cost: a gas price that rose since means a new estimate.
  if (reading.gas_price > quote.gas_price) {
    TransferResult r = result(Status::price_rose);
    r.gas_price_now = reading.gas_price;
    return r;
  }

  // Signed bytes hold their nonce until settled: they are signed only with time left to send them.
  if (time_left(node) < broadcast_reserve_.load()) return result(Status::timed_out);

  // A transfer whose outcome is unknown holds its nonce: this one replaces it there, so that at most one of the
  // two is ever mined. Else the next nonce the node can take.
  const uint256 nonce = nonce_for_new_transfer(settled, intent);
  tx.nonce = nonce;
  tx.gas = quote.gas;
  tx.gas_price = quote.gas_price;

  // Signed only while the entry is still open (a log-out may have come meanwhile), with its user's key.
  JournalAttempt attempt;
  {
    const std::string signer = entry_user(pressed.entry);
    crypto::PrivateKey key;
    {
      const crypto::SecretText key_text = profile_text(profile_of(signer), "private_key");
      key = eth::private_key_from_text(key_text.view());
    }
    const eth::SignedTransaction signed_tx = eth::sign_transaction(tx, key.span());
    // The key must be the sender's: a profile whose key and address disagree sends nothing.
    if (eth::decode_signed_transaction(signed_tx.raw).sender != eth::parse_address(from)) {
      throw std::invalid_argument("the stored private key does not belong to the stored address");
    }
    TransferIntent kept = intent;
    kept.entry = 0;
    attempt = JournalAttempt{kept, eth::to_hex_prefixed(signed_tx.hash), eth::to_hex_prefixed(signed_tx.raw),
                             quote.gas, tx.gas_price, static_cast<std::int64_t>(std::time(nullptr))};
  }
  // Journaled before a byte leaves: a crash, a kill or a lost reply from here on is settled by the next press.
  JournalEntry* entry = find_entry(entries, nonce);
  if (!entry) {
    entries.push_back(JournalEntry{from, nonce, {}, ""});
    entry = &entries.back();
  }
  entry->attempts.push_back(attempt);
  if (!chain.empty()) entry->chain = chain;
  entry->seen_block = reading.head;
  entry->seen_hash = reading.head_hash;
  hold.put(from, all(entries));

  // Nothing leaves for a wallet entry that ended while this press was under way (a log-out during the reads or
  // the signing): the signed bytes are taken back out of the journal.
  try {
    check_entry(pressed.entry);
  } catch (const std::exception&) {
    take_back(entries, nonce, attempt);
    hold.put(from, all(entries));
    throw;
  }

  const SendAnswer answer = broadcast(node, attempt.raw);
  entry = find_entry(entries, nonce);

  if (answer.refusal == Refusal::known) {
    // Sent: it keeps its nonce and is never replaced; the journal keeps it until it is mined and the user has
    // seen that it went.
    entry->acknowledged = attempt.hash;
    put_after_sending(hold, from, all(entries));
    // Bytes that waited for this nonce may go now; whatever the node says of them, the next press settles them.
    for (const std::string& raw : waiting) (void)broadcast(node, raw);
    TransferResult r = result(Status::sent);
    r.hash = attempt.hash;
    r.shown = ShownOutcome{from, nonce, attempt.hash, attempt.hash};
    return r;
  }
  if (answer.refusal == Refusal::final || answer.refusal == Refusal::gap) {
    // These bytes can never be mined (or wait for nonces the node's reads said were used, and it did not keep
    // them): they leave the journal (earlier ones of the nonce stay as they were).
    take_back(entries, nonce, attempt);
    hold.put(from, all(entries));
    return refused(answer);
  }
  if (answer.refusal == Refusal::nonce_taken) {
    for (JournalAttempt& a : entry->attempts) {
      if (a.hash == attempt.hash) a.refused = true;
    }
  }
  // No answer, or one that proves nothing (the nonce is taken, maybe by an earlier transfer of ours): the node is
  // asked what it holds for this nonce. Whatever it cannot tell stays unknown, and the next press settles it
  // first. A nonce said taken that its reads show free is a node behind itself.
  try {
    const std::vector<JournalEntry> one{*entry};
    SenderReading again = read_node(node, from, one, false);
    const SenderSettled s = settle(node, from, one, again, intent, {});
    std::erase_if(entries, [&](const JournalEntry& e) { return e.nonce == nonce; });
    for (const JournalEntry& e : s.entries) entries.push_back(e);
    put_after_sending(hold, from, all(entries));
    if (s.verdict) return *s.verdict;
    if (answer.refusal == Refusal::nonce_taken || s.behind) return result(Status::node_behind);
  } catch (const std::exception&) {
  }
  return unknown(answer.failure);
}

namespace {

std::string hash_or_failure(const TransferResult& r) {
  switch (r.status) {
    case Status::sent:
      return r.hash;
    case Status::price_rose:
      throw std::runtime_error("the gas price rose above the estimate's; nothing was signed");
    case Status::earlier_sent:
      throw std::runtime_error("an earlier transfer went; this one was not signed");
    case Status::earlier_pending:
      throw std::runtime_error("an earlier transfer is on its way; this one was not signed");
    case Status::went_instead:
      throw std::runtime_error("another transfer went in place of the one reported; nothing was signed");
    case Status::never_went:
      throw std::runtime_error("an earlier transfer reported sent never went; nothing was signed");
    case Status::journal_unreadable:
      throw std::runtime_error("the transfer journal cannot be read just now; nothing was signed");
    case Status::node_behind:
      throw std::runtime_error("the node's answers contradict each other; nothing was signed");
    case Status::timed_out:
      throw std::runtime_error("the node was too slow to answer the transfer in time; nothing was signed");
    case Status::may_have_been_sent:
      throw std::runtime_error("an earlier transfer may have been sent; nothing was signed");
    case Status::not_sent:
      throw std::runtime_error("the node refused the transfer: " + r.reason);
    case Status::unknown:
      break;
  }
  if (r.failure) std::rethrow_exception(r.failure);
  throw std::runtime_error("the transfer's outcome is unknown");
}

}  // namespace

void Engine::delivered(const ShownOutcome& outcome) const {
  const auto d =
      std::find_if(delivering_.begin(), delivering_.end(), [&](const auto& x) { return x.second == outcome; });
  if (d != delivering_.end()) delivering_.erase(d);
}

void Engine::outcome_shown(const TransferResult& result) const {
  if (!result.shown) return;
  std::lock_guard lock(shown_lock_);
  delivered(*result.shown);
  shown_.push_back(*result.shown);
}

void Engine::outcome_unseen(const TransferResult& result) const {
  if (!result.shown) return;
  std::lock_guard lock(shown_lock_);
  delivered(*result.shown);
}

std::vector<ShownOutcome> Engine::shown_marks(const std::string& from) const {
  std::lock_guard lock(shown_lock_);
  std::vector<ShownOutcome> mine;
  for (const ShownOutcome& s : shown_) {
    if (s.from == from) mine.push_back(s);
  }
  return mine;
}

void Engine::forget_marks(const std::vector<ShownOutcome>& written) const {
  std::lock_guard lock(shown_lock_);
  for (const ShownOutcome& w : written) {
    const auto it = std::find(shown_.begin(), shown_.end(), w);
    if (it != shown_.end()) shown_.erase(it);
  }
}

void Engine::record_shown(std::chrono::milliseconds wait) const {
  std::vector<std::string> senders;
  {
    std::lock_guard lock(shown_lock_);
    for (const ShownOutcome& s : shown_) {
      if (std::find(senders.begin(), senders.end(), s.from) == senders.end()) senders.push_back(s.from);
    }
  }
  if (senders.empty()) return;
  TransferJournal::Hold hold = journal_->hold(wait);
  for (const std::string& from : senders) {
    std::vector<JournalEntry> entries = hold.entries_of(from);
    const std::vector<ShownOutcome> marks = shown_marks(from);
    if (apply_shown(entries, marks)) hold.put(from, std::move(entries));
    forget_marks(marks);
  }
}

std::string Engine::send_eth(const std::string& to, const std::string& amount, const FeeEstimate& quote) const {
  const TransferResult r = transfer({to, amount, "", current_entry(), ""}, quote);
  outcome_shown(r);
  return hash_or_failure(r);
}

std::string Engine::send_erc20(const std::string& to, const std::string& amount, const std::string& address_token,
                               const FeeEstimate& quote) const {
  const TransferResult r = transfer({to, amount, address_token, current_entry(), ""}, quote);
  outcome_shown(r);
  return hash_or_failure(r);
}

}  // namespace corvelle::engine
