// The journal of signed transfers on disk, and what the node's answers say about the transfers in it: settling
// readings and refusals of a raw transaction. (Transfers against the chain: tests/chain/.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <system_error>

#include "engine/transfer_journal.h"
#include "engine/transfer_settling.h"
#include "support/child_process.h"
#include "support/paths.h"
#include "support/store_files.h"

namespace corvelle::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A sanitizer build's run-time checks need memory and descriptors of their own: the limits a test lowers would
// stop them rather than the code under test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const std::string kFrom = "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed";
const std::string kOther = "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359";

JournalAttempt attempt(const std::string& amount, char hash_digit) {
  return JournalAttempt{{kOther, amount, "", 0, kFrom}, "0x" + std::string(64, hash_digit), "0xf86c", 21000,
                        eth::uint256("15000000000"), 1700000000};
}

JournalEntry entry(const std::string& from, unsigned nonce, std::vector<JournalAttempt> attempts,
                   std::string acknowledged = "") {
  for (JournalAttempt& a : attempts) a.intent.from = from;
  return JournalEntry{from, nonce, std::move(attempts), std::move(acknowledged)};
}

// What a child reports back: every expectation that did not hold, one a line.
class Misses {
 public:
  void expect(bool held, const std::string& what) {
    if (!held) text_ += what + "\n";
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

class JournalFile : public ::testing::Test {
 protected:
  // What a journal that cannot be read does: the start says why in one line, and a press is refused.
  void expect_stopped(Misses& m, const std::string& why) {
    journal.check();
    const std::string said = errors.str();
    m.expect(std::count(said.begin(), said.end(), '\n') == 1, "the start said: " + said);
    m.expect(said.find("transfer_journal.json cannot be read now (" + why + ")") != std::string::npos,
             "the start said: " + said);
    try {
      (void)journal.hold();
      m.expect(false, "a press went through");
    } catch (const JournalUnreadable&) {
    } catch (const std::exception& e) {
      m.expect(false, std::string("a press failed otherwise: ") + e.what());
    }
  }

  test::TempDir dir;
  crypto::Fernet key{crypto::Fernet::generate_key()};
  std::ostringstream errors;
  TransferJournal journal{dir / "transfer_journal.json", key, errors};
};

TEST_F(JournalFile, EntriesSurviveANewJournalAndOtherSendersStayAsTheyWere) {
  const JournalEntry mine = entry(kFrom, 5, {attempt("0.1", 'a'), attempt("0.2", 'b')});
  const JournalEntry theirs = entry(kOther, 9, {attempt("1", 'c')}, "0x" + std::string(64, 'c'));
  {
    TransferJournal::Hold h = journal.hold();
    EXPECT_TRUE(h.entries_of(kFrom).empty());
    h.put(kFrom, {mine});
    h.put(kOther, {theirs});
  }
  {
    TransferJournal::Hold h = journal.hold();
    h.put(kFrom, {});  // settled: gone, the other sender's entry stays
  }
  TransferJournal again(dir / "transfer_journal.json", key, errors);
  TransferJournal::Hold h = again.hold();
  EXPECT_TRUE(h.entries_of(kFrom).empty());
  ASSERT_EQ(h.entries_of(kOther).size(), 1u);
  EXPECT_EQ(h.entries_of(kOther)[0], theirs);
  h.put(kFrom, {mine});
  EXPECT_EQ(h.entries_of(kFrom), std::vector<JournalEntry>{mine});

  struct stat st {};
  ASSERT_EQ(::stat((dir / "transfer_journal.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string on_disk = test::read_text(dir / "transfer_journal.json");
  EXPECT_EQ(on_disk.find("0.2"), std::string::npos) << "the file is a Fernet token, not the journal's text";
  EXPECT_EQ(key.decrypt(on_disk).view(), journal_to_json({theirs, mine}));
  EXPECT_TRUE(errors.str().empty());
}

TEST_F(JournalFile, ADamagedJournalIsMovedAsideAndNeverStandsInTheWay) {
  const crypto::Fernet other_key{crypto::Fernet::generate_key()};
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"not a token", "garbage"},
      {"another key", other_key.encrypt(journal_to_json({entry(kFrom, 1, {attempt("1", 'a')})}))},
      {"not a journal", key.encrypt(R"({"version":1,"transfers":[{"from":"x"}]})")},
      {"an entry without a transaction", key.encrypt(R"({"version":1,"transfers":[{"from":"x","nonce":"1",
        "acknowledged":"","attempts":[]}]})")},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    errors.str("");
    {
      std::ofstream(dir / "transfer_journal.json") << text;
    }
    journal.check();
    EXPECT_NE(errors.str().find("transfer_journal.json cannot be read"), std::string::npos) << errors.str();
    EXPECT_FALSE(std::filesystem::exists(dir / "transfer_journal.json"));
    int aside = 0;
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
      if (f.path().filename().string().starts_with("transfer_journal.json.damaged-")) {
        ++aside;
        EXPECT_EQ(test::read_text(f.path()), text) << "kept as it was";
      }
    }
    EXPECT_EQ(aside, 1);
    TransferJournal::Hold h = journal.hold();
    EXPECT_TRUE(h.entries_of(kFrom).empty());
    h.put(kFrom, {entry(kFrom, 2, {attempt("2", 'b')})});
  }
}

