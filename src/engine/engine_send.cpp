// A press of Send: settle the sender's journal, then sign, journal and send at most one transaction.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>

#include "engine/engine.h"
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

// What the node said in one request round: the settling reads of the sender's entries (when it has any), and
// the gas price and pending count a new transaction needs (when asked).
struct Reading {
  uint256 mined_before = 0;
  uint256 mined_after = 0;
  std::vector<std::vector<json>> lookups;  // per entry, per attempt
  uint256 gas_price = 0;
  uint256 pending = 0;
};

Reading read_node(const eth::RpcClient& w3, const std::string& from, const std::vector<JournalEntry>& entries,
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
  }
  const std::vector<json> replies = w3.batch(calls);
  Reading r;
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
  }
  return r;
}

TransferResult result(Status status) {
  TransferResult r;
  r.status = status;
  return r;
}

TransferResult sent(const std::string& hash) {
  TransferResult r = result(Status::sent);
  r.hash = hash;
  return r;
}

// A transaction of ours found on the node: the pressed transfer, or an earlier, different one.
TransferResult found(const JournalAttempt& a, const TransferIntent& pressed) {
  if (a.intent.same_transfer(pressed)) return sent(a.hash);
  TransferResult r = result(Status::earlier_sent);
  r.hash = a.hash;
  r.earlier = a.intent;
  return r;
}

TransferResult unknown(std::exception_ptr failure) {
  TransferResult r = result(Status::unknown);
  r.failure = std::move(failure);
  return r;
}

// The order in which a press reports what the journal told: its own transfer first.
int rank(Status s) { return s == Status::sent ? 0 : s == Status::earlier_sent ? 1 : 2; }

struct Settled {
  std::vector<JournalEntry> entries;  // what stays in the journal
  std::optional<TransferResult> verdict;
  bool changed = false;
  bool undecided = false;
};

// Applies one reading to the sender's entries. Entries whose outcome the user has not been told (unknown ones)
// give the press its verdict; acknowledged ones were reported as sent when the node answered, and only leave.
Settled apply(const std::vector<JournalEntry>& entries, const Reading& r, const TransferIntent& pressed) {
  using Kind = Settlement::Kind;
  Settled out;
  auto offer = [&out](TransferResult v) {
    if (!out.verdict || rank(v.status) < rank(out.verdict->status)) out.verdict = std::move(v);
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    JournalEntry e = entries[i];
    const Settlement s = settle_entry(e, r.mined_before, r.lookups[i], r.mined_after);
    switch (s.kind) {
      case Kind::mined:
        if (e.unknown()) offer(found(e.attempts[s.attempt], pressed));
        out.changed = true;
        continue;  // settled: it leaves the journal
      case Kind::pending:
        if (e.unknown()) {
          offer(found(e.attempts[s.attempt], pressed));
          e.acknowledged = e.attempts[s.attempt].hash;
          out.changed = true;
        }
        break;
      case Kind::nonce_used:
        if (e.unknown()) {
          TransferResult v = result(Status::may_have_been_sent);
          v.earlier = e.attempts.back().intent;
          offer(std::move(v));
        }
        out.changed = true;
        continue;
      case Kind::undecided:
        out.undecided = true;
        break;
      case Kind::open:
        break;
    }
    out.entries.push_back(std::move(e));
  }
  return out;
}

JournalEntry* find_entry(std::vector<JournalEntry>& entries, const uint256& nonce) {
  for (JournalEntry& e : entries) {
    if (e.nonce == nonce) return &e;
  }
  return nullptr;
}

}  // namespace

