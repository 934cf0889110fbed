#include "engine/transfer_journal.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <new>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/atomic_file.h"
#include "engine/store_lock.h"
#include "net/printable.h"

namespace corvelle::engine {
namespace {

using nlohmann::json;

constexpr int kVersion = 1;

// Damaged journals kept from one second at the most: a bound for the search for a free name, far above any real
// count.
constexpr int kMaxKeptCopiesASecond = 1000;

std::string text_of(const eth::uint256& n) { return n.str(); }

eth::uint256 number_of(const json& j) {
  const std::string& s = j.get_ref<const std::string&>();
  if (s.empty() || s.size() > 78 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw std::invalid_argument("journal number is not a decimal text");
  }
  return eth::uint256(s);
}

const std::string& text(const json& object, const char* member) {
  const json& v = object.at(member);
  if (!v.is_string()) throw std::invalid_argument("journal member is not a text");
  return v.get_ref<const std::string&>();
}

}  // namespace

std::string journal_to_json(const std::vector<JournalEntry>& entries) {
  json transfers = json::array();
  for (const JournalEntry& e : entries) {
    json attempts = json::array();
    for (const JournalAttempt& a : e.attempts) {
      attempts.push_back({{"to", a.intent.to},
                          {"amount", a.intent.amount},
                          {"contract", a.intent.contract},
                          {"hash", a.hash},
                          {"raw", a.raw},
                          {"gas", std::to_string(a.gas)},
                          {"gas_price", text_of(a.gas_price)},
                          {"signed_at", a.signed_at},
                          {"refused", a.refused}});
    }
    json t = {{"from", e.from},         {"nonce", text_of(e.nonce)}, {"acknowledged", e.acknowledged},
              {"mined", e.mined},       {"used", e.used},            {"told", e.told},
              {"attempts", attempts}};
    // Members a journal may lack (one written before they were known).
    if (!e.chain.empty()) t["chain"] = e.chain;
    if (!e.seen_hash.empty()) {
      t["seen_block"] = text_of(e.seen_block);
      t["seen_hash"] = e.seen_hash;
    }
    transfers.push_back(std::move(t));
  }
  return json{{"version", kVersion}, {"transfers", transfers}}.dump();
}

std::vector<JournalEntry> journal_from_json(std::string_view text_in) {
  try {
    const json doc = json::parse(text_in);
    if (!doc.is_object() || doc.value("version", 0) != kVersion || !doc.at("transfers").is_array()) {
      throw std::invalid_argument("not a transfer journal");
    }
    std::vector<JournalEntry> entries;
    for (const json& t : doc.at("transfers")) {
      JournalEntry e;
      e.from = text(t, "from");
      e.nonce = number_of(t.at("nonce"));
      e.acknowledged = text(t, "acknowledged");
      // Journals written before the program knew what the user was told: their acknowledged transfers were
      // shown as sent when the node answered.
      e.told = t.contains("told") ? text(t, "told") : e.acknowledged;
      e.mined = t.value("mined", false);
      e.used = t.value("used", false);
      if (t.contains("chain")) e.chain = text(t, "chain");
      if (t.contains("seen_hash")) {
        e.seen_hash = text(t, "seen_hash");
        e.seen_block = number_of(t.at("seen_block"));
      }
      for (const json& a : t.at("attempts")) {
        JournalAttempt at;
        at.intent.from = e.from;
        at.intent.to = text(a, "to");
        at.intent.amount = text(a, "amount");
        at.intent.contract = text(a, "contract");
        at.hash = text(a, "hash");
        at.raw = text(a, "raw");
        const eth::uint256 gas = number_of(a.at("gas"));
        if (gas > kMaxTransferGas) throw std::invalid_argument("journal gas out of range");
        at.gas = static_cast<std::uint64_t>(gas);
        at.gas_price = number_of(a.at("gas_price"));
        at.signed_at = a.at("signed_at").get<std::int64_t>();
        at.refused = a.value("refused", false);
        e.attempts.push_back(std::move(at));
      }
      if (e.attempts.empty()) throw std::invalid_argument("journal entry without a transaction");
      entries.push_back(std::move(e));
    }
    return entries;
  } catch (const json::exception& e) {
    throw std::invalid_argument(std::string("not a transfer journal: ") + e.what());
  }
}

TransferJournal::TransferJournal(std::filesystem::path file, const crypto::Fernet& key, std::ostream& errors)
    : file_(std::move(file)), lock_file_(file_.string() + ".lock"), key_(key), errors_(errors) {}

std::vector<JournalEntry> TransferJournal::read() const {
  std::optional<crypto::SecretText> token;
  try {
    token = read_own_file(file_, "the transfer journal", Exposure::left, max_file_size);
  } catch (const FileRefused& e) {
    // A file of ours too large to be a journal is damage; a link, anything but a regular file, or another user's
    // file is left for the user to look at: moving it would move what somebody else put there.
    if (e.reason() == FileRefused::Reason::too_large) return move_aside();
    refuse(e);
  } catch (const std::exception& e) {
    refuse(e);
  }
  if (!token) return {};
  try {
    if (read_fault_) read_fault_();
    return journal_from_json(key_.decrypt(token->view()).view());
  } catch (const crypto::InvalidToken&) {
    return move_aside();  // not a token under the key
  } catch (const std::invalid_argument&) {
    return move_aside();  // a token, but not of a journal
  } catch (const std::exception& e) {
    refuse(e);
  }
}

std::vector<JournalEntry> TransferJournal::move_aside() const {
  // Kept for whoever looks into it, never over an earlier kept copy; the wallet goes on without it.
  const std::string first = file_.string() + ".damaged-" + std::to_string(now_ ? now_() : std::time(nullptr));
  std::filesystem::path aside = first;
  int err = rename_no_replace(file_, aside);
  for (int n = 2; err == EEXIST && n <= kMaxKeptCopiesASecond; ++n) {
    aside = first + "-" + std::to_string(n);
    err = rename_no_replace(file_, aside);
  }
  errors_ << "Corvelle: the transfer journal " << file_.filename().string() << " cannot be read"
          << (err != 0 ? " and could not be moved aside" : "; it was moved aside as " + aside.filename().string())
          << std::endl;
  return {};
}

void TransferJournal::refuse(const std::exception& failure) const {
  // The failure's own text names the whole path; the line says only what failed, in the system's words.
  std::string why = "an unexpected failure";
  if (const auto* e = dynamic_cast<const std::system_error*>(&failure)) why = e->code().message();
  if (dynamic_cast<const std::bad_alloc*>(&failure)) why = "not enough memory";
  if (const auto* e = dynamic_cast<const FileRefused*>(&failure)) {
    switch (e->reason()) {
      case FileRefused::Reason::link:
        why = "it is a symbolic link, which is not followed";
        break;
      case FileRefused::Reason::other_owner:
        why = "it belongs to another user";
        break;
      default:
        why = "it is not a regular file";
    }
  }
  const std::string said = "the transfer journal " + file_.filename().string() + " cannot be read now (" + why +
                           "); it is left as it is, and nothing is signed until it can be read";
  errors_ << "Corvelle: " << said << std::endl;
  throw JournalUnreadable(said);
}

void TransferJournal::write(const std::vector<JournalEntry>& entries) const {
  write_file_atomic(file_, key_.encrypt(journal_to_json(entries)));
}

void TransferJournal::check() const {
  std::error_code ec;
  if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) return;
  try {
    // Nothing when another copy of the program is sending: it reads the journal itself, and the start must not
    // wait for it.
    (void)try_hold(std::chrono::milliseconds(100));
  } catch (const JournalUnreadable&) {
    // The read said why.
  } catch (const std::exception& e) {
    errors_ << "Corvelle: the transfer journal " << file_.filename().string() << " cannot be checked: " << net::printable(e.what())
            << std::endl;
  }
}

