#include "engine/transfer_settling.h"

#include <algorithm>
#include <optional>

#include "engine/ascii_lower.h"

namespace corvelle::engine {
namespace {

// The highest count an account can reach: nonces stay below 2^64 - 1.
const eth::uint256 kMaxCount = (eth::uint256(1) << 64) - 1;

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

using Status = TransferResult::Status;

TransferResult result(Status status) {
  TransferResult r;
  r.status = status;
  return r;
}

// The order in which a press reports what the journal told: its own transfer first.
int rank(Status s) {
  switch (s) {
    case Status::sent:
      return 0;
    case Status::earlier_sent:
    case Status::earlier_pending:
    case Status::went_instead:
      return 1;
    default:
      return 2;
  }
}

const JournalAttempt* attempt_with(const JournalEntry& e, const std::string& hash) {
  if (hash.empty()) return nullptr;
  for (const JournalAttempt& a : e.attempts) {
    if (a.hash == hash) return &a;
  }
  return nullptr;
}

// A transaction of ours found on the node that the user has not been told of; `told` is what they were told of its
// entry. "Went" only of what is in a block: a pending one is the sent page of the transfer pressed, or an earlier
// one on its way. (One pending while the user was told of another of the nonce is no outcome yet.)
TransferResult found(const JournalEntry& e, const std::string& told_of_it, const JournalAttempt& a, bool mined,
                     const TransferIntent& pressed) {
  TransferResult r;
  r.hash = a.hash;
  if (const JournalAttempt* told = attempt_with(e, told_of_it)) {
    // The user was told another transaction of this nonce went, and that one can no longer go.
    r.status = Status::went_instead;
    r.earlier = a.intent;
    r.told_went = told->intent;
  } else if (a.intent.same_transfer(pressed)) {
    r.status = Status::sent;
  } else {
    r.status = mined ? Status::earlier_sent : Status::earlier_pending;
    r.earlier = a.intent;
  }
  return r;
}

// The entry holds a transaction of `pressed` that may still be mined and is not the one the node answered.
bool holds_unsettled(const JournalEntry& e, const TransferIntent& pressed) {
  if (e.mined || e.used) return false;
  return std::any_of(e.attempts.begin(), e.attempts.end(), [&](const JournalAttempt& a) {
    return a.intent.same_transfer(pressed) && a.hash != e.acknowledged;
  });
}

// Of a sent entry's transactions, the one whose bytes go again when the node shows none of them: several may be
// valid at its nonce, and the one the user was told went is the one that must go (a node may have shown an
// earlier one pending meanwhile, which made it the acknowledged one); else the one pressed last that the node did
// not refuse, else the newest. None for an entry nothing was sent of.
const JournalAttempt* resent_of(const JournalEntry& e, const std::string& told) {
  if (const JournalAttempt* a = attempt_with(e, told)) return a;
  if (e.acknowledged.empty()) return nullptr;
  for (auto a = e.attempts.rbegin(); a != e.attempts.rend(); ++a) {
    if (!a->refused) return &*a;
  }
  return &e.attempts.back();
}

// The attempt an entry whose nonce was used while none of its hashes is known may have sent: the one the node
// answered, else the newest the node did not refuse (a refused replacement did not take the nonce from the
// transfer it was to replace), else the newest.
const JournalAttempt& maybe_sent(const JournalEntry& e) {
  if (const JournalAttempt* a = attempt_with(e, e.acknowledged)) return *a;
  for (auto a = e.attempts.rbegin(); a != e.attempts.rend(); ++a) {
    if (!a->refused) return *a;
  }
  return e.attempts.back();
}

}  // namespace

SenderSettled settle_sender(const std::vector<JournalEntry>& entries, const SenderReading& reading,
                            const TransferIntent& pressed, const std::vector<ShownOutcome>& being_shown) {
  using Kind = Settlement::Kind;
  SenderSettled out;
  auto offer = [&out](TransferResult v, const JournalEntry& e, const JournalAttempt& named, std::string told) {
    v.shown = ShownOutcome{e.from, e.nonce, named.hash, std::move(told)};
    if (!out.verdict || rank(v.status) < rank(out.verdict->status)) out.verdict = std::move(v);
  };
  // What the user knows of an entry: what a screen showed, or is showing now.
  auto told_of = [&being_shown](const JournalEntry& e) -> const std::string& {
    for (const ShownOutcome& s : being_shown) {
      if (s.from == e.from && s.nonce == e.nonce && attempt_with(e, s.hash)) return s.told;
    }
    return e.told;
  };
  // Counts no chain can show: one that fell between the two reads, or past the highest an account can reach.
  if (reading.mined_after < reading.mined_before || reading.mined_after > kMaxCount || reading.pending > kMaxCount) {
    out.entries = entries;
    out.behind = true;
    return out;
  }
  std::vector<eth::uint256> on_node;  // nonces our own transactions hold on the node
  eth::uint256 used_below = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    JournalEntry e = entries[i];
    const std::string told = told_of(e);
    Settlement s = settle_entry(e, reading.mined_before, reading.lookups[i], reading.mined_after);
    // A nonce used while the node knows none of the entry's hashes: the block that used it says by whom.
    bool used_by_another = false;
    // (Told that it may have gone, or that it never went: nothing more to learn.)
    if (s.kind == Kind::nonce_used && told != kToldMaybe && told != kToldDropped) {
      const auto user = reading.nonce_users.find(e.nonce);
      if (user == reading.nonce_users.end()) {
        out.search.push_back(e.nonce);
        out.entries.push_back(std::move(e));
        continue;
      }
      if (user->second.kind == NonceUser::Kind::contradicts) {
        out.behind = true;
        out.entries.push_back(std::move(e));
        continue;
      }
      if (user->second.kind == NonceUser::Kind::found) {
        const JournalAttempt* ours = attempt_with(e, user->second.hash);
        if (ours) {
          s = {Kind::mined, static_cast<std::size_t>(ours - e.attempts.data())};
        } else {
          used_by_another = true;
        }
      }
    }
    // Nothing left to tell of an entry: it leaves once what the user was told is written.
    const bool told_all = e.told == told;
    switch (s.kind) {
      case Kind::mined:
      case Kind::pending: {
        const JournalAttempt& a = e.attempts[s.attempt];
        on_node.push_back(e.nonce);
        // A transaction in a block used its nonce and every nonce below it, whatever a lagging count says.
        if (s.kind == Kind::mined) used_below = std::max(used_below, e.nonce + 1);
        e.acknowledged = a.hash;
        e.mined = s.kind == Kind::mined;
        e.used = false;
        if (told != a.hash && s.kind == Kind::pending && attempt_with(e, told)) {
          // Two transactions of one nonce, neither in a block: the one told and the one found may each still go.
          out.behind = true;
        } else if (told != a.hash) {
          offer(found(e, told, a, e.mined, pressed), e, a, a.hash);
        } else if (e.mined && told_all) {
          out.changed = true;
          continue;  // settled, and the user knows: it leaves the journal
        }
        break;
      }
      case Kind::nonce_used: {
        e.used = true;
        const JournalAttempt* went = attempt_with(e, told);
        if (used_by_another && went) {
          // None of its transactions can go any more, and the user was told one went: it never did.
          TransferResult v = result(Status::never_went);
          v.earlier = went->intent;
          offer(std::move(v), e, *went, std::string(kToldDropped));
          break;
        }
        if (!used_by_another) {
          // The node cannot show what used the nonce: one of ours may have gone, the one the user was told went
          // first. Bytes the node refused for a taken nonce did not take it.
          const JournalAttempt* named = went;
          const bool any_taken = std::any_of(e.attempts.begin(), e.attempts.end(),
                                             [](const JournalAttempt& a) { return !a.refused; });
          if (!named && told != kToldMaybe && told != kToldDropped && any_taken) named = &maybe_sent(e);
          if (named) {
            TransferResult v = result(Status::may_have_been_sent);
            v.earlier = named->intent;
            offer(std::move(v), e, *named, std::string(kToldMaybe));
            break;
          }
        }
        if (told_all) {
          out.changed = true;
          continue;  // nothing (more) to tell
        }
        break;  // kept until the screen showing it has written so
      }
      case Kind::undecided:
        out.undecided = true;
        break;
      case Kind::open: {
        // The node shows none of its transactions and the nonce is free. That proves nothing: a node that
        // dropped them, a backend behind the chain, a chain started afresh. A sent one (the node answered it,
        // or the user was told it went) stays sent and its own bytes go again; one of unknown outcome stays
        // so, and a new press replaces it at its nonce.
        e.mined = e.used = false;
        const JournalAttempt* went = resent_of(e, told);
        if (went) {
          e.acknowledged = went->hash;
          out.resend.push_back({i, static_cast<std::size_t>(went - e.attempts.data())});
        }
        break;
      }
    }
    if (!(e == entries[i])) out.changed = true;
    out.entries.push_back(std::move(e));
  }
  // Pending ones only count from the node's own counts on: a node may hold them queued behind a gap.
  out.frontier = std::max({reading.pending, reading.mined_after, used_below});
  while (std::find(on_node.begin(), on_node.end(), out.frontier) != on_node.end()) out.frontier += 1;
  // Never below its own: an earlier signing of the pressed transfer that may still be mined must be the one this
  // press replaces, at its nonce, or nothing is signed.
  std::size_t unsettled = 0;
  bool replaceable = true;
  for (const JournalEntry& e : out.entries) {
    if (!holds_unsettled(e, pressed)) continue;
    ++unsettled;
    if (!e.unknown() || e.nonce > out.frontier) replaceable = false;
  }
  out.own_unsettled = unsettled > 1 || !replaceable;
  return out;
}