// Damaged journals moved aside within one second keep a copy each.
TEST_F(JournalFile, KeptCopiesNeverOverwriteEachOther) {
  journal.set_clock([] { return std::int64_t{1700000000}; });
  const std::pair<const char*, const char*> kept[] = {{"first", "transfer_journal.json.damaged-1700000000"},
                                                      {"second", "transfer_journal.json.damaged-1700000000-2"},
                                                      {"third", "transfer_journal.json.damaged-1700000000-3"}};
  for (const auto& [text, name] : kept) {
    test::write_text(dir / "transfer_journal.json", text);
    journal.check();
    EXPECT_NE(errors.str().find(std::string("moved aside as ") + name + "\n"), std::string::npos) << errors.str();
  }
  for (const auto& [text, name] : kept) EXPECT_EQ(test::read_text(dir / name), text) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "transfer_journal.json"));
}

// A read that fails for a passing reason leaves the journal where it is: the start says so once, a press is
// refused (nothing may be signed while entries of unknown outcome cannot be seen), and once the cause is gone the
// entries are all there. Run in a child: the open-file limit is the whole process's.
TEST_F(JournalFile, APassingFailureLeavesTheJournalAndItsUnknownEntries) {
  const JournalEntry unknown = entry(kFrom, 7, {attempt("0.5", 'd')});
  journal.hold().put(kFrom, {unknown});
  const test::Snapshot before = test::snapshot(dir.path());
  std::vector<int> spare;  // descriptors that keep every slot of a lowered open-file limit taken
  struct Case {
    const char* name;
    std::function<void()> cause, end;
    std::string why;
    bool starves_descriptors = false;  // not in a sanitizer build
  };
  const Case cases[] = {
      {"too many open files (a real open that fails)",
       [&] {
         rlimit limit{};
         ::getrlimit(RLIMIT_NOFILE, &limit);
         limit.rlim_cur = 64;
         ::setrlimit(RLIMIT_NOFILE, &limit);
         for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) spare.push_back(fd);
         if (spare.empty()) throw std::runtime_error("the process has more open files than the lowered limit");
         ::close(spare.back());  // one slot free: the lock file gets it, the journal finds none
         spare.pop_back();
       },
       [&] {
         for (int fd : spare) ::close(fd);
       },
       std::strerror(EMFILE), true},
      {"an I/O error", [&] { journal.set_read_fault([] { throw std::system_error(EIO, std::system_category()); }); },
       [&] { journal.set_read_fault(nullptr); }, std::strerror(EIO)},
      {"no memory", [&] { journal.set_read_fault([] { throw std::bad_alloc(); }); },
       [&] { journal.set_read_fault(nullptr); }, "not enough memory"},
  };
  const auto run = [&](const Case& c) {
    Misses m;
    c.cause();
    expect_stopped(m, c.why);
    c.end();
    m.expect(test::snapshot(dir.path()) == before, "the journal's folder changed");
    m.expect(journal.hold().entries_of(kFrom) == std::vector<JournalEntry>{unknown}, "entries lost");
    return m.text();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (kSanitized && c.starves_descriptors) continue;
    EXPECT_EQ(test::in_child([&] { return run(c); }), "");
  }
}

