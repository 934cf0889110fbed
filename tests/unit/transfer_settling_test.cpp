// A sender's journal entries settled against one reading of the node: what the press is told instead of signing,
// which entries stay, and the nonce a new transfer takes. (One entry's reading and the refusals:
// transfer_journal_test.cpp; the same against the chain: tests/chain/.)
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/transfer_settling.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;
using eth::uint256;
using Status = TransferResult::Status;

const std::string kFrom = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
const std::string kTo = "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359";

// A transaction of `amount` ETH whose hash is 64 times `digit`.
JournalAttempt sent(const std::string& amount, char digit, bool refused = false) {
  JournalAttempt a{{kTo, amount, "", 0, kFrom}, "0x" + std::string(64, digit), "0xf86c", 21000, 1, 1700000000};
  a.refused = refused;
  return a;
}
std::string hash(char digit) { return "0x" + std::string(64, digit); }

JournalEntry entry(unsigned nonce, std::vector<JournalAttempt> attempts, std::string acknowledged = "",
                   std::string told = "") {
  JournalEntry e{kFrom, nonce, std::move(attempts), acknowledged};
  e.told = std::move(told);
  return e;
}

const json kMined = {{"blockNumber", "0x10"}};
const json kPending = {{"blockNumber", nullptr}};
const json kUnknown = nullptr;

SenderReading reading(unsigned mined, unsigned pending, std::vector<std::vector<json>> lookups) {
  return SenderReading{mined, mined, std::move(lookups), 1, pending};
}

// Who used a nonce, as the block that used it shows.
NonceUser used_by(char digit) { return {NonceUser::Kind::found, hash(digit)}; }
const NonceUser kUnknowable{NonceUser::Kind::unknowable, ""};
const NonceUser kContradicts{NonceUser::Kind::contradicts, ""};

