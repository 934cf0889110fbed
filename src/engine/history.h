#pragma once
// The explorer's lists of Ether transactions and token transfers, and the rows the history
// screen shows.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"

namespace corvelle::engine {

// One explorer entry as received: texts exactly as the explorer wrote them.
struct RawHistoryRow {
  std::string timestamp;      // Unix seconds, decimal
  std::string label;          // "ETH" or "USDT"
  std::string from;
  std::string to;
  std::string value;          // whole base units (wei, token units), decimal
  std::string function_name;  // empty for plain transfers; contract calls are not listed

  friend bool operator==(const RawHistoryRow&, const RawHistoryRow&) = default;
};

// One row of the history screen.
struct HistoryRow {
  std::string amount;       // "- 0.250000 ETH" (sent) or "+ 12.00 USDT" (received)
  std::string counterpart;  // "To: <receiver>" or "From: <sender>"
  std::string label;        // "ETH" or "USDT"
  std::string date;         // local time, "%d-%m-%Y, %H:%M"

  friend bool operator==(const HistoryRow&, const HistoryRow&) = default;
};

class Explorer {
 public:
  using Append = std::function<void(RawHistoryRow)>;

  // `base_url`: scheme and host without a closing "/"; `api_key` travels as a query value.
  // `diagnostics` receives the "Error:" lines (standard output in the program).
  Explorer(const net::HttpClient& http, std::string base_url, std::string api_key, std::ostream& diagnostics);

  // Both hand each row of the reply to `append` in the reply's order, newest first. A status
  // other than 200 or a reply without "result" adds nothing quietly; an unreachable explorer, a
  // body that is not JSON or nested deeper than a reply's form, or a "result" that is not a list,
  // adds nothing and writes one line "Error: <reason>" (never with the key, nor with a control
  // character of the explorer's text). Entries that are not well-formed rows are skipped.
  void fetch_ether(const std::string& address, const Append& append) const;
  void fetch_token(const std::string& contract, const std::string& address, const Append& append) const;

 private:
  void fetch(const std::string& url, const std::string& label, bool ether, const Append& append) const;

  const net::HttpClient& http_;
  std::string base_url_;
  std::string api_key_;
  std::ostream& diagnostics_;
};

// The largest explorer reply taken: a list of Ether transactions has no paging and may hold the
// explorer's whole allowance of 10000 entries, several MiB.
constexpr std::size_t max_explorer_reply_bytes = 32 * 1024 * 1024;
// The most rows the explorer hands out for one request, and so the most the history can show of
// it: the whole allowance for Ether transactions, the one page asked for token transfers.
constexpr std::size_t max_ether_rows = 10000;
constexpr std::size_t max_token_rows = 100;
// The longest text an explorer reply may hold: the longest member of an entry is a transaction's input
// data, which a block's gas limit keeps to a few MiB of hexadecimal digits.
constexpr std::size_t max_explorer_text_bytes = 8 * 1024 * 1024;

// What one explorer reply holds: its well-formed rows in the reply's order, or the reason of an
// "Error:" line. A reply that is neither (a status other than 200, no "result") holds nothing.
struct ExplorerReply {
  std::vector<RawHistoryRow> rows;
  std::optional<std::string> failure;
};
// The reader of explorer replies, apart from the transport so that it can be tested and fuzzed on
// its own; it never fails. `label` goes into every row; `ether`: a list of Ether transactions
// (its rows need "functionName"). The reply is read as it streams, never as a whole tree: it
// keeps the first max_ether_rows (max_token_rows) well-formed rows and passes over the rest, and
// refuses, like a body that is not JSON, a reply with a container nested deeper than a row or a
// text longer than max_explorer_text_bytes.
// Entries that are not objects, or lack a text "timeStamp", "from", "to", "value" (or
// "functionName"), are skipped; other members are passed over whatever their values.
ExplorerReply read_explorer_reply(long status, std::string_view body, const std::string& label, bool ether);

// The display rows of `rows`, newest first: ordered by timestamp text, greatest first (equal texts
// keep their order); Ether contract calls and rows whose timestamp or value cannot be read are
// left out. A row whose sender is exactly the lower-cased `own_address` is sent, any other
// received. Dates are in the machine's local time zone.
std::vector<HistoryRow> format_history(const std::vector<RawHistoryRow>& rows, const std::string& own_address);

}  // namespace corvelle::engine