eth::uint256 nonce_for_new_transfer(const SenderSettled& settled, const TransferIntent& pressed) {
  const JournalEntry* held = nullptr;
  auto holds_pressed = [&pressed](const JournalEntry& e) {
    return std::any_of(e.attempts.begin(), e.attempts.end(),
                       [&](const JournalAttempt& a) { return a.intent.same_transfer(pressed); });
  };
  for (const JournalEntry& e : settled.entries) {
    if (!e.unknown() || e.nonce > settled.frontier) continue;
    // A transfer is replaced at its own nonce only, so that its earlier bytes can never go beside it.
    if (!held || (holds_pressed(e) && !holds_pressed(*held)) ||
        (holds_pressed(e) == holds_pressed(*held) && e.nonce < held->nonce)) {
      held = &e;
    }
  }
  return held ? held->nonce : settled.frontier;
}

bool gap_of_another_wallet(const SenderSettled& settled, const SenderReading& reading, const JournalEntry& waiting) {
  if (waiting.nonce <= settled.frontier) return false;
  if (reading.head_hash.empty() || waiting.seen_hash.empty() || reading.head <= waiting.seen_block) return false;
  return std::none_of(settled.entries.begin(), settled.entries.end(),
                      [&](const JournalEntry& e) { return e.nonce == settled.frontier; });
}

