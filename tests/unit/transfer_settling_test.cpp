// A sender's journal entries settled against one reading of the node: what the press is told instead of signing,
// which entries stay, and the nonce a new transfer takes. (One entry's reading and the refusals:
// transfer_journal_test.cpp; the same against the chain: tests/chain/.)
#include <gtest/gtest.h>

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

TEST(SettlingASender, WhatAPressIsToldAndWhereItsTransferGoes) {
  struct Case {
    const char* name;
    std::vector<JournalEntry> entries;
    SenderReading node;
    std::string pressed;                 // the amount pressed (same recipient and asset)
    std::vector<ShownOutcome> showing;   // answers on their way to a form now
    std::optional<Status> told;          // what the press is told (none: it signs)
    std::string named;                   // the amount of the transfer named by what it is told
    std::vector<unsigned> staying;       // nonces of the entries that stay
    unsigned nonce = 0;                  // where a new transfer goes (when it signs)
  };
  const JournalAttempt a = sent("0.1", 'a'), b = sent("0.2", 'b');
  const std::vector<Case> cases = {
      {"an answer nobody saw, pressed again", {entry(0, {a}, hash('a'))}, reading(1, 1, {{kMined}}), "0.1", {},
       Status::sent, "", {0}},
      {"an answer nobody saw, another press", {entry(0, {a}, hash('a'))}, reading(0, 1, {{kPending}}), "0.2", {},
       Status::earlier_sent, "0.1", {0}},
      {"an answer on its way to a form", {entry(0, {a}, hash('a'))}, reading(1, 1, {{kMined}}), "0.2",
       {{kFrom, 0, hash('a'), hash('a')}}, std::nullopt, "", {0}, 1},
      {"told and mined: it leaves, a lagging count moves past it", {entry(0, {a}, hash('a'), hash('a'))},
       reading(0, 0, {{kMined}}), "0.1", {}, std::nullopt, "", {}, 1},
      {"told and pending: it stays, the next nonce is free", {entry(0, {a}, hash('a'), hash('a'))},
       reading(0, 1, {{kPending}}), "0.1", {}, std::nullopt, "", {0}, 1},
      {"another mined in place of the one told", {entry(0, {a, b}, hash('b'), hash('b'))},
       reading(1, 1, {{kMined, kUnknown}}), "0.2", {}, Status::went_instead, "0.1", {0}},
      {"forgotten after the user was told it went", {entry(0, {a}, hash('a'), hash('a'))},
       reading(0, 0, {{kUnknown}}), "0.2", {}, Status::never_went, "0.1", {0}},
      {"forgotten, and the answer saying so not seen yet", {entry(0, {a}, "", hash('a'))},
       reading(0, 0, {{kUnknown}}), "0.1", {}, Status::never_went, "0.1", {0}},
      {"forgotten, nobody saw it: replaced at its nonce", {entry(3, {a}, hash('a'))}, reading(3, 3, {{kUnknown}}),
       "0.2", {}, std::nullopt, "", {3}, 3},
      {"told it never went: replaced at its nonce", {entry(3, {a}, "", std::string(kToldDropped))},
       reading(3, 3, {{kUnknown}}), "0.1", {}, std::nullopt, "", {3}, 3},
      {"a chain started afresh: nothing goes above the gap", {entry(4, {a}, "", std::string(kToldDropped))},
       reading(0, 0, {{kUnknown}}), "0.1", {}, std::nullopt, "", {4}, 0},
      {"later ones queued behind a dropped one: it fills the gap",
       {entry(4, {a}, "", std::string(kToldDropped)), entry(5, {b}, hash('b'), hash('b'))},
       reading(4, 4, {{kUnknown}, {kPending}}), "0.3", {}, std::nullopt, "", {4, 5}, 4},
      {"pending ones a lagging count has not caught up with",
       {entry(3, {a}, hash('a'), hash('a')), entry(4, {b}, hash('b'), hash('b'))},
       reading(3, 3, {{kPending}, {kPending}}), "0.3", {}, std::nullopt, "", {3, 4}, 5},
      {"used while no hash is known: the refused replacement is not named",
       {entry(0, {a, sent("0.2", 'b', true)})}, reading(1, 1, {{kUnknown, kUnknown}}), "0.2", {},
       Status::may_have_been_sent, "0.1", {0}},
      {"told it may have gone: it leaves", {entry(0, {a}, "", std::string(kToldMaybe))},
       reading(1, 1, {{kUnknown}}), "0.1", {}, std::nullopt, "", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SenderSettled s = settle_sender(c.entries, c.node, TransferIntent{kTo, c.pressed, "", 1, kFrom}, c.showing);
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
    } else {
      EXPECT_EQ(nonce_for_new_transfer(s), c.nonce);
    }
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

  // What the user was told survives the file; a journal written before it knew counts its answered ones as told.
  const std::vector<JournalEntry> back = journal_from_json(journal_to_json(entries));
  EXPECT_EQ(back, entries);
  json old = json::parse(journal_to_json(entries));
  old["transfers"][0].erase("told");
  EXPECT_EQ(journal_from_json(old.dump()).at(0).told, hash('b'));
}

}  // namespace
}  // namespace corvelle::engine
