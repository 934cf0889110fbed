#include "engine/history.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <ostream>

#include "engine/ascii_lower.h"
#include "net/printable.h"
#include "net/url.h"

namespace corvelle::engine {
namespace {

bool all_digits(const std::string& text, size_t max_length) {
  return !text.empty() && text.size() <= max_length &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string fixed(double value, int places) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", places, value);
  return buf;
}

// Unix seconds as local "%d-%m-%Y, %H:%M"; empty text when the time cannot be represented.
std::string local_date(const std::string& timestamp) {
  const std::time_t seconds = static_cast<std::time_t>(std::strtoll(timestamp.c_str(), nullptr, 10));
  std::tm parts{};
  if (!localtime_r(&seconds, &parts)) return {};
  char buf[64];
  if (std::strftime(buf, sizeof buf, "%d-%m-%Y, %H:%M", &parts) == 0) return {};
  return buf;
}

}  // namespace

Explorer::Explorer(const net::HttpClient& http, std::string base_url, std::string api_key, std::ostream& diagnostics)
    : http_(http), base_url_(std::move(base_url)), api_key_(std::move(api_key)), diagnostics_(diagnostics) {}

void Explorer::fetch_ether(const std::string& address, const Append& append) const {
  fetch(base_url_ + "/api?module=account&action=txlist&address=" + net::query_value(address) +
            "&startblock=0&endblock=99999999&sort=desc&apikey=" + net::query_value(api_key_),
        "ETH", true, append);
}

void Explorer::fetch_token(const std::string& contract, const std::string& address, const Append& append) const {
  // Newest first, so that the 100 transfers the explorer hands out are the latest ones.
  fetch(base_url_ + "/api?module=account&action=tokentx&contractaddress=" + net::query_value(contract) +
            "&address=" + net::query_value(address) + "&page=1&offset=" + std::to_string(max_token_rows) +
            "&sort=desc&apikey=" + net::query_value(api_key_),
        "USDT", false, append);
}

void Explorer::fetch(const std::string& url, const std::string& label, bool ether, const Append& append) const {
  std::string failure;
  try {
    const net::HttpResponse response = http_.get(url, max_explorer_reply_bytes);
    ExplorerReply reply = read_explorer_reply(response.status, response.body, label, ether);
    if (!reply.failure) {
      for (RawHistoryRow& row : reply.rows) append(std::move(row));
      return;
    }
    failure = std::move(*reply.failure);
  } catch (const std::exception& e) {
    failure = e.what();  // transport errors carry no path or query
  }
  // The key never leaves in a diagnostic, whatever text the failure quotes.
  for (auto pos = failure.find(api_key_); !api_key_.empty() && pos != std::string::npos;
       pos = failure.find(api_key_, pos)) {
    failure.replace(pos, api_key_.size(), "***");
  }
  // The text may quote the explorer: no control character of it reaches the terminal.
  // One whole line per failure, even with several fetches failing at once.
  static std::mutex line_lock;
  std::lock_guard guard(line_lock);
  diagnostics_ << "Error: " << net::printable(failure) << '\n' << std::flush;
}

std::vector<HistoryRow> format_history(const std::vector<RawHistoryRow>& rows, const std::string& own_address) {
  std::vector<const RawHistoryRow*> ordered;
  ordered.reserve(rows.size());
  for (const RawHistoryRow& row : rows) ordered.push_back(&row);
  // Timestamps compare as texts; rows with equal texts keep their order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const RawHistoryRow* a, const RawHistoryRow* b) { return a->timestamp > b->timestamp; });

  const std::string own = ascii_lower(own_address);
  std::vector<HistoryRow> result;
  for (const RawHistoryRow* row : ordered) {
    if (!row->function_name.empty()) continue;
    if (!all_digits(row->timestamp, 15) || !all_digits(row->value, 78)) continue;
    std::string date = local_date(row->timestamp);
    if (date.empty()) continue;
    const double units = std::strtod(row->value.c_str(), nullptr);
    const bool ether = row->label == "ETH";
    const std::string value_text = ether ? fixed(units / 1000000000000000000.0, 6) : fixed(units / 1000000.0, 2);
    const bool sent = row->from == own;
    result.push_back(HistoryRow{(sent ? "- " : "+ ") + value_text + " " + row->label,
                                sent ? "To: " + row->to : "From: " + row->from, row->label, std::move(date)});
  }
  return result;
}

}  // namespace corvelle::engine