TransferJournal::Hold TransferJournal::hold(std::chrono::milliseconds wait) const {
  std::optional<Hold> held = try_hold(wait);
  if (!held) throw std::runtime_error("the transfer journal is held by another transfer");
  return std::move(*held);
}

std::optional<TransferJournal::Hold> TransferJournal::try_hold(std::chrono::milliseconds wait) const {
  const int fd = open_lock_file(lock_file_);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  try {
    return Hold(*this, fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
}

TransferJournal::Hold::Hold(const TransferJournal& journal, int fd)
    : journal_(&journal), fd_(fd), all_(journal.read()) {}

TransferJournal::Hold::Hold(Hold&& other) noexcept
    : journal_(other.journal_), fd_(other.fd_), all_(std::move(other.all_)) {
  other.fd_ = -1;
}

TransferJournal::Hold::~Hold() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

std::vector<JournalEntry> TransferJournal::Hold::entries_of(const std::string& from) const {
  std::vector<JournalEntry> mine;
  for (const JournalEntry& e : all_) {
    if (e.from == from) mine.push_back(e);
  }
  std::sort(mine.begin(), mine.end(), [](const JournalEntry& a, const JournalEntry& b) { return a.nonce < b.nonce; });
  return mine;
}

void TransferJournal::Hold::put(const std::string& from, std::vector<JournalEntry> entries) {
  std::vector<JournalEntry> next;
  for (const JournalEntry& e : all_) {
    if (e.from != from) next.push_back(e);
  }
  for (JournalEntry& e : entries) next.push_back(std::move(e));
  journal_->write(next);
  all_ = std::move(next);
}

}  // namespace corvelle::engine
