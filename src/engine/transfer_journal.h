#pragma once
// The journal of signed transfers: every transaction the engine signs is written here before its bytes leave,
// and stays until the node shows it mined or it certainly cannot be. It outlives screens, log-outs, wallet
// entries and restarts, so that a press of Send after any of them first learns what became of the transfers
// before it, and one intent never moves money twice.
//
// One entry per sender and nonce. An entry holds every transaction signed for that nonce (a later press replaces
// an earlier one whose outcome is unknown at the same nonce, so at most one of them can be mined) and whether the
// node acknowledged one of them (answered its hash).
//
// The file lies beside the user store and is one Fernet token under the store's key (it tells who paid whom),
// written atomically with mode 0600. Every change is made under an exclusive lock on a lock file beside it, held
// by `Hold` from the read to the write, so that two copies of the program never sign for one nonce at once nor
// lose each other's entries. Only bytes that are not a journal (no token under the key, or not a journal's text)
// are damage: the file is moved aside (never over an earlier kept copy) with one line on standard error and the
// engine goes on with an empty journal, so that it never stands between a user and the wallet. A journal that
// cannot be read for any other reason stays where it is and nothing is signed until it can be read: forgetting
// its entries of unknown outcome could pay twice. The journal is read as the store is: never through a link, and
// only as a regular file of this user; anything else in its place stops the transfers until the user looks at it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "crypto/fernet.h"
#include "engine/transfer_intent.h"
#include "eth/uint256.h"

namespace corvelle::engine {

// One signed transaction.
struct JournalAttempt {
  TransferIntent intent;  // what it carries (`entry` is not kept: it means nothing after a restart)
  std::string hash;       // "0x" and 64 lower-case hex digits
  std::string raw;        // "0x" and the signed bytes
  std::uint64_t gas = 0;
  eth::uint256 gas_price = 0;
  std::int64_t signed_at = 0;  // Unix seconds
  // The node refused these bytes because another transaction holds or used the nonce. They stay: the refusal may
  // answer a second delivery of bytes that went in with the first.
  bool refused = false;

  bool operator==(const JournalAttempt&) const = default;
};

// What the user was told of an entry besides a hash of one of its attempts (which means: that one went).
inline constexpr std::string_view kToldMaybe = "maybe";      // that one of them may have gone
inline constexpr std::string_view kToldDropped = "dropped";  // that the one they were told went never went

// The transactions signed for one nonce of one sender.
struct JournalEntry {
  std::string from;  // EIP-55
  eth::uint256 nonce = 0;
  std::vector<JournalAttempt> attempts;
  // The hash the node answered for one of them, or showed pending or mined: that one is sent, keeps its nonce
  // and is never replaced.
  std::string acknowledged;
  bool mined = false;  // `acknowledged` is in a block
  bool used = false;   // the nonce was used while the node knew none of the hashes
  // What a screen showed the user of this entry (an attempt's hash: it went; kToldMaybe, kToldDropped; "" for
  // nothing). An entry leaves the journal only once it is settled on the chain and the user was told so: an
  // outcome nobody saw (a log-out, a closed window) is told at the next press, before anything new is signed.
  std::string told;
  // The chain it was signed for: the hash of that chain's block 0 ("" in journals written before entries knew).
  // An entry of another chain (the local network started afresh) is neither read nor sent on this one.
  std::string chain;
  // The head the press that signed it last read first ("" for none): a block the wallet saw. Found replaced at
  // its height, it shows the chain changed under the entry (a reorg), not a node that lags.
  eth::uint256 seen_block = 0;
  std::string seen_hash;

  bool unknown() const { return acknowledged.empty(); }
  bool operator==(const JournalEntry&) const = default;
};

// The journal's text, apart from the file, so that it can be tested and fuzzed on its own. read throws
// std::invalid_argument for anything that is not a journal this program wrote.
std::string journal_to_json(const std::vector<JournalEntry>& entries);
std::vector<JournalEntry> journal_from_json(std::string_view text);

// The journal could not be read for a passing reason (too many open files, an I/O error, no memory): the file
// stays where it is, and nothing may be signed until it can be read again.
class JournalUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TransferJournal {
 public:
  // The largest journal read: thousands of times a real one (an entry is under a kilobyte, and only transfers not
  // yet settled stay). A larger file is no journal this program wrote: it is moved aside unread.
  static constexpr std::size_t max_file_size = std::size_t{16} << 20;

  // `file`: the journal; its lock file is `file` with ".lock" added. `key`: the store's key, which must outlive
  // the journal. `errors`: where a journal that cannot be read is reported.
  TransferJournal(std::filesystem::path file, const crypto::Fernet& key, std::ostream& errors);

  // The exclusive hold on the journal, from a read to the write that follows it. Waits for another holder (this
  // program's other workers, another copy of it) at most `wait`; throws std::runtime_error when it cannot be had
  // (held past the wait, or a lock file that is not a regular file of this user, named in the message), and
  // JournalUnreadable (after one line on `errors`) when the journal cannot be read now.
  class Hold {
   public:
    Hold(Hold&&) noexcept;
    Hold& operator=(Hold&&) = delete;
    ~Hold();

    // The sender's entries, oldest nonce first.
    std::vector<JournalEntry> entries_of(const std::string& from) const;
    // Replaces the sender's entries on disk (other senders' stay as they are). Throws std::runtime_error when
    // the file cannot be written; the journal on disk then stays as it was.
    void put(const std::string& from, std::vector<JournalEntry> entries);

   private:
    friend class TransferJournal;
    Hold(const TransferJournal& journal, int fd);
    const TransferJournal* journal_;
    int fd_;
    std::vector<JournalEntry> all_;
  };
  Hold hold(std::chrono::milliseconds wait = std::chrono::seconds(60)) const;

  // Reads the journal once (at start-up): a damaged one is moved aside now rather than at the first transfer.
  // Never waits for another holder (a start-up must not wait for another copy's transfer) and never fails: what
  // keeps it from reading the journal is one line on `errors`.
  void check() const;

  // For tests: runs at every read once the file's bytes are in, before they are decrypted; what it throws stands
  // for a failure the system cannot be made to produce there (an I/O error, no memory).
  void set_read_fault(std::function<void()> fault) { read_fault_ = std::move(fault); }
  // For tests: the time (Unix seconds) in the name of a damaged journal's kept copy; the system's clock unless set.
  void set_clock(std::function<std::int64_t()> now) { now_ = std::move(now); }

  const std::filesystem::path& file() const { return file_; }

 private:
  std::vector<JournalEntry> read() const;
  void write(const std::vector<JournalEntry>& entries) const;
  // Nothing when another holder kept the journal for longer than `wait`.
  std::optional<Hold> try_hold(std::chrono::milliseconds wait) const;
  // A damaged journal: moved aside as "<file>.damaged-<Unix time>", or with "-2", "-3", ... added when an earlier
  // kept copy has that name, and the read goes on with an empty one.
  std::vector<JournalEntry> move_aside() const;
  // A journal that cannot be read now: says so on `errors` and throws JournalUnreadable.
  [[noreturn]] void refuse(const std::exception& failure) const;

  std::filesystem::path file_;
  std::filesystem::path lock_file_;
  const crypto::Fernet& key_;
  std::ostream& errors_;
  std::function<void()> read_fault_;
  std::function<std::int64_t()> now_;
};

}  // namespace corvelle::engine