TransferResult Engine::transfer(const TransferIntent& pressed, const FeeEstimate& quote) const {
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
  eth::LegacyTransaction tx = unsigned_transfer(intent);  // refuses the amount, the recipient, lying decimals
  intent.to = eth::to_checksum(intent.to);

  TransferJournal::Hold hold = journal_->hold();
  std::vector<JournalEntry> entries = hold.entries_of(from);
  // Every nonce in the journal is ours: one that settling takes out of it was used (mined, or taken while our
  // hashes are unknown). A lagging count must never put a new transfer there, where the node refuses it and
  // the next press would report the refused one as maybe sent.
  uint256 journal_floor = 0;
  for (const JournalEntry& e : entries) journal_floor = std::max(journal_floor, e.nonce + 1);
  Reading reading = read_node(w3, from, entries, true);
  Settled settled = apply(entries, reading, intent);
  if (settled.undecided) {
    // A transaction was mined between the reads: once more, and the first count then tells.
    reading = read_node(w3, from, entries, true);
    settled = apply(entries, reading, intent);
  }
  entries = std::move(settled.entries);
  if (settled.changed) hold.put(from, entries);
  if (settled.verdict) return *settled.verdict;
  if (settled.undecided) {
    return unknown(std::make_exception_ptr(std::runtime_error("the node's counts kept moving while read")));
  }

  // The fee shown is the most this transfer may cost: a gas price that rose since means a new estimate.
  if (reading.gas_price > quote.gas_price) {
    TransferResult r = result(Status::price_rose);
    r.gas_price_now = reading.gas_price;
    return r;
  }

  // A transfer whose outcome is unknown holds its nonce: this one replaces it there, so that at most one of the
  // two is ever mined. Else the next nonce that none of ours and nothing mined or pending holds.
  const auto held = std::find_if(entries.begin(), entries.end(), [](const JournalEntry& e) { return e.unknown(); });
  uint256 nonce;
  if (held != entries.end()) {
    nonce = held->nonce;
  } else {
    nonce = std::max({reading.pending, reading.mined_after, journal_floor});
  }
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
  hold.put(from, entries);

  std::exception_ptr failure;
  Refusal refusal = Refusal::unclear;
  std::string refused_with;
  try {
    if (!w3.call("eth_sendRawTransaction", {attempt.raw}).is_string()) {
      throw eth::RpcReplyError("node answered a transfer without a transaction hash");
    }
    refusal = Refusal::known;
  } catch (const eth::RpcError& e) {
    failure = std::current_exception();
    refused_with = e.message();
    refusal = classify_refusal(refused_with);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  entry = find_entry(entries, nonce);

  if (refusal == Refusal::known) {
    // Sent: it keeps its nonce and is never replaced; the journal keeps it until it is mined.
    entry->acknowledged = attempt.hash;
    hold.put(from, entries);
    return sent(attempt.hash);
  }
  if (refusal == Refusal::final) {
    // These bytes can never be mined: they leave the journal (earlier ones of the nonce stay unknown).
    std::erase(entry->attempts, attempt);
    if (entry->attempts.empty()) std::erase_if(entries, [&](const JournalEntry& e) { return e.nonce == nonce; });
    hold.put(from, entries);
    TransferResult r = result(Status::not_sent);
    r.reason = refusal_reason(refused_with);
    r.failure = failure;
    return r;
  }
  // No answer, or one that proves nothing (the nonce is taken, maybe by one of ours): the node is asked what it
  // holds for this nonce. Whatever it cannot tell stays unknown, and the next press settles it first.
  try {
    const std::vector<JournalEntry> one{*entry};
    Reading r = read_node(w3, from, one, false);
    Settled s = apply(one, r, intent);
    if (s.changed) {
      std::erase_if(entries, [&](const JournalEntry& e) { return e.nonce == nonce; });
      for (JournalEntry& e : s.entries) entries.push_back(std::move(e));
      hold.put(from, entries);
    }
    if (s.verdict) return *s.verdict;
  } catch (const std::exception&) {
  }
  return unknown(failure);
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

std::string Engine::send_eth(const std::string& to, const std::string& amount, const FeeEstimate& quote) const {
  return hash_or_failure(transfer({to, amount, "", current_entry(), ""}, quote));
}

std::string Engine::send_erc20(const std::string& to, const std::string& amount, const std::string& address_token,
                               const FeeEstimate& quote) const {
  return hash_or_failure(transfer({to, amount, address_token, current_entry(), ""}, quote));
}

}  // namespace corvelle::engine