// Anything in the journal's place that this program cannot have written is never read through, waited on or
// moved where that would touch somebody else's file: a link, a pipe, a folder or another user's file stops the
// transfers (one line at the start, every press refused) and stays as it is; a file of ours too large to be a
// journal is damage and moved aside unread. Run in a child each, so that a read that blocks or never ends fails
// the test instead of hanging it.
TEST_F(JournalFile, WhatIsNoJournalOfOursIsNeitherFollowedNorWaitedOn) {
  const fs::path file = dir / "transfer_journal.json";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string why;  // empty: moved aside
  };
  const Case cases[] = {
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); },
       "it is a symbolic link, which is not followed"},
      {"a link to a journal",
       [&] {
         TransferJournal elsewhere(dir / "elsewhere.json", key, errors);
         elsewhere.hold().put(kFrom, {entry(kFrom, 1, {attempt("1", 'a')})});
         fs::create_symlink("elsewhere.json", file);
       },
       "it is a symbolic link, which is not followed"},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is not a regular file"},
      {"a folder", [&] { fs::create_directory(file); }, "it is not a regular file"},
      {"another user's journal",
       [&] {
         journal.hold().put(kFrom, {entry(kFrom, 1, {attempt("1", 'a')})});
         ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
       },
       "it belongs to another user"},
      {"a file of ours too large for a journal",
       [&] {
         test::write_text(file, "");
         fs::resize_file(file, TransferJournal::max_file_size + 1);
       },
       ""},
  };
  const auto run = [&](const Case& c) {
    Misses m;
    // A read that never ends must not take the machine's memory with it.
    const rlimit memory{std::size_t{4} << 30, std::size_t{4} << 30};
    if (!kSanitized) ::setrlimit(RLIMIT_AS, &memory);
    // The lock file is made by the first hold, and no part of what is compared.
    const auto folder = [&] {
      test::Snapshot s = test::snapshot(dir.path());
      s.erase("transfer_journal.json.lock");
      return s;
    };
    const test::Snapshot before = folder();
    if (c.why.empty()) {
      journal.check();
      const std::string said = errors.str();
      m.expect(said.find("; it was moved aside as transfer_journal.json.damaged-") != std::string::npos &&
                   std::count(said.begin(), said.end(), '\n') == 1,
               "the start said: " + said);
      m.expect(!fs::exists(fs::symlink_status(file)), "not moved aside");
      m.expect(journal.hold().entries_of(kFrom).empty(), "entries read from it");
      return m.text();
    }
    expect_stopped(m, c.why);
    m.expect(folder() == before, "the folder changed");
    return m.text();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's journal" && ::geteuid() != 0) continue;  // only root gives files away
    for (const auto& f : fs::directory_iterator(dir.path())) fs::remove_all(f.path());
    errors.str("");
    c.arrange();
    EXPECT_EQ(test::in_child([&] { return run(c); }), "");
  }
}

// A lock file that is not ours (another user's that anybody may write, held by its owner, would keep every press
// waiting for ever) is refused at once, by name; the journal stays as it is.
TEST_F(JournalFile, ALockFileThatIsNotOursIsRefused) {
  const fs::path lock = dir / "transfer_journal.json.lock";
  const JournalEntry unknown = entry(kFrom, 7, {attempt("0.5", 'd')});
  for (const test::ForeignLockFile& c : test::foreign_lock_files) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    for (const auto& f : fs::directory_iterator(dir.path())) fs::remove_all(f.path());
    journal.hold().put(kFrom, {unknown});
    c.make(lock);
    const int holder = ::open(lock.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const test::Snapshot before = test::snapshot(dir.path());
    errors.str("");
    journal.check();
    const std::string said = errors.str();
    const std::string expected = std::string("transfer_journal.json.lock") + c.says;
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    const std::string message = test::failure_of([&] { (void)journal.hold(std::chrono::milliseconds(50)); });
    EXPECT_NE(message.find(expected), std::string::npos) << message;
    EXPECT_EQ(test::snapshot(dir.path()), before);
    ::close(holder);
    // Once the user has put it right, the entries are all there.
    fs::remove(lock);
    EXPECT_EQ(journal.hold().entries_of(kFrom), std::vector<JournalEntry>{unknown});
  }
}

TEST_F(JournalFile, OneHolderAtATime) {
  TransferJournal::Hold first = journal.hold();
  // Another holder (a second copy of the program opens its own descriptor just like this) waits, then gives up.
  TransferJournal second(dir / "transfer_journal.json", key, errors);
  EXPECT_THROW(second.hold(std::chrono::milliseconds(50)), std::runtime_error);
  // A start-up's look at the journal neither waits for the holder nor fails.
  first.put(kFrom, {entry(kFrom, 1, {attempt("1", 'a')})});
  EXPECT_NO_THROW(second.check());
}