bool apply_shown(std::vector<JournalEntry>& entries, const ShownOutcome& shown) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->from != shown.from || it->nonce != shown.nonce) continue;
    if (it->told == shown.told || !attempt_with(*it, shown.hash)) return false;
    it->told = shown.told;
    const bool settled = (it->mined && it->told == it->acknowledged) ||
                         (it->used && (it->told == kToldMaybe || it->told == kToldDropped));
    if (settled) entries.erase(it);
    return true;
  }
  return false;
}

bool apply_shown(std::vector<JournalEntry>& entries, const std::vector<ShownOutcome>& shown) {
  bool changed = false;
  for (const ShownOutcome& m : shown) changed = apply_shown(entries, m) || changed;
  return changed;
}

Settlement settle_entry(const JournalEntry& entry, const eth::uint256& mined_before,
                        const std::vector<nlohmann::json>& lookups, const eth::uint256& mined_after) {
  using Kind = Settlement::Kind;
  std::optional<std::size_t> pending;
  for (std::size_t i = 0; i < entry.attempts.size() && i < lookups.size(); ++i) {
    const nlohmann::json& tx = lookups[i];
    if (!tx.is_object()) continue;
    const auto block = tx.find("blockNumber");
    if (block != tx.end() && !block->is_null()) return {Kind::mined, i};
    if (!pending) pending = i;
  }
  if (pending) return {Kind::pending, *pending};
  if (mined_before > entry.nonce) return {Kind::nonce_used, 0};
  if (mined_after > entry.nonce) return {Kind::undecided, 0};
  return {Kind::open, 0};
}

Refusal classify_refusal(const std::string& message) {
  const std::string m = ascii_lower(message);
  // The same bytes again (geth, erigon, nethermind and hardhat word it differently).
  if (has(m, "already known") || has(m, "known transaction") || has(m, "alreadyknown") ||
      has(m, "already imported") || has(m, "already in the mempool")) {
    return Refusal::known;
  }
  if (has(m, "replacement transaction underpriced") || has(m, "nonce too low") || has(m, "nonce has already been used") ||
      has(m, "oldnonce") || has(m, "replacement")) {
    return Refusal::nonce_taken;
  }
  if (has(m, "nonce too high")) return Refusal::gap;
  if (has(m, "insufficient funds") || has(m, "enough funds") || has(m, "intrinsic gas too low") ||
      has(m, "gas too low") || has(m, "requires at least") || has(m, "underpriced") || has(m, "too low for the next block") ||
      has(m, "less than block base fee") || has(m, "exceeds block gas limit") || has(m, "gas limit reached") ||
      has(m, "invalid sender") || has(m, "invalid signature") || has(m, "signed for another chain") ||
      has(m, "only replay-protected") || has(m, "exceeds the configured cap") ||
      has(m, "oversized data")) {
    return Refusal::final;
  }
  return Refusal::unclear;
}

std::string refusal_reason(const std::string& message) {
  const std::string m = ascii_lower(message);
  if (has(m, "insufficient funds") || has(m, "enough funds")) return "insufficient funds";
  if (has(m, "gas too low") || has(m, "requires at least")) return "gas too low";
  if (has(m, "underpriced") || has(m, "too low for the next block") || has(m, "less than block base fee")) {
    return "gas price too low";
  }
  if (has(m, "gas limit")) return "gas above the block limit";
  if (has(m, "nonce too high")) return "nonce too high";
  // Anything else in the node's own words: printable ASCII only, cut to what the message line holds.
  std::string plain;
  for (char c : message) {
    if (c >= 0x20 && c < 0x7f) plain += c;
  }
  constexpr std::size_t kMax = 32;
  if (plain.size() > kMax) plain = plain.substr(0, kMax - 3) + "...";
  return plain.empty() ? "refused by the node" : plain;
}

}  // namespace corvelle::engine