TEST(SettlingASender, WhatAPressIsToldAndWhereItsTransferGoes) {
  struct Case {
    const char* name;
    std::vector<JournalEntry> entries;
    SenderReading node;
    std::string pressed;                        // the amount pressed (same recipient and asset)
    std::vector<ShownOutcome> showing{};        // answers on their way to a form now
    std::map<unsigned, NonceUser> users{};      // who used the nonces the node knows no hash of
    std::optional<Status> told{};               // what the press is told (none: it signs)
    std::string named{};                        // the amount of the transfer named by what it is told
    std::vector<unsigned> staying{};            // nonces of the entries that stay
    unsigned nonce = 0;                         // where a new transfer goes (when it signs)
    std::vector<std::string> resent{};          // amounts of the transactions broadcast again, in order
    bool behind = false;                        // the node contradicts itself
    bool own = false;                           // an earlier signing of the pressed transfer may still go
  };
  const JournalAttempt a = sent("0.1", 'a'), b = sent("0.2", 'b');
  const std::string dropped(kToldDropped), maybe(kToldMaybe);
  const std::vector<Case> cases = {
      {.name = "an answer nobody saw, pressed again", .entries = {entry(0, {a}, hash('a'))},
       .node = reading(1, 1, {{kMined}}), .pressed = "0.1", .told = Status::sent, .staying = {0}},
      {.name = "an answer nobody saw, another press", .entries = {entry(0, {a}, hash('a'))},
       .node = reading(0, 1, {{kPending}}), .pressed = "0.2", .told = Status::earlier_pending, .named = "0.1",
       .staying = {0}},
      {.name = "an answer nobody saw, mined, another press", .entries = {entry(0, {a}, hash('a'))},
       .node = reading(1, 1, {{kMined}}), .pressed = "0.2", .told = Status::earlier_sent, .named = "0.1",
       .staying = {0}},
      {.name = "an answer on its way to a form", .entries = {entry(0, {a}, hash('a'))},
       .node = reading(1, 1, {{kMined}}), .pressed = "0.2", .showing = {{kFrom, 0, hash('a'), hash('a')}},
       .staying = {0}, .nonce = 1},
      {.name = "told and mined: it leaves, a lagging count moves past it",
       .entries = {entry(0, {a}, hash('a'), hash('a'))}, .node = reading(0, 0, {{kMined}}), .pressed = "0.1",
       .nonce = 1},
      {.name = "told and pending: it stays, the next nonce is free", .entries = {entry(0, {a}, hash('a'), hash('a'))},
       .node = reading(0, 1, {{kPending}}), .pressed = "0.1", .staying = {0}, .nonce = 1},
      {.name = "another mined in place of the one told", .entries = {entry(0, {a, b}, hash('b'), hash('b'))},
       .node = reading(1, 1, {{kMined, kUnknown}}), .pressed = "0.2", .told = Status::went_instead, .named = "0.1",
       .staying = {0}},
      // "Went" only of what is in a block.
      {.name = "another only pending in place of the one told: no outcome yet",
       .entries = {entry(0, {a, b}, hash('b'), hash('b'))}, .node = reading(0, 1, {{kPending, kUnknown}}),
       .pressed = "0.3", .staying = {0}, .behind = true},
      // A node that cannot show a transaction proves nothing about it.
      {.name = "told it went, the node shows it no more: its own bytes go again",
       .entries = {entry(0, {a}, hash('a'), hash('a'))}, .node = reading(0, 0, {{kUnknown}}), .pressed = "0.2",
       .staying = {0}, .nonce = 1, .resent = {"0.1"}},
      // Several valid signings of one nonce: what goes again is the one the user was told went, else the one
      // pressed last (a node that showed an earlier one pending made that one the acknowledged).
      {.name = "told of the replacement, an earlier one seen since: the one told goes again",
       .entries = {entry(0, {a, b}, hash('a'), hash('b'))}, .node = reading(0, 0, {{kUnknown, kUnknown}}),
       .pressed = "0.3", .staying = {0}, .nonce = 1, .resent = {"0.2"}},
      {.name = "told of none, an earlier one seen since: the one pressed last goes again",
       .entries = {entry(0, {a, b}, hash('a'))}, .node = reading(0, 0, {{kUnknown, kUnknown}}), .pressed = "0.3",
       .told = Status::earlier_pending, .named = "0.2", .staying = {0}, .resent = {"0.2"}},
      {.name = "told of none, the last pressed refused: the newest the node took goes again",
       .entries = {entry(0, {a, sent("0.2", 'b', true)}, hash('a'))}, .node = reading(0, 0, {{kUnknown, kUnknown}}),
       .pressed = "0.3", .told = Status::earlier_pending, .named = "0.1", .staying = {0}, .resent = {"0.1"}},
      {.name = "two forgotten at once: both go again, oldest first, and the press pays after them",
       .entries = {entry(0, {a}, hash('a'), hash('a')), entry(1, {b}, hash('b'), hash('b'))},
       .node = reading(0, 0, {{kUnknown}, {kUnknown}}), .pressed = "0.2", .staying = {0, 1}, .nonce = 2,
       .resent = {"0.1", "0.2"}},
      {.name = "an answer nobody saw, forgotten: it goes again and is told",
       .entries = {entry(3, {a}, hash('a'))}, .node = reading(3, 3, {{kUnknown}}), .pressed = "0.2",
       .told = Status::earlier_pending, .named = "0.1", .staying = {3}, .resent = {"0.1"}},
      {.name = "a journal that forgot the answer of one told it went: it goes again",
       .entries = {entry(0, {a}, "", hash('a'))}, .node = reading(0, 0, {{kUnknown}}), .pressed = "0.1",
       .staying = {0}, .nonce = 1, .resent = {"0.1"}},
      {.name = "told it never went: replaced at its nonce", .entries = {entry(3, {a}, "", dropped)},
       .node = reading(3, 3, {{kUnknown}}), .pressed = "0.1", .staying = {3}, .nonce = 3},
      {.name = "below a gap: another transfer goes at the node's count", .entries = {entry(4, {a}, "", dropped)},
       .node = reading(0, 0, {{kUnknown}}), .pressed = "0.2", .staying = {4}, .nonce = 0},
      // Never below its own: an earlier signing of the pressed transfer that may still be mined is replaced at
      // its nonce, or nothing is signed.
      {.name = "told it never went, its bytes above the node's count: the same transfer waits",
       .entries = {entry(4, {a}, "", dropped)}, .node = reading(0, 0, {{kUnknown}}), .pressed = "0.1",
       .staying = {4}, .own = true},
      {.name = "an answer lost above a count that fell: the same transfer is not signed below it",
       .entries = {entry(5, {a})}, .node = reading(4, 4, {{kUnknown}}), .pressed = "0.1", .staying = {5},
       .own = true},
      {.name = "an answer lost above a count that fell: another transfer goes at the count",
       .entries = {entry(5, {a})}, .node = reading(4, 4, {{kUnknown}}), .pressed = "0.2", .staying = {5},
       .nonce = 4},
      {.name = "replaced by a transfer the node answered: the replaced one waits for its nonce",
       .entries = {entry(0, {a, b}, hash('b'), hash('b'))}, .node = reading(0, 1, {{kUnknown, kPending}}),
       .pressed = "0.1", .staying = {0}, .own = true},
      {.name = "later ones queued behind a dropped one: it fills the gap",
       .entries = {entry(4, {a}, "", dropped), entry(5, {b}, hash('b'), hash('b'))},
       .node = reading(4, 4, {{kUnknown}, {kPending}}), .pressed = "0.3", .staying = {4, 5}, .nonce = 4},
      {.name = "a transfer is replaced at its own nonce only",
       .entries = {entry(3, {a}), entry(4, {b})}, .node = reading(3, 4, {{kUnknown}, {kUnknown}}),
       .pressed = "0.2", .staying = {3, 4}, .nonce = 4},
      {.name = "pending ones a lagging count has not caught up with",
       .entries = {entry(3, {a}, hash('a'), hash('a')), entry(4, {b}, hash('b'), hash('b'))},
       .node = reading(3, 3, {{kPending}, {kPending}}), .pressed = "0.3", .staying = {3, 4}, .nonce = 5},
      // A nonce used while the node knows none of the entry's hashes: the block that used it says by whom.
      {.name = "told it went, another transaction used its nonce: it never went",
       .entries = {entry(0, {a}, hash('a'), hash('a'))}, .node = reading(1, 1, {{kUnknown}}), .pressed = "0.2",
       .users = {{0, used_by('f')}}, .told = Status::never_went, .named = "0.1", .staying = {0}},
      {.name = "nobody saw it, another transaction used its nonce: it leaves untold",
       .entries = {entry(0, {a}, hash('a'))}, .node = reading(1, 1, {{kUnknown}}), .pressed = "0.1",
       .users = {{0, used_by('f')}}, .nonce = 1},
      {.name = "look-ups that lag: the block shows it mined, and the user knows",
       .entries = {entry(0, {a}, hash('a'), hash('a'))}, .node = reading(1, 1, {{kUnknown}}), .pressed = "0.1",
       .users = {{0, used_by('a')}}, .nonce = 1},
      {.name = "look-ups that lag: the block shows the earlier one went", .entries = {entry(0, {a, b})},
       .node = reading(1, 1, {{kUnknown, kUnknown}}), .pressed = "0.2", .users = {{0, used_by('a')}},
       .told = Status::earlier_sent, .named = "0.1", .staying = {0}},
      {.name = "blocks that deny the count: ask again", .entries = {entry(0, {a}, hash('a'), hash('a'))},
       .node = reading(1, 1, {{kUnknown}}), .pressed = "0.1", .users = {{0, kContradicts}}, .staying = {0},
       .behind = true},
      {.name = "no old state: the refused replacement is not named",
       .entries = {entry(0, {a, sent("0.2", 'b', true)})}, .node = reading(1, 1, {{kUnknown, kUnknown}}),
       .pressed = "0.2", .users = {{0, kUnknowable}}, .told = Status::may_have_been_sent, .named = "0.1",
       .staying = {0}},
      {.name = "no old state, told it went: it may have gone", .entries = {entry(0, {a}, hash('a'), hash('a'))},
       .node = reading(1, 1, {{kUnknown}}), .pressed = "0.2", .users = {{0, kUnknowable}},
       .told = Status::may_have_been_sent, .named = "0.1", .staying = {0}},
      {.name = "only refused bytes, the nonce used by another: it leaves unnamed",
       .entries = {entry(0, {sent("0.2", 'b', true)})}, .node = reading(1, 1, {{kUnknown}}), .pressed = "0.2",
       .users = {{0, used_by('f')}}, .nonce = 1},
      {.name = "only refused bytes and no old state: never named as maybe sent",
       .entries = {entry(0, {sent("0.2", 'b', true)})}, .node = reading(1, 1, {{kUnknown}}), .pressed = "0.2",
       .users = {{0, kUnknowable}}, .nonce = 1},
      // Counts no chain can show prove nothing.
      {.name = "a count that fell between the reads: try again", .entries = {entry(0, {a}, hash('a'), hash('a'))},
       .node = SenderReading{2, 1, {{kUnknown}}, 1, 2}, .pressed = "0.1", .staying = {0}, .behind = true},
      {.name = "a count beyond any account's nonces: try again", .entries = {},
       .node = SenderReading{0, 0, {}, 1, uint256(1) << 64}, .pressed = "0.1", .behind = true},
      {.name = "told it may have gone: it leaves", .entries = {entry(0, {a}, "", maybe)},
       .node = reading(1, 1, {{kUnknown}}), .pressed = "0.1", .nonce = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransferIntent pressed{kTo, c.pressed, "", 1, kFrom};
    SenderReading node = c.node;
    SenderSettled s = settle_sender(c.entries, node, pressed, c.showing);
    // As a press does: the users of the nonces asked for, then the bytes that go again, then settled once more.
    if (!s.search.empty()) {
      for (const uint256& nonce : s.search) node.nonce_users[nonce] = c.users.at(static_cast<unsigned>(nonce));
      s = settle_sender(c.entries, node, pressed, c.showing);
    }
    EXPECT_TRUE(s.search.empty());
    EXPECT_EQ(s.behind, c.behind);
    EXPECT_EQ(s.own_unsettled, c.own);
    std::vector<std::string> resent;
    for (const Resend& r : s.resend) {
      resent.push_back(c.entries.at(r.entry).attempts.at(r.attempt).intent.amount);
      node.lookups[r.entry][r.attempt] = kPending;
    }
    EXPECT_EQ(resent, c.resent);
    if (!s.resend.empty()) s = settle_sender(c.entries, node, pressed, c.showing);
    ASSERT_EQ(s.verdict.has_value(), c.told.has_value());
    std::vector<unsigned> staying;
    for (const JournalEntry& e : s.entries) staying.push_back(static_cast<unsigned>(e.nonce));
    EXPECT_EQ(staying, c.staying);
    if (c.told) {
      EXPECT_EQ(s.verdict->status, *c.told);
      if (!c.named.empty()) {
        ASSERT_TRUE(s.verdict->earlier);
        EXPECT_EQ(s.verdict->earlier->amount, c.named);
      }
      ASSERT_TRUE(s.verdict->shown) << "what the form shows is told to the journal";
      EXPECT_EQ(s.verdict->shown->from, kFrom);
    } else if (!c.behind && !c.own) {
      EXPECT_EQ(nonce_for_new_transfer(s, pressed), c.nonce);
    }
  }
}

// Bytes refused for a gap below them wait there only when the gap is none of the wallet's making: the lowest nonce
// the node can take is held by none of its entries and the chain went on past the block their press saw.
TEST(SettlingASender, AGapOfAnotherWalletIsFilledOnlyOnAChainThatWentOn) {
  struct Case {
    const char* name;
    std::vector<JournalEntry> entries;  // the waiting entry last; it saw block 7
    unsigned frontier;
    unsigned head;
    bool fills;
  };
  const JournalAttempt a = sent("0.1", 'a'), b = sent("0.2", 'b');
  const std::vector<Case> cases = {
      {"another wallet's nonce dropped, three blocks on", {entry(5, {b}, hash('b'), hash('b'))}, 4, 10, true},
      {"the same block: a node that lags shows it too", {entry(5, {b}, hash('b'), hash('b'))}, 4, 7, false},
      {"a head below the block its press saw", {entry(5, {b}, hash('b'), hash('b'))}, 4, 6, false},
      {"the wallet's own transfer holds the free nonce", {entry(4, {a}), entry(5, {b}, hash('b'), hash('b'))}, 4,
       10, false},
      {"no gap below it", {entry(5, {b}, hash('b'), hash('b'))}, 5, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SenderSettled settled;
    settled.entries = c.entries;
    settled.entries.back().seen_block = 7;
    settled.entries.back().seen_hash = hash('d');
    settled.frontier = c.frontier;
    SenderReading node = reading(c.frontier, c.frontier, {});
    node.head = c.head;
    node.head_hash = hash('e');
    EXPECT_EQ(gap_of_another_wallet(settled, node, settled.entries.back()), c.fills);
  }
}

// Once the form has shown what the press was told, the entry says so: a settled one leaves, and a mark that names
// a transaction the entry does not hold (an entry of a later chain at the same nonce) changes nothing.
TEST(SettlingASender, WhatAFormShowedIsMarkedOnItsEntryOnly) {
  const JournalAttempt a = sent("0.1", 'a');
  JournalEntry mined = entry(0, {a}, hash('a'));
  mined.mined = true;
  std::vector<JournalEntry> entries{mined, entry(1, {sent("0.2", 'b')}, hash('b'))};

  EXPECT_FALSE(apply_shown(entries, {kFrom, 1, hash('c'), hash('c')}));
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(apply_shown(entries, {kFrom, 1, hash('b'), hash('b')}));
  EXPECT_EQ(entries.at(1).told, hash('b'));
  EXPECT_TRUE(apply_shown(entries, {kFrom, 0, hash('a'), hash('a')}));
  ASSERT_EQ(entries.size(), 1u) << "mined and told: it leaves";
  EXPECT_EQ(entries.at(0).nonce, 1);

  // What the user was told and the chain it was signed on survive the file; a journal written before it knew
  // counts its answered ones as told.
  entries.at(0).chain = hash('c');
  entries.at(0).seen_block = 7;
  entries.at(0).seen_hash = hash('d');
  const std::vector<JournalEntry> back = journal_from_json(journal_to_json(entries));
  EXPECT_EQ(back, entries);
  json old = json::parse(journal_to_json(entries));
  old["transfers"][0].erase("told");
  EXPECT_EQ(journal_from_json(old.dump()).at(0).told, hash('b'));
}

}  // namespace
}  // namespace corvelle::engine