TEST(Settling, ReadingsOfOneEntry) {
  const JournalEntry e = entry(kFrom, 5, {attempt("0.1", 'a'), attempt("0.2", 'b')});
  const json none;
  const json pending = {{"hash", "0x.."}, {"blockNumber", nullptr}};
  const json mined = {{"hash", "0x.."}, {"blockNumber", "0x10"}};
  using K = Settlement::Kind;
  const struct {
    const char* name;
    unsigned before, after;
    std::vector<json> lookups;
    K kind;
    std::size_t attempt;
  } cases[] = {
      {"the second one mined", 6, 6, {none, mined}, K::mined, 1},
      {"one pending", 5, 5, {pending, none}, K::pending, 0},
      {"mined wins over pending", 6, 6, {pending, mined}, K::mined, 1},
      {"nonce mined before the lookups, no hash known", 6, 6, {none, none}, K::nonce_used, 0},
      {"nonce mined between the lookups and the second count", 5, 6, {none, none}, K::undecided, 0},
      {"nonce free, no hash known", 5, 5, {none, none}, K::open, 0},
      {"a lagging count: the hash tells", 4, 4, {mined, none}, K::mined, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settlement s = settle_entry(e, c.before, c.lookups, c.after);
    EXPECT_EQ(s.kind, c.kind);
    if (c.kind == K::mined || c.kind == K::pending) EXPECT_EQ(s.attempt, c.attempt);
  }
}

TEST(Settling, WhatARefusalSaysAboutTheNonce) {
  const struct {
    const char* message;
    Refusal kind;
    const char* reason;  // for final refusals
  } cases[] = {
      {"already known", Refusal::known, ""},
      {"Known transaction: 0xabc", Refusal::known, ""},
      {"replacement transaction underpriced", Refusal::nonce_taken, ""},
      {"nonce too low", Refusal::nonce_taken, ""},
      {"Nonce too low. Expected nonce to be 5 but got 4.", Refusal::nonce_taken, ""},
      {"insufficient funds for gas * price + value", Refusal::final, "insufficient funds"},
      {"Sender doesn't have enough funds to send tx. The max upfront cost is: 1", Refusal::final,
       "insufficient funds"},
      {"intrinsic gas too low", Refusal::final, "gas too low"},
      {"Transaction requires at least 21000 gas but got 20000", Refusal::final, "gas too low"},
      {"transaction underpriced", Refusal::final, "gas price too low"},
      {"Transaction gasPrice (1) is too low for the next block, which has a baseFeePerGas of 7", Refusal::final,
       "gas price too low"},
      {"Nonce too high. Expected nonce to be 4 but got 5. Note that transactions can't be queued when automining.",
       Refusal::gap, ""},
      {"internal error", Refusal::unclear, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(classify_refusal(c.message), c.kind);
    if (c.kind == Refusal::final) EXPECT_EQ(refusal_reason(c.message), c.reason);
  }
  // An unknown reason in the node's words: printable, and short enough for the message line.
  EXPECT_EQ(refusal_reason("bad\x1b[31m thing\n"), "bad[31m thing");
  EXPECT_LE(refusal_reason(std::string(200, 'x')).size(), 32u);
}

TEST(Settling, OneTransferWhateverTheSpellingOfItsAmountAndAddresses) {
  const TransferIntent a{kOther, "1.50", "0xA0b86991c6218b36c1d19d4a2e9eb0ce3606eB48", 3, kFrom};
  std::string lower_to = kOther;
  for (char& c : lower_to) c = static_cast<char>(std::tolower(c));
  EXPECT_TRUE(a.same_transfer({lower_to, "1.5", "0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48", 9, kFrom}));
  EXPECT_TRUE(a.same_transfer({kOther, "01.500", a.contract, 0, kFrom}));
  EXPECT_FALSE(a.same_transfer({kOther, "1.51", a.contract, 3, kFrom}));
  EXPECT_FALSE(a.same_transfer({kOther, "1.5", "", 3, kFrom}));
  EXPECT_FALSE(a.same_transfer({kFrom, "1.5", a.contract, 3, kFrom}));
  EXPECT_FALSE(a.same_transfer({kOther, "1.5", a.contract, 3, kOther}));
  EXPECT_TRUE(TransferIntent({kOther, "0.0", "", 0, kFrom}).same_transfer({kOther, ".0", "", 0, kFrom}));
}

}  // namespace
}  // namespace corvelle::engine
